/*
 * Checks loadKeyboardModel and the JSON readers and writers on a copy of the shipped K87 folder
 * from the KeyboardFolder fixture. Loading reads the key matrix INI, the working KBConfig.json and
 * the factory ResetKBconfig.json into per-profile key and lighting records. Problems go into a
 * LoadReport, with one list per file plus one for clamped values. A working file with any problem
 * is dropped whole and the factory values stand in; a broken factory file is reported too. The
 * last two tests write one profile or all profiles with oneProfileDocument and allProfilesDocument
 * and read them back to equal records.
 */
#include "keyboard/keyboard_model.h"

#include <gtest/gtest.h>

#include "keyboard/key_matrix.h"
#include "keyboard/keyboard_config_json.h"
#include "keyboard_fixture.h"

namespace qel::keyboard {
namespace {

using test::KeyboardFolder;
namespace fs = std::filesystem;

// at() throws on an unknown key name, so a missing record fails the test instead of reading a
// default.
const KeyRecord& key(const KeyboardModel& model, int profile, const std::string& name) {
  return model.working[profile].keys.at(name);
}

TEST(KeyboardModel, LoadsTheShippedConfiguration) {
  KeyboardFolder folder;
  LoadReport report;
  // The report is optional; passing one collects the problems of each file.
  const auto model = loadKeyboardModel(folder.folder(), &report);
  EXPECT_TRUE(report.working.empty());
  EXPECT_TRUE(report.factory.empty());
  EXPECT_TRUE(report.clamped.empty());
  EXPECT_EQ(model.version, 1);
  EXPECT_EQ(model.currentProfile, 0);
  EXPECT_EQ(model.description.writeTimes, 2);
  for (int p = 0; p < kProfileCount; ++p) {
    // 240 buttons, three knob keys, four scroll-wheel controls named with the profile.
    EXPECT_EQ(model.working[p].keys.size(), 247u);
    // Scroll-wheel control names include the profile index, so each profile holds its own four.
    EXPECT_TRUE(model.working[p].keys.contains(scrollControlName(ScrollControl::SecondDown, p)));
  }
  EXPECT_EQ(key(model, 0, "btn_KBKey_Esc").position, "0_0");
  // A key's matrix position is the same in every profile.
  EXPECT_EQ(key(model, 3, "btn_KBKey_Esc").position, "0_0");
  EXPECT_EQ(key(model, 0, "btn_KBKey_KnobRight").position, "11_0");
  EXPECT_EQ(key(model, 0, "btn_KBKey_KnobRight").defaultCode, 233);
  // F13's code is absent from the matrix, which gives the "Null1" position.
  EXPECT_EQ(key(model, 0, "btn_KBKey_F13").position, "Null1");
  EXPECT_EQ(key(model, 0, "btn_KBKey_1").fnCode, 313);
  EXPECT_EQ(key(model, 2, "btn_KBKey_A").normalCode, 4);
  EXPECT_EQ(model.working[0].lighting[0].selection, 2);
  EXPECT_EQ(model.working[0].lighting[0].colours[0], (ColourSlot{1, 0xFF0000}));
  // With the shipped files, the working profiles match the factory ones exactly.
  EXPECT_EQ(model.factory, model.working);
}

TEST(KeyboardModel, PositionOfACodeIsTheFirstInTextOrder) {
  KeyMatrix matrix;
  matrix["1_0"] = 4;
  matrix["10_0"] = 4;
  matrix["2_3"] = 5;
  // "10_0" sorts before "1_0": '0' comes before '_'.
  EXPECT_EQ(positionOfCode(matrix, 4), "10_0");
  EXPECT_EQ(positionOfCode(matrix, 5), "2_3");
  // A code absent from the matrix gives "Null1".
  EXPECT_EQ(positionOfCode(matrix, 6), "Null1");
  // The index is the first number times 8 plus the second: 10 * 8 + 7 = 87, and 19 * 8 + 7 = 159.
  EXPECT_EQ(keyIndexOfPosition("10_7"), 87);
  EXPECT_EQ(keyIndexOfPosition("19_7"), 159);
  // 20 * 8 would be 160, past the last of the 160 positions, so there is no index; a non-numeric
  // part also gives none.
  EXPECT_EQ(keyIndexOfPosition("20_0"), std::nullopt);
  EXPECT_EQ(keyIndexOfPosition("Null1"), std::nullopt);
  EXPECT_EQ(keyIndexOfPosition("1_x"), std::nullopt);
}

TEST(KeyboardModel, MatrixWithMissingKeysReadsThemAsZero) {
  KeyboardFolder folder;
  // The shipped matrix file is removed, and a three-entry one is written under a different
  // capitalisation.
  fs::remove(folder.config("KBconfig.ini"));
  folder.writeConfig("KBConfig.ini", "[KBconfig]\n0_0=41\n0_1=\n0_2=abc\n");
  const auto model = loadKeyboardModel(folder.folder());
  // All 160 positions exist although only three were written; the ones not written read as 0.
  EXPECT_EQ(model.matrix.size(), 160u);
  EXPECT_EQ(model.matrix.at("0_0"), 41);
  EXPECT_EQ(model.matrix.at("0_1"), 0);
  // An empty value and "abc" both read as 0.
  EXPECT_EQ(model.matrix.at("0_2"), 0);
  EXPECT_EQ(key(model, 0, "btn_KBKey_Esc").position, "0_0");
  // F1's code is no longer in the matrix, so its position becomes "Null1".
  EXPECT_EQ(key(model, 0, "btn_KBKey_F1").position, "Null1");
}

TEST(KeyboardModel, ShortArraysSetOnlyTheirProfilesAndMacroBindingsAreOptional) {
  KeyboardFolder folder;
  folder.writeConfig("KBConfig.json", R"({"KBconfig": {
      "KBKey": {"btn_KBKey_A": [5, 6], "btn_KBKey_Unknown": [1, 2, 3, 4]},
      "FnKey": {"btn_KBKey_A": [7, 8, 9, 10]},
      "KBKeyMacro": {"btn_KBKey_B": [{"grpGuid": "g", "macGuid": "m", "MemMacId": 3},
                                     {"grpGuid": "g2", "macGuid": "m2"}]},
      "KBmain": {"ver": 3, "curporfile": 1}}})");
  const auto model = loadKeyboardModel(folder.folder());
  // The two-element array sets profiles 0 and 1 only.
  EXPECT_EQ(key(model, 0, "btn_KBKey_A").normalCode, 5);
  EXPECT_EQ(key(model, 1, "btn_KBKey_A").normalCode, 6);
  // Profile 2 keeps the factory code 4 for key A.
  EXPECT_EQ(key(model, 2, "btn_KBKey_A").normalCode, 4);
  EXPECT_EQ(key(model, 3, "btn_KBKey_A").fnCode, 10);
  EXPECT_EQ(key(model, 0, "btn_KBKey_B").normalMacro, (MacroRef{"g", "m", 3}));
  // Without MemMacId, the macro's slot reads as 0.
  EXPECT_EQ(key(model, 1, "btn_KBKey_B").normalMacro, (MacroRef{"g2", "m2", 0}));
  // There are only two macro entries, so profile 2 has none.
  EXPECT_TRUE(key(model, 2, "btn_KBKey_B").normalMacro.empty());
  EXPECT_EQ(model.version, 3);
  EXPECT_EQ(model.currentProfile, 1);
}

