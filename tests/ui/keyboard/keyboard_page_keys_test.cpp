// The keyboard page's picture and key popup against a virtual keyboard: keys placed by
// the layout description, remapping by clicking a key and a function, the Fn layer,
// disable and restore, macros, a popup closed without a choice, and a skin switch.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "keyboard_page_fixture.h"
#include "knowledge/key_translator.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "messaging/messages.h"

namespace qel::ui::test {
namespace {

// "A" sits at matrix position 6_3: key index 51.
constexpr int kKeyA = 51;

TEST(KeyPopupItems, EachFunctionOnItsTab) {
  const auto lists = keyPopupLists(buildKeyFunctionTable(MacVkAndText(KeyboardLayout::named("us"))));
  // Only the first kKeyPopupFunctionTabs lists are searched, and the first tab holding the code is
  // returned; a code on no tab yields nullopt.
  const auto tabOf = [&](KeyCode code) -> std::optional<KeyPopupTab> {
    for (int tab = 0; tab < kKeyPopupFunctionTabs; ++tab) {
      for (const auto& item : lists[tab]) {
        if (item.code == code) return static_cast<KeyPopupTab>(tab);
      }
    }
    return std::nullopt;
  };
  const struct {
    KeyCode code;
    std::optional<KeyPopupTab> tab;
  } cases[] = {
      {0x04, KeyPopupTab::Keys},
      {0xE0, KeyPopupTab::Keys},
      {0x12F, KeyPopupTab::Media},
      {0xB5, KeyPopupTab::Media},
      {0x192, KeyPopupTab::Media},
      {0x13D, KeyPopupTab::Media},
      {0x132, KeyPopupTab::Lighting},
      {0x148, KeyPopupTab::Lighting},
      {0xF1, KeyPopupTab::Functions},
      {0x139, KeyPopupTab::Functions},
      {0x1EB, KeyPopupTab::Functions},
      {0x130, KeyPopupTab::Functions},
      {0xFF, std::nullopt},  // the popup's own "disable" button
  };
  // Codes are streamed in hex so a failure names the code as the table spells it.
  for (const auto& c : cases) EXPECT_EQ(tabOf(c.code), c.tab) << std::hex << c.code;
  // Every item name is one a click can be read back from.
  for (const auto& list : lists) {
    // rfind at position 0 is a starts-with check on each item name.
    for (const auto& item : list) EXPECT_EQ(item.itemName.rfind("ItemValue0x", 0), 0u) << item.itemName;
  }
}

TEST_F(KeyboardPageTest, EveryKeyOfTheLayoutDescriptionIsAButtonAtItsPlace) {
  start();
  // The layout description is the copied Position/KBKey.json; every entry of its Controlinfo array
  // has to be matched by a button of the page's picture.
  const auto layout = readJson(deviceFolder() / "Position" / "KBKey.json");
  ASSERT_TRUE(layout.is_object());
  auto* picture = control<QWidget>(QStringLiteral("kb_device_pic"));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->size(), QSize(765, 270));
  int keys = 0;
  for (const auto& entry : layout["Controlinfo"]) {
    const auto name = QString::fromStdString(entry["ctrlname"].get<std::string>());
    auto* button = picture->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    const auto& pos = entry["pos"];
    // pos holds x, y, width and height, compared against the button's geometry inside the picture.
    EXPECT_EQ(button->geometry(), QRect(pos[0], pos[1], pos[2], pos[3])) << name.toStdString();
    ++keys;
  }
  // keys counts every description entry, each of which found its button, so the shipped
  // description has exactly 90 controls.
  EXPECT_EQ(keys, 90);
}

TEST_F(KeyboardPageTest, ClickingAKeyAndAFunctionRemapsItOnTheKeyboard) {
  start();
  // Before the remap the key table entry for A reads 2, 4, 0, 0; after Mute is picked it must read
  // 4, 0xE2, 0, 0.
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  // It opens where the key's function is, marked as the current one.
  EXPECT_EQ(popup->currentTab(), 0);
  EXPECT_TRUE(popup->findChild<QPushButton*>(QStringLiteral("ItemValue0x04_A"))->property("current").toBool());
  clickIn(*popup, QStringLiteral("opt_KeyPop_Media"));
  EXPECT_EQ(popup->currentTab(), 1);
  clickIn(*popup, QStringLiteral("ItemValue0x12F_Mute"));
  // Picking a function closes the popup at once; waitIdle then waits for the apply run to reach
  // the virtual keyboard before memory is read.
  EXPECT_FALSE(page()->keyPopup() && page()->keyPopup()->isVisible());
  waitIdle();
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{4, 0xE2, 0, 0}));
  auto* key = control<QPushButton>(QStringLiteral("btn_KBKey_A"));
  EXPECT_TRUE(key->property("remapped").toBool());
  EXPECT_TRUE(key->toolTip().contains(QLatin1String("Mute")));
  // The slot's added profile keeps it.
  EXPECT_EQ(readJson(config("Profile0.json"))["KBconfig"]["KBKey"]["btn_KBKey_A"], 0x12F);
}

