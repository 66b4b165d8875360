// Added profiles, onboard slots, import, export and reset, on a copy of the shipped
// K87 folder (no keyboard attached: these are the page's file operations).

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "keyboard/config_files.h"
#include "keyboard/keyboard_session.h"
#include "keyboard_fixture.h"
#include "macro/macro_store.h"
#include "platform/ini_profile.h"

namespace qel::keyboard {
namespace {

namespace fs = std::filesystem;
using test::KeyboardFolder;
using test::RecordingHub;

// Builds a KeyboardSession over a fresh fixture folder. The optional prepare step runs first, so
// the files it edits, or a macro store it creates, are what the session sees when fill() loads the
// folder.
struct Rig {
  explicit Rig(const std::function<void(Rig&)>& prepare = {}) {
    if (prepare) prepare(*this);
    KeyboardSessionOptions options;
    options.deviceFolder = folder.folder();
    options.settingsFile = folder.settings();
    options.hub = &hub;
    options.mainWindow = 3;
    // This is null unless prepare created a store.
    options.macros = macros.get();
    options.stampSeed = 5;
    session = std::make_unique<KeyboardSession>(options);
    // fill() reads the device folder into the session before any test step runs.
    session->fill();
  }

  // This is the description INI holding the added-profile list, the onboard slot assignments and
  // the per-profile stamps.
  fs::path feature() const { return folder.config("DeviceFeature.ini"); }
  void setFeature(std::string_view section, std::string_view key, std::string_view value) const {
    ini::writeString(feature(), section, key, value);
  }
  std::string feature(std::string_view section, std::string_view key) const {
    return ini::readString(feature(), section, key);
  }
  // Returns the text of the added profile file with the given index, read relative to the fixture
  // folder.
  std::string profileFile(int index) const {
    return folder.read("K87/Config/Profile" + std::to_string(index) + ".json");
  }
  // Three added profiles A, B, C; onboard profile 0 shows A and 1 shows C.
  void threeProfiles() {
    setFeature("AddProfile", "ProfileNum", "3");
    setFeature("AddProfile", "Profile0", "A");
    setFeature("AddProfile", "Profile1", "B");
    setFeature("AddProfile", "Profile2", "C");
    // Onboard slot 1 now names Profile2 instead of the shipped Profile1.
    setFeature("AddProfile", "ApplyProfile1", "Profile2");
    auto third = folder.read("K87/Config/Profile1.json");
    // Profile2.json copies Profile1.json with key A's code changed from 4 to 9; the 16 characters
    // replaced are exactly "btn_KBKey_A": 4 with its quotes, and if that text is absent, find
    // gives npos and replace throws, failing the test.
    folder.writeConfig("Profile2.json", third.replace(third.find("\"btn_KBKey_A\": 4"), 16, "\"btn_KBKey_A\": 9"));
  }

