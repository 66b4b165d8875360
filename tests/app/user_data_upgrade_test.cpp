// A read-only install upgraded under a user's copy of its "res/" tree: what follows the
// install and what stays the user's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shipped_manifest.h"
#include "app/user_data.h"
#include "app/user_resource_copy.h"
#include "platform/file_hash.h"
#include "platform/file_notices.h"
#include "platform/json_read.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;

// The second install changes two files, drops one and adds one. Every changed file
// also changes its size, so the install's fingerprint changes however coarse the
// file system's clock is.
const Files kFirstInstall = {
    {"Set.ini", "[Set]\nSleepTime=10\n"},
    {"Language/lan_en.ini", "[OthersUI]\nExit=Exit\n"},
    {"res_default/MainWnd.ui", "<ui version=\"1\"/>"},
    {"KeyboardDock/K87/Position/KBKey.json", "{\"keys\":1}"},
};
const Files kSecondInstall = {
    {"Set.ini", "[Set]\nSleepTime=10\n"},
    {"Language/lan_en.ini", "[OthersUI]\nExit=Quit program\n"},
    {"Language/lan_de.ini", "[OthersUI]\nExit=Beenden\n"},
    {"res_default/MainWnd.ui", "<ui version=\"2\" skin=\"new\"/>"},
};

// One user's data folder and a program folder the user cannot write.
class Machine {
 public:
  Machine() {
    if (const char* saved = std::getenv("XDG_DATA_HOME")) saved_ = saved;
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    FileNotices::instance().clear();
  }
  ~Machine() {
    if (saved_)
      setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    FileNotices::instance().clear();
  }
  void install(const Files& files) const {
    std::error_code ignored;
    fs::remove_all(dir / "program", ignored);
    for (const auto& [name, content] : files) dir.write("program/res/" + name, content);
  }
  WorkingFolder start() const {
    return resolveWorkingFolder(dir / "program", "qel-config", [](const fs::path&) { return false; });
  }
  fs::path programRes() const { return dir / "program/res"; }
  fs::path copyRes() const { return dir / "data/qel-config/res"; }
  std::string copied(const std::string& name) const { return dir.read("data/qel-config/res/" + name); }
  void writeCopy(const std::string& name, const std::string& content) const {
    dir.write("data/qel-config/res/" + name, content);
  }
  std::vector<fs::path> keptAside(const std::string& prefix) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(copyRes())) {
      const auto name = entry.path().filename().string();
      if (name.starts_with(prefix + ".") && name.ends_with(".unreadable")) found.push_back(entry.path());
    }
    return found;
  }

  test::TempDir dir;

 private:
  std::optional<std::string> saved_;
};

const std::string kDigest(64, 'a');

struct UpgradeCase {
  const char* what;
  std::function<void(const Machine&)> betweenInstalls;  // what happens to the copy before the upgrade
  Files expected;                                       // files of the copy after the upgrade
  bool manifestKeptAside = false;
};