// A damaged working file is not half read: the factory values take its place.
TEST(KeyboardModel, UnreadableConfigurationGivesTheFactoryValues) {
  // The texts are empty, cut short, an array root and a string root.
  for (const std::string text : {"", "{\"KBconfig\": ", "[1, 2]", "\"text\""}) {
    SCOPED_TRACE(text);
    KeyboardFolder folder;
    folder.writeConfig("KBConfig.json", text);
    LoadReport report;
    const auto model = loadKeyboardModel(folder.folder(), &report);
    EXPECT_FALSE(report.working.empty());
    EXPECT_EQ(report.workingLoad, FileLoad::Replaced);
    EXPECT_TRUE(report.factory.empty());
    // The factory Fn code 313 appears despite the broken working file.
    EXPECT_EQ(key(model, 0, "btn_KBKey_1").fnCode, 313);
    EXPECT_EQ(model.working, model.factory);
  }
}

TEST(KeyboardModel, FactoryFileMayBeMissingOrBroken) {
  KeyboardFolder folder;
  // The factory file's key A has a string where an array belongs.
  folder.writeConfig("ResetKBconfig.json", R"({"KBconfig": {"KBKey": {"btn_KBKey_A": "x"}}})");
  LoadReport report;
  const auto model = loadKeyboardModel(folder.folder(), &report);
  ASSERT_EQ(report.factory.size(), 1u);
  // A problem is written as a dotted path, followed by what was expected and what was found.
  EXPECT_EQ(report.factory[0], "KBconfig.KBKey.btn_KBKey_A: expected an array, found string");
  // Key A still holds code 4 although the factory file's entry for it was refused.
  EXPECT_EQ(model.factory[0].keys.at("btn_KBKey_A").normalCode, 4);
  // The working file is still read normally.
  EXPECT_EQ(key(model, 0, "btn_KBKey_1").fnCode, 313);
}

