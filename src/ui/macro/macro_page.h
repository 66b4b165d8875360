#pragma once
// The macro page ("tab_mac.xml"): the groups and their macros as a tree
// ("tre_Macro_GroupDisplay") with in-place rename and menus, the events of the
// selected macro ("list_Macro_KeyDisplay") with insert, edit and delete through the
// item editor, the loop mode with its repeat count, the keys the macro is bound to,
// import and export of groups, and recording with "btn_Macro_Record".
//
// The page binds controls to the macro editor and recorder of the core and to the
// program's one macro store (shared with the keyboard and mouse pages, which read
// it); every change is in the macro file when the operation returns.
//
// While recording, the invisible "btn_Macro_Temp" grabs the keyboard: every key
// press and release goes to the recorder and acts nowhere else. A Tab press travels
// as message 2029 through the main window ("RecordKeyUp"); the keys after it wait
// until it has arrived, so the order of the events is kept.

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

#include "knowledge/key_translator.h"
#include "macro/macro_editor.h"
#include "macro/macro_recorder.h"
#include "ui/macro/macro_page_dialogs.h"
#include "ui/macro/macro_page_insert_popup.h"
#include "ui/macro/macro_record_capture.h"
#include "ui/macro/pop_macro_set_window.h"
#include "ui/shell/device_page.h"

class QAbstractButton;
class QLineEdit;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace qel {
class KeyboardLayout;
}

namespace qel::ui {

struct MacroPageOptions {
  // How the page asks the user; null: Qt's dialogs over the main window.
  std::shared_ptr<MacroPageDialogs> dialogs;
  // Names keys after this layout; null: the layout of the user's session.
  std::shared_ptr<const KeyboardLayout> keyboardLayout;
  // The recorder's time of day in ms; null: the system clock (UTC).
  macro::MacroRecorder::Clock clock;
};

class MacroPage : public DevicePage {
 public:
  static constexpr const char* kLayoutName = "tab_mac.xml";

  MacroPage(const DevicePageServices& services, MacroPageOptions options = {});
  ~MacroPage() override;

  void attach(QWidget& container) override;
  bool load(const LayoutLoader& loader, QString* error = nullptr) override;
  bool loaded() const override { return root_ != nullptr; }
  void notify(const Notification& notification) override;
  void saveProfile() override;
  void retranslate() override;
  void shutdown() override;

  const macro::MacroEditor& editor() const { return editor_; }
  const macro::MacroRecorder& recorder() const { return recorder_; }
  bool recording() const { return recorder_.recording(); }
  // The widget that holds the keyboard while recording; null otherwise.
  QWidget* recordingWindow() const { return capture_.target(); }
  PopMacroSetWindow* itemPopup() const { return itemPopup_; }
  MacroInsertPopup* insertPopup() const { return insertPopup_; }

 private:
  // --- macro_page.cpp: the page, texts, messages ---
  QString text(const char* id) const;
  // A message with language texts; true for OK.
  bool ask(const char* titleId, const char* textId, bool withCancel);
  // A message box with a fixed text and an empty caption.
  void tell(const QString& fixedText);
  QIcon icon(const QString& name);
  void showFileNotice();
  void setNewNames();
  void showToolTips();
  // A command of the page other than the record button ends a recording first.
  void endRecordingFor(const Notification& notification);

  // --- macro_page_tree.cpp: groups and macros ---
  QTreeWidget* tree() const;
  void rebuildTree();
  QTreeWidgetItem* nodeOf(int group, int macro) const;
  void selectNode(int group, int macro);
  void showSelection();
  void startRename(QTreeWidgetItem* item);
  // After a deletion: a deleted macro that keys or buttons played has the devices check.
  void tellBoundMacroDeleted();
  void commitRename(QTreeWidgetItem* item);
  void treeMenu(QTreeWidgetItem* item);
  void menuChosen(const QString& name);
  void addGroup();
  void addMacro();
  void deleteGroup(int group);
  void deleteMacro(int group, int macro);
  void importGroups();
  void exportGroup();
  void resetAll();
  // After an operation that may have reloaded the store: tree, selection, notices.
  void afterReload(macro::EditStatus status);
  void reportStatus(macro::EditStatus status);

  // --- macro_page_events.cpp: events, loop mode, bindings ---
  QTreeWidget* eventList() const;
  void setupEventList();
  void showEvents();
  void addEventRow(const macro::MacroData& data, std::size_t index);
  void showDelay(const macro::MacroData& data, std::size_t index);
  void showImageSize(const macro::MacroData* data);
  void selectEventRow(int row);
  int selectedEvent() const;
  void showLoopMode();
  void showBindings();
  void enableMacroControls();
  void chooseLoopMode(const QString& optionName);
  void commitRepeatCount();
  void eventMenu();
  // Asks before or after the selected event, then opens the item editor.
  void insertEvent(PopMacroSetWindow::Kind kind);
  void openItemEditor(PopMacroSetWindow::Mode mode, PopMacroSetWindow::Kind kind, std::size_t index);
  void editSelectedEvent();
  void deleteSelectedEvent();
  void itemEditorClosed(bool applied);
  void showOverlay(bool shown);

  // --- macro_page_record.cpp: recording ---
  void startRecording();
  void stopRecording(bool byButton);
  void keyStroke(const KeyStroke& stroke);
  void tabArrived(std::int64_t scan);
  void record(const KeyStroke& stroke);
  void showRecordButton();

  DevicePageServices services_;
  std::shared_ptr<MacroPageDialogs> dialogs_;
  MacVkAndText keys_;
  macro::MacroEditor editor_;
  macro::MacroRecorder recorder_;
  MacroRecordCapture capture_;
  std::unique_ptr<QObject> showWatcher_;  // tells the file notice once the window is up

  QPointer<QWidget> container_;
  QPointer<QWidget> root_;
  const LayoutLoader* loader_ = nullptr;  // the window's, while the page is loaded
  QString skinFolder_;
  QHash<QString, QIcon> icons_;
  QPointer<QMenu> menu_;

  QPointer<PopMacroSetWindow> itemPopup_;
  QPointer<MacroInsertPopup> insertPopup_;
  std::size_t itemIndex_ = 0;  // where the item editor's event goes

  // Keys that came after a Tab press still travelling as 2029.
  std::deque<KeyStroke> heldBack_;
  int tabsTravelling_ = 0;
  int updating_ = 0;
  bool boundMacroDeleted_ = false;  // set by the editor's slot release
};

}  // namespace qel::ui