TEST(UserResourceUpgrade, FilesTheUserNeverChangedFollowTheInstallAndTheUsersStay) {
  const std::vector<UpgradeCase> cases = {
      {"a file the user never changed is replaced",
       [](const Machine&) {},
       {{"Language/lan_en.ini", "[OthersUI]\nExit=Quit program\n"},
        {"res_default/MainWnd.ui", "<ui version=\"2\" skin=\"new\"/>"}}},
      {"a file the user changed is kept",
       [](const Machine& m) { m.writeCopy("res_default/MainWnd.ui", "<ui mine=\"1\"/>"); },
       {{"res_default/MainWnd.ui", "<ui mine=\"1\"/>"}, {"Language/lan_en.ini", "[OthersUI]\nExit=Quit program\n"}}},
      {"a file the user made is kept",
       [](const Machine& m) { m.writeCopy("res_default/Mine.ui", "<ui/>"); },
       {{"res_default/Mine.ui", "<ui/>"}, {"res_default/MainWnd.ui", "<ui version=\"2\" skin=\"new\"/>"}}},
      {"a file the user made where the install now ships one is kept",
       [](const Machine& m) { m.writeCopy("Language/lan_de.ini", "[OthersUI]\nExit=Raus\n"); },
       {{"Language/lan_de.ini", "[OthersUI]\nExit=Raus\n"}}},
      {"missing files are copied",
       [](const Machine& m) { fs::remove(m.copyRes() / "Language/lan_en.ini"); },
       {{"Language/lan_en.ini", "[OthersUI]\nExit=Quit program\n"},
        {"Language/lan_de.ini", "[OthersUI]\nExit=Beenden\n"}}},
      {"a file the new install dropped stays",
       [](const Machine&) {},
       {{"KeyboardDock/K87/Position/KBKey.json", "{\"keys\":1}"}}},
      {"a copy made before manifests keeps every file that differs from the install",
       [](const Machine& m) { fs::remove(m.copyRes() / ".shipped.json"); },
       {{"Language/lan_en.ini", "[OthersUI]\nExit=Exit\n"},
        {"res_default/MainWnd.ui", "<ui version=\"1\"/>"},
        {"Set.ini", "[Set]\nSleepTime=10\n"},
        {"Language/lan_de.ini", "[OthersUI]\nExit=Beenden\n"}}},
      {"a damaged manifest is kept aside and counts as missing",
       [](const Machine& m) { m.writeCopy(".shipped.json", "{\"version\":1,\"files\":{"); },
       {{"Language/lan_en.ini", "[OthersUI]\nExit=Exit\n"}, {"Language/lan_de.ini", "[OthersUI]\nExit=Beenden\n"}},
       true},
      {"a manifest naming a path outside the copy is damaged",
       [](const Machine& m) {
         m.writeCopy(".shipped.json", "{\"version\":1,\"files\":{\"../../outside\":\"" + kDigest + "\"}}");
       },
       {{"Language/lan_en.ini", "[OthersUI]\nExit=Exit\n"}},
       true},
      {"a manifest entry that is no digest is damaged",
       [](const Machine& m) {
         m.writeCopy(".shipped.json", "{\"version\":1,\"files\":{\"Language/lan_en.ini\":\"v1\"}}");
       },
       {{"Language/lan_en.ini", "[OthersUI]\nExit=Exit\n"}},
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    Machine machine;
    machine.install(kFirstInstall);
    ASSERT_TRUE(machine.start().userCopy);
    row.betweenInstalls(machine);
    machine.install(kSecondInstall);
    const auto working = machine.start();
    EXPECT_TRUE(working.userCopy);
    for (const auto& [name, content] : row.expected) EXPECT_EQ(machine.copied(name), content) << name;

    const auto kept = machine.keptAside(".shipped.json");
    const auto notices = FileNotices::instance().take();
    if (row.manifestKeptAside) {
      ASSERT_EQ(kept.size(), 1u);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].file, machine.copyRes() / ".shipped.json");
      EXPECT_EQ(notices[0].keptAside, kept[0]);
    } else {
      EXPECT_TRUE(kept.empty());
      EXPECT_TRUE(notices.empty());
    }
    // Whatever the copy started from, it now knows what it was shipped.
    EXPECT_EQ(readShippedManifest(machine.copyRes() / ".shipped.json").state, ManifestState::read);
  }
}

// Files equal to the install's count as shipped from then on, so the next upgrade
// replaces them; the one the user changed stays theirs for good.
TEST(UserResourceUpgrade, ACopyMadeBeforeManifestsFollowsLaterInstalls) {
  Machine machine;
  machine.install(kFirstInstall);
  machine.start();
  fs::remove(machine.copyRes() / ".shipped.json");
  machine.writeCopy("res_default/MainWnd.ui", "<ui mine=\"1\"/>");
  machine.start();  // the first start of the version that keeps manifests, same install

  Files third = kSecondInstall;
  third[1].second = "[OthersUI]\nExit=Quit the program\n";
  machine.install(third);
  machine.start();
  EXPECT_EQ(machine.copied("Language/lan_en.ini"), "[OthersUI]\nExit=Quit the program\n");
  EXPECT_EQ(machine.copied("res_default/MainWnd.ui"), "<ui mine=\"1\"/>");
}

