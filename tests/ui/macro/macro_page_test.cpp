// The macro page's groups and macros, driven by clicks on the real page inside the
// main window: new groups and macros, rename in place, delete through the menus,
// import and export of group files, the loop mode, bindings shown after 2047, and
// the warning about an unreadable macro file.

#include <QListWidget>
#include <nlohmann/json.hpp>

#include "macro/macro_json.h"
#include "macro_page_test_fixture.h"

namespace qel::ui::test {
namespace {

using Json = nlohmann::json;

Json readJson(const fs::path& file) { return Json::parse(readFile(file).value_or("null")); }

std::u16string nameOfJson(const Json& units) { return macro::nameFromJson(units).value_or(u"?"); }

// The menu the page has just opened (its own popup, not the notification menu).
QMenu* openMenu(const char* name) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->objectName() == QLatin1String(name)) return menu;
  }
  return nullptr;
}

void choose(QMenu* menu, const char* action) {
  ASSERT_NE(menu, nullptr);
  auto* item = menu->findChild<QAction*>(QLatin1String(action));
  ASSERT_NE(item, nullptr) << action;
  item->trigger();
}

TEST_F(MacroPageTest, OpensOnTheFirstMacroOfTheShippedFile) {
  start();
  ASSERT_EQ(tree()->topLevelItemCount(), 1);
  EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("Office"));
  EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(0)->child(0));
  EXPECT_EQ(control<QLabel>("lab_Macro_Name")->text(), QStringLiteral("Ctrl+C"));
  // L-Ctrl down, C down, C up, L-Ctrl up.
  EXPECT_EQ(eventColumn(1), (std::vector<std::string>{"L-Ctrl", "C", "C", "L-Ctrl"}));
  EXPECT_TRUE(control<QAbstractButton>("opt_Macro_CycleTimes")->isChecked());
  EXPECT_EQ(control<QLineEdit>("Edit_Macro_Time")->text(), QStringLiteral("1"));
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(MacroPageTest, NewGroupsAndANewMacroByClicks) {
  start();
  clickNode(0);
  for (int i = 0; i < 3; ++i) click("opt_Macro_AddMacGroup");
  // Each new group goes after the selected one, which is the one just made.
  const std::vector<std::u16string> names = {u"Office", u"New group", u"New group0", u"New group1"};
  ASSERT_EQ(store().groups().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(store().groups()[i].name, names[i]);
    EXPECT_EQ(tree()->topLevelItem(int(i))->text(0).toStdU16String(), names[i]);
  }
  EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(3));

  click("opt_Macro_AddNewMac");
  ASSERT_EQ(store().groups()[3].macros.size(), 1u);
  EXPECT_EQ(store().groups()[3].macros[0].name, u"New macro");
  EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(3)->child(0));
  EXPECT_EQ(events()->topLevelItemCount(), 0);
  EXPECT_TRUE(control<QAbstractButton>("opt_Macro_CycleTimes")->isChecked());
  EXPECT_EQ(control<QLineEdit>("Edit_Macro_Time")->text(), QStringLiteral("1"));

  // All of it is in the file.
  const Json file = readJson(macroFile());
  ASSERT_EQ(file["MacroGrpInfo"].size(), 4u);
  EXPECT_EQ(nameOfJson(file["MacroGrpInfo"][2]["GrpName"]), u"New group0");
  EXPECT_EQ(nameOfJson(file["MacroGrpInfo"][3]["MacroInfo"][0]["MacroName"]), u"New macro");
  EXPECT_EQ(file["MacroGrpInfo"][3]["MacroInfo"][0]["macData"]["macRpt"], 1);
}

