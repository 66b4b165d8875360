/*
 * Tests exporting, importing, filling and resetting the configuration files in a test device
 * folder. Export copies the working file's mouseconfig and adds MouseName as a list of UTF-16 code
 * units. Import checks that name against the model in any letter case, and checks the file's
 * shape, before it replaces the working file; the replaced file is kept as
 * MouseConfig.before-import.json. Filling a model reads DPI steps and settings from the
 * description INI files and draws stamps. importAndReload and resetAndReload redraw all four
 * stamps from a seeded StampGenerator, and the tests check that refused imports leave the model,
 * the stamps and the working file as they were.
 */
#include "mouse/mouse_exchange.h"

#include <gtest/gtest.h>

#include "knowledge/device_feature_keys.h"
#include "mouse/mouse_config_file.h"
#include "mouse/mouse_dpi_memory.h"
#include "mouse/mouse_fixture.h"
#include "mouse/mouse_page_fill.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"

namespace qel::mouse {
namespace {

using test::kModelName;
using test::MouseFolder;

// A file that does not parse fails the calling test through EXPECT and does not stop it, and the
// document is returned either way.
Json readJson(const std::filesystem::path& file) {
  Json document;
  EXPECT_TRUE(parseConfigFile(file, document)) << file;
  return document;
}

TEST(MouseExchange, ExportAddsTheModelName) {
  MouseFolder folder;
  const std::string working = folder.configText();
  const auto target = folder.dir / "out/M7.Mouse.Config";
  std::filesystem::create_directories(target.parent_path());
  ASSERT_TRUE(exportMouseConfig(folder.folder, "M1", target));
  const Json exported = readJson(target);
  // The name comes from the export call, not the model: "M1" becomes the code units 77 and 49.
  EXPECT_EQ(exported["MouseName"], Json::parse("[77, 49]"));
  EXPECT_EQ(exported["mouseconfig"], readJson(folder.config())["mouseconfig"]);
  // Nothing is written besides the name and mouseconfig.
  EXPECT_EQ(exported.size(), 2u);
  EXPECT_EQ(folder.configText(), working);
  // The file is written with four-space indentation and one number per line.
  EXPECT_NE(folder.dir.read("out/M7.Mouse.Config").find("\n    \"MouseName\": [\n        77,"), std::string::npos);
}

TEST(MouseExchange, ExportOfAnUnreadableWorkingFileWritesNothing) {
  MouseFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder.config(), "{broken"));
  const auto target = folder.dir / "M7.Mouse.Config";
  // When the working file does not parse, export fails before the target is created.
  EXPECT_FALSE(exportMouseConfig(folder.folder, kModelName, target));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(MouseExchange, ImportAcceptsTheModelInAnyLetterCase) {
  MouseFolder folder;
  const auto file = folder.dir / "x.Mouse.Config";
  // The file is exported under a differently cased name, which the import below still accepts for
  // kModelName.
  ASSERT_TRUE(exportMouseConfig(folder.folder, "qel m7 MOUSE", file));
  Json document = readJson(file);
  // A changed value shows that the imported file is loaded, not the old working one.
  document["mouseconfig"]["mouseadv"][0]["firevalue"] = 77;
  ASSERT_TRUE(writeFileAtomically(file, document.dump(4)));

  const std::string before = folder.configText();
  const auto result = importMouseConfig(folder.folder, kModelName, file);
  ASSERT_TRUE(result) << result.error;
  // The configuration the file gives becomes the working file; the one it replaced
  // is kept for an undo.
  EXPECT_EQ(readJson(folder.config())["mouseconfig"], document["mouseconfig"]);
  EXPECT_EQ(folder.dir.read("res/MouseDock/M7/Config/MouseConfig.before-import.json"), before);
  MouseModel model;
  ASSERT_TRUE(loadMouseConfig(folder.folder, model));
  EXPECT_EQ(model.profiles[0].fireValue, 77);
}

// Every refused file leaves the working file byte for byte as it was.
TEST(MouseExchange, ImportRefusesBadFiles) {
  MouseFolder folder;
  const auto good = folder.dir / "good.Mouse.Config";
  ASSERT_TRUE(exportMouseConfig(folder.folder, kModelName, good));
  const Json valid = readJson(good);
  const auto edited = [&](const std::function<void(Json&)>& edit) {
    Json document = valid;
    edit(document);
    return document.dump(4);
  };
  // Each case must be refused: a wrong or missing name, a name that is not a list of whole UTF-16
  // units, text that is not a JSON object, no mouseconfig, or members of the wrong type or count.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"another model", edited([](Json& d) { d["MouseName"] = Json::parse("[77, 49]"); })},
      {"no name", edited([](Json& d) { d.erase("MouseName"); })},
      {"name as text", edited([](Json& d) { d["MouseName"] = "QEL M7 Mouse"; })},
      {"name beyond UTF-16", edited([](Json& d) { d["MouseName"].push_back(70000); })},
      {"name with a float", edited([](Json& d) { d["MouseName"][0] = 81.5; })},
      {"not JSON", "{\"MouseName\": [81, "},
      {"empty", ""},
      {"a list", "[1, 2, 3]"},
      {"no configuration", edited([](Json& d) { d.erase("mouseconfig"); })},
      {"wrong-typed button", edited([](Json& d) { d["mouseconfig"]["mousekey"]["btn_MouseKey_Click0"][0] = "1"; })},
      {"two profiles", edited([](Json& d) { d["mouseconfig"]["mouseadv"].erase(1); })},
      {"lighting not a list", edited([](Json& d) { d["mouseconfig"]["mouseled"] = Json::object(); })},
      {"DPI level not a list", edited([](Json& d) { d["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi0"] = 3; })},
  };
  const std::string working = folder.configText();
  for (const auto& [name, text] : cases) {
    const auto file = folder.dir.write("bad.Mouse.Config", text);
    const auto result = importMouseConfig(folder.folder, kModelName, file);
    EXPECT_FALSE(result) << name;
    EXPECT_EQ(result.messageKey, kImportErrorMessage) << name;
    EXPECT_EQ(folder.configText(), working) << name;
  }
  // A missing file gives the same message as a bad one. An empty path counts as a cancel and also
  // fails, and the working file stays untouched.
  const auto missing = importMouseConfig(folder.folder, kModelName, folder.dir / "none.Mouse.Config");
  EXPECT_EQ(missing.messageKey, kImportErrorMessage);
  const auto cancelled = importMouseConfig(folder.folder, kModelName, std::filesystem::path());
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(folder.configText(), working);
}