  KeyboardFolder folder;
  RecordingHub hub;
  std::unique_ptr<macro::MacroStore> macros;
  std::unique_ptr<KeyboardSession> session;
};

// parse throws on text that is not JSON, which fails the test.
nlohmann::json readJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

// at() throws for an unknown key name.
int normalCode(const KeyboardSession& session, int profile, const std::string& name) {
  return session.model().working[profile].keys.at(name).normalCode;
}

TEST(KeyboardProfiles, FillingShowsTheAddedProfilesInTheirSlots) {
  Rig rig([](Rig& r) {
    auto text = r.folder.read("K87/Config/Profile1.json");
    // Profile1.json gets key B as 7 instead of 5 before the session reads it.
    r.folder.writeConfig("Profile1.json", text.replace(text.find("\"btn_KBKey_B\": 5"), 16, "\"btn_KBKey_B\": 7"));
  });
  const auto& list = rig.session->addedProfiles().list();
  // The shipped description lists two added profiles, each shown in an onboard slot.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].key, "Profile0");
  EXPECT_EQ(list[1].name, "Profile1");
  EXPECT_TRUE(list[0].applied);
  EXPECT_TRUE(list[1].applied);
  // Slot 1 shows Profile1, so the edited 7 reaches onboard profile 1, while profile 0 keeps 5.
  EXPECT_EQ(normalCode(*rig.session, 1, "btn_KBKey_B"), 7);
  EXPECT_EQ(normalCode(*rig.session, 0, "btn_KBKey_B"), 5);
  // All four stamps were 0: four new ones are drawn and written.
  for (int p = 0; p < 4; ++p) EXPECT_NE(rig.feature("RANDOM", "Profile" + std::to_string(p)), "0");
}

TEST(KeyboardProfiles, StampsAreKeptWhenOneIsSet) {
  // With one stamp already nonzero, no new ones are drawn, so Profile0's stays "0".
  Rig rig([](Rig& r) { r.setFeature("RANDOM", "Profile2", "7"); });
  EXPECT_EQ(rig.feature("RANDOM", "Profile0"), "0");
  EXPECT_EQ(rig.session->model().description.stamps[2], 7);
}

TEST(KeyboardProfiles, WithoutAddedProfilesTheSlotsKeepTheConfigurationFile) {
  // With no added profiles, no slot names a profile; the onboard profiles come from KBConfig.json
  // and saveCurrentSlot has nothing to write.
  Rig rig([](Rig& r) { r.setFeature("AddProfile", "ProfileNum", "0"); });
  EXPECT_TRUE(rig.session->addedProfiles().list().empty());
  EXPECT_FALSE(rig.session->addedProfiles().slotProfile(0));
  EXPECT_EQ(normalCode(*rig.session, 0, "btn_KBKey_1"), 30);
  EXPECT_FALSE(rig.session->saveCurrentSlot());
}

TEST(KeyboardProfiles, SlotNamingAMissingProfileKeepsItsSettings) {
  Rig rig([](Rig& r) {
    // Slot 0 names a profile that does not exist; Profile0.json is rewritten with a different A,
    // so any read of it would show.
    r.setFeature("AddProfile", "ApplyProfile0", "Profile7");
    r.folder.writeConfig("Profile0.json", R"({"SingleProfile": 1, "KBconfig": {"KBKey": {"btn_KBKey_A": 99}}})");
  });
  EXPECT_EQ(normalCode(*rig.session, 0, "btn_KBKey_A"), 4);  // from KBConfig.json, not Profile0
  EXPECT_FALSE(rig.session->addedProfiles().list()[0].applied);
  EXPECT_FALSE(rig.session->saveCurrentSlot());
  // The failed save leaves no new file behind.
  EXPECT_FALSE(fs::exists(rig.folder.config("Profile7.json")));
}

TEST(KeyboardProfiles, BrokenProfileFilesReadAsNewProfiles) {
  // The texts are empty, truncated, array-rooted, and one with a wrong-typed member beside a
  // readable one.
  for (const std::string text : {"", "{", "[]", R"({"KBconfig": {"KBKey": {"btn_KBKey_A": "x", "btn_KBKey_B": 6}}})"}) {
    SCOPED_TRACE(text);
    Rig rig([&](Rig& r) { r.folder.writeConfig("Profile1.json", text); });
    const auto& profile = rig.session->addedProfiles().list()[1].settings;
    // The whole file is dropped, so A reads as a new profile's 4, both in the list and in onboard
    // slot 1.
    EXPECT_EQ(profile.keys.at("btn_KBKey_A").normalCode, 4);
    EXPECT_EQ(normalCode(*rig.session, 1, "btn_KBKey_A"), 4);
  }
}

TEST(KeyboardProfiles, AddingTakesTheFactorySettingsAndAFreeName) {
  Rig rig([](Rig& r) {
    r.setFeature("AddProfile", "ProfileNum", "3");
    r.setFeature("AddProfile", "Profile2", "Profile3");  // another profile shows the new key's name
    // Profile2 gets a real file, so the list holds three readable profiles.
    r.folder.writeConfig("Profile2.json", r.folder.read("K87/Config/Profile1.json"));
  });
  const auto index = rig.session->addProfile();
  // The new profile takes the next index after the three existing ones.
  ASSERT_EQ(index, 3);
  // "Profile3" is already in use as a name, so "(1)" is appended.
  EXPECT_EQ(rig.session->addedProfiles().list()[3].name, "Profile3(1)");
  EXPECT_EQ(rig.feature("AddProfile", "ProfileNum"), "4");
  EXPECT_EQ(rig.feature("AddProfile", "Profile3"), "Profile3(1)");
  const auto document = readJson(rig.folder.config("Profile3.json"));
  // The file is written in one-profile form with factory values, FnKey holding a plain number per
  // key.
  EXPECT_EQ(document["SingleProfile"], 1);
  EXPECT_EQ(document["KBconfig"]["FnKey"]["btn_KBKey_1"], 313);
  // A new profile is shown in no slot.
  EXPECT_FALSE(rig.session->addedProfiles().list()[3].applied);
}

TEST(KeyboardProfiles, AddingStopsWhenTheFileCannotBeCreated) {
  Rig rig;
  // A directory at Profile2.json's path blocks writing the new file.
  fs::create_directories(rig.folder.config("Profile2.json") / "in-the-way");
  const auto before = rig.folder.read("K87/Config/DeviceFeature.ini");
  EXPECT_FALSE(rig.session->addProfile());
  // Nothing is recorded, because the file step failed first.
  EXPECT_EQ(rig.folder.read("K87/Config/DeviceFeature.ini"), before);
  EXPECT_EQ(rig.session->addedProfiles().list().size(), 2u);
}

TEST(KeyboardProfiles, DeletingRenumbersTheLaterProfiles) {
  Rig rig([](Rig& r) { r.threeProfiles(); });
  const auto third = rig.profileFile(2);
  ASSERT_FALSE(rig.session->deleteProfile(0));  // shown in onboard profile 0: stays
  // Profile 1, named B, is in no slot, so it goes, and Profile2.json moves to Profile1.json.
  ASSERT_TRUE(rig.session->deleteProfile(1));
  EXPECT_EQ(rig.profileFile(1), third);
  EXPECT_FALSE(fs::exists(rig.folder.config("Profile2.json")));
  EXPECT_EQ(rig.feature("AddProfile", "ProfileNum"), "2");
  EXPECT_EQ(rig.feature("AddProfile", "Profile1"), "C");
  // The last key is cleared rather than left behind.
  EXPECT_EQ(rig.feature("AddProfile", "Profile2"), "");
  // The slot that pointed at the moved profile follows it to its new key.
  EXPECT_EQ(rig.feature("AddProfile", "ApplyProfile1"), "Profile1");
  const auto& list = rig.session->addedProfiles().list();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].key, "Profile1");
  EXPECT_EQ(list[1].name, "C");
  EXPECT_TRUE(list[1].applied);
  EXPECT_EQ(rig.session->addedProfiles().slotProfile(1), 1);
}

