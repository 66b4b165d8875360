// The shipped resource tree: every device folder read by the real readers, the
// settings, language and macro files checked for what the program looks up, and
// res/ checked against what the generator makes from tools/data/res.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "knowledge/device_feature.h"
#include "knowledge/device_feature_keys.h"
#include "knowledge/ext_keys.h"
#include "knowledge/key_button_table.h"
#include "knowledge/key_defaults.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// Every check reads res/ in the source tree, not a copy in the build directory.
fs::path resDir() { return test::sourceDir() / "res"; }

// Records a non-fatal failure and returns a null json when the file cannot be read or parsed, so
// the calling test goes on with its other checks.
nlohmann::json readJson(const fs::path& file) {
  const auto bytes = readFile(file);
  if (!bytes) {
    ADD_FAILURE() << "cannot read " << file;
    return {};
  }
  try {
    return nlohmann::json::parse(*bytes);
  } catch (const nlohmann::json::exception& e) {
    ADD_FAILURE() << file << ": " << e.what();
    return {};
  }
}

// --- Device folders, one row each -----------------------------------------------------

struct DeviceFolder {
  std::string dock;  // "KeyboardDock" or "MouseDock"
  std::string name;
  fs::path path() const { return resDir() / dock / name; }
};

// Lists one dock's device folders, sorted by name so the test rows keep a stable order; with the
// error_code form a missing dock gives an empty list instead of throwing.
std::vector<DeviceFolder> shippedFolders(const std::string& dock) {
  std::vector<DeviceFolder> folders;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(resDir() / dock, error)) {
    // A device folder has a description; others ("MouseA" holds the colour picker's file) are not devices.
    if (entry.is_directory() && fs::exists(entry.path() / "Config" / "DeviceFeature.ini")) {
      folders.push_back({dock, entry.path().filename().string()});
    }
  }
  std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return folders;
}

