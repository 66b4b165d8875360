/*
 * Tests reading, saving and loading the mouse's JSON configuration against the shipped M7 file.
 * shippedDocument parses that file from the source tree and shippedModel reads it into a
 * MouseModel; most tests edit a copy of the document, pass it to readMouseConfig and compare the
 * resulting model. MouseFolder supplies a scratch folder with working and factory files for
 * saveMouseConfig and loadMouseConfig. Reads are all or nothing: a rejected document leaves the
 * model as it was and its error names where reading stopped.
 */
#include "mouse/mouse_config_file.h"

#include <gtest/gtest.h>

#include "mouse/mouse_fixture.h"
#include "platform/file_io.h"

namespace qel::mouse {
namespace {

using test::MouseFolder;

// EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; after a failed
// parse the document still comes back and the caller's own checks fail.
Json shippedDocument() {
  Json document;
  EXPECT_TRUE(parseConfigFile(qel::test::sourceDir() / "res/MouseDock/M7/Config/MouseConfig.json", document));
  return document;
}

MouseModel shippedModel() {
  MouseModel model;
  EXPECT_TRUE(readMouseConfig(shippedDocument(), model));
  return model;
}

TEST(MouseConfigFile, ReadsTheShippedFile) {
  const MouseModel model = shippedModel();
  // Each profile slot holds 13 key bindings, and each profile has 8 DPI levels.
  EXPECT_EQ(model.bindings[0].size(), 13u);
  EXPECT_EQ(model.bindings[0].at("btn_MouseKey_Click1").value, 3);
  EXPECT_EQ(model.bindings[3].at("btn_MouseKey_Click6").value, 12);
  EXPECT_EQ(model.bindings[0].at("btn_MouseKey_Click6").displayName, "InitNull");
  ASSERT_EQ(model.profiles[0].dpiLevels.size(), 8u);
  EXPECT_EQ(model.profiles[0].dpiLevels[0], (DpiLevel{1, 4, 0xFFFF0000}));
  EXPECT_EQ(model.profiles[2].dpiLevels[7].step, 32);
  EXPECT_EQ(model.profiles[0].currentDpiLevel, 1);
  EXPECT_EQ(model.profiles[0].fireValue, 20);
  EXPECT_EQ(model.profiles[0].reportRate, 3);
  EXPECT_EQ(model.currentLightMode(0), 2);
  EXPECT_EQ(model.currentLightMode(2), 1);
  ASSERT_EQ(model.lighting[0][0].colours.size(), 7u);
  EXPECT_EQ(model.lighting[0][0].colours[6], (LightColour{0, 4287299839u}));
  EXPECT_EQ(model.main, (MouseMain{1, 0}));
}

// Round trip through a folder: a DPI step of 0 is saved but comes back as 1, so the expectation is
// raised to 1 before comparing; a lighting mode cut down to 3 colours and current profile 2 both
// survive.
TEST(MouseConfigFile, SavingAndLoadingGivesTheSameModelExceptStepZero) {
  MouseFolder folder;
  MouseModel model = shippedModel();
  model.bindings[1]["btn_MouseKey_Click4"] = {0, 120, "InitNull", "{mac}", "{grp}"};
  model.profiles[1].dpiLevels[3].step = 0;
  model.lighting[2][13].colours.resize(3);
  model.main.currentProfile = 2;
  ASSERT_TRUE(saveMouseConfig(folder.folder, model));

  MouseModel loaded;
  ASSERT_TRUE(loadMouseConfig(folder.folder, loaded));
  model.profiles[1].dpiLevels[3].step = 1;
  EXPECT_EQ(loaded.bindings, model.bindings);
  EXPECT_EQ(loaded.profiles, model.profiles);
  EXPECT_EQ(loaded.lighting, model.lighting);
  EXPECT_EQ(loaded.main, model.main);
  // Four spaces of indentation, members in name order.
  const std::string text = folder.configText();
  // The saved text must start with four-space indentation and with "mouseadv" as the first member
  // of "mouseconfig", as name order puts it.
  EXPECT_EQ(text.rfind("{\n    \"mouseconfig\": {\n        \"mouseadv\": [", 0), 0u);
}

// Edits of the shipped document and what the model then holds.
TEST(MouseConfigFile, ReadingRules) {
  {
    Json document = shippedDocument();
    // A two-element array fills slots 0 and 1; slots 2 and 3 go back to the template value 0, even
    // though the model began with the shipped values.
    document["mouseconfig"]["mousekey"]["btn_MouseKey_Click0"] = {7, 8};
    MouseModel model = shippedModel();
    ASSERT_TRUE(readMouseConfig(document, model));
    EXPECT_EQ(model.bindings[0].at("btn_MouseKey_Click0").value, 7);
    EXPECT_EQ(model.bindings[1].at("btn_MouseKey_Click0").value, 8);
    // Slots 2 and 3 start from the template again.
    EXPECT_EQ(model.bindings[2].at("btn_MouseKey_Click0").value, 0);
    EXPECT_EQ(model.bindings[3].at("btn_MouseKey_Click0").value, 0);
  }
  {
    Json document = shippedDocument();
    // A key name past the known thirteen, and an unrelated name, are skipped without error rather
    // than added.
    document["mouseconfig"]["mousekey"]["btn_MouseKey_Click13"] = {9, 9, 9, 9};
    document["mouseconfig"]["mousekey"]["btn_Other"] = {9, 9, 9, 9};
    MouseModel model;
    ASSERT_TRUE(readMouseConfig(document, model));
    EXPECT_EQ(model.bindings[0].size(), 13u);
    EXPECT_FALSE(model.bindings[0].contains("btn_MouseKey_Click13"));
  }
  {
    Json document = shippedDocument();
    // Dropping levels 5 to 7 from profile 1 leaves it 5 levels while profile 0 keeps 8, so the
    // level count follows the entries present per profile.
    for (int k = 5; k < 8; ++k) document["mouseconfig"]["mouseadv"][1].erase("ctrl_MouseAdv_Dpi" + std::to_string(k));
    MouseModel model;
    ASSERT_TRUE(readMouseConfig(document, model));
    EXPECT_EQ(model.profiles[1].dpiLevels.size(), 5u);
    EXPECT_EQ(model.profiles[0].dpiLevels.size(), 8u);
  }
  // Profile 2 is kept, as the round trip shows, but 3, -1 and 100 are replaced by 0, not by the 2
  // the model held before.
  for (const int profile : {3, -1, 100}) {
    Json document = shippedDocument();
    document["mouseconfig"]["mousemain"]["curporfile"] = profile;
    MouseModel model;
    model.main.currentProfile = 2;
    ASSERT_TRUE(readMouseConfig(document, model));
    EXPECT_EQ(model.main.currentProfile, 0) << profile;
  }
  {
    Json document = shippedDocument();
    // An entry at index 2 of a button's macro list gives slot 2 its group and id; an unknown
    // top-level member is ignored.
    document["mouseconfig"]["mousekeyMacro"]["btn_MouseKey_Click2"][2] = {{"grpGuid", "{G}"}, {"macGuid", "{M}"}};
    document["OtherTopLevel"] = "ignored";
    MouseModel model;
    ASSERT_TRUE(readMouseConfig(document, model));
    EXPECT_EQ(model.bindings[2].at("btn_MouseKey_Click2").macroGroupId, "{G}");
    EXPECT_EQ(model.bindings[2].at("btn_MouseKey_Click2").macroId, "{M}");
  }
}

// A broken working file leaves the model as it was and says where it broke.
TEST(MouseConfigFile, BrokenFilesChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
    // A fragment that must appear in the error text, naming the member or index where reading
    // stopped.
    const char* where;
  };
  const std::vector<Case> cases = {
      {"no mouseconfig", [](Json& d) { d.erase("mouseconfig"); }, "mouseconfig"},
      {"mouseconfig a list", [](Json& d) { d["mouseconfig"] = Json::array(); }, "mouseconfig"},
      {"key value text", [](Json& d) { d["mouseconfig"]["mousekey"]["btn_MouseKey_Click3"][1] = "4"; },
       "mousekey.btn_MouseKey_Click3[1]"},
      {"key values an object", [](Json& d) { d["mouseconfig"]["mousekey"]["btn_MouseKey_Click3"] = Json::object(); },
       "mousekey.btn_MouseKey_Click3"},
      {"macro id a number", [](Json& d) { d["mouseconfig"]["mousekeyMacro"]["btn_MouseKey_Click0"][0]["macGuid"] = 5; },
       "macGuid"},
      {"macro entry lacks grpGuid",
       [](Json& d) { d["mouseconfig"]["mousekeyMacro"]["btn_MouseKey_Click0"][1].erase("grpGuid"); }, "grpGuid"},
      {"two profiles", [](Json& d) { d["mouseconfig"]["mouseadv"].erase(2); }, "mouseadv[2]"},
      {"fire value null", [](Json& d) { d["mouseconfig"]["mouseadv"][0]["firevalue"] = nullptr; }, "firevalue"},
      {"DPI level short",
       [](Json& d) {
         d["mouseconfig"]["mouseadv"][1]["ctrl_MouseAdv_Dpi2"] = {1, 4};
       },
       "ctrl_MouseAdv_Dpi2"},
      {"DPI colour text", [](Json& d) { d["mouseconfig"]["mouseadv"][1]["ctrl_MouseAdv_Dpi2"][2] = "red"; },
       "ctrl_MouseAdv_Dpi2[2]"},
      {"lighting mode missing", [](Json& d) { d["mouseconfig"]["mouseled"][2].erase(13); }, "mouseled[2][13]"},
      {"brightness boolean", [](Json& d) { d["mouseconfig"]["mouseled"][1][4]["brightnessvalue"] = true; },
       "brightnessvalue"},
      {"no mousemain", [](Json& d) { d["mouseconfig"].erase("mousemain"); }, "mousemain"},
      {"curporfile text", [](Json& d) { d["mouseconfig"]["mousemain"]["curporfile"] = "1"; }, "curporfile"},
  };
  const MouseModel before = shippedModel();
  for (const auto& c : cases) {
    Json document = shippedDocument();
    c.edit(document);
    MouseModel model = before;
    // This edit makes the starting model differ from any fresh read of the document, so finding it
    // unchanged shows the failed read wrote nothing at all.
    model.bindings[0]["btn_MouseKey_Click0"].displayName = "Left";
    const MouseModel edited = model;
    const auto result = readMouseConfig(document, model);
    EXPECT_FALSE(result) << c.name;
    EXPECT_NE(result.error.find(c.where), std::string::npos) << c.name << ": " << result.error;
    EXPECT_EQ(model.bindings, edited.bindings) << c.name;
    EXPECT_EQ(model.profiles, edited.profiles) << c.name;
    EXPECT_EQ(model.lighting, edited.lighting) << c.name;
  }
}

// A damaged working file is kept aside and the factory file takes its place; a
// missing one simply starts from the factory file.
TEST(MouseConfigFile, UnreadableWorkingFileGivesTheFactoryValues) {
  // The factory model comes from ResetMouseConfig.json in the same folder, the values a failed
  // load must fall back to.
  MouseFolder folder;
  MouseModel factory;
  Json factoryDocument;
  ASSERT_TRUE(parseConfigFile(folder.folder / "Config/ResetMouseConfig.json", factoryDocument));
  ASSERT_TRUE(readMouseConfig(factoryDocument, factory));
  MouseModel edited = shippedModel();
  // Fire value 55 differs from the factory file, so the comparisons below show the factory values
  // replaced the edited model.
  edited.profiles[0].fireValue = 55;
  // None of these four texts parses to a usable document; each load fails yet marks factory values
  // and still allows saving.
  for (const std::string text : {"", "{\"mouseconfig\": {", "[1, 2]", "\xff\xfe{}"}) {
    ASSERT_TRUE(writeFileAtomically(folder.config(), text));
    MouseModel model = edited;
    const auto result = loadMouseConfig(folder.folder, model);
    EXPECT_FALSE(result) << text;
    EXPECT_TRUE(result.factoryValues) << text;
    EXPECT_TRUE(result.saveAllowed) << text;
    EXPECT_EQ(model.profiles, factory.profiles) << text;
    EXPECT_EQ(model.bindings, factory.bindings) << text;
    EXPECT_EQ(folder.configText(), text) << "the damaged file itself is left alone";
  }
  // With no working file the load also takes the factory values, and loading alone does not create
  // the working file.
  std::filesystem::remove(folder.config());
  MouseModel model = edited;
  const auto missing = loadMouseConfig(folder.folder, model);
  EXPECT_TRUE(missing.factoryValues);
  EXPECT_EQ(model.lighting, factory.lighting);
  EXPECT_FALSE(std::filesystem::exists(folder.config()));
}

}  // namespace
}  // namespace qel::mouse