TEST(KeyboardProfiles, DeletingLosesNoFileWhenAStepFails) {
  Rig rig([](Rig& r) { r.threeProfiles(); });
  const std::array<std::string, 3> files{rig.profileFile(0), rig.profileFile(1), rig.profileFile(2)};
  // The description file cannot be rewritten after the files have moved: they move back.
  const auto feature = rig.folder.read("K87/Config/DeviceFeature.ini");
  // A directory replaces the description file, so its rewrite fails.
  fs::remove(rig.feature());
  fs::create_directories(rig.feature() / "in-the-way");
  EXPECT_FALSE(rig.session->deleteProfile(1));
  // Every profile file is back as it was.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.profileFile(i), files[i]) << i;
  EXPECT_EQ(rig.session->addedProfiles().list().size(), 3u);
  // The in-memory list is unchanged too.
  EXPECT_EQ(rig.session->addedProfiles().list()[2].name, "C");

  // A file that exists but cannot be read stops the delete before anything moves.
  fs::remove_all(rig.feature());
  // Restores the description file for the second half of the test.
  rig.folder.writeConfig("DeviceFeature.ini", feature);
  fs::remove(rig.folder.config("Profile2.json"));
  // Profile2.json becomes a directory, so reading it fails before anything moves.
  fs::create_directories(rig.folder.config("Profile2.json") / "in-the-way");
  EXPECT_FALSE(rig.session->deleteProfile(1));
  EXPECT_EQ(rig.profileFile(1), files[1]);
  EXPECT_EQ(rig.folder.read("K87/Config/DeviceFeature.ini"), feature);
}

