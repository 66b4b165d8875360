#pragma once
// The keyboard page (layout "KBKey.xml"): the picture of the keyboard with a button
// per key placed by the device's layout description ("/Position/KBKey.json"), the
// normal and Fn layers ("btn_FnEn0", "btn_FnEn1"), the key popup, the lighting panel,
// the onboard profiles ("DefaultProfileGroup") and the added profiles with import,
// export and reset. The rules live in keyboard::KeyboardSession; the page shows its
// model and hands it what the user does.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/page_notice.h"
#include "keyboard/keyboard_session.h"
#include "knowledge/device_feature.h"
#include "knowledge/key_function_table.h"
#include "ui/keyboard/key_popup_items.h"
#include "ui/keyboard/key_popup_window.h"
#include "ui/keyboard/keyboard_page_dialogs.h"
#include "ui/shell/device_notice_bar.h"
#include "ui/shell/device_page.h"

class QAbstractButton;
class QObject;
class QPushButton;

namespace qel::ui {

struct KeyboardPageOptions {
  KeyboardFileChooser chooseFile;          // null: the default dialogs
  KeyboardColourPicker pickColour;         // null: the default picker
  KeyboardMessageSink showMessage;         // null: a message box
  KeyboardConfirmation confirm;            // null: a question box
  std::optional<std::uint32_t> stampSeed;  // fixed stamps for tests
};

class KeyboardPage final : public DevicePage {
 public:
  static constexpr const char* kLayoutName = "KBKey.xml";
  static constexpr const char* kProfileElementLayout = "KBSelProfileListElement.xml";
  static constexpr const char* kKeyLayoutFile = "/Position/KBKey.json";
  static constexpr const char* kLightLayoutFile = "/Position/KBlight.json";

  explicit KeyboardPage(const DevicePageServices& services, KeyboardPageOptions options = {});
  ~KeyboardPage() override;

  void attach(QWidget& container) override;
  bool load(const LayoutLoader& loader, QString* error = nullptr) override;
  bool loaded() const override { return root_ != nullptr; }
  void setDevice(const PageDevice& device) override;
  void notify(const Notification& notification) override;
  bool startApply(std::int64_t wParam, std::int64_t lParam) override;
  bool applyProgress(const WindowMessage& message) override;
  int currentProfile() const override;
  void saveProfile() override;
  void retranslate() override;
  void shutdown() override;

  // What the tests look at.
  keyboard::KeyboardSession* session() const { return session_.get(); }
  KeyPopupWindow* keyPopup() const { return keyPopup_; }
  QWidget* root() const { return root_; }
  const QString& selectedKey() const { return selectedKey_; }
  // The key record a picture button edits in the current profile.
  std::string recordName(const QString& buttonName) const;

 private:
  // --- The page as a whole (keyboard_page.cpp). ---
  void build();
  void showAll();
  void showBusy();
  // The notice band: the keyboard absent, or the last write failed.
  void showNotice();
  const LanguageTexts& texts() const;
  // The text of the id, and below it the detail (what exactly was refused), if any.
  void showMessage(const QString& textId, const std::string& detail = {});
  QString text(const char* id) const;
  template <class Control = QWidget>
  Control* child(const QString& name) const {
    return root_ ? root_->findChild<Control*>(name) : nullptr;
  }

  // --- Keys (keyboard_page_keys.cpp). ---
  void placeKeys();
  void showKeys();
  void showLayer();
  bool keyNotify(const Notification& notification);
  void openKeyPopup(const QString& buttonName);
  void takeKeyChoice(const QString& buttonName, const KeyPopupChoice& choice);
  QString functionText(int code, const keyboard::MacroRef& macro) const;
  QString keyTitle(const std::string& record) const;

  // --- Lighting (keyboard_page_lighting.cpp). ---
  void offerModes();
  void showLighting();
  bool lightingNotify(const Notification& notification);
  void pickColour(int slot);

  // --- Profiles, import, export, reset (keyboard_page_profiles.cpp). ---
  void showProfiles();
  bool profileNotify(const Notification& notification);
  void openSlotProfilePopup();
  void openMoreMenu();
  void runCommand(const QString& command);
  void importConfig();
  void exportConfig(bool current);
  void importMatrix();
  void undo(keyboard::UndoKind kind);
  void openSleepTime();
  void startRename(int row);
  void finishRename(int row);
  int profileRow(const Notification& notification) const;
  const KeyFunctionTable& functions() const;
  const KeyPopupLists& popupLists() const;

  DevicePageServices services_;
  KeyboardPageOptions options_;
  const LayoutLoader* loader_ = nullptr;  // the window's; outlives the page
  QPointer<QWidget> container_;
  QPointer<QWidget> root_;
  PageDevice device_;
  std::filesystem::path deviceFolder_;  // absolute
  std::unique_ptr<keyboard::KeyboardSession> session_;
  LightingModeLists modeLists_;
  mutable std::optional<KeyFunctionTable> functions_;  // see functions()
  mutable std::optional<KeyPopupLists> popupLists_;
  QHash<QString, QPointer<QPushButton>> keyButtons_;
  QString selectedKey_;
  QPointer<KeyPopupWindow> keyPopup_;
  int colourSlot_ = -1;       // the slot the colour picker was opened for
  int filling_ = 0;           // the page sets its own controls: their notifications are not edits
  int renaming_ = -1;         // the list row whose name is being edited
  bool orphanedRun_ = false;  // a replaced session's run ended without its end message
  shell::PageNoticeState noticeState_;
  DeviceNoticeBar notice_;
  // Context of the page's queued calls and menu connections: they end with the page.
  std::unique_ptr<QObject> context_;
};

}  // namespace qel::ui
