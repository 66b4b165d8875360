// qelctl keyboard import, matrix and undo as a user runs them, against qel-vdev on a
// virtual bus: a refused file leaves the device folder as it was; undo puts it back.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "support/qelctl_process.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using Run = test::QelctlRun;

struct CtlRig {
  test::TempDir root;
  test::TempDir bus;
  test::VdevProcess vdev{{"--bus", bus.path().string(), "--kind", "keyboard", "--instance", "kbctl"}};

  CtlRig() {
    fs::copy(test::sourceDir() / "res", root / "res", fs::copy_options::recursive);
    ini::writeString(root / "res/Set.ini", "Device", "SendDelayMs", "1");
    ini::writeString(root / "res/Set.ini", "Device", "VirtualBusFolder", "");
  }

  Run qelctl(const std::string& arguments) const {
    return test::runQelctl("--root " + root.path().string() + " --bus " + bus.path().string() + " " + arguments);
  }

  fs::path folder() const { return root / "res/KeyboardDock/K87"; }

  // The device folder's files, the backups left out.
  std::map<fs::path, std::string> files() const {
    std::map<fs::path, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder())) {
      if (entry.is_regular_file() && entry.path().string().find("Undo") == std::string::npos) {
        out[entry.path()] = readFile(entry.path()).value_or("?");
      }
    }
    return out;
  }
};

TEST(QelctlKeyboard, RefusedFilesChangeNothingAndAnImportCanBeUndone) {
  CtlRig rig;
  ASSERT_TRUE(test::waitForSockets(rig.bus.path(), "kbctl", 2));
  ASSERT_EQ(rig.qelctl("keyboard apply").status, 0);
  const auto exported = rig.root / "out.KB.Config";
  ASSERT_EQ(rig.qelctl("keyboard export " + exported.string()).status, 0);
  const auto before = rig.files();

  const auto empty = rig.root.write("empty.KB.Config", R"({"KBconfig": {}})");
  auto run = rig.qelctl("--json keyboard import " + empty.string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Json::parse(run.out)["problems"][0], "KBconfig.KBKey: missing");
  run = rig.qelctl("--json keyboard matrix " + (rig.root / "res/Set.ini").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(rig.files(), before);
  EXPECT_NE(rig.qelctl("keyboard undo import").status, 0);

  auto document = Json::parse(readFile(exported).value());
  document["KBconfig"]["KBKey"]["btn_KBKey_A"][0] = 0x05;
  const auto changed = rig.root.write("changed.KB.Config", document.dump(4));
  ASSERT_EQ(rig.qelctl("keyboard import " + changed.string()).status, 0);
  EXPECT_NE(rig.files(), before);
  ASSERT_EQ(rig.qelctl("keyboard undo import").status, 0);
  auto after = rig.files();
  // The undo's own run wrote new stamps; everything else is as it was.
  const auto feature = rig.folder() / "Config/DeviceFeature.ini";
  after.erase(feature);
  auto expected = before;
  expected.erase(feature);
  EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace qel