TEST(KeyboardProfiles, Renaming) {
  Rig rig;
  EXPECT_TRUE(rig.session->renameProfile(1, "Gaming"));
  EXPECT_EQ(rig.feature("AddProfile", "Profile1"), "Gaming");
  EXPECT_EQ(rig.session->addedProfiles().list()[1].name, "Gaming");
  // A name with a line break is refused, and the stored name is kept.
  EXPECT_FALSE(rig.session->renameProfile(1, "two\nlines"));
  // There is no added profile 5.
  EXPECT_FALSE(rig.session->renameProfile(5, "none"));
  EXPECT_EQ(rig.feature("AddProfile", "Profile1"), "Gaming");
}

TEST(KeyboardProfiles, ApplyingAnAddedProfileToTheSlot) {
  Rig rig([](Rig& r) { r.threeProfiles(); });
  // Earlier messages are dropped, so only this step's messages are counted.
  rig.hub.clear();
  rig.session->assignFunction("btn_KBKey_Q", 0x2C);  // an edit of slot 0 not yet saved
  // Puts added profile 1 into onboard slot 0, the current one.
  ASSERT_TRUE(rig.session->applyProfileToSlot(1));
  EXPECT_EQ(rig.feature("AddProfile", "ApplyProfile0"), "Profile1");
  // The slot's previous profile kept the edit.
  EXPECT_EQ(readJson(rig.folder.config("Profile0.json"))["KBconfig"]["KBKey"]["btn_KBKey_Q"], 0x2C);
  // Slot 0 now holds Profile1's settings, where Q keeps the code 0x14.
  EXPECT_EQ(normalCode(*rig.session, 0, "btn_KBKey_Q"), 0x14);
  const auto& list = rig.session->addedProfiles().list();
  EXPECT_FALSE(list[0].applied);
  EXPECT_TRUE(list[1].applied);
  // The step sends one macro update marked as from the keyboard and an apply message, and leaves
  // an apply pending.
  EXPECT_EQ(rig.hub.messages(msg::kMacroUpdate, msg::macro_update::kFromKeyboard).size(), 1u);
  EXPECT_FALSE(rig.hub.messages(msg::kKeyboardApply).empty());
  EXPECT_TRUE(rig.session->hasPendingApply());
}

TEST(KeyboardProfiles, SwitchingOnboardProfileSavesTheSlot) {
  Rig rig;
  rig.session->assignFunction("btn_KBKey_Q", 0x2C);
  // Profile0.json receives the unsaved edit before the switch.
  ASSERT_TRUE(rig.session->switchOnboardProfile(1));
  EXPECT_EQ(readJson(rig.folder.config("Profile0.json"))["KBconfig"]["KBKey"]["btn_KBKey_Q"], 0x2C);
  EXPECT_EQ(rig.session->model().currentProfile, 1);
  // The new current profile is also written to the description.
  EXPECT_EQ(rig.feature("AddProfile", "CurProfile"), "1");
  // The switch to 2 is refused, and the current profile stays 1.
  EXPECT_FALSE(rig.session->switchOnboardProfile(2));
  EXPECT_EQ(rig.session->model().currentProfile, 1);
}