TEST_F(MacroPageTest, RenameInPlace) {
  start();
  struct Case {
    const char* typed;
    std::u16string stored;
  };
  // A sibling's name gets a number; blanks keep the old name.
  const Case cases[] = {{"Copy", u"Copy"}, {"Ctrl+V", u"Ctrl+V0"}, {"   ", u"Ctrl+V0"}, {"Kopieren ✓", u"Kopieren ✓"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QTreeWidgetItem* node = tree()->topLevelItem(0)->child(0);
    const QRect rect = tree()->visualItemRect(node);
    // A double click: press, release, then the second press as Qt delivers it.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, rect.center());
    // The open editor (an earlier one may still wait for its deletion).
    QLineEdit* editor = nullptr;
    for (QLineEdit* each : tree()->findChildren<QLineEdit*>()) {
      if (each->isVisible()) editor = each;
    }
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QString::fromUtf8(c.typed));  // typed, beyond what key clicks can spell
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(store().groups()[0].macros[0].name, c.stored);
    EXPECT_EQ(tree()->topLevelItem(0)->child(0)->text(0).toStdU16String(), c.stored);
    EXPECT_EQ(nameOfJson(readJson(macroFile())["MacroGrpInfo"][0]["MacroInfo"][0]["MacroName"]), c.stored);
  }
  EXPECT_EQ(control<QLabel>("lab_Macro_Name")->text().toStdU16String(), u"Kopieren ✓");
}

TEST_F(MacroPageTest, DeletesThroughTheMenusAskingOnlyForBoundMacros) {
  start();
  // The second macro is bound to a key of a device.
  macro::MacroRecord* bound = store().mutableMacro(store().groups()[0].guid, store().groups()[0].macros[1].guid);
  ASSERT_NE(bound, nullptr);
  bound->bindings[u"K87"] = {{"Profile1", "A"}};
  bound->bindCount = 1;
  ASSERT_TRUE(store().SyncAll());

  const auto rightClick = [this](int group, int macro) {
    QTreeWidgetItem* node = macro < 0 ? tree()->topLevelItem(group) : tree()->topLevelItem(group)->child(macro);
    QTest::mouseClick(tree()->viewport(), Qt::RightButton, {}, tree()->visualItemRect(node).center());
  };
  // Unbound: gone without a question.
  rightClick(0, 0);
  choose(openMenu("menu_Macro_Macro"), "marco_delete");
  ASSERT_EQ(store().groups()[0].macros.size(), 1u);
  EXPECT_EQ(store().groups()[0].macros[0].name, u"Ctrl+V");
  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(0)->child(0));

  // Bound: asked; Cancel keeps it, OK deletes it.
  dialogs_->answer = false;
  rightClick(0, 0);
  choose(openMenu("menu_Macro_Macro"), "marco_delete");
  EXPECT_EQ(store().groups()[0].macros.size(), 1u);
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].text, text("DelMacro"));
  EXPECT_TRUE(dialogs_->messages[0].withCancel);
  dialogs_->answer = true;
  rightClick(0, 0);
  choose(openMenu("menu_Macro_Macro"), "marco_delete");
  EXPECT_TRUE(store().groups()[0].macros.empty());
  EXPECT_TRUE(page_->editor().boundMacroChanged());
  EXPECT_EQ(events()->topLevelItemCount(), 0);

  // The group, from its own menu; without groups export has nothing to offer.
  rightClick(0, -1);
  choose(openMenu("menu_Macro_Group"), "GroupDelete");
  EXPECT_TRUE(store().groups().empty());
  EXPECT_EQ(tree()->topLevelItemCount(), 0);
  EXPECT_FALSE(control<QWidget>("opt_Macro_exportMacGroup")->isEnabled());
  EXPECT_TRUE(readJson(macroFile())["MacroGrpInfo"].empty());
}

TEST_F(MacroPageTest, ImportWithoutGroupNameStopsAndWritesNothing) {
  start();
  const std::string before = readFile(macroFile()).value();
  const qel::test::TempDir files;
  // A good group file first, then one that is no group file.
  Json good = store().groupObject(0).value();
  files.write("good.Macro.Config", good.dump(4));
  Json nameless = good;
  nameless.erase("GrpName");
  files.write("nameless.Macro.Config", nameless.dump(4));
  dialogs_->toOpen = {QString::fromStdString((files / "good.Macro.Config").string()),
                      QString::fromStdString((files / "nameless.Macro.Config").string())};
  click("opt_Macro_importMacGroup");
  EXPECT_EQ(dialogs_->lastFilter, QStringLiteral("Config Flie(*.Macro.Config)"));
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].title, text("Error"));
  EXPECT_EQ(dialogs_->messages[0].text, text("ImportErr"));
  EXPECT_FALSE(dialogs_->messages[0].withCancel);
  EXPECT_EQ(store().groups().size(), 1u);
  EXPECT_EQ(tree()->topLevelItemCount(), 1);
  EXPECT_EQ(readFile(macroFile()).value(), before);
}

