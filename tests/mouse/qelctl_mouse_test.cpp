// qelctl mouse as a user runs it, against qel-vdev on a virtual bus.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "knowledge/device_stamps.h"
#include "platform/ini_profile.h"
#include "support/qelctl_process.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel::mouse {
namespace {

using Json = nlohmann::json;

using Run = qel::test::QelctlRun;

// Each rig has its own root and bus folder. vdev is a member, so it starts on the bus as instance
// m7ctl before the constructor body copies res. In the copied Set.ini, SendDelayMs is set to 1 and
// VirtualBusFolder is emptied.
struct CtlRig {
  qel::test::TempDir root;
  qel::test::TempDir bus;
  qel::test::VdevProcess vdev{{"--bus", bus.path().string(), "--kind", "mouse", "--instance", "m7ctl"}};

  CtlRig() {
    std::filesystem::copy(qel::test::sourceDir() / "res", root / "res", std::filesystem::copy_options::recursive);
    // The test does not need the device's real pacing.
    ini::writeString(root / "res/Set.ini", "Device", "SendDelayMs", "1");
    ini::writeString(root / "res/Set.ini", "Device", "VirtualBusFolder", "");
  }

  Run qelctl(const std::string& arguments) const {
    // Every run gets --root and --bus ahead of its own arguments, joined with spaces into one
    // command line.
    return qel::test::runQelctl("--root " + root.path().string() + " --bus " + bus.path().string() + " " + arguments);
  }

  std::filesystem::path folder() const { return root / "res/MouseDock/M7"; }

  // Asks the running vdev for its state as JSON and returns an empty Json when no text comes back.
  Json dump() {
    const auto text = vdev.command("dump");
    return text ? Json::parse(*text) : Json();
  }
  // Gives the data text of the first region matching both command and bank, or an empty string
  // when none does.
  std::string region(const Json& dump, int command, int bank) const {
    for (const auto& region : dump["regions"]) {
      if (region["command"] == command && region["bank"] == bank) return region["data"];
    }
    return {};
  }
};

TEST(QelctlMouse, ApplyWritesTheProfileThenOnlyTheStamp) {
  CtlRig rig;
  // The test waits for vdev's two sockets before qelctl is run.
  ASSERT_TRUE(qel::test::waitForSockets(rig.bus.path(), "m7ctl", 2));
  auto run = rig.qelctl("--json mouse apply");
  // The first apply writes the whole profile with no failed commands. The dump's stamp 0 then
  // equals the one saved in the folder, and each region holds the expected bytes for its command
  // and bank.
  ASSERT_EQ(run.status, 0) << run.out;
  auto out = Json::parse(run.out)["apply"];
  EXPECT_TRUE(out["fullWrite"].get<bool>());
  EXPECT_EQ(out["commandsFailed"], 0);

  Json dump = rig.dump();
  const auto stamps = readStamps(rig.folder());
  EXPECT_EQ(dump["stamps"][0], stamps[0]);
  EXPECT_EQ(rig.region(dump, 4, 0), "01010000010200000104000001080000011000000801000008020000");
  EXPECT_EQ(rig.region(dump, 6, 0), "3f02080010002000400060008000a000c8000000");
  EXPECT_EQ(rig.region(dump, 3, 0), "01");
  EXPECT_EQ(rig.region(dump, 2, 6), "02");
  const auto packets = dump["packets"].get<int>();

  // A second apply with nothing changed only matches stamps and sends 3 commands, six packets in
  // all. Afterwards the mouse and the folder share a stamp that differs from the first one.
  run = rig.qelctl("--json mouse apply");
  ASSERT_EQ(run.status, 0) << run.out;
  out = Json::parse(run.out)["apply"];
  EXPECT_TRUE(out["stampsMatched"].get<bool>());
  EXPECT_EQ(out["commandsSent"], 3);
  dump = rig.dump();
  // The status read, the two stamp-check reads and the new stamp three times.
  EXPECT_EQ(dump["packets"].get<int>(), packets + 6);
  EXPECT_EQ(dump["stamps"][0], readStamps(rig.folder())[0]);
  EXPECT_NE(dump["stamps"][0], stamps[0]);
}

TEST(QelctlMouse, ExportImportAndRefusal) {
  CtlRig rig;
  ASSERT_TRUE(qel::test::waitForSockets(rig.bus.path(), "m7ctl", 2));
  const auto file = (rig.root / "m7.Mouse.Config").string();
  ASSERT_EQ(rig.qelctl("mouse export " + file).status, 0);
  // The exported file lists 12 entries under MouseName.
  EXPECT_EQ(Json::parse(rig.root.read("m7.Mouse.Config"))["MouseName"].size(), 12u);

  auto run = rig.qelctl("--json mouse import " + file);
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Json::parse(run.out)["apply"]["fullWrite"].get<bool>());

