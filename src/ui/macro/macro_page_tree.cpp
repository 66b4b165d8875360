// The macro page's tree of groups and macros: selection, in-place rename, menus,
// and the commands on groups and macros.

#include <QAbstractButton>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <utility>

#include "macro/macro_group_file.h"
#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "ui/macro/macro_page.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

using macro::EditStatus;

// Converted with an explicit length, so the filter name needs no terminating zero.
QString groupFileFilter() {
  return QString::fromLatin1(macro::kGroupFileFilterName.data(), qsizetype(macro::kGroupFileFilterName.size()));
}

// An exported group is found by the import's filter only under its full ending.
QString withGroupFileEnding(QString file) {
  // Examples: "Keys.Macro.Config" is kept, "Keys.config" becomes "Keys.Macro.Config" and "Keys"
  // becomes "Keys.Macro.Config"; both checks ignore case.
  static const QLatin1String ending(".Macro.Config");
  static const QLatin1String config(".Config");
  if (file.endsWith(ending, Qt::CaseInsensitive)) return file;
  if (file.endsWith(config, Qt::CaseInsensitive)) file.chop(config.size());
  return file + ending;
}

}  // namespace

QTreeWidget* MacroPage::tree() const {
  // Null when the page has no root or the layout lacks the tree; each caller in this file checks
  // for it.
  return root_ ? root_->findChild<QTreeWidget*>(QStringLiteral("tre_Macro_GroupDisplay")) : nullptr;
}

// Groups are top-level rows and macros are their children, in store order as rebuildTree adds
// them. A negative macro gives the group's node, and an index out of range gives null.
QTreeWidgetItem* MacroPage::nodeOf(int group, int macro) const {
  QTreeWidget* groups = tree();
  if (!groups || group < 0 || group >= groups->topLevelItemCount()) return nullptr;
  QTreeWidgetItem* node = groups->topLevelItem(group);
  if (macro < 0) return node;
  return macro < node->childCount() ? node->child(macro) : nullptr;
}

// Rebuilds the tree from the store with every row editable for in-place rename, then restores the
// editor's selection as the current item. updating_ stays raised while rows are cleared, added and
// selected.
void MacroPage::rebuildTree() {
  QTreeWidget* groups = tree();
  if (!groups) return;
  ++updating_;
  groups->clear();
  const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
  for (const auto& group : services_.macros->groups()) {
    auto* node = qtOwned<QTreeWidgetItem>(groups);
    node->setText(0, QString::fromStdU16String(group.name));
    node->setIcon(0, icon(QStringLiteral("group")));
    node->setFlags(flags);
    for (const auto& macro : group.macros) {
      auto* leaf = qtOwned<QTreeWidgetItem>(node);
      leaf->setText(0, QString::fromStdU16String(macro.name));
      leaf->setIcon(0, icon(QStringLiteral("macro")));
      leaf->setFlags(flags);
    }
  }
  groups->expandAll();
  const auto& selection = editor_.selection();
  if (QTreeWidgetItem* current = nodeOf(selection.group, selection.macro)) {
    groups->setCurrentItem(current);
    groups->scrollToItem(current);
  }
  --updating_;
  // root_ is set here, since tree() returned a widget. Export is possible only while at least one
  // group exists.
  if (auto* exportButton = root_->findChild<QWidget*>(QStringLiteral("opt_Macro_exportMacGroup"))) {
    exportButton->setEnabled(!services_.macros->groups().empty());
  }
}

void MacroPage::selectNode(int group, int macro) {
  const auto& selection = editor_.selection();
  // Choosing the row that is already selected changes and redraws nothing.
  if (selection.group == group && selection.macro == macro) return;
  if (macro >= 0) {
    editor_.selectMacro(group, macro);
  } else {
    editor_.selectGroup(group);
  }
  showSelection();
}

// Redraws each part that depends on the selection: events, loop mode, bindings, control states and
// the title.
void MacroPage::showSelection() {
  if (!root_) return;
  showEvents();
  showLoopMode();
  showBindings();
  enableMacroControls();
  const auto& selection = editor_.selection();
  QString title;
  if (selection.macro >= 0) {
    title = QString::fromStdU16String(editor_.current().name);
  } else if (selection.group >= 0 && std::size_t(selection.group) < services_.macros->groups().size()) {
    title = QString::fromStdU16String(services_.macros->groups()[std::size_t(selection.group)].name);
  }
  if (auto* label = root_->findChild<QLabel*>(QStringLiteral("lab_Macro_Name"))) {
    // A group or macro with an empty name also shows the none-selected text.
    label->setText(title.isEmpty() ? text("MacroNoneSelected") : title);
  }
}

// ---- Rename ----