// gtest row names allow only letters, digits and underscores, so every other byte becomes an
// underscore; a folder A-1 gives A_1.
std::string rowName(const ::testing::TestParamInfo<DeviceFolder>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// Each offered mode has a device code and a "LEDEN" entry of control, name and flag.
void expectLightingConsistent(const fs::path& folder, const LightingModeTable& table) {
  EXPECT_FALSE(table.empty());
  const auto lists = readLightingModeLists(folder);
  std::set<int> offered, coded;
  for (const auto& [mode, fields] : lists) {
    offered.insert(mode);
    // ASSERT returns from this helper only; the calling test still runs its later checks.
    ASSERT_EQ(fields.size(), 3u) << "LEDEN " << mode;
    EXPECT_FALSE(fields[0].empty()) << "LEDEN " << mode;
  }
  for (const auto& [mode, code] : table) coded.insert(mode);
  // Comparing the two sets catches a mode offered without a device code and a code for a mode not
  // offered.
  EXPECT_EQ(offered, coded);
}

// Each DPI step in every profile must be a row number from 1 to rows; 0 or a step past the gear
// count fails.
void expectDpiSteps(const MouseDpiValues& values, int rows) {
  for (const auto& profile : values) {
    for (int step : profile) {
      EXPECT_GE(step, 1);
      EXPECT_LE(step, rows);
    }
  }
}

// One instance per shipped keyboard folder, named by rowName.
class ShippedKeyboardTest : public ::testing::TestWithParam<DeviceFolder> {};

TEST_P(ShippedKeyboardTest, ReadsAsAConsistentKeyboard) {
  const auto folder = GetParam().path();
  ASSERT_TRUE(fs::exists(deviceFeaturePath(folder)));
  const auto keyboard = readKeyboardDescription(folder);
  EXPECT_GE(keyboard.writeTimes, 1);
  EXPECT_TRUE(keyboard.fnEn == 0 || keyboard.fnEn == 1);
  EXPECT_NE(keyboard.lightingModeMask, 0);
  // Each installation draws its own stamps.
  EXPECT_EQ(keyboard.stamps, ConfigStamps{});
  expectLightingConsistent(folder, keyboard.lightingModes);

  // The key matrix holds 20 x 8 positions; every key the files name is a key record
  // of the model and sits at a matrix position.
  const auto matrix = readFile(folder / "Config/KBconfig.ini");
  ASSERT_TRUE(matrix);
  // 160 equals signs matches exactly the 20 by 8 r_c entries the loop reads; a missing or stray
  // entry changes the count.
  EXPECT_EQ(std::count(matrix->begin(), matrix->end(), '='), 160);
  std::set<KeyCode> placed;
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 8; ++c) {
      // Each cell's number is taken as a key code, and the set holds every code that has a
      // position.
      placed.insert(static_cast<KeyCode>(
          ini::readNumber(folder / "Config/KBconfig.ini", "KBconfig", std::to_string(r) + "_" + std::to_string(c))));
    }
  }
  std::map<std::string, KeyCode> records;
  // Maps record names to default codes; extension keys follow the buttons, so more names than
  // kKeyButtonCount shows ExtKeys.json was read.
  for (const auto& key : keyDefaults(readExtKeys(folder.string()))) records[key.buttonName] = key.defaultCode;
  EXPECT_GT(records.size(), kKeyButtonCount) << "the extension keys are read";
  // An unknown name ends only this lambda through ASSERT, before records[name] could insert a
  // default code for it.
  const auto expectKnownAndPlaced = [&](const nlohmann::json& keys) {
    for (const auto& [name, value] : keys.items()) {
      ASSERT_TRUE(records.count(name)) << name;
      EXPECT_TRUE(placed.count(records[name])) << name << " has no matrix position";
    }
  };

  const auto profiles = readAddProfileKeys(folder);
  // The count of profile names must equal profileNum, and profiles 0 to profileNum-1 each have a
  // JSON file named by addedProfileKey.
  EXPECT_EQ(profiles.names.size(), static_cast<std::size_t>(profiles.profileNum));
  for (int i = 0; i < profiles.profileNum; ++i) {
    const auto json = readJson(folder / "Config" / (addedProfileKey(i) + ".json"));
    // value gives 0 when SingleProfile is absent, so a missing key fails like a wrong one.
    EXPECT_EQ(json.value("SingleProfile", 0), 1);
    EXPECT_TRUE(json["KBconfig"]["KBKey"].is_object());
    expectKnownAndPlaced(json["KBconfig"]["KBKey"]);
    EXPECT_EQ(json["KBconfig"]["KBled"].size(), static_cast<std::size_t>(kLightingModeCount));
  }
  // Every applied entry must be set and name a profile index below profileNum.
  for (const auto& applied : profiles.applied) {
    ASSERT_TRUE(applied.has_value());
    EXPECT_LT(*applied, profiles.profileNum);
  }

  // The working and reset configs share one shape: four per-profile values for each key in KBKey
  // and FnKey, and four KBled profiles of kLightingModeCount modes each.
  for (const char* file : {"KBConfig.json", "ResetKBconfig.json"}) {
    SCOPED_TRACE(file);
    const auto json = readJson(folder / "Config" / file);
    const auto& config = json["KBconfig"];
    ASSERT_TRUE(config["KBKey"].is_object());
    expectKnownAndPlaced(config["KBKey"]);
    for (const auto& [name, perProfile] : config["KBKey"].items()) {
      // rfind from position 0 is a prefix test: it gives 0 only when the name starts with
      // btn_KBKey_.
      EXPECT_EQ(name.rfind("btn_KBKey_", 0), 0u) << name;
      EXPECT_EQ(perProfile.size(), 4u) << name;
      EXPECT_EQ(config["FnKey"][name].size(), 4u) << name;
    }
    ASSERT_EQ(config["KBled"].size(), 4u);
    for (const auto& profile : config["KBled"]) {
      ASSERT_EQ(profile.size(), static_cast<std::size_t>(kLightingModeCount));
      for (const auto& mode : profile) {
        // Seven colour controls per mode, each a two-element array, plus four integer settings.
        for (int k = 0; k < 7; ++k) EXPECT_EQ(mode["ctrl_KBLed_Col" + std::to_string(k)].size(), 2u);
        for (const char* key : {"brightnessvalue", "curselmode", "directionsel", "frequencyvalue"}) {
          EXPECT_TRUE(mode[key].is_number_integer()) << key;
        }
      }
    }
    // The main section's keys are checked in the spelling the files use, curporfile included.
    EXPECT_TRUE(config["KBmain"]["ver"].is_number_integer());
    EXPECT_TRUE(config["KBmain"]["curporfile"].is_number_integer());
  }
  // Each ExtKeys entry's field types are checked directly, next to the reader's result used above.
  const auto ext = readJson(folder / "Config/ExtKeys.json");
  for (const auto& key : ext["ExtKeys"]) {
    EXPECT_TRUE(key["name"].is_string());
    EXPECT_TRUE(key["number"].is_number_integer());
    EXPECT_TRUE(key["map"].is_number_integer());
  }
}