TEST_F(KeyboardPageTest, TheFnLayerIsEditedApart) {
  start();
  click(QStringLiteral("btn_FnEn1"));
  // The fallback given to readInt is the opposite of the expected value, so a missing FnEn key
  // fails instead of passing by default.
  EXPECT_EQ(ini::readInt(feature(), "Init", "FnEn", 0), 1);
  EXPECT_TRUE(control<QAbstractButton>(QStringLiteral("btn_FnEn1"))->isChecked());
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("ItemValue0x05_B"));
  waitIdle();
  // The remap lands on layer 1 only; layer 0 keeps A's own entry 2, 4, 0, 0.
  EXPECT_EQ(keyEntry(kKeyA, 1), (Bytes{2, 5, 0, 0}));
  EXPECT_EQ(keyEntry(kKeyA, 0), (Bytes{2, 4, 0, 0}));
  auto* key = control<QPushButton>(QStringLiteral("btn_KBKey_A"));
  EXPECT_TRUE(key->property("remapped").toBool());
  EXPECT_TRUE(key->property("fnLayer").toBool());
  // Back on the normal layer the key is its own again.
  click(QStringLiteral("btn_FnEn0"));
  // The fallback here is 1, again the opposite of the expected 0.
  EXPECT_EQ(ini::readInt(feature(), "Init", "FnEn", 1), 0);
  EXPECT_FALSE(key->property("remapped").toBool());
}

TEST_F(KeyboardPageTest, DisableAndRestoreDefault) {
  start();
  struct Step {
    const char* button;
    Bytes entry;
  };
  // The steps run in order on the same key: first disable, which writes four zero bytes, then
  // restore from that disabled state back to 2, 4, 0, 0.
  for (const Step& step : {Step{"ItemValue0xFF_NoFunction", {0, 0, 0, 0}}, Step{"btn_KeyPop_Default", {2, 4, 0, 0}}}) {
    SCOPED_TRACE(step.button);
    KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
    ASSERT_NE(popup, nullptr);
    clickIn(*popup, QLatin1String(step.button));
    waitIdle();
    EXPECT_EQ(keyEntry(kKeyA), step.entry);
  }
  // After the restore the key no longer counts as remapped.
  EXPECT_FALSE(control<QPushButton>(QStringLiteral("btn_KBKey_A"))->property("remapped").toBool());
}

