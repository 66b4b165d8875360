// Damaged working files and bad imports through the page's session, against the
// in-process virtual M7: whatever the files hold, the user's files stay as they
// were (or a copy of them is kept), and the mouse gets only values its controls
// allow, with left and right click where they belong.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "knowledge/device_feature_keys.h"
#include "mouse/mouse_config_file.h"
#include "mouse/mouse_fixture.h"
#include "mouse/mouse_session.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"

namespace qel::mouse {
namespace {

using test::Bytes;
using test::kModelName;
namespace fs = std::filesystem;

constexpr int kChip = 7;  // the M7's sensor: names "ChipReset7"

// One case's device folder, virtual mouse and session. Each case builds a fresh rig, so files and
// mouse memory never carry over.
struct SessionRig {
  test::MouseFolder folder;
  test::VirtualMouse mouse;
  // Each stamp the session draws is the next number from 3000, so no two draws repeat.
  std::uint16_t nextStamp = 3000;
  macro::MacroLookup macros;
  std::unique_ptr<MouseSession> session;

  // Builds the session over the virtual mouse's link with this rig's folder, settings file, model
  // name, macro lookup and stamp counter, then fills the model from the files. It must run before
  // any member that uses session.
  void open() {
    MouseSessionOptions options;
    options.deviceFolder = folder.folder;
    options.settingsFile = folder.settings;
    options.modelName = std::string(kModelName);
    options.macroLookup = macros;
    options.drawStamp = [this] { return nextStamp++; };
    session = std::make_unique<MouseSession>(*mouse.link, std::move(options));
    session->fill();
  }

  // What the page does after opening, an import or a reset: the whole profile.
  std::optional<MouseApplyResult> writeAll() {
    // force, together with the final true, asks for the whole current profile. A refused request
    // gives nullopt; otherwise the call blocks until the write ends.
    session->flags().force = true;
    if (!session->requestApply(0, session->currentProfile(), true)) return std::nullopt;
    return session->waitForApply();
  }
  // Waits for a write that importFrom, undo or reset has already started.
  std::optional<MouseApplyResult> finishStartedWrite() { return session->waitForApply(); }

  // Exports the working configuration under kModelName and parses it back, so cases can edit it.
  Json exported() {
    const auto file = folder.dir / "mine.Mouse.Config";
    EXPECT_TRUE(exportMouseConfig(folder.folder, kModelName, file));
    Json document;
    EXPECT_TRUE(parseConfigFile(file, document));
    return document;
  }
  // The applied DPI steps stored for chip 7, one list per profile.
  MouseDpiValues storedSteps() const { return readMouseDpiValues(folder.folder, kChip, DpiValueSet::Applied); }
};

// Everything of profile 0 that reached the virtual mouse is something the page
// could have set, and the two main buttons still click.
void expectSafeMouse(test::VirtualMouse& mouse, const std::string& name) {
  SCOPED_TRACE(name);
  // Each button takes four bytes: button 0 must hold 1, 0x01 and button 1 must hold 1, 0x02.
  const Bytes buttons = mouse.read(0x04, 0, 0, 0, 8);
  EXPECT_EQ(buttons, (Bytes{1, 0x01, 0, 0, 1, 0x02, 0, 0})) << "left and right click";
  const Bytes rate = mouse.read(0x03, 0, 0, 0, 1);
  // The rate must be one of the four codes that reportRateCode can produce.
  EXPECT_TRUE(rate[0] == 1 || rate[0] == 2 || rate[0] == 4 || rate[0] == 8) << int{rate[0]};
  // Byte 0 is the mask of enabled levels and byte 1 the current level counted from 1, so level 3
  // needs bit 2 set.
  const Bytes dpi = mouse.read(0x06, 0, 0, 0, 2);
  ASSERT_NE(dpi[0], 0) << "no DPI level enabled";
  ASSERT_GE(dpi[1], 1);
  ASSERT_LE(dpi[1], 8);
  EXPECT_NE(dpi[0] & (1 << (dpi[1] - 1)), 0) << "the current DPI level is switched off";
  // The mode code (0x81 ... without the power-saving bit) names the 25-byte area
  // holding that mode's speed, direction and brightness code.
  const int code = mouse.read(0x09, 0, 0, 0, 1)[0] & 0xBF;
  ASSERT_GE(code, 0x81) << "no lighting mode";
  // With code 0x83 the area starts at (0x83 - 0x80) x 25 = 75, and its brightness code sits at 77.
  const Bytes lighting = mouse.read(0x09, 0, 0, static_cast<std::uint16_t>((code - 0x80) * 25), 3);
  // Speed must be 1 to 5, direction at most 3, and the brightness code 1 to 5.
  EXPECT_GE(lighting[0], 1);
  EXPECT_LE(lighting[0], 5);
  EXPECT_LE(lighting[1], 3);
  EXPECT_GE(lighting[2], 1);
  EXPECT_LE(lighting[2], 5);
}

void expectNoZeroSteps(const MouseDpiValues& steps, const std::string& name) {
  for (const auto& profile : steps) {
    for (const int step : profile) EXPECT_GT(step, 0) << name << ": a DPI step of the description file became 0";
  }
}

// The file's bytes are either still in place or in a copy beside it.
bool keptSomewhere(const fs::path& file, const std::string& bytes) {
  // True when the file still holds the bytes, or when a sibling whose name starts with the file's
  // name plus a dot, and which ends in .unreadable, holds them.
  if (readFile(file) == bytes) return true;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".") &&
        entry.path().extension() == ".unreadable" && readFile(entry.path()) == bytes) {
      return true;
    }
  }
  return false;
}