// Members of the wrong type are skipped and reported; everything else is read.
TEST(KeyboardModel, WrongTypedMembersAreSkipped) {
  // Each case holds one working-file body and the first problem it should report.
  struct Case {
    const char* config;
    const char* problem;
  };
  // The cases are a wrong-typed section, a wrong-typed key table, a string code, a fraction, a
  // number beyond int, a wrong-typed macro field, a missing macGuid, an object for the lighting
  // list, a string brightness, a lone integer for a colour and a string version.
  const Case cases[] = {
      {R"("KBconfig": [])", "KBconfig: expected an object, found array"},
      {R"("KBconfig": {"KBKey": []})", "KBconfig.KBKey: expected an object, found array"},
      {R"("KBconfig": {"KBKey": {"btn_KBKey_B": [5, "6"]}})",
       "KBconfig.KBKey.btn_KBKey_B[1]: expected an integer, found string"},
      {R"("KBconfig": {"FnKey": {"btn_KBKey_B": [1.5]}})",
       "KBconfig.FnKey.btn_KBKey_B[0]: expected an integer, found number"},
      {R"("KBconfig": {"KBKey": {"btn_KBKey_B": [99999999999]}})",
       "KBconfig.KBKey.btn_KBKey_B[0]: 99999999999 is out of range"},
      {R"("KBconfig": {"KBKeyMacro": {"btn_KBKey_B": [{"grpGuid": 1, "macGuid": "m"}]}})",
       "KBconfig.KBKeyMacro.btn_KBKey_B[0].grpGuid: expected a string, found integer"},
      {R"("KBconfig": {"FnKeyMacro": {"btn_KBKey_B": [{"grpGuid": "g"}]}})",
       "KBconfig.FnKeyMacro.btn_KBKey_B[0].macGuid: missing"},
      {R"("KBconfig": {"KBled": {}})", "KBconfig.KBled: expected an array, found object"},
      {R"("KBconfig": {"KBled": [[{"ctrl_KBLed_Col0": [1, 2], "brightnessvalue": "3", "curselmode": 1,
           "directionsel": 0, "frequencyvalue": 4}]]})",
       "KBconfig.KBled[0][0].brightnessvalue: expected an integer, found string"},
      {R"("KBconfig": {"KBled": [[{"ctrl_KBLed_Col0": 5, "brightnessvalue": 3, "curselmode": 1,
           "directionsel": 0, "frequencyvalue": 4}]]})",
       "KBconfig.KBled[0][0].ctrl_KBLed_Col0: expected an array of two integers, found integer"},
      {R"("KBconfig": {"KBmain": {"ver": "1"}})", "KBconfig.KBmain.ver: expected an integer, found string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    KeyboardFolder folder;
    // Each case holds only the inside of the root object, so the braces are added here.
    folder.writeConfig("KBConfig.json", std::string("{") + c.config + "}");
    LoadReport report;
    const auto model = loadKeyboardModel(folder.folder(), &report);
    ASSERT_FALSE(report.working.empty());
    // Only the first reported problem is compared.
    EXPECT_EQ(report.working[0], c.problem);
  }
  // What is readable beside a bad member is not taken either: the file is not the
  // user's settings any more, and half of it is worse than the factory values.
  KeyboardFolder folder;
  folder.writeConfig("KBConfig.json", R"({"KBconfig": {"KBKey": {"btn_KBKey_A": ["x", 9], "btn_KBKey_B": [6]},
      "KBled": [[{"ctrl_KBLed_Col0": [1, 2], "brightnessvalue": "3", "curselmode": 1,
                  "directionsel": 2, "frequencyvalue": 4}]]}})");
  const auto model = loadKeyboardModel(folder.folder());
  // Profile 1's 9 sits beside the bad "x" but is not taken, so the factory 4 remains.
  EXPECT_EQ(key(model, 1, "btn_KBKey_A").normalCode, 4);
  // B's [6] would set profile 0 to 6; it stays at the factory 5.
  EXPECT_EQ(key(model, 0, "btn_KBKey_B").normalCode, 5);
  EXPECT_EQ(model.working, model.factory);
}