TEST_F(KeyboardPageTest, AKeyPlaysAMacroOfTheStore) {
  start();
  const auto* macros = window_->macros();
  ASSERT_TRUE(macros && !macros->groups().empty() && !macros->groups()[0].macros.empty());
  const auto& group = macros->groups()[0];
  const auto& macro = group.macros[0];
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("opt_KeyPop_Macro"));
  auto* list = popup->findChild<QListWidget*>(QLatin1String(KeyPopupWindow::kMacroList));
  ASSERT_NE(list, nullptr);
  // Row 0 is the group's header, so row 1 is the group's first macro, the one bound here; the
  // click lands on the centre of that row in the list's viewport.
  ASSERT_GE(list->count(), 2);  // the group's row, then its macros
  const QRect row = list->visualItemRect(list->item(1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  waitIdle();
  const auto& key = kb().model().current().keys.at("btn_KBKey_A");
  // In the model a key bound to a macro has normalCode 700, with the group and macro ids of the
  // store.
  EXPECT_EQ(key.normalCode, 700);
  EXPECT_EQ(key.normalMacro.groupId, group.guid);
  EXPECT_EQ(key.normalMacro.macroId, macro.guid);
  // The key plays the macro of its slot, and the slot holds the macro's image.
  const Bytes entry = keyEntry(kKeyA);
  EXPECT_EQ(entry[0], 0x0A);
  EXPECT_EQ(entry[2], key.normalMacro.memoryId);
  // Area 0x08 at the macro's memoryId holds the image; the first 32 bytes being not all zero shows
  // that something was written there.
  EXPECT_NE(memory().read(0x08, 0, static_cast<std::uint8_t>(key.normalMacro.memoryId), 0, 32), Bytes(32, 0));
  const QString text = control<QPushButton>(QStringLiteral("btn_KBKey_A"))->toolTip();
  EXPECT_TRUE(text.contains(QStringLiteral("M:") + QString::fromStdU16String(macro.name))) << text.toStdString();
}

TEST_F(KeyboardPageTest, AKeyWhoseMacroDoesNotFitGetsNoFunctionAndTheUserIsTold) {
  start();
  auto* macros = window_->macros();
  ASSERT_TRUE(macros && !macros->groups().empty() && !macros->groups()[0].macros.empty());
  // 128 scrolls of four bytes each: 516 bytes, more than the keyboard holds.
  macros->workingCopy() = macros->groups()[0].macros[0];
  macro::MacroData& data = macros->workingCopy().data;
  data.clear();
  data.macRpt = 1;
  data.num = 128;
  // Every event is the same scroll-down with a delay of 10, so only the event count makes the
  // image too large.
  for (std::size_t i = 0; i < 128; ++i) data.setEvent(i, {macro::status::kScrollDown, macro::code::kScroll, {}, 10});
  // The oversized macro replaces group 0's first macro in the store, the one clicked below.
  ASSERT_TRUE(macros->storeWorkingCopy(0, 0));

  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("opt_KeyPop_Macro"));
  auto* list = popup->findChild<QListWidget*>(QLatin1String(KeyPopupWindow::kMacroList));
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  waitIdle();
  // The model still records the binding; only the key table entry is withheld.
  ASSERT_EQ(kb().model().current().keys.at("btn_KBKey_A").normalCode, 700);
  // No function rather than a play of whatever the slot held before.
  EXPECT_EQ(keyEntry(kKeyA), Bytes(4, 0));
  ASSERT_EQ(messages_, (std::vector<QString>{QStringLiteral("maxMacroWarn")}));
  // The warning's text ends with a line holding the key's name, here "A".
  EXPECT_TRUE(messageTexts_[0].endsWith(QStringLiteral("\nA"))) << messageTexts_[0].toStdString();
}

TEST_F(KeyboardPageTest, ABoundMacroEditedElsewhereReachesTheKeyboardWhenThePageIsBack) {
  start();
  auto* macros = window_->macros();
  ASSERT_TRUE(macros && !macros->groups().empty() && !macros->groups()[0].macros.empty());
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("opt_KeyPop_Macro"));
  auto* list = popup->findChild<QListWidget*>(QLatin1String(KeyPopupWindow::kMacroList));
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count(), 2);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  waitIdle();
  const auto slot = static_cast<std::uint8_t>(kb().model().current().keys.at("btn_KBKey_A").normalMacro.memoryId);
  // The macro page (or an import) changes the macro; the stamps know nothing of it.
  macros->workingCopy() = macros->groups()[0].macros[0];
  macro::MacroData& data = macros->workingCopy().data;
  data.clear();
  data.macRpt = 1;
  data.num = 2;
  data.setEvent(0, {macro::status::kPress, 0x1D, {}, 30});
  data.setEvent(1, {macro::status::kRelease, 0x1D, {}, 30});
  ASSERT_TRUE(macros->storeWorkingCopy(0, 0));
  // The expected image comes from the same encoding the page uses; nullopt would mean the macro
  // cannot be encoded.
  const auto image = macro::deviceImageBytes(data);
  ASSERT_TRUE(image);
  // The slot must differ before the page comes back, otherwise the equality checked after the
  // message would prove nothing.
  ASSERT_NE(memory().read(0x08, 0, slot, 0, image->size()), *image);
  // The keyboard page comes to the front again.
  ASSERT_TRUE(hub_->post(window_->windowId(), {msg::kDeviceConfig, 1, 1, {}}));
  waitIdle();
  EXPECT_EQ(memory().read(0x08, 0, slot, 0, image->size()), *image);
  // The key still plays a macro after the slot is rewritten.
  EXPECT_EQ(keyEntry(kKeyA)[0], 0x0A);
}