void MacroPage::startRename(QTreeWidgetItem* item) {
  // Only opens the editor on column 0; commitRename stores the typed text.
  QTreeWidget* groups = tree();
  if (!groups || !item) return;
  groups->setCurrentItem(item);
  groups->editItem(item, 0);
}

void MacroPage::commitRename(QTreeWidgetItem* item) {
  QTreeWidget* groups = tree();
  if (!groups || !item) return;
  const std::u16string typed = item->text(0).toStdU16String();
  QTreeWidgetItem* parent = item->parent();
  // Indices come from the item's place in the tree. A child is a macro of its parent's group, and
  // a top-level item is a group with macro -1.
  const int group = parent ? groups->indexOfTopLevelItem(parent) : groups->indexOfTopLevelItem(item);
  const int macro = parent ? parent->indexOfChild(item) : -1;
  const EditStatus status = macro < 0 ? editor_.RenameGroup(group, typed) : editor_.RenameMacro(group, macro, typed);
  // The node shows the stored name: the old one for a blank text, a numbered one for a taken name.
  const auto& groupsNow = services_.macros->groups();
  if (group >= 0 && std::size_t(group) < groupsNow.size()) {
    const auto& stored = groupsNow[std::size_t(group)];
    // When the macro index is beyond the stored list the typed text stays, and when the group is
    // not found the node is left untouched.
    const std::u16string& name =
        macro < 0 ? stored.name
                  : (std::size_t(macro) < stored.macros.size() ? stored.macros[std::size_t(macro)].name : typed);
    ++updating_;
    item->setText(0, QString::fromStdU16String(name));
    --updating_;
  }
  reportStatus(status);
  showSelection();
}

// ---- Menus ----

void MacroPage::treeMenu(QTreeWidgetItem* item) {
  QTreeWidget* groups = tree();
  if (!groups || !item) return;
  groups->setCurrentItem(item);
  // The previous menu, if any, is scheduled for deletion before a new one takes its place; each
  // menu is also deleted when it closes.
  if (menu_) menu_->deleteLater();
  menu_ = qtOwned<QMenu>(services_.window);
  menu_->setObjectName(item->parent() ? QStringLiteral("menu_Macro_Macro") : QStringLiteral("menu_Macro_Group"));
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  // menuChosen dispatches on each action's object name; the shown text comes from the language
  // texts.
  const auto add = [this](const char* name, const char* textId) {
    QAction* action = menu_->addAction(text(textId));
    action->setObjectName(QLatin1String(name));
  };
  if (item->parent()) {
    add("marco_rename", "MacroRename");
    add("marco_delete", "MacroDeleteMacro");
  } else {
    add("group_rename", "MacroRename");
    add("GroupDelete", "MacroDeleteGroup");
    menu_->addSeparator();
    add("group_import", "MacroImportGroup");
    add("group_export", "MacroExportGroup");
    menu_->addSeparator();
    add("group_reset", "MacroResetAll");
  }
  QObject::connect(menu_, &QMenu::triggered, menu_,
                   [this](QAction* action) { menuChosen(action ? action->objectName() : QString()); });
  // popup does not block; the choice arrives later through triggered.
  menu_->popup(QCursor::pos());
}

void MacroPage::menuChosen(const QString& name) {
  if (menu_) menu_->close();
  // A running recording is stopped and stored before any command changes the tree or the
  // selection.
  if (recording()) stopRecording(false);
  // Copied rather than referenced, since the commands below change the editor's selection.
  const auto selection = editor_.selection();
  if (name == QLatin1String("group_rename") || name == QLatin1String("marco_rename")) {
    return startRename(nodeOf(selection.group, name == QLatin1String("marco_rename") ? selection.macro : -1));
  }
  if (name == QLatin1String("GroupDelete")) return deleteGroup(selection.group);
  if (name == QLatin1String("marco_delete")) return deleteMacro(selection.group, selection.macro);
  if (name == QLatin1String("group_import")) return importGroups();
  if (name == QLatin1String("group_export")) return exportGroup();
  if (name == QLatin1String("group_reset")) return resetAll();
  // The insert, modify and delete names lead to the event commands; an unknown name does nothing.
  if (name == QLatin1String("menu_Macro_InsertKB")) return insertEvent(PopMacroSetWindow::Kind::Keyboard);
  if (name == QLatin1String("menu_Macro_InsertMouse")) return insertEvent(PopMacroSetWindow::Kind::Mouse);
  if (name == QLatin1String("menu_Macro_InsertXY")) return insertEvent(PopMacroSetWindow::Kind::Move);
  if (name == QLatin1String("menu_Macro_InsertScroll")) return insertEvent(PopMacroSetWindow::Kind::Scroll);
  if (name == QLatin1String("menu_Macro_InsertDelay")) return insertEvent(PopMacroSetWindow::Kind::Delay);
  if (name == QLatin1String("modify")) return editSelectedEvent();
  if (name == QLatin1String("menu_Macro_Delete")) return deleteSelectedEvent();
}

