/*
 * A modal, frameless colour chooser built from a layout file. The picker member holds all colour
 * state; notify passes palette picks, committed edits and clicks to it, and refresh then redraws
 * the slots, edits and preview from it. accept posts the picker's result to the owner window
 * through the hub, and finish hides the window once and calls the finished callback.
 * openColourPopup creates, shows and centres the popup and deletes it when it finishes.
 */
#include "ui/toolkit/pop_color_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "mouse/colour_file.h"
#include "platform/debug_log.h"
#include "ui/toolkit/color_palette.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

// The mask drops the top byte and the width pads to six digits, so 0xFF336699 gives "#336699" and
// 0x0000FF gives "#0000ff".
QString hexText(std::uint32_t colour) { return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')); }

void paintSwatch(QWidget* control, std::uint32_t colour) {
  if (!control) return;
  control->setStyleSheet(QStringLiteral("background-color: %1;").arg(hexText(colour)));
  control->setToolTip(hexText(colour).toUpper());
}

void markSelected(QWidget* control, bool selected) {
  // Nothing happens when the state is unchanged; otherwise unpolish and polish make style sheet
  // rules on the "selected" property apply again.
  if (!control || control->property("selected").toBool() == selected) return;
  control->setProperty("selected", selected);
  control->style()->unpolish(control);
  control->style()->polish(control);
}

// A missing edit reads as empty text.
std::string editText(const Window& window, const char* name) {
  auto* edit = window.findChild<QLineEdit*>(QLatin1String(name));
  return edit ? edit->text().toStdString() : std::string();
}

}  // namespace

CPopColorWnd::CPopColorWnd(const std::filesystem::path& programFolder, int mode, std::uint32_t initialColour,
                           WindowId owner, QtMessageHub* hub, QWidget* parent)
    : Window(hub, parent), picker_(mouse::colourFilePath(programFolder, mode), mode, initialColour), owner_(owner) {
  makeFramelessDraggable(*this);
  setWindowModality(Qt::ApplicationModal);
}

bool CPopColorWnd::open(const LayoutLoader& loader, const LanguageTexts* texts, QString* error) {
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  setObjectName(QString::fromLatin1(kWindowName));
  if (texts) {
    applyLanguageTexts(*this, *texts);
    applyControlAdjustments(*this, *texts);
  }
  // The palette starts at the picker's current colour before the first refresh.
  if (auto* palette = findChild<ColorPalette*>(QStringLiteral("Pallet"))) palette->setColor(picker_.currentColour());
  refresh();
  return true;
}

void CPopColorWnd::refresh() {
  showSlots();
  showEdits();
}

void CPopColorWnd::showSlots() {
  // Looks for controls named def_colorN and cust_colorN for N from 0 up to kColourSlotCount - 1; a
  // missing control is skipped, and a swatch is marked selected only when N equals the picker's
  // selected slot.
  for (int i = 0; i < mouse::kColourSlotCount; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    auto* fixed = findChild<QWidget*>(QStringLiteral("def_color%1").arg(i));
    auto* user = findChild<QWidget*>(QStringLiteral("cust_color%1").arg(i));
    paintSwatch(fixed, picker_.fixedColours()[slot]);
    paintSwatch(user, picker_.userColours()[slot]);
    markSelected(fixed, picker_.selectedFixed() == i);
    markSelected(user, picker_.selectedUser() == i);
  }
}

void CPopColorWnd::showEdits() {
  const mouse::ColourEdits& edits = picker_.edits();
  // Pairs each edit's object name with the picker text it shows.
  const std::pair<const char*, const std::string*> fields[] = {
      {"colorHex", &edits.hex}, {"colorR", &edits.red}, {"colorG", &edits.green}, {"colorB", &edits.blue}};
  for (const auto& [name, value] : fields) {
    if (auto* edit = findChild<QLineEdit*>(QLatin1String(name))) edit->setText(QString::fromStdString(*value));
  }
  if (auto* preview = findChild<QLabel*>(QStringLiteral("color_preview"))) {
    preview->setStyleSheet(QStringLiteral("background-color: %1;").arg(hexText(picker_.currentColour())));
  }
}

void CPopColorWnd::typedHex() {
  // The palette follows the typed value, and refresh then writes the picker's own texts back into
  // the edits.
  picker_.hexTyped(editText(*this, "colorHex"));
  if (auto* palette = findChild<ColorPalette*>(QStringLiteral("Pallet"))) palette->setColor(picker_.currentColour());
  refresh();
}