TEST_F(KeyboardPageTest, AScrollControlOfTheLayoutEditsTheCurrentProfilesEntry) {
  // A model whose picture has a scroll wheel: the description names its control once.
  auto layout = readJson(deviceFolder() / "Position" / "KBKey.json");
  layout["Controlinfo"].push_back(
      {{"ctrlname", "btn_KB_Scr_Up0"}, {"type", "button"}, {"visible", "true"}, {"pos", {740, 120, 20, 20}}});
  // The description is written before start() because the page builds its picture from it during
  // its first run.
  std::ofstream(deviceFolder() / "Position" / "KBKey.json") << layout.dump(4);
  start();
  ASSERT_NE(control<QPushButton>(QStringLiteral("btn_KB_Scr_Up0")), nullptr);
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KB_Scr_Up0"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("opt_KeyPop_Func"));
  clickIn(*popup, QStringLiteral("ItemValue0x130_WheelUp"));
  waitIdle();
  // On profile 0 the wheel control's record is in area 0x05 of that profile, and WheelUp writes 5,
  // 1, 0, 0.
  EXPECT_EQ(memory().read(0x05, 0, 0, 0, 4), (Bytes{5, 1, 0, 0}));
  // On onboard profile 1 the same control edits that profile's record.
  click(QStringLiteral("DefaultProfile1"));
  waitIdle();
  // On profile 1 the same on-screen control stands for the record ending in 1.
  EXPECT_EQ(page()->recordName(QStringLiteral("btn_KB_Scr_Up0")), "btn_KB_Scr_Up1");
  popup = openKey(QStringLiteral("btn_KB_Scr_Up0"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("opt_KeyPop_Func"));
  clickIn(*popup, QStringLiteral("ItemValue0x131_WheelDn"));
  waitIdle();
  EXPECT_EQ(memory().read(0x05, 1, 0, 0, 4), (Bytes{5, 0x81, 0, 0}));
  // Profile 0's record keeps the earlier WheelUp value, so each profile is edited on its own.
  EXPECT_EQ(memory().read(0x05, 0, 0, 0, 4), (Bytes{5, 1, 0, 0}));
}

TEST_F(KeyboardPageTest, ClosingThePopupChangesNothing) {
  start();
  // The packet count and the profile file are taken before the popup opens, so any write caused by
  // closing it would show.
  const auto packets = memory().packetCount();
  const std::string profile = dir_.read("program/res/KeyboardDock/K87/Config/Profile0.json");
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("btn_close"));
  EXPECT_FALSE(page()->keyPopup() && page()->keyPopup()->isVisible());
  waitIdle();
  EXPECT_FALSE(kb().hasPendingApply());
  EXPECT_EQ(memory().packetCount(), packets);
  EXPECT_EQ(dir_.read("program/res/KeyboardDock/K87/Config/Profile0.json"), profile);
}

TEST_F(KeyboardPageTest, ASkinSwitchKeepsTheKeysAndTheirFunctions) {
  start();
  KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(popup, nullptr);
  clickIn(*popup, QStringLiteral("opt_KeyPop_Media"));
  clickIn(*popup, QStringLiteral("ItemValue0x12F_Mute"));
  waitIdle();
  // The page rebuilds its controls on a skin switch; the checks below look at the new buttons
  // found by name.
  window_->core().switchSkin();
  QApplication::processEvents();
  ASSERT_TRUE(page()->loaded());
  auto* key = control<QPushButton>(QStringLiteral("btn_KBKey_A"));
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->property("remapped").toBool());
  // The rebuilt picture again has the 90 buttons of the layout description.
  EXPECT_EQ(page()->root()->findChild<QWidget*>(QStringLiteral("kb_device_pic"))->findChildren<QPushButton*>().size(),
            90);
  window_->core().switchSkin();
}

}  // namespace
}  // namespace qel::ui::test