// ---- Groups and macros ----

void MacroPage::addGroup() {
  // Each structural change rebuilds the tree from the store, then redraws the selection, then
  // reports the status.
  const EditStatus status = editor_.AddGroup();
  rebuildTree();
  showSelection();
  reportStatus(status);
}

void MacroPage::addMacro() {
  const EditStatus status = editor_.AddMacro();
  rebuildTree();
  showSelection();
  reportStatus(status);
}

void MacroPage::deleteGroup(int group) {
  if (group < 0) return;
  // Confirmation is asked only when the group has bindings; declining leaves everything as it was.
  if (editor_.groupHasBindings(group) && !ask("Tip", "DelMacro", true)) return;
  const EditStatus status = editor_.DeleteGroup(group);
  tellBoundMacroDeleted();
  rebuildTree();
  showSelection();
  reportStatus(status);
}

void MacroPage::deleteMacro(int group, int macro) {
  if (group < 0) return;
  if (editor_.macroHasBindings(group, macro) && !ask("Tip", "DelMacro", true)) return;
  const EditStatus status = editor_.DeleteMacro(group, macro);
  // Runs right after the delete, also on an EmptyGroup status, which shows its message and returns
  // without rebuilding the tree.
  tellBoundMacroDeleted();
  if (status == EditStatus::EmptyGroup) return tell(QString::fromLatin1(macro::kDeleteMacroText.data()));
  rebuildTree();
  showSelection();
  reportStatus(status);
}

void MacroPage::tellBoundMacroDeleted() {
  // std::exchange reads and clears the flag in one step, so each time the flag is set gives one
  // post to the main window.
  if (!std::exchange(boundMacroDeleted_, false)) return;
  if (QtMessageHub* hub = services_.window->hub()) {
    hub->post(services_.window->windowId(), {msg::kMacroUpdate, msg::macro_update::kBoundMacroDeleted, 0, {}});
  }
}

void MacroPage::importGroups() {
  const QStringList chosen = dialogs_->openFiles(groupFileFilter());
  if (chosen.isEmpty()) return;
  std::vector<std::filesystem::path> files;
  // Paths are passed with native separators.
  for (const QString& file : chosen) files.emplace_back(QDir::toNativeSeparators(file).toStdString());
  std::filesystem::path failed;
  const EditStatus status = editor_.ImportGroups(files, &failed);
  // An import error stops here with a log line naming the file and an error dialog, without
  // reloading the tree.
  if (status == EditStatus::ImportError) {
    debugLog("macro page: import stopped at " + failed.string());
    ask("Error", "ImportErr", false);
    return;
  }
  afterReload(status);
}

void MacroPage::exportGroup() {
  const int group = editor_.selection().group;
  const auto& groups = services_.macros->groups();
  if (group < 0 || std::size_t(group) >= groups.size()) return;
  const QString suggested =
      QString::fromStdU16String(groups[std::size_t(group)].name) + QStringLiteral(".Macro.Config");
  const QString chosen = dialogs_->saveFile(groupFileFilter(), suggested);
  if (chosen.isEmpty()) return;
  // The suggested name already carries the full ending; withGroupFileEnding gives it to whatever
  // name was chosen.
  const EditStatus status = editor_.ExportGroup(group, withGroupFileEnding(chosen).toStdString());
  // Only a failure is shown; a successful export stays silent.
  if (status != EditStatus::Done) ask("Error", "MacroExportErr", false);
}

void MacroPage::resetAll() {
  // Every macro of every group goes back to the factory set: asked first.
  if (!ask("Tip", "MacroResetAsk", true)) return;
  afterReload(editor_.ResetAll());
}

// Used after the store was reloaded as a whole; besides the usual redraw it shows the file notice.
void MacroPage::afterReload(EditStatus status) {
  rebuildTree();
  showSelection();
  reportStatus(status);
  showFileNotice();
}

void MacroPage::reportStatus(EditStatus status) {
  // Only a failed save or a failed GUID step reaches the user; every other status passes without a
  // message.
  switch (status) {
    case EditStatus::SaveFailed:
      debugLog("macro page: the macro file could not be written");
      ask("Error", "MacroSaveErr", false);
      break;
    case EditStatus::GuidFailed:
      tell(text("MacroGuidErr"));
      break;
    default:
      break;
  }
}

}  // namespace qel::ui