// A copier that fails once it has copied `allowed` files, as a full disk would.
ResourceFileCopier failingAfter(int allowed) {
  return [allowed](const fs::path& from, const fs::path& to, std::string* error) mutable {
    if (allowed-- <= 0) {
      if (error) *error = "no space left on device";
      return false;
    }
    return copyFileAtomically(from, to, error);
  };
}

TEST(UserResourceUpgrade, AnUpgradeStoppedHalfWayLeavesAUsableCopyAndTheNextStartFinishes) {
  Machine machine;
  machine.install(kFirstInstall);
  ASSERT_TRUE(updateUserResourceTree(machine.programRes(), machine.copyRes()).complete);
  machine.install(kSecondInstall);

  const auto stopped = updateUserResourceTree(machine.programRes(), machine.copyRes(), failingAfter(1));
  EXPECT_FALSE(stopped.complete);
  EXPECT_EQ(stopped.copied + stopped.replaced, 1u);
  // Every file is whole: the first install's or the second's.
  for (const char* name : {"Language/lan_en.ini", "res_default/MainWnd.ui"}) {
    const auto now = machine.copied(name);
    const auto before =
        std::find_if(kFirstInstall.begin(), kFirstInstall.end(), [&](auto& f) { return f.first == name; });
    const auto after =
        std::find_if(kSecondInstall.begin(), kSecondInstall.end(), [&](auto& f) { return f.first == name; });
    EXPECT_TRUE(now == before->second || now == after->second) << name << ": " << now;
  }
  EXPECT_TRUE(machine.start().userCopy);  // Set.ini is there: the program runs from the copy

  for (const auto& [name, content] : kSecondInstall) EXPECT_EQ(machine.copied(name), content) << name;
  const auto settled = updateUserResourceTree(machine.programRes(), machine.copyRes());
  EXPECT_TRUE(settled.complete);
  EXPECT_EQ(settled.compared, 0u) << "the last start finished: the install is not read again";
}

// A start that replaced files and then died before writing the manifest: at the next
// start the files equal to the install count as shipped, none as changed by the user.
TEST(UserResourceUpgrade, AStartThatDiedBeforeTheManifestWasWrittenIsMended) {
  Machine machine;
  machine.install(kFirstInstall);
  machine.start();
  const auto oldManifest = machine.copied(".shipped.json");
  machine.install(kSecondInstall);
  machine.start();
  machine.writeCopy(".shipped.json", oldManifest);
  machine.start();

  Files third = kSecondInstall;
  third[3].second = "<ui version=\"3\"/>";
  machine.install(third);
  machine.start();
  EXPECT_EQ(machine.copied("res_default/MainWnd.ui"), "<ui version=\"3\"/>");
}

TEST(UserResourceUpgrade, AnUnchangedInstallIsNotReadAgainButMissingFilesComeBack) {
  Machine machine;
  machine.install(kFirstInstall);
  const auto first = updateUserResourceTree(machine.programRes(), machine.copyRes());
  EXPECT_TRUE(first.complete);
  EXPECT_EQ(first.copied, kFirstInstall.size());

  fs::remove(machine.copyRes() / "Language/lan_en.ini");
  const auto again = updateUserResourceTree(machine.programRes(), machine.copyRes());
  EXPECT_TRUE(again.complete);
  EXPECT_EQ(again.compared, 0u);
  EXPECT_EQ(again.copied, 1u);
  EXPECT_EQ(machine.copied("Language/lan_en.ini"), "[OthersUI]\nExit=Exit\n");

  // The manifest records what was copied, byte for byte.
  const auto manifest = readShippedManifest(machine.copyRes() / ".shipped.json");
  ASSERT_EQ(manifest.state, ManifestState::read);
  EXPECT_EQ(manifest.manifest.files.at("Language/lan_en.ini"), sha256Hex("[OthersUI]\nExit=Exit\n"));
  EXPECT_EQ(manifest.manifest.files.size(), kFirstInstall.size());
}

}  // namespace
}  // namespace qel