// ValuesIn scans res/ when tests are registered, before any runs, so a new device folder adds a
// row by itself.
INSTANTIATE_TEST_SUITE_P(Res, ShippedKeyboardTest, ::testing::ValuesIn(shippedFolders("KeyboardDock")), rowName);

class ShippedMouseTest : public ::testing::TestWithParam<DeviceFolder> {};

TEST_P(ShippedMouseTest, ReadsAsAConsistentMouse) {
  const auto folder = GetParam().path();
  ASSERT_TRUE(fs::exists(deviceFeaturePath(folder)));
  const auto mouse = readMouseDescription(folder);
  EXPECT_GE(mouse.writeTimes, 1);
  EXPECT_EQ(mouse.stamps, ConfigStamps{});
  // keyNum is bounded by ASSERTs first because the next line reads that many buttonNumbers; the
  // numbers must be distinct and none may be 0.
  ASSERT_GE(mouse.keyNum, 1);
  ASSERT_LE(mouse.keyNum, kMouseButtonKeyCount);
  std::set<int> numbers(mouse.buttonNumbers.begin(), mouse.buttonNumbers.begin() + mouse.keyNum);
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(mouse.keyNum)) << "button numbers repeat";
  EXPECT_EQ(numbers.count(0), 0u);
  EXPECT_GE(mouse.uiDpiGearNum, 1);
  // The UI gear count stays within 1 to kDpiLevelCount.
  EXPECT_LE(mouse.uiDpiGearNum, kDpiLevelCount);
  EXPECT_FALSE(mouse.remoteFirmwareVersion.empty());
  expectLightingConsistent(folder, mouse.lightingModes);

  ASSERT_GT(mouse.dpiGearNum, 0);
  // dpiRows must hold exactly dpiGearNum rows, each with a label and a positive value1.
  ASSERT_EQ(mouse.dpiRows.size(), static_cast<std::size_t>(mouse.dpiGearNum));
  for (const auto& [n, row] : mouse.dpiRows) {
    EXPECT_FALSE(row.label.empty()) << "row " << n;
    EXPECT_GT(row.value1, 0) << "row " << n;
  }
  // Both the applied and the factory DPI tables must choose steps within the gear rows.
  expectDpiSteps(readMouseDpiValues(folder, mouse.chipNumber, DpiValueSet::Applied), mouse.dpiGearNum);
  expectDpiSteps(readMouseDpiValues(folder, mouse.chipNumber, DpiValueSet::Factory), mouse.dpiGearNum);

  for (const char* file : {"MouseConfig.json", "ResetMouseConfig.json"}) {
    SCOPED_TRACE(file);
    const auto json = readJson(folder / "Config" / file);
    const auto& config = json["mouseconfig"];
    // Thirteen key slots, btn_MouseKey_Click0 to Click12, each with four profile values and four
    // macro references whose group and macro ids are strings.
    ASSERT_EQ(config["mousekey"].size(), 13u);
    for (int i = 0; i < 13; ++i) {
      const std::string name = "btn_MouseKey_Click" + std::to_string(i);
      EXPECT_EQ(config["mousekey"][name].size(), 4u) << name;
      ASSERT_EQ(config["mousekeyMacro"][name].size(), 4u) << name;
      for (const auto& slot : config["mousekeyMacro"][name]) {
        EXPECT_TRUE(slot["grpGuid"].is_string());
        EXPECT_TRUE(slot["macGuid"].is_string());
      }
    }
    // Three advanced profiles; each DPI level is a three-element array whose second element is a
    // gear step from 1 to dpiGearNum.
    ASSERT_EQ(config["mouseadv"].size(), 3u);
    for (const auto& profile : config["mouseadv"]) {
      for (const char* key : {"cruseldpi", "firevalue", "rateusbvalue"}) EXPECT_TRUE(profile[key].is_number());
      for (int k = 0; k < kDpiLevelCount; ++k) {
        const auto& level = profile["ctrl_MouseAdv_Dpi" + std::to_string(k)];
        ASSERT_EQ(level.size(), 3u);
        EXPECT_GE(level[1].get<int>(), 1);
        EXPECT_LE(level[1].get<int>(), mouse.dpiGearNum);
      }
    }
    // Lighting has the keyboard's shape, but with three profiles instead of four.
    ASSERT_EQ(config["mouseled"].size(), 3u);
    for (const auto& profile : config["mouseled"]) {
      ASSERT_EQ(profile.size(), static_cast<std::size_t>(kLightingModeCount));
      for (const auto& mode : profile) {
        for (int c = 0; c < 7; ++c) EXPECT_EQ(mode["ctrl_MouseLed_Col" + std::to_string(c)].size(), 2u);
        for (const char* key : {"brightnessvalue", "curselmode", "directionsel", "frequencyvalue"}) {
          EXPECT_TRUE(mode[key].is_number_integer()) << key;
        }
      }
    }
    EXPECT_TRUE(config["mousemain"]["ver"].is_number_integer());
    EXPECT_TRUE(config["mousemain"]["curporfile"].is_number_integer());
  }
}