TEST_F(MacroPageTest, ImportsSeveralFilesAtOnePlaceAndExportsWithoutBindings) {
  start();
  const qel::test::TempDir files;
  Json first = store().groupObject(0).value();
  first["GrpName"] = macro::nameToJson(u"Games");
  Json second = first;
  second["GrpName"] = macro::nameToJson(u"Office");  // taken: numbered
  files.write("a.Macro.Config", first.dump(4));
  files.write("b.Macro.Config", second.dump(4));
  dialogs_->toOpen = {QString::fromStdString((files / "a.Macro.Config").string()),
                      QString::fromStdString((files / "b.Macro.Config").string())};
  clickNode(0);
  click("opt_Macro_importMacGroup");
  EXPECT_TRUE(dialogs_->messages.empty());
  // Both went after the selected group, so the second file's group comes first.
  ASSERT_EQ(store().groups().size(), 3u);
  EXPECT_EQ(store().groups()[1].name, u"Office0");
  EXPECT_EQ(store().groups()[2].name, u"Games");
  EXPECT_NE(store().groups()[2].guid, store().groups()[0].guid);
  EXPECT_EQ(tree()->topLevelItem(2)->text(0), QStringLiteral("Games"));
  EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(1));

  // The exported group carries no bindings, under the full file ending.
  macro::MacroRecord* bound = store().mutableMacro(store().groups()[1].guid, store().groups()[1].macros[0].guid);
  bound->bindings[u"M7"] = {{"Profile0", "Left"}};
  bound->bindCount = 1;
  ASSERT_TRUE(store().SyncAll());
  dialogs_->toSave = QString::fromStdString((files / "office").string());
  click("opt_Macro_exportMacGroup");
  EXPECT_EQ(dialogs_->suggestedName, QStringLiteral("Office0.Macro.Config"));
  const Json exported = readJson(files / "office.Macro.Config");
  EXPECT_EQ(nameOfJson(exported["GrpName"]), u"Office0");
  for (const auto& m : exported["MacroInfo"]) {
    EXPECT_EQ(m["BindKeys"], 0);
    EXPECT_FALSE(m.contains("BindKeysInfo"));
  }
  EXPECT_TRUE(dialogs_->messages.empty());
}

TEST_F(MacroPageTest, LoopModeAndRepeatCount) {
  start();
  click("opt_Macro_CycleUntilRelease");
  EXPECT_EQ(store().groups()[0].macros[0].data.rptType & 3, 1);
  EXPECT_FALSE(control<QLineEdit>("Edit_Macro_Time")->isEnabled());
  click("opt_Macro_CycleUntilClick");
  EXPECT_EQ(store().groups()[0].macros[0].data.rptType & 3, 2);
  click("opt_Macro_CycleTimes");
  EXPECT_EQ(store().groups()[0].macros[0].data.rptType & 3, 0);
  auto* count = control<QLineEdit>("Edit_Macro_Time");
  ASSERT_TRUE(count->isEnabled());
  count->setFocus();
  count->selectAll();
  QTest::keyClicks(count, QStringLiteral("25"));
  QTest::keyClick(count, Qt::Key_Return);
  EXPECT_EQ(store().groups()[0].macros[0].data.macRpt, 25);
  EXPECT_EQ(readJson(macroFile())["MacroGrpInfo"][0]["MacroInfo"][0]["macData"]["macRpt"], 25);
  // The other macro keeps its own mode; coming back shows this one's.
  clickNode(0, 1);
  EXPECT_EQ(count->text(), QStringLiteral("1"));
  clickNode(0, 0);
  EXPECT_EQ(count->text(), QStringLiteral("25"));
}