  const std::string working = rig.root.read("res/MouseDock/M7/Config/MouseConfig.json");
  // A file whose MouseName differs and whose mouseconfig is empty is refused with status 1 and
  // ImportErr. The working config stays byte for byte the same.
  rig.root.write("bad.Mouse.Config", "{\"MouseName\": [77, 49], \"mouseconfig\": {}}");
  run = rig.qelctl("--json mouse import " + (rig.root / "bad.Mouse.Config").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Json::parse(run.out)["message"], "ImportErr");
  EXPECT_EQ(rig.root.read("res/MouseDock/M7/Config/MouseConfig.json"), working);

  run = rig.qelctl("--json mouse reset");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Json::parse(run.out)["apply"]["fullWrite"].get<bool>());
  // An unknown mouse subcommand exits non-zero.
  EXPECT_NE(rig.qelctl("mouse frobnicate").status, 0);
}

// An import with a value the mouse does not allow names it; undo puts back what the
// last import or reset replaced; an export typed without the suffix gets it.
TEST(QelctlMouse, RefusedValuesUndoAndTheExportSuffix) {
  CtlRig rig;
  ASSERT_TRUE(qel::test::waitForSockets(rig.bus.path(), "m7ctl", 2));
  // The export target is given without the suffix, and the read of mine.Mouse.Config below relies
  // on qelctl adding it.
  ASSERT_EQ(rig.qelctl("mouse export " + (rig.root / "mine").string()).status, 0);
  Json file = Json::parse(rig.root.read("mine.Mouse.Config"));
  const std::string working = rig.root.read("res/MouseDock/M7/Config/MouseConfig.json");

  file["mouseconfig"]["mouseled"][0][1]["frequencyvalue"] = 300;
  rig.root.write("wild.Mouse.Config", file.dump());
  // Speed 300 is out of range, so the import is refused with ImportValueErr naming the member and
  // its value. The working file is untouched, and undo fails because nothing was replaced.
  auto run = rig.qelctl("--json mouse import " + (rig.root / "wild.Mouse.Config").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Json::parse(run.out)["message"], "ImportValueErr");
  EXPECT_EQ(Json::parse(run.out)["value"], "mouseconfig.mouseled[0][1].frequencyvalue = 300");
  EXPECT_EQ(rig.root.read("res/MouseDock/M7/Config/MouseConfig.json"), working);
  EXPECT_NE(rig.qelctl("mouse undo").status, 0) << "nothing to undo yet";

  file["mouseconfig"]["mouseled"][0][1]["frequencyvalue"] = 4;
  file["mouseconfig"]["mouseadv"][0]["firevalue"] = 90;
  rig.root.write("tame.Mouse.Config", file.dump());
  // Speed 4 and fire value 90 pass the check, and the import writes 90 into the working file.
  ASSERT_EQ(rig.qelctl("mouse import " + (rig.root / "tame.Mouse.Config").string()).status, 0);
  EXPECT_EQ(
      Json::parse(rig.root.read("res/MouseDock/M7/Config/MouseConfig.json"))["mouseconfig"]["mouseadv"][0]["firevalue"],
      90);
  // Undo reports that it undid the import. The working file is compared as parsed JSON, since the
  // write that follows saves it in the program's layout.
  run = rig.qelctl("--json mouse undo");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Json::parse(run.out)["undone"], "import");
  // The write that follows the undo saves the file again in the program's layout.
  EXPECT_EQ(Json::parse(rig.root.read("res/MouseDock/M7/Config/MouseConfig.json")), Json::parse(working));
}

TEST(QelctlMouse, NoMouseIsAnError) {
  qel::test::TempDir root;
  qel::test::TempDir bus;
  // No vdev is started, so the bus holds no mouse.
  std::filesystem::copy(qel::test::sourceDir() / "res", root / "res", std::filesystem::copy_options::recursive);
  const auto command = (qel::test::binaryDir() / "bin" / "qelctl").string() + " --root " + root.path().string() +
                       " --bus " + bus.path().string() + " mouse apply >/dev/null 2>&1";
  // Output is discarded through the shell. The status must show a normal exit with a non-zero
  // code, read with the POSIX macros.
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

}  // namespace
}  // namespace qel::mouse