// Rows come from scanning MouseDock the same way as the keyboards.
INSTANTIATE_TEST_SUITE_P(Res, ShippedMouseTest, ::testing::ValuesIn(shippedFolders("MouseDock")), rowName);

TEST(ShippedRes, HoldsTheCatalogueDeviceFolders) {
  // These two folders must be present with their description files.
  EXPECT_TRUE(fs::exists(deviceFeaturePath(resDir() / "KeyboardDock/K87")));
  EXPECT_TRUE(fs::exists(deviceFeaturePath(resDir() / "MouseDock/M7")));
}

// --- Settings, languages, macros ------------------------------------------------------

TEST(ShippedRes, SettingsFileHoldsEveryKey) {
  const auto file = resDir() / "Set.ini";
  ASSERT_TRUE(fs::exists(file));
  // The mutex name must match exactly, and ResPath must equal one of the two preset paths.
  EXPECT_EQ(ini::readString(file, "Init", "MutexName"), "CQelMainWnd");
  const std::string skin = ini::readString(file, "Init", "ResPath");
  EXPECT_TRUE(skin == ini::readString(file, "Init", "PreResPath1") ||
              skin == ini::readString(file, "Init", "PreResPath2"));
  // Each listed key must have a non-empty value, so a blank value fails like a missing one.
  const std::vector<std::pair<std::string, std::vector<std::string>>> required = {
      {"Init", {"MutexName", "ResPath", "PreResPath1", "PreResPath2"}},
      {"Set",
       {"AutomaticallyOpenEn", "AutomaticallyHideEn", "SoftName", "Language", "DpiPopEn", "OverallLightControlEn",
        "SleepTime", "PDTime", "OnlyOnePageVersion", "SavePowerSelect", "LODHeight", "StraightLineCorrectEn",
        "RippleCtrlEn"}},
      {"Reset", {"SleepTime", "PDTime", "LODHeight", "StraightLineCorrectEn", "RippleCtrlEn"}},
      {"CloseConfig", {"CloseOption", "Remind"}},
      {"Catalogue", {"ZipPassword", "BlePassPhrase"}},
  };
  for (const auto& [section, keys] : required) {
    for (const auto& key : keys) {
      EXPECT_FALSE(ini::readString(file, section, key).empty()) << "[" << section << "] " << key;
    }
  }
  // Section entries come back as key=value text; each key starting with link_ must hold a secure
  // web address, and at least one must exist.
  int links = 0;
  for (const auto& entry : ini::readSection(file, "Set")) {
    if (entry.rfind("link_", 0) == 0) {
      ++links;
      EXPECT_NE(entry.find("=https://"), std::string::npos) << entry;
    }
  }
  EXPECT_GT(links, 0);
  // PublicLed need only hold some entry.
  EXPECT_FALSE(ini::readSection(file, "PublicLed").empty());
}

