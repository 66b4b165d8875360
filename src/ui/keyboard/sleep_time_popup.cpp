/*
 * Shows one sleep time in minutes in three controls at once: a slider, an edit and a label. Each
 * change the user makes goes through logic_.commit, which is built on the settings file, the
 * message hub and the main window's id. The value that commit returns, not the value the user
 * entered, is then written back to all three controls. updating_ is raised while the controls are
 * set, so the notifications that those changes cause are ignored and do not commit again.
 */
#include "ui/keyboard/sleep_time_popup.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include "app/settings_window_values.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {

SleepTimePopup::SleepTimePopup(const std::filesystem::path& settingsFile, WindowId mainWindow, QtMessageHub* hub,
                               QWidget* parent)
    : Window(hub, parent), logic_(AppSettings(settingsFile), hub, mainWindow) {
  // The popup has no frame and can be dragged, and it blocks the rest of the application while it
  // is open.
  makeFramelessDraggable(*this);
  setWindowModality(Qt::ApplicationModal);
}

// It fails only when its layout cannot be loaded; after that the stored time is shown.
bool SleepTimePopup::open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error) {
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  applyLanguageTexts(*this, texts);
  applyControlAdjustments(*this, texts);
  showTime(logic_.storedTime());
  return true;
}

void SleepTimePopup::showTime(int minutes) {
  ++updating_;
  if (auto* slider = findChild<QSlider*>(QStringLiteral("Slider_Sleep_Time"))) slider->setValue(minutes);
  if (auto* edit = findChild<QLineEdit*>(QStringLiteral("Edit_Sleep_Time"))) edit->setText(QString::number(minutes));
  if (auto* value = findChild<QLabel*>(QStringLiteral("Value_Sleep_Time"))) value->setText(QString::number(minutes));
  --updating_;
}

void SleepTimePopup::notify(const Notification& n) {
  if (updating_ > 0) return;
  const QString& name = n.senderName;
  if (n.type == notify::valueChanged && name == QLatin1String("Slider_Sleep_Time")) {
    // The slider's new value arrives in wParam.
    showTime(logic_.commit(static_cast<int>(n.wParam)));
  } else if ((n.type == notify::killFocus || n.type == notify::returnKey) && name == QLatin1String("Edit_Sleep_Time")) {
    auto* edit = findChild<QLineEdit*>(name);
    // Leaving the edit after Enter, or untouched, changes nothing.
    if (edit && edit->isModified()) showTime(logic_.commit(editNumber(edit->text().toStdString())));
  } else if (n.type == notify::click && name == QLatin1String("btn_close")) {
    close();
  }
}

}  // namespace qel::ui