void CPopColorWnd::typedRgb() {
  picker_.rgbTyped(editText(*this, "colorR"), editText(*this, "colorG"), editText(*this, "colorB"));
  if (auto* palette = findChild<ColorPalette*>(QStringLiteral("Pallet"))) palette->setColor(picker_.currentColour());
  refresh();
}

void CPopColorWnd::notify(const Notification& n) {
  // After finish, later notifications such as an edit losing focus are ignored.
  if (finished_) return;
  const QString& name = n.senderName;
  // The palette is not set back here because it is where the colour came from.
  if (n.type == notify::colorChanged && name == QLatin1String("Pallet")) {
    picker_.paletteChanged(static_cast<std::uint32_t>(n.wParam));
    refresh();
    return;
  }
  // A typed value counts when its edit loses focus or Enter is pressed; these notifications from
  // other controls are ignored.
  if (n.type == notify::killFocus || n.type == notify::returnKey) {
    if (name == QLatin1String("colorHex")) return typedHex();
    if (name == QLatin1String("colorR") || name == QLatin1String("colorG") || name == QLatin1String("colorB")) {
      return typedRgb();
    }
    return;
  }
  if (n.type != notify::click) return;
  if (name == QLatin1String("popok")) return accept();
  if (name == QLatin1String("popcancel") || name == QLatin1String("btn_close")) return finish(false);
  // Any other click goes to the picker by name; when the picker reports a change, the palette
  // moves to the picker's palette colour before the redraw.
  if (picker_.click(name.toStdString())) {
    if (auto* palette = findChild<ColorPalette*>(QStringLiteral("Pallet"))) palette->setColor(picker_.paletteColour());
    refresh();
  }
}

void CPopColorWnd::accept() {
  // A value typed but not yet confirmed counts, as if the edit had been left.
  if (auto* focused = qobject_cast<QLineEdit*>(focusWidget()); focused && focused->isModified()) {
    const QString name = focused->objectName();
    if (name == QLatin1String("colorHex")) {
      typedHex();
    } else if (name == QLatin1String("colorR") || name == QLatin1String("colorG") || name == QLatin1String("colorB")) {
      typedRgb();
    }
  }
  const WindowMessage message = picker_.accept();
  // A failed post is only logged; the window still finishes as accepted.
  if (!hub() || !hub()->post(owner_, message)) debugLog("colour popup: the chosen colour could not be handed over");
  finish(true);
}

void CPopColorWnd::finish(bool accepted) {
  // The guard makes finish take effect once, whether it is reached from OK, cancel, the close
  // button, the frame or Escape.
  if (finished_) return;
  finished_ = true;
  accepted_ = accepted;
  hide();
  if (onFinished_) onFinished_(accepted);
}

void CPopColorWnd::closeEvent(QCloseEvent* event) {
  // Closing from the frame counts as cancel, and the close goes ahead.
  finish(false);
  event->accept();
}

void CPopColorWnd::keyPressEvent(QKeyEvent* event) {
  // Escape cancels here instead of reaching the base class.
  if (event->key() == Qt::Key_Escape) return finish(false);
  Window::keyPressEvent(event);
}

CPopColorWnd* openColourPopup(Window& owner, const LayoutLoader& loader, const LanguageTexts* texts,
                              const std::filesystem::path& programFolder, int mode, std::uint32_t colour) {
  // The popup is a child of the owner window and gets the owner's id and hub, which accept uses to
  // post the result.
  auto* popup = qtOwned<CPopColorWnd>(programFolder, mode, colour, owner.windowId(), owner.hub(), &owner);
  QString error;
  if (!popup->open(loader, texts, &error)) {
    debugLog(("colour popup: " + error).toStdString());
    popup->deleteLater();
    return nullptr;
  }
  // The callback defers deletion, so the call chain that ran finish returns before the popup is
  // destroyed.
  popup->setOnFinished([popup](bool) { popup->deleteLater(); });
  popup->QWidget::show();
  // Centres the popup on the owner after show: an owner centre of (500, 400) and a popup rect
  // centre of (150, 100) put the popup's top-left corner at (350, 300).
  popup->move(owner.geometry().center() - popup->rect().center());
  popup->raise();
  popup->activateWindow();
  return popup;
}

}  // namespace qel::ui