TEST(MouseExchange, FillTakesStepsFromTheDescriptionFile) {
  MouseFolder folder;
  // Steps for chip 7, profile 1: 9 is valid, 0 and -2 are kept from the working file, 300 is past
  // the 160-row table, and only four of the eight values are given.
  ini::writeString(folder.feature(), "ChipReset7", "profile1", "9,0,300,-2");
  // Three DPI gears: only the current profile's first three levels stay enabled.
  ini::writeString(folder.feature(), "Config", "UI_DPI_GEAR_NUM", "3");
  const MouseModel model = folder.filled();
  // Stamps were all 0: four were drawn and stored.
  const auto stamps = readStamps(folder.folder);
  EXPECT_NE(stamps[0], 0);
  EXPECT_EQ(model.description.stamps, stamps);
  // With no settings written, the sleep time is 10 and the power-down time is 30.
  EXPECT_EQ(model.pageSettings.sleepTime, 10);
  EXPECT_EQ(model.pageSettings.pdTime, 30);
  const auto& levels = model.profiles[1].dpiLevels;
  EXPECT_EQ(levels[0].step, 9);
  EXPECT_EQ(levels[1].step, 16);   // 0: kept from the working file
  EXPECT_EQ(levels[2].step, 160);  // clamped to the 160 rows
  EXPECT_EQ(levels[3].step, 32);   // negative: kept
  EXPECT_EQ(levels[4].step, 40);   // missing from the short list: kept
  // The current profile (0) shows only the first three levels.
  EXPECT_EQ(model.profiles[0].dpiLevels[2].enabled, 1);
  EXPECT_EQ(model.profiles[0].dpiLevels[3].enabled, 0);
  EXPECT_EQ(model.profiles[1].dpiLevels[3].enabled, 1);

  // Stored back as applied: eight values per profile.
  ASSERT_TRUE(storeDpiSteps(folder.folder, model));
  // Eight values per profile are stored: the kept ones, plus 160 in place of 300.
  EXPECT_EQ(ini::readString(folder.feature(), "ChipReset7", "profile1"), "9,16,160,32,40,48,56,64");
}