TEST(KeyboardProfiles, ExportAndImportBothForms) {
  Rig rig([](Rig& r) {
    // The store must exist before the session is built, since options.macros takes its pointer.
    r.macros = std::make_unique<macro::MacroStore>(r.folder.path("instance"));
    for (const char* group : {"{G1}", "{G2}"}) {
      macro::MacroGroup g;
      g.guid = group;
      for (const char* id : {"{M1}", "{M2}"}) {
        macro::MacroRecord m;
        m.guid = id;
        g.macros.push_back(m);
      }
      // Each group holds the macros {M1} and {M2}.
      r.macros->insertGroup(0, g);
    }
  });
  // Key W in profile 0 now runs {M2} of group {G2}.
  ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_W", "{G2}", "{M2}"));
  ASSERT_TRUE(rig.session->exportAll(rig.folder.path("all.KB.Config")).ok);
  ASSERT_TRUE(rig.session->exportCurrent(rig.folder.path("one.KB.Config")).ok);

  const auto all = readJson(rig.folder.path("all.KB.Config"));
  EXPECT_EQ(all["SingleProfile"], 0);
  // The all-profiles form keeps an array with one value per onboard profile.
  EXPECT_EQ(all["KBconfig"]["KBKey"]["btn_KBKey_W"].size(), 4u);
  EXPECT_EQ(all["KBconfig"]["KBmain"]["ver"], 1);
  // Only the group and the macro that a key uses are exported.
  ASSERT_EQ(all["MacroGrpInfo"].size(), 1u);
  EXPECT_EQ(all["MacroGrpInfo"][0]["GrpGuid"], "{G2}");
  ASSERT_EQ(all["MacroGrpInfo"][0]["MacroInfo"].size(), 1u);
  EXPECT_EQ(all["MacroGrpInfo"][0]["MacroInfo"][0]["MacroGuid"], "{M2}");
  const auto one = readJson(rig.folder.path("one.KB.Config"));
  EXPECT_EQ(one["SingleProfile"], 1);
  // The one-profile form holds a single macro object per key.
  EXPECT_EQ(one["KBconfig"]["KBKeyMacro"]["btn_KBKey_W"]["macGuid"], "{M2}");
  // Both forms export the same macro list.
  EXPECT_EQ(one["MacroGrpInfo"], all["MacroGrpInfo"]);

  // A one-profile import changes only the current onboard profile.
  const auto profile0 = rig.session->model().working[0];
  const auto profile1 = rig.session->model().working[1];
  ASSERT_TRUE(rig.session->switchOnboardProfile(1));
  rig.hub.clear();
  // The one-profile file was exported from profile 0 and is imported while profile 1 is current.
  auto result = rig.session->importFile(rig.folder.path("one.KB.Config"));
  ASSERT_TRUE(result.ok);
  // Profile 1's keys now equal those of the exported profile 0 taken to index 1; only the keys are
  // compared.
  EXPECT_EQ(rig.session->model().working[1].keys, forProfile(profile0, 1).keys);
  EXPECT_EQ(rig.session->model().working[0], profile0);
  // The import is also saved to the slot's profile file.
  EXPECT_EQ(readJson(rig.folder.config("Profile1.json"))["KBconfig"]["KBKeyMacro"]["btn_KBKey_W"]["grpGuid"], "{G2}");
  EXPECT_EQ(rig.hub.messages(msg::kMacroUpdate).size(), 1u);

  // An all-profiles import changes both.
  ASSERT_TRUE(rig.session->switchOnboardProfile(0));
  // This is an unsaved edit that the import must overwrite.
  rig.session->assignFunction("btn_KBKey_W", 0x04);
  result = rig.session->importFile(rig.folder.path("all.KB.Config"));
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(rig.session->model().working[0], profile0);
  // Profile 1 gets back the keys it had before the first import.
  EXPECT_EQ(rig.session->model().working[1].keys, profile1.keys);
}