// depth opening brackets followed by depth closing ones: a valid JSON array nested that deep.
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(MouseFiles, DamagedWorkingFilesNeverReachTheMouse) {
  // The working file a fresh folder ships with, the base that every edited case starts from.
  const std::string shipped = test::MouseFolder().configText();
  const auto edited = [&](const std::function<void(Json&)>& edit) {
    Json document = Json::parse(shipped);
    edit(document);
    return document.dump(4);
  };
  std::string garbage;
  // 4096 bytes from a fixed formula, the same on every run.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  struct Case {
    std::string name;
    std::optional<std::string> text;  // nullopt: no working file at all
  };
  // The cases cover a missing or empty file, truncation at three points, garbage, wrong types,
  // out-of-range values, every DPI level off, a mode with no code, deep nesting, and a file padded
  // past 17 MiB.
  const std::vector<Case> cases = {
      {"missing", std::nullopt},
      {"empty", ""},
      {"truncated early", shipped.substr(0, shipped.size() / 10)},
      {"truncated half way", shipped.substr(0, shipped.size() / 2)},
      {"truncated before the last brace", shipped.substr(0, shipped.size() - 2)},
      {"binary garbage", garbage},
      {"fire value as text", edited([](Json& d) { d["mouseconfig"]["mouseadv"][0]["firevalue"] = "20"; })},
      {"DPI level an object",
       edited([](Json& d) { d["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi0"] = Json::object(); })},
      {"lighting a text", edited([](Json& d) { d["mouseconfig"]["mouseled"] = "off"; })},
      {"out-of-range values", edited([](Json& d) {
         auto& adv = d["mouseconfig"]["mouseadv"][0];
         adv["cruseldpi"] = 1000;
         adv["rateusbvalue"] = 9;
         adv["firevalue"] = -4;
         adv["ctrl_MouseAdv_Dpi0"][1] = 999;
         for (auto& mode : d["mouseconfig"]["mouseled"][0]) {
           mode["brightnessvalue"] = 100;
           mode["frequencyvalue"] = 300;
           mode["directionsel"] = 17;
         }
         d["mouseconfig"]["mousekey"]["btn_MouseKey_Click0"][0] = 77;
         d["mouseconfig"]["mousekey"]["btn_MouseKey_Click1"][0] = -3;
       })},
      {"every DPI level off", edited([](Json& d) {
         for (int k = 0; k < 8; ++k) d["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi" + std::to_string(k)][0] = 0;
       })},
      {"lighting mode the mouse lacks", edited([](Json& d) {
         for (auto& mode : d["mouseconfig"]["mouseled"][0]) mode["curselmode"] = 40;
       })},
      {"deeply nested unknown member", shipped.substr(0, shipped.rfind('}')) + ", \"extra\": " + nested(5000) + "}"},
      {"over-size", shipped + std::string(17u * 1024u * 1024u, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    if (c.text) {
      ASSERT_TRUE(writeFileAtomically(rig.folder.config(), *c.text));
    } else {
      fs::remove(rig.folder.config());
    }
    // Steps are read before the session opens, for comparison after the cases whose file yields no
    // steps.
    const MouseDpiValues stepsBefore = rig.storedSteps();
    rig.open();
    // The full write must start and finish whatever the working file held.
    ASSERT_TRUE(rig.writeAll());
    expectSafeMouse(rig.mouse, c.name);
    expectNoZeroSteps(rig.storedSteps(), c.name);
    if (c.text) {
      EXPECT_TRUE(keptSomewhere(rig.folder.config(), *c.text)) << "the user's file is lost";
    }
    // What was written reads back as it was written: no damaged file left in place.
    MouseModel again = rig.session->model();
    // A copy of the session's model is reloaded from whatever file is now in place. Loading must
    // succeed and give buttons 0 and 1 the values 1 and 3.
    EXPECT_TRUE(loadMouseConfig(rig.folder.folder, again));
    EXPECT_EQ(again.bindings[0].at("btn_MouseKey_Click0").value, 1);
    EXPECT_EQ(again.bindings[0].at("btn_MouseKey_Click1").value, 3);
    // These cases leave nothing readable, so the applied steps must stay as they were.
    if (c.name.starts_with("truncated") || c.name == "binary garbage") {
      // The applied steps were the user's, not the damaged file's: they stay.
      EXPECT_EQ(rig.storedSteps(), stepsBefore);
    }
  }
}

TEST(MouseFiles, BadImportsAreRefusedAndChangeNothing) {
  // This rig exists only to export a valid file for the cases to edit.
  SessionRig base;
  const Json mine = base.exported();
  const auto edited = [&](const std::function<void(Json&)>& edit) {
    Json document = mine;
    edit(document);
    return document.dump(4);
  };
  struct Case {
    std::string name;
    std::string text;
    std::string detail;  // the member and value the message names; empty: "ImportErr"
  };
  // Values outside a control's range are refused with kImportValueMessage, naming the dotted path
  // and value. Structural faults get kImportErrorMessage with no detail.
  const std::vector<Case> cases = {
      {"empty object", "{}", ""},
      {"name only", edited([](Json& d) { d["mouseconfig"] = Json::object(); }), ""},
      {"another model", edited([](Json& d) { d["MouseName"] = Json::parse("[75, 56, 55]"); }), ""},
      {"current DPI level 1000", edited([](Json& d) { d["mouseconfig"]["mouseadv"][0]["cruseldpi"] = 1000; }),
       "mouseconfig.mouseadv[0].cruseldpi = 1000"},
      {"brightness 100", edited([](Json& d) { d["mouseconfig"]["mouseled"][1][2]["brightnessvalue"] = 100; }),
       "mouseconfig.mouseled[1][2].brightnessvalue = 100"},
      {"speed 300", edited([](Json& d) { d["mouseconfig"]["mouseled"][0][0]["frequencyvalue"] = 300; }),
       "mouseconfig.mouseled[0][0].frequencyvalue = 300"},
      {"DPI step beyond the table",
       edited([](Json& d) { d["mouseconfig"]["mouseadv"][2]["ctrl_MouseAdv_Dpi3"][1] = 161; }),
       "mouseconfig.mouseadv[2].ctrl_MouseAdv_Dpi3[1] = 161"},
      {"unknown button function", edited([](Json& d) { d["mouseconfig"]["mousekey"]["btn_MouseKey_Click1"][0] = 77; }),
       "mouseconfig.mousekey.btn_MouseKey_Click1[0] = 77"},
      {"macro that does not exist", edited([](Json& d) {
         d["mouseconfig"]["mousekey"]["btn_MouseKey_Click1"][0] = 120;
         d["mouseconfig"]["mousekeyMacro"]["btn_MouseKey_Click1"][0] = {{"grpGuid", "{G}"}, {"macGuid", "{gone}"}};
       }),
       "mouseconfig.mousekey.btn_MouseKey_Click1[0] = 120"},
      {"report rate 7 in the only section", edited([](Json& d) {
         // A file holding only mouseadv is still checked in full, so profile 1's rate of 7 is
         // refused.
         Json adv = d["mouseconfig"]["mouseadv"];
         adv[1]["rateusbvalue"] = 7;
         d["mouseconfig"] = {{"mouseadv", adv}};
       }),
       "mouseconfig.mouseadv[1].rateusbvalue = 7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    // Every macro lookup fails, so a binding to macro 120 names one that does not exist.
    rig.macros = [](std::string_view, std::string_view) -> const macro::MacroData* { return nullptr; };
    rig.open();
    // A full write runs first, so the checks below compare against a settled working file.
    ASSERT_TRUE(rig.writeAll());
    const std::string working = rig.folder.configText();
    const std::string feature = rig.folder.dir.read("res/MouseDock/M7/Config/DeviceFeature.ini");
    const MouseModel before = rig.session->model();
    const auto file = rig.folder.dir.write("bad.Mouse.Config", c.text);

    const auto result = rig.session->importFrom(file);
    EXPECT_FALSE(result);
    // The message key depends on whether the case names a detail.
    EXPECT_EQ(result.messageKey, c.detail.empty() ? kImportErrorMessage : kImportValueMessage);
    EXPECT_EQ(result.detail, c.detail);
    // After a refusal no write is running, the working file and DeviceFeature.ini are unchanged
    // byte for byte, the model's profiles and bindings are unchanged, and there is nothing to
    // undo.
    EXPECT_FALSE(rig.session->running()) << "a refused import started a write";
    EXPECT_EQ(rig.folder.configText(), working);
    EXPECT_EQ(rig.folder.dir.read("res/MouseDock/M7/Config/DeviceFeature.ini"), feature);
    EXPECT_EQ(rig.session->model().profiles, before.profiles);
    EXPECT_EQ(rig.session->model().bindings, before.bindings);
    EXPECT_FALSE(rig.session->canUndo(UndoKind::Import));
    // A later full write must still leave the mouse with only allowed values.
    ASSERT_TRUE(rig.writeAll());
    expectSafeMouse(rig.mouse, c.name);
  }
}

// A file with one section replaces that section only; the rest stays as the user had it.
TEST(MouseFiles, ImportReadsOntoTheCurrentConfiguration) {
  SessionRig rig;
  rig.open();
  // Button 3 and profile 0's fire value are changed and written, to show that they survive a
  // lighting-only import.
  rig.session->model().bindings[0]["btn_MouseKey_Click3"].value = 37;  // play/pause
  rig.session->model().profiles[0].fireValue = 61;
  ASSERT_TRUE(rig.writeAll());
  Json lighting = rig.exported();
  for (auto& mode : lighting["mouseconfig"]["mouseled"][0]) mode["brightnessvalue"] = 4;
  // The file keeps only mouseled, with every profile 0 mode at brightness 4.
  lighting["mouseconfig"] = {{"mouseled", lighting["mouseconfig"]["mouseled"]}};
  const std::string before = rig.folder.configText();

  // A successful import starts a write by itself, and finishStartedWrite waits for it.
  ASSERT_TRUE(rig.session->importFrom(rig.folder.dir.write("light.Mouse.Config", lighting.dump())));
  ASSERT_TRUE(rig.finishStartedWrite());
  const MouseModel& model = rig.session->model();
  EXPECT_EQ(model.lighting[0][0].brightness, 4);
  EXPECT_EQ(model.bindings[0].at("btn_MouseKey_Click3").value, 37);
  EXPECT_EQ(model.profiles[0].fireValue, 61);
  // Brightness 4 becomes code 2 at offset 77, in the current mode's area. Button 3's four bytes
  // start at 3 x 4 = 12.
  EXPECT_EQ(rig.mouse.read(0x09, 0, 0, 77, 1), Bytes{2}) << "brightness 4 as its code";
  EXPECT_EQ(rig.mouse.read(0x04, 0, 0, 12, 4), (Bytes{4, 0xCD, 0, 0})) << "play/pause kept";
  EXPECT_EQ(rig.folder.dir.read("res/MouseDock/M7/Config/MouseConfig.before-import.json"), before);
}

TEST(MouseFiles, ImportKeepsTheFilesDpiStepsAndARestartShowsThem) {
  SessionRig rig;
  rig.open();
  ASSERT_TRUE(rig.writeAll());
  Json document = rig.exported();
  // Step 7 for profile 0, level 0 and step 150 for profile 2, level 5 come from the file and must
  // reach the applied steps.
  document["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi0"][1] = 7;
  document["mouseconfig"]["mouseadv"][2]["ctrl_MouseAdv_Dpi5"][1] = 150;
  ASSERT_TRUE(rig.session->importFrom(rig.folder.dir.write("steps.Mouse.Config", document.dump())));
  ASSERT_TRUE(rig.finishStartedWrite());
  const MouseModel seen = rig.session->model();
  EXPECT_EQ(seen.profiles[0].dpiLevels[0].step, 7);
  EXPECT_EQ(seen.profiles[2].dpiLevels[5].step, 150);
  EXPECT_EQ(rig.storedSteps()[0][0], 7);
  EXPECT_EQ(rig.storedSteps()[2][5], 150);
  // The mouse gets row 7's value1, low byte first, after the mask byte and the current-level byte.
  const int rowValue = seen.description.dpiRows.at(7).value1;
  EXPECT_EQ(rig.mouse.read(0x06, 0, 0, 2, 2),
            (Bytes{static_cast<std::uint8_t>(rowValue & 0xFF), static_cast<std::uint8_t>(rowValue >> 8 & 0xFF)}));

  // The program starts again: the page shows what the user saw, and its first write
  // changes neither the files nor the mouse's configuration.
  const std::string working = rig.folder.configText();
  const auto stampBefore = rig.mouse.memory().stamp(0);
  // Dropping the session and opening it again stands for a program restart over the same folder
  // and mouse.
  rig.session.reset();
  rig.open();
  const MouseModel& restarted = rig.session->model();
  EXPECT_EQ(restarted.profiles, seen.profiles);
  EXPECT_EQ(restarted.bindings, seen.bindings);
  EXPECT_EQ(restarted.lighting, seen.lighting);
  ASSERT_TRUE(rig.session->requestApply(0, rig.session->currentProfile(), true));
  const auto result = rig.session->waitForApply();
  ASSERT_TRUE(result);
  // The stamps match what the session stored, so the write renews only the stamp and is not a full
  // write.
  EXPECT_TRUE(result->stampsMatched);
  EXPECT_FALSE(result->fullWrite);
  EXPECT_NE(rig.mouse.memory().stamp(0), stampBefore) << "only the stamp is renewed";
  EXPECT_EQ(rig.folder.configText(), working);
  EXPECT_EQ(rig.session->model().profiles[0].dpiLevels[0].step, 7);
}

TEST(MouseFiles, UndoBringsBackWhatImportOrResetReplaced) {
  SessionRig rig;
  rig.open();
  // Changes are written before the import, so undo has a state of the user's own to return to.
  rig.session->model().profiles[0].dpiLevels[1].step = 120;
  rig.session->model().profiles[1].fireValue = 45;
  ASSERT_TRUE(rig.writeAll());
  const std::string mine = rig.folder.configText();
  const MouseDpiValues mySteps = rig.storedSteps();
  const MouseModel myModel = rig.session->model();
  // There is nothing to undo before any import or reset.
  EXPECT_FALSE(rig.session->canUndo(UndoKind::Import));
  EXPECT_FALSE(rig.session->canUndo(UndoKind::Reset));

  Json other = rig.exported();
  other["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi1"][1] = 9;
  other["mouseconfig"]["mouseadv"][1]["firevalue"] = 5;
  ASSERT_TRUE(rig.session->importFrom(rig.folder.dir.write("other.Mouse.Config", other.dump())));
  ASSERT_TRUE(rig.finishStartedWrite());
  ASSERT_EQ(rig.storedSteps()[0][1], 9);
  ASSERT_TRUE(rig.session->canUndo(UndoKind::Import));
  // Undo restores the working file, the applied steps and the model, then starts a write.
  ASSERT_TRUE(rig.session->undo(UndoKind::Import));
  ASSERT_TRUE(rig.finishStartedWrite());
  EXPECT_EQ(rig.folder.configText(), mine);
  EXPECT_EQ(rig.storedSteps(), mySteps);
  EXPECT_EQ(rig.session->model().profiles, myModel.profiles);

  // These settings are changed before the reset, which puts SleepTime back to 10.
  ini::writeString(rig.folder.settings, "Set", "SleepTime", "33");
  ini::writeString(rig.folder.settings, "Set", "LODHeight", "1");
  ASSERT_TRUE(rig.session->reset());
  ASSERT_TRUE(rig.finishStartedWrite());
  ASSERT_EQ(rig.session->model().profiles[1].fireValue, 20);
  ASSERT_EQ(ini::readNumber(rig.folder.settings, "Set", "SleepTime"), 10);
  ASSERT_TRUE(rig.session->undo(UndoKind::Reset));
  ASSERT_TRUE(rig.finishStartedWrite());
  EXPECT_EQ(rig.folder.configText(), mine);
  EXPECT_EQ(rig.storedSteps(), mySteps);
  EXPECT_EQ(rig.session->model().profiles[1].fireValue, 45);
  // Undoing the reset also brings back the settings file and pageSettings.
  EXPECT_EQ(ini::readNumber(rig.folder.settings, "Set", "SleepTime"), 33);
  EXPECT_EQ(ini::readNumber(rig.folder.settings, "Set", "LODHeight"), 1);
  EXPECT_EQ(rig.session->model().pageSettings.sleepTime, 33);
  // 33 minutes is 1980 seconds, 0x07BC, written low byte first.
  EXPECT_EQ(rig.mouse.read(0x02, -1, 3, 0, 2), (Bytes{0xBC, 0x07})) << "33 minutes in seconds";
  expectSafeMouse(rig.mouse, "after the undo");
}

TEST(MouseFiles, ExportedFilesCarryTheSuffixTheImportListsWhateverWasTyped) {
  SessionRig rig;
  rig.open();
  struct Case {
    const char* typed;
    const char* written;
  };
  // The .Mouse.Config suffix is added unless the name already ends in it in any letter case. A
  // trailing .Config becomes .Mouse.Config, and other extensions such as .json stay in front of
  // the added suffix.
  for (const auto& c : {Case{"backup", "backup.Mouse.Config"}, Case{"backup.Config", "backup.Mouse.Config"},
                        Case{"mine.mouse.config", "mine.mouse.config"}, Case{"x.json", "x.json.Mouse.Config"}}) {
    SCOPED_TRACE(c.typed);
    const auto result = rig.session->exportTo(rig.folder.dir / c.typed);
    ASSERT_TRUE(result);
    EXPECT_TRUE(fs::exists(rig.folder.dir / c.written));
    // When the name was changed, no file is left under the typed name.
    if (std::string(c.typed) != c.written) {
      EXPECT_FALSE(fs::exists(rig.folder.dir / c.typed));
    }
    // What was written imports again.
    EXPECT_TRUE(rig.session->planImport(rig.folder.dir / c.written).check);
  }
}

}  // namespace
}  // namespace qel::mouse