TEST_F(MacroPageTest, BindingsChangedByADevicePageShowAfter2047) {
  start();
  EXPECT_EQ(control<QLabel>("lab_Macro_BindNum")->text(), QStringLiteral("0"));
  macro::MacroRecord* bound = store().mutableMacro(store().groups()[0].guid, store().groups()[0].macros[0].guid);
  bound->bindings[u"K87"] = {{"Profile1", "A"}, {"Profile2", "F1"}};
  bound->bindCount = 2;
  ASSERT_TRUE(store().SyncAll());
  ASSERT_TRUE(hub_->post(window_->windowId(), {msg::kMacroUpdate, 0, 0, {}}));
  settle();
  EXPECT_EQ(control<QLabel>("lab_Macro_BindNum")->text(), QStringLiteral("2"));
  EXPECT_EQ(control<QListWidget>("list_Macro_BindDisplay")->count(), 2);
}

TEST_F(MacroPageTest, AnUnreadableMacroFileIsReportedOnce) {
  ASSERT_TRUE(writeFileAtomically(macroFile(), "{\"MacroGrpInfo\": [ broken"));
  start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs_->messages.empty(); }, kDeadlineMs));
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_TRUE(dialogs_->messages[0].text.startsWith(text("MacroFileKeptAside")));
  // The copy it names holds the unreadable text.
  const QString copy = dialogs_->messages[0].text.section(QLatin1Char('\n'), -1);
  EXPECT_EQ(readFile(copy.toStdString()).value_or(""), "{\"MacroGrpInfo\": [ broken");
  // Working on, and a skin switch, tell nothing more.
  click("opt_Macro_AddMacGroup");
  window_->core().switchSkin();
  QTest::mouseClick(control<QAbstractButton>("btn_macro_main"), Qt::LeftButton);
  click("opt_Macro_AddNewMac");
  QApplication::processEvents();
  EXPECT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(store().groups().size(), 1u);
  EXPECT_EQ(readJson(macroFile())["MacroGrpInfo"].size(), 1u);
}

TEST_F(MacroPageTest, ResetAllAsksAndKeepsABackup) {
  start();
  click("opt_Macro_AddMacGroup");
  ASSERT_EQ(store().groups().size(), 2u);
  const auto rightClickGroup = [this] {
    QTest::mouseClick(tree()->viewport(), Qt::RightButton, {},
                      tree()->visualItemRect(tree()->topLevelItem(0)).center());
  };
  dialogs_->answer = false;
  rightClickGroup();
  choose(openMenu("menu_Macro_Group"), "group_reset");
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].text, text("MacroResetAsk"));
  EXPECT_EQ(store().groups().size(), 2u);

  dialogs_->answer = true;
  rightClickGroup();
  choose(openMenu("menu_Macro_Group"), "group_reset");
  EXPECT_EQ(store().groups().size(), 1u);
  EXPECT_EQ(tree()->topLevelItemCount(), 1);
  EXPECT_EQ(readJson(store().backupFile())["MacroGrpInfo"].size(), 2u);
  EXPECT_EQ(readJson(macroFile())["MacroGrpInfo"].size(), 1u);
}

TEST_F(MacroPageTest, AnExportThatCannotBeWrittenIsReported) {
  start();
  dialogs_->toSave = QString::fromStdString((program_.path() / "no such folder" / "x.Macro.Config").string());
  click("opt_Macro_exportMacGroup");
  ASSERT_EQ(dialogs_->messages.size(), 1u);
  EXPECT_EQ(dialogs_->messages[0].title, text("Error"));
  EXPECT_EQ(dialogs_->messages[0].text, text("MacroExportErr"));
  // A cancelled dialog does nothing.
  dialogs_->toSave.clear();
  click("opt_Macro_exportMacGroup");
  EXPECT_EQ(dialogs_->messages.size(), 1u);
}

}  // namespace
}  // namespace qel::ui::test