TEST(KeyboardProfiles, ABadImportChangesNothingAndSaysSo) {
  // The cases are nothing, cut short, an array root, a one-profile file with an array per key, a
  // one-profile lighting colour holding a string, an all-profiles file with a number for FnKey, a
  // macro without macGuid, and a string SingleProfile.
  const std::string cases[] = {
      "",
      "{\"KBconfig\": ",
      "[1, 2, 3]",
      R"({"SingleProfile": 1, "KBconfig": {"KBKey": {"btn_KBKey_A": [4]}}})",
      R"({"SingleProfile": 1, "KBconfig": {"KBled": [{"ctrl_KBLed_Col0": [1, "red"], "brightnessvalue": 1,
          "curselmode": 0, "directionsel": 0, "frequencyvalue": 1}]}})",
      R"({"SingleProfile": 0, "KBconfig": {"KBKey": {"btn_KBKey_A": [4, 5]}, "FnKey": {"btn_KBKey_A": 3}}})",
      R"({"KBconfig": {"KBKeyMacro": {"btn_KBKey_A": [{"grpGuid": "g"}]}}})",
      R"({"SingleProfile": "1"})",
  };
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    Rig rig;
    const auto file = rig.folder.write("bad.KB.Config", text);
    // A copy of the model is taken before the import.
    const auto model = rig.session->model();
    const auto feature = rig.folder.read("K87/Config/DeviceFeature.ini");
    const auto profile0 = rig.profileFile(0);
    rig.hub.clear();
    const auto result = rig.session->importFile(file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messageId, "ImportErr");
    EXPECT_FALSE(result.problems.empty());
    EXPECT_EQ(rig.session->model().working, model.working);
    EXPECT_EQ(rig.session->model().description.stamps, model.description.stamps);
    EXPECT_EQ(rig.folder.read("K87/Config/DeviceFeature.ini"), feature);
    EXPECT_EQ(rig.profileFile(0), profile0);
    // No message reaches the hub.
    EXPECT_TRUE(rig.hub.messages().empty());
  }
  Rig rig;
  // A file that does not exist gives the same message id.
  EXPECT_EQ(rig.session->importFile(rig.folder.path("missing.KB.Config")).messageId, "ImportErr");
}

TEST(KeyboardProfiles, ResetCurrentTakesTheFactorySettings) {
  Rig rig;
  // SleepTime is set to 33, so the reset can be seen to rewrite it.
  ini::writeString(rig.folder.settings(), "Set", "SleepTime", "33");
  rig.session->assignFunction("btn_KBKey_Q", 0x2C);
  const auto stamps = rig.session->model().description.stamps;
  rig.hub.clear();
  ASSERT_TRUE(rig.session->resetCurrent());
  EXPECT_EQ(rig.session->model().working[0], rig.session->model().factory[0]);
  // Q returns to the factory 0x14 in the saved file too.
  EXPECT_EQ(readJson(rig.folder.config("Profile0.json"))["KBconfig"]["KBKey"]["btn_KBKey_Q"], 0x14);
  // Every stamp is redrawn.
  for (int p = 0; p < 4; ++p) EXPECT_NE(rig.session->model().description.stamps[p], stamps[p]) << p;
  // The settings file gets SleepTime back as "10", and the session reports 10 and 30 minutes.
  EXPECT_EQ(ini::readString(rig.folder.settings(), "Set", "SleepTime"), "10");
  EXPECT_EQ(rig.session->sleepMinutes(), 10);
  EXPECT_EQ(rig.session->powerDownMinutes(), 30);
  EXPECT_EQ(rig.hub.messages(msg::kMacroUpdate).size(), 1u);
  EXPECT_TRUE(rig.session->hasPendingApply());
}

TEST(KeyboardProfiles, FullResetRestoresTheFactoryFileAndStamps255) {
  Rig rig([](Rig& r) {
    auto text = r.folder.read("K87/Config/KBConfig.json");
    // The working file's ver is changed from 1 to 9; the 8 characters replaced are "ver": 1 with
    // its quotes.
    r.folder.writeConfig("KBConfig.json", text.replace(text.find("\"ver\": 1"), 8, "\"ver\": 9"));
  });
  EXPECT_EQ(rig.session->model().version, 9);
  ASSERT_TRUE(rig.session->fullReset());
  // The working file becomes an exact copy of the factory file.
  EXPECT_EQ(rig.folder.read("K87/Config/KBConfig.json"), rig.folder.read("K87/Config/ResetKBconfig.json"));
  EXPECT_EQ(rig.session->model().version, 1);
  for (int p = 0; p < 4; ++p) {
    // All four stamps become 255, both in the file and in the model.
    EXPECT_EQ(rig.feature("RANDOM", "Profile" + std::to_string(p)), "255");
    EXPECT_EQ(rig.session->model().description.stamps[p], 255);
  }
}

}  // namespace
}  // namespace qel::keyboard