TEST(ShippedRes, LanguageFilesNameTheSameTexts) {
  // Both language files must define the same keys across these sections, compared as section/key
  // text; values are not compared.
  const std::vector<std::string> sections = {"WindowName",    "FontName",   "OthersUI", "MacroUI", "MacroPopUI",
                                             "KeyboardPopUI", "KeyboardUI", "Macro",    "Controls"};
  const auto keysOf = [&](const fs::path& file) {
    std::set<std::string> keys;
    for (const auto& section : sections) {
      for (const auto& entry : ini::readSection(file, section, 65536)) {
        // The key is the text before the first equals sign; an entry without one is taken whole.
        keys.insert(section + "/" + entry.substr(0, entry.find('=')));
      }
    }
    return keys;
  };
  const auto english = keysOf(resDir() / "Language/lan_en.ini");
  const auto chinese = keysOf(resDir() / "Language/lan_cn.ini");
  EXPECT_EQ(english, chinese);

  const std::vector<std::string> textSections = {"OthersUI",      "MacroUI",    "MacroPopUI",
                                                 "KeyboardPopUI", "KeyboardUI", "Macro"};
  // Each id the program looks up must have a non-empty value in at least one text section of each
  // file.
  const std::vector<std::string> ids = {"MessageTitle",
                                        "MessageTextNoDevice",
                                        "MessageTextWirelessUnconnect",
                                        "NoDevice",
                                        "ImportErr",
                                        "maxMacroWarn",
                                        "FullKeyWarn",
                                        "Tip",
                                        "SelMacro",
                                        "RecordWarn",
                                        "MessageOK",
                                        "MessageCancel",
                                        "New Macro",
                                        "New Group",
                                        "Json Warn",
                                        "Exceed",
                                        "DelMacro",
                                        "SelWarn",
                                        "SelOne",
                                        "NullWarn",
                                        "MacroRecord",
                                        "Error"};
  for (const char* language : {"lan_en.ini", "lan_cn.ini"}) {
    const auto file = resDir() / "Language" / language;
    EXPECT_FALSE(ini::readString(file, "WindowName", "WindowName").empty()) << language;
    EXPECT_FALSE(ini::readString(file, "FontName", "FontName").empty()) << language;
    for (const auto& id : ids) {
      const bool found = std::any_of(textSections.begin(), textSections.end(), [&](const std::string& section) {
        return !ini::readString(file, section, id, {}, 4096).empty();
      });
      EXPECT_TRUE(found) << language << " lacks " << id;
    }
  }
  // The Chinese MessageOK is compared as escaped UTF-8 bytes, so the file's bytes must match
  // exactly.
  EXPECT_EQ(ini::readString(resDir() / "Language/lan_cn.ini", "OthersUI", "MessageOK"), "\xE7\xA1\xAE\xE5\xAE\x9A");
  EXPECT_TRUE(readJson(resDir() / "Language/ExFont.json")["Font"].is_array());
}