TEST(MouseExchange, ImportAndReloadDrawsFourStamps) {
  MouseFolder folder;
  MouseModel model = folder.filled();
  const auto before = model.description.stamps;
  const auto file = folder.dir / "x.Mouse.Config";
  ASSERT_TRUE(exportMouseConfig(folder.folder, kModelName, file));
  Json document = readJson(file);
  // The import takes current profile 2 from the file.
  document["mouseconfig"]["mousemain"]["curporfile"] = 2;
  ASSERT_TRUE(writeFileAtomically(file, document.dump()));
  StampGenerator generator(99);
  // The import redraws a stamp for each of the four profiles, stores the stamps and reloads the
  // model in place.
  ASSERT_TRUE(importAndReload(folder.folder, folder.settings, kModelName, file, model, generator));
  EXPECT_EQ(model.main.currentProfile, 2);
  const auto stamps = readStamps(folder.folder);
  EXPECT_EQ(model.description.stamps, stamps);
  for (std::size_t p = 0; p < 4; ++p) EXPECT_NE(stamps[p], before[p]);

  // A refused import touches neither the model nor the stamps.
  document["MouseName"] = Json::parse("[65]");
  // The name is now another model's, so the import below is refused.
  ASSERT_TRUE(writeFileAtomically(file, document.dump()));
  const MouseModel kept = model;
  EXPECT_FALSE(importAndReload(folder.folder, folder.settings, kModelName, file, model, generator));
  EXPECT_EQ(model.profiles, kept.profiles);
  EXPECT_EQ(readStamps(folder.folder), stamps);
}

TEST(MouseExchange, ResetRestoresFactoryFileStepsAndSettings) {
  MouseFolder folder;
  MouseModel model = folder.filled();
  // User changes are saved to the working file and to the applied steps before the reset.
  model.profiles[0].fireValue = 99;
  model.profiles[2].dpiLevels[0].step = 150;
  ASSERT_TRUE(saveMouseConfig(folder.folder, model));
  ASSERT_TRUE(storeDpiSteps(folder.folder, model));
  ini::writeString(folder.settings, "Set", "SleepTime", "55");
  ini::writeString(folder.settings, "Set", "LODHeight", "1");
  ini::writeString(folder.settings, "Reset", "PDTime", "12");
  // profile_reset2 supplies the steps that the reset copies into profile2.
  ini::writeString(folder.feature(), "ChipReset7", "profile_reset2", "3,4,8,12,16,20,24,32");
  const auto before = readStamps(folder.folder);

  StampGenerator generator(5);
  // Reset replaces the working file with ResetMouseConfig.json and reloads it: the fire value goes
  // back to 20 and profile 2's steps come from profile_reset2.
  ASSERT_TRUE(resetAndReload(folder.folder, folder.settings, model, generator));
  EXPECT_EQ(folder.configText(), folder.dir.read("res/MouseDock/M7/Config/ResetMouseConfig.json"));
  EXPECT_EQ(model.profiles[0].fireValue, 20);
  EXPECT_EQ(model.profiles[2].dpiLevels[0].step, 3);
  EXPECT_EQ(ini::readString(folder.feature(), "ChipReset7", "profile2"), "3,4,8,12,16,20,24,32");
  // The Set values go back to defaults, SleepTime 10 and LODHeight 0. PDTime takes 12 from the
  // Reset section, both in the INI file and in the model.
  EXPECT_EQ(ini::readNumber(folder.settings, "Set", "SleepTime"), 10);
  EXPECT_EQ(ini::readNumber(folder.settings, "Set", "LODHeight"), 0);
  EXPECT_EQ(ini::readNumber(folder.settings, "Set", "PDTime"), 12);
  EXPECT_EQ(model.pageSettings.pdTime, 12);
  const auto stamps = readStamps(folder.folder);
  // Every profile's stamp is redrawn.
  for (std::size_t p = 0; p < 4; ++p) EXPECT_NE(stamps[p], before[p]);
}

}  // namespace
}  // namespace qel::mouse