TEST(KeyboardModel, LightingReadEmptiesTheColourListOfEachMode) {
  KeyboardFolder folder;
  // The file lists only slot 3 for profile 0's mode 0.
  folder.writeConfig("KBConfig.json", R"({"KBconfig": {"KBled": [[{"ctrl_KBLed_Col3": [1, 255],
      "brightnessvalue": 1, "curselmode": 0, "directionsel": 0, "frequencyvalue": 2}]]}})");
  const auto model = loadKeyboardModel(folder.folder());
  const auto& mode = model.working[0].lighting[0];
  // Slots the file leaves out are cleared, not filled from the factory values.
  EXPECT_EQ(mode.colours[0], ColourSlot{});
  EXPECT_EQ(mode.colours[3], (ColourSlot{1, 255}));
  EXPECT_EQ(model.working[1].lighting[0], model.factory[1].lighting[0]);  // beyond the file's array
}

TEST(KeyboardConfigJson, OneProfileDocumentReadsBackTheSame) {
  KeyboardFolder folder;
  auto model = loadKeyboardModel(folder.folder());
  auto& profile = model.working[1];
  profile.keys.at("btn_KBKey_A").normalCode = 0x2C;
  profile.keys.at("btn_KBKey_A").normalMacro = {"g", "m", 2};
  profile.keys.at("btn_KBKey_B").fnMacro = {"g", "n", 4};
  profile.keys.at(scrollControlName(ScrollControl::Up, 1)).normalCode = 0x130;
  profile.lighting[5].colours[6] = {1, 0x123456};

  // A one-profile document carries the SingleProfile marker and only curporfile in KBmain.
  const Json document = oneProfileDocument(profile, 1);
  EXPECT_EQ(document["SingleProfile"], 1);
  EXPECT_EQ(document["KBconfig"]["KBmain"], (Json{{"curporfile", 1}}));
  // Only key A has a normal macro, so the macro table holds one key.
  EXPECT_EQ(document["KBconfig"]["KBKeyMacro"].size(), 1u);
  // Each macro entry here is a single object, with FnMemMacId naming the slot of an Fn macro.
  EXPECT_EQ(document["KBconfig"]["FnKeyMacro"]["btn_KBKey_B"],
            (Json{{"grpGuid", "g"}, {"macGuid", "n"}, {"FnMemMacId", 4}}));

  ConfigProblems problems;
  // Fresh settings for profile 1 are built from the matrix and the extra keys, then overwritten by
  // the document.
  auto same = newProfileSettings(model.matrix, model.extKeys, 1);
  readOneProfile(document, same, 1, problems);
  EXPECT_TRUE(problems.empty());
  // Every edit survives the round trip.
  EXPECT_EQ(same, profile);

  // Read into another onboard profile, the scroll-wheel controls take that profile's names.
  auto other = newProfileSettings(model.matrix, model.extKeys, 0);
  readOneProfile(document, other, 0, problems);
  EXPECT_EQ(other.keys.at(scrollControlName(ScrollControl::Up, 0)).normalCode, 0x130);
  // The profile-1 control name is not carried over.
  EXPECT_FALSE(other.keys.contains(scrollControlName(ScrollControl::Up, 1)));
}

TEST(KeyboardConfigJson, AllProfilesDocumentReadsBackTheSame) {
  KeyboardFolder folder;
  auto model = loadKeyboardModel(folder.folder());
  model.working[2].keys.at("btn_KBKey_Q").fnMacro = {"g", "m", 1};
  model.working[3].lighting[0].selection = 7;
  // Version 4 and current profile 1 go into KBmain.
  const Json document = allProfilesDocument(model.working, 4, 1);
  EXPECT_EQ(document["KBconfig"]["KBmain"], (Json{{"curporfile", 1}, {"ver", 4}}));
  // Only the one-profile form carries SingleProfile.
  EXPECT_FALSE(document.contains("SingleProfile"));

  std::array<ProfileSettings, kProfileCount> read;
  // Each target is built for its own profile index, so its scroll-wheel names match the document.
  for (int p = 0; p < kProfileCount; ++p) read[p] = newProfileSettings(model.matrix, model.extKeys, p);
  ConfigHeader header;
  ConfigProblems problems;
  readAllProfiles(document, read, header, problems);
  EXPECT_TRUE(problems.empty());
  // All four profiles read back equal, including the macro and lighting edits.
  EXPECT_EQ(read, model.working);
  EXPECT_EQ(header.version, 4);
  EXPECT_EQ(header.currentProfile, 1);
}

}  // namespace
}  // namespace qel::keyboard