TEST(ShippedRes, MacroFileAndItsFactoryCopy) {
  const auto working = resDir() / "MacroDock/MacroData/macroConfig.json";
  const auto factory = resDir() / "MacroDock/MacroDataReset/macroConfigReset.json";
  // The working macro file must match its factory copy byte for byte; two unreadable files would
  // also compare equal, so readJson below still reports a missing working file.
  EXPECT_EQ(readFile(working), readFile(factory));
  const auto json = readJson(working);
  // Ids are upper-case hex in 8-4-4-4-12 groups; regex_match needs the whole string to match.
  const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  ASSERT_FALSE(json["MacroGrpInfo"].empty());
  for (const auto& group : json["MacroGrpInfo"]) {
    EXPECT_TRUE(std::regex_match(group["GrpGuid"].get<std::string>(), guid));
    EXPECT_TRUE(group["GrpName"].is_array());
    EXPECT_TRUE(group["ForbidView"].is_boolean());
    for (const auto& macro : group["MacroInfo"]) {
      EXPECT_TRUE(std::regex_match(macro["MacroGuid"].get<std::string>(), guid));
      EXPECT_TRUE(macro["MacroName"].is_array());
      const auto& data = macro["macData"];
      for (const char* key :
           {"rptType", "macRpt", "num", "numXY", "numWhl", "numCpi", "numMedia", "numLed", "YStepEn", "YStep"}) {
        EXPECT_TRUE(data[key].is_number_unsigned()) << key;
      }
      // Each macro has four 500-slot arrays; num counts the used slots and must be positive, and
      // macVal must be 0 from slot num to the end.
      for (const char* key : {"macSta", "macVal", "macDly", "extVal"}) EXPECT_EQ(data[key].size(), 500u) << key;
      const auto used = data["num"].get<std::size_t>();
      EXPECT_GT(used, 0u);
      for (std::size_t i = used; i < 500; ++i) EXPECT_EQ(data["macVal"][i], 0);
      // macRpt must be at least 1.
      EXPECT_GE(data["macRpt"].get<int>(), 1);
    }
  }
}

// --- res/ is what the generator makes -------------------------------------------------

std::set<std::string> filesBelow(const fs::path& root) {
  // Collects regular files as paths relative to root with forward slashes; the error_code form
  // stops at the first error instead of throwing, so a missing root gives an empty set.
  std::set<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) files.insert(fs::relative(it->path(), root).generic_string());
  }
  return files;
}

TEST(ShippedRes, EqualsTheGeneratedTree) {
  // The generator must already be built in the build directory; this test does not build it.
  const auto generator = test::binaryDir() / "bin/qel-gen-res";
  ASSERT_TRUE(fs::exists(generator)) << "build the qel-gen-res target first";
  const auto sources = test::sourceDir() / "tools/data/res";
  test::TempDir out;
  // Paths are single-quoted for the shell and its output is discarded; a non-zero exit fails
  // before any comparison.
  const std::string command =
      "'" + generator.string() + "' '" + sources.string() + "' '" + out.path().string() + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const auto generated = filesBelow(out.path());
  ASSERT_FALSE(generated.empty());
  for (const auto& file : generated) {
    // Every generated file must exist in res/ with the same bytes; a file missing from res/ reads
    // as nothing and compares unequal.
    EXPECT_EQ(readFile(resDir() / file), readFile(out.path() / file)) << "res/" << file << " is stale";
  }
  // Nothing below the generated folders is kept by hand.
  std::set<std::string> tops;
  // The generator's top-level source folders mark which parts of res/ are generated; any res/ file
  // under one of them must also have been generated, while other folders are not checked.
  for (const auto& entry : fs::directory_iterator(sources)) tops.insert(entry.path().filename().string());
  for (const auto& file : filesBelow(resDir())) {
    const std::string top = file.substr(0, file.find('/'));
    if (tops.count(top)) {
      EXPECT_TRUE(generated.count(file)) << "res/" << file << " has no source";
    }
  }
}

}  // namespace
}  // namespace qel
