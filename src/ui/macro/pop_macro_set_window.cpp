/*
 * Dialog that inserts or edits one macro event. open loads the layout, fills the button and
 * direction lists, shows the given event or a default for the kind, and selects the kind page.
 * notify reacts to the controls: it switches kinds, keeps the move list and the direction boxes in
 * step, clamps typed numbers and starts a key capture for the keyboard kind. event() rebuilds the
 * MacroEvent from the controls on each call, both to enable Apply and to give the result. finish
 * runs once, hides the dialog and posts a close or cancel message to the main window, and result_
 * survives only a close.
 */
#include "ui/macro/pop_macro_set_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStackedWidget>

#include "knowledge/key_codes.h"
#include "macro/macro_item_editor.h"
#include "messaging/messages.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

using macro::MacroEvent;
namespace code = macro::code;
namespace status = macro::status;

// Delay given to new events and to the empty press shown when no event is passed.
constexpr std::uint32_t kDefaultDelay = 20;

// Kind options in the order of the pages of "stack_Modify_Kind"; the last page is the
// one without a kind.
struct KindControl {
  PopMacroSetWindow::Kind kind;
  const char* option;
};
constexpr KindControl kKinds[] = {
    {PopMacroSetWindow::Kind::Keyboard, "KeyboardValue"},
    {PopMacroSetWindow::Kind::Mouse, "MouseType"},
    {PopMacroSetWindow::Kind::Move, "XYType"},
    {PopMacroSetWindow::Kind::Scroll, "ScrollType"},
    {PopMacroSetWindow::Kind::Delay, "DelayType"},
};
// Page index after the five kind pages; pageOf returns it for Kind::None.
constexpr int kNoKindPage = 5;

int pageOf(PopMacroSetWindow::Kind kind) {
  // The bound 5 is the entry count of kKinds.
  for (int i = 0; i < 5; ++i) {
    if (kKinds[i].kind == kind) return i;
  }
  return kNoKindPage;
}

// Both ends of the range count as keys.
bool isKeyUsage(std::uint32_t usage) { return usage >= code::kFirstKey && usage <= code::kLastKey; }

}  // namespace

// Keys caught by the capture go to keyCaught.
PopMacroSetWindow::PopMacroSetWindow(const MacVkAndText& keys, WindowId mainWindow, QtMessageHub* hub, QWidget* parent)
    : Window(hub, parent),
      keys_(keys),
      mainWindow_(mainWindow),
      capture_([this](const KeyStroke& stroke) { keyCaught(stroke); }) {
  makeFramelessDraggable(*this);
  // Window modal: the parent window takes no input while the dialog is shown.
  setWindowModality(Qt::WindowModal);
}

// The keyboard grab must not outlive the dialog.
PopMacroSetWindow::~PopMacroSetWindow() { capture_.stop(); }

PopMacroSetWindow::Kind PopMacroSetWindow::kindOf(const MacroEvent& event) {
  // Codes outside every range, such as a DPI step, give Kind::None.
  if (isKeyUsage(event.code)) return Kind::Keyboard;
  if (event.code >= code::kMouseLeft && event.code <= code::kMouseButton5) return Kind::Mouse;
  if (event.code == code::kMove) return Kind::Move;
  if (event.code == code::kScroll) return Kind::Scroll;
  if (event.code == code::kDelay) return Kind::Delay;
  return Kind::None;
}

bool PopMacroSetWindow::open(const LayoutLoader& loader, const LanguageTexts& texts, Mode mode, Kind kind,
                             const std::optional<MacroEvent>& event, QString* error) {
  // Nothing is set up when the layout cannot be loaded.
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  mode_ = mode;
  // updating_ stays raised while texts, lists and values are filled, so notify ignores the changes
  // they cause.
  ++updating_;
  applyLanguageTexts(*this, texts);
  applyControlAdjustments(*this, texts);
  const QString title =
      languageText(texts, mode == Mode::Insert ? QStringLiteral("MacroInsertItem") : QStringLiteral("MacroEditItem"));
  setWindowTitle(title);
  if (auto* label = findChild<QLabel*>(QStringLiteral("lab_popup_title"))) label->setText(title);

  if (auto* list = findChild<QComboBox*>(QStringLiteral("btn_Modify_MouseType"))) {
    list->clear();
    // Entry i stands for code kMouseLeft + i, which is how showItem selects it.
    list->addItems({languageText(texts, QStringLiteral("MouseFn1")), languageText(texts, QStringLiteral("MouseFn2")),
                    languageText(texts, QStringLiteral("MouseFn3")), languageText(texts, QStringLiteral("MacroMouse4")),
                    languageText(texts, QStringLiteral("MacroMouse5"))});
  }
  if (auto* list = findChild<QComboBox*>(QStringLiteral("btn_Motify_XYType"))) {
    list->clear();
    // Statuses 3-6: left and up, left and down, right and up, right and down.
    list->addItems({QStringLiteral("← ↑"), QStringLiteral("← ↓"), QStringLiteral("→ ↑"), QStringLiteral("→ ↓")});
  }
  if (auto* list = findChild<QComboBox*>(QStringLiteral("btn_Modify_ScrollType"))) {
    list->clear();
    list->addItems({QStringLiteral("ScrollUp"), QStringLiteral("ScrollDown"), QStringLiteral("ScrollLeft"),
                    QStringLiteral("ScrollRight")});
  }
  // Digits only; the limits replace too large a number while typing.
  const auto digits = QRegularExpression(QStringLiteral("[0-9]{0,6}"));
  // Each validator is owned by its edit.
  for (const char* name : {"edit_Motify_Delay", "edit_Motify_Xvalue", "edit_Motify_Yvalue", "edit_Scroll_value"}) {
    if (auto* edit = findChild<QLineEdit*>(QLatin1String(name))) {
      edit->setValidator(qtOwned<QRegularExpressionValidator>(digits, edit));
    }
  }

  // With no event, the dialog shows a press with code 0 and the default delay, a one-step scroll
  // up for Scroll, or a right-down move of 0,0 for Move. keyUsage_ then starts at 0, so a new
  // keyboard item keeps Apply disabled until a key is caught.
  MacroEvent shown = event.value_or(MacroEvent{status::kPress, 0, {0, 0}, kDefaultDelay});
  if (!event) {
    if (kind == Kind::Scroll) shown = macro::makeScrollEvent(status::kScrollUp, 1, kDefaultDelay);
    if (kind == Kind::Move) shown = macro::makeMoveEvent(status::kMoveRightDown, 0, 0, kDefaultDelay);
  }
  showItem(shown);
  // When editing, the event's own kind wins over the kind argument.
  selectKind(event ? kindOf(*event) : kind);
  --updating_;
  // Apply is enabled only if the shown values already make an event.
  updateApply();
  return true;
}

void PopMacroSetWindow::showItem(const MacroEvent& event) {
  const auto setText = [this](const char* name, std::uint32_t value) {
    if (auto* edit = findChild<QLineEdit*>(QLatin1String(name))) edit->setText(QString::number(value));
  };
  // A delay beyond kMaxEditorDelay shows as that limit.
  setText("edit_Motify_Delay", std::min(event.delay, macro::kMaxEditorDelay));
  // Events that are no press or release (a DPI step shown as a button) start as a press.
  const bool press = event.status != status::kRelease;
  if (auto* option = findChild<QAbstractButton*>(press ? QStringLiteral("opt_Modify_Press")
                                                       : QStringLiteral("opt_Modify_Release"))) {
    option->setChecked(true);
  }
  // A non-key event shows no key name, and the keyboard kind then needs a key to be caught.
  keyUsage_ = isKeyUsage(event.code) ? event.code : 0;
  showKeyName();
  if (event.code >= code::kMouseLeft && event.code <= code::kMouseButton5) {
    if (auto* list = findChild<QComboBox*>(QStringLiteral("btn_Modify_MouseType"))) {
      list->setCurrentIndex(event.code - code::kMouseLeft);
    }
  }
  if (event.code == code::kMove) {
    if (auto* list = findChild<QComboBox*>(QStringLiteral("btn_Motify_XYType"))) {
      const bool direction = event.status >= status::kMoveLeftUp && event.status <= status::kMoveRightDown;
      // Example: kMoveLeftUp selects entry 0 and kMoveRightDown the last; any other status selects
      // entry 0.
      list->setCurrentIndex(direction ? event.status - status::kMoveLeftUp : 0);
    }
    setText("edit_Motify_Xvalue", event.extra[0]);
    setText("edit_Motify_Yvalue", event.extra[1]);
    directionsFromList();
  }
  if (event.code == code::kScroll) {
    if (auto* list = findChild<QComboBox*>(QStringLiteral("btn_Modify_ScrollType"))) {
      // The scroll status is used directly as the index, and a status above kScrollRight selects
      // entry 0. The steps are shown clamped to kMaxScrollSteps.
      list->setCurrentIndex(event.status <= status::kScrollRight ? event.status : 0);
    }
    setText("edit_Scroll_value", std::min<std::uint32_t>(event.extra[0], macro::kMaxScrollSteps));
  }
}

void PopMacroSetWindow::selectKind(Kind kind) {
  kind_ = kind;
  ++updating_;
  if (kind == Kind::None) {
    // An event without a kind (a DPI step) shows no option selected.
    optionGroups().clearSelection(QStringLiteral("MacroSetKind"));
  } else if (auto* option = findChild<QAbstractButton*>(QLatin1String(kKinds[pageOf(kind)].option))) {
    option->setChecked(true);
  }
  if (auto* stack = findChild<QStackedWidget*>(QStringLiteral("stack_Modify_Kind"))) {
    stack->setCurrentIndex(pageOf(kind));
  }
  if (auto* action = findChild<QWidget*>(QStringLiteral("row_Modify_Action"))) {
    // The press/release row matters only for keys and mouse buttons, the only kinds where event()
    // reads it.
    action->setVisible(kind == Kind::Keyboard || kind == Kind::Mouse);
  }
  --updating_;
  // Leaving the keyboard kind ends a running key capture.
  if (kind != Kind::Keyboard) setCapturing(false);
  updateApply();
}

void PopMacroSetWindow::showKeyName() {
  auto* label = findChild<QLabel*>(QStringLiteral("lab_Modify_KeyboardValue"));
  if (!label) return;
  // The usage is turned into a scan code to look up its name; usage 0 shows a dash.
  label->setText(keyUsage_ == 0 ? QStringLiteral("—")
                                : QString::fromStdString(keys_.KeyName(keys_.UsageToScan(keyUsage_))));
}

void PopMacroSetWindow::setCapturing(bool on) {
  if (on) {
    // The dialog itself grabs the keyboard, so the caught key is not typed into any of its edits.
    capture_.start(*this);
  } else {
    capture_.stop();
  }
  if (auto* box = findChild<QAbstractButton*>(QStringLiteral("chk_Modify_KeyboardValue"))) {
    // updating_ keeps the checkbox's own notification from calling setCapturing again.
    ++updating_;
    box->setChecked(on);
    --updating_;
  }
}

void PopMacroSetWindow::keyCaught(const KeyStroke& stroke) {
  // Releases are ignored; the first press of a key that a macro can hold ends the capture.
  if (!isKeyDownMessage(stroke.message)) return;
  const std::uint32_t usage = keys_.ScanToUsage(stroke.scan);
  if (!isKeyUsage(usage)) return;  // a key that a macro cannot hold: keep listening
  keyUsage_ = static_cast<std::uint8_t>(usage);
  showKeyName();
  setCapturing(false);
  updateApply();
}

void PopMacroSetWindow::limitEdit(const QString& name, std::uint32_t limit) {
  auto* edit = findChild<QLineEdit*>(name);
  if (!edit) return;
  // The text is rewritten only when limitEditorText returns a replacement.
  if (const auto replaced = macro::limitEditorText(edit->text().toStdString(), limit)) {
    edit->setText(QString::fromStdString(*replaced));
  }
}

void PopMacroSetWindow::directionsFromList() {
  auto* list = findChild<QComboBox*>(QStringLiteral("btn_Motify_XYType"));
  auto* right = findChild<QAbstractButton*>(QStringLiteral("chk_Motify_XDirect"));
  auto* down = findChild<QAbstractButton*>(QStringLiteral("chk_Motify_YDirect"));
  // Example: the list entry for right-up checks the right box and clears the down box.
  const auto moveStatus = list ? macro::moveStatusOfListIndex(list->currentIndex()) : std::nullopt;
  if (!moveStatus || !right || !down) return;
  ++updating_;
  right->setChecked(*moveStatus == status::kMoveRightUp || *moveStatus == status::kMoveRightDown);
  down->setChecked(*moveStatus == status::kMoveLeftDown || *moveStatus == status::kMoveRightDown);
  --updating_;
}

void PopMacroSetWindow::listFromDirections() {
  auto* list = findChild<QComboBox*>(QStringLiteral("btn_Motify_XYType"));
  auto* right = findChild<QAbstractButton*>(QStringLiteral("chk_Motify_XDirect"));
  auto* down = findChild<QAbstractButton*>(QStringLiteral("chk_Motify_YDirect"));
  if (!list || !right || !down) return;
  ++updating_;
  // The inverse of directionsFromList: the two boxes give one status, and its offset from
  // kMoveLeftUp is the list index.
  list->setCurrentIndex(macro::moveStatusOfDirections(right->isChecked(), down->isChecked()) - status::kMoveLeftUp);
  --updating_;
}

std::optional<MacroEvent> PopMacroSetWindow::event() const {
  // A missing edit counts as 0 and a missing list as index -1.
  const auto number = [this](const char* name, std::uint32_t limit) -> std::uint32_t {
    auto* edit = findChild<QLineEdit*>(QLatin1String(name));
    return edit ? macro::editorNumber(edit->text().toStdString(), limit) : 0;
  };
  const auto listIndex = [this](const char* name) {
    auto* list = findChild<QComboBox*>(QLatin1String(name));
    return list ? list->currentIndex() : -1;
  };
  const std::uint32_t delay = number("edit_Motify_Delay", macro::kMaxEditorDelay);
  auto* release = findChild<QAbstractButton*>(QStringLiteral("opt_Modify_Release"));
  // A press unless a release option exists and is checked.
  const bool press = !(release && release->isChecked());
  // nullopt means the controls do not yet make a complete event: no key caught, or a list index
  // with no mapping. Kind::None never makes one.
  switch (kind_) {
    case Kind::Keyboard:
      if (keyUsage_ == 0) return std::nullopt;
      return macro::makeKeyEvent(keyUsage_, press, delay);
    case Kind::Mouse:
      if (const auto button = macro::mouseCodeOfListIndex(listIndex("btn_Modify_MouseType"))) {
        return macro::makeKeyEvent(*button, press, delay);
      }
      return std::nullopt;
    case Kind::Move:
      if (const auto direction = macro::moveStatusOfListIndex(listIndex("btn_Motify_XYType"))) {
        return macro::makeMoveEvent(
            *direction, static_cast<std::uint16_t>(number("edit_Motify_Xvalue", macro::kMaxMoveDistance)),
            static_cast<std::uint16_t>(number("edit_Motify_Yvalue", macro::kMaxMoveDistance)), delay);
      }
      return std::nullopt;
    case Kind::Scroll:
      if (const auto direction = macro::scrollStatusOfListIndex(listIndex("btn_Modify_ScrollType"))) {
        return macro::makeScrollEvent(
            *direction, static_cast<std::uint16_t>(number("edit_Scroll_value", macro::kMaxScrollSteps)), delay);
      }
      return std::nullopt;
    case Kind::Delay:
      return macro::makeDelayEvent(delay);
    case Kind::None:
      break;
  }
  return std::nullopt;
}

void PopMacroSetWindow::updateApply() {
  if (auto* apply = findChild<QAbstractButton*>(QStringLiteral("btn_Motify_Apply"))) {
    // Apply is enabled exactly when event() can build an event from the current controls.
    apply->setEnabled(event().has_value());
  }
}

void PopMacroSetWindow::notify(const Notification& n) {
  // Changes made by code and anything after finish are ignored.
  if (updating_ > 0 || finished_) return;
  const QString& name = n.senderName;
  if (n.type == notify::selectChanged) {
    for (const auto& each : kKinds) {
      // Only a notification with a nonzero wParam switches the kind.
      if (name == QLatin1String(each.option) && n.wParam != 0) return selectKind(each.kind);
    }
    if (name == QLatin1String("chk_Modify_KeyboardValue")) return setCapturing(n.wParam != 0);
    if (name == QLatin1String("chk_Motify_XDirect") || name == QLatin1String("chk_Motify_YDirect")) {
      listFromDirections();
    }
    // Every other selection change only refreshes Apply.
    return updateApply();
  }
  if (n.type == notify::itemSelect && name == QLatin1String("btn_Motify_XYType")) {
    directionsFromList();
    return updateApply();
  }
  if (n.type == notify::textChanged) {
    // Each edit is clamped to its own limit before Apply is refreshed.
    if (name == QLatin1String("edit_Motify_Delay")) limitEdit(name, macro::kMaxEditorDelay);
    if (name == QLatin1String("edit_Motify_Xvalue") || name == QLatin1String("edit_Motify_Yvalue")) {
      limitEdit(name, macro::kMaxMoveDistance);
    }
    if (name == QLatin1String("edit_Scroll_value")) limitEdit(name, macro::kMaxScrollSteps);
    return updateApply();
  }
  // Return in the delay edit acts like Apply.
  if (n.type == notify::returnKey && name == QLatin1String("edit_Motify_Delay")) return apply();
  if (n.type != notify::click) return;
  if (name == QLatin1String("btn_Motify_Apply")) return apply();
  if (name == QLatin1String("btn_Motify_Cancel") || name == QLatin1String("btn_close")) {
    finish(msg::kMacroItemCancel);
  }
}

void PopMacroSetWindow::apply() {
  // result_ is taken from the controls as they are at this moment.
  result_ = event();
  if (!result_) return;  // nothing to keep yet
  finish(msg::kMacroItemClose);
}

void PopMacroSetWindow::finish(int messageId) {
  // Runs at most once, so a close after Apply or Cancel posts nothing more.
  if (finished_) return;
  finished_ = true;
  // Only a close keeps the result; a cancel clears it.
  if (messageId != msg::kMacroItemClose) result_.reset();
  capture_.stop();
  hide();
  if (hub()) hub()->post(mainWindow_, WindowMessage{messageId, 0, 0, {}});
}

void PopMacroSetWindow::closeEvent(QCloseEvent* event) {
  // Closed by the window manager: a cancel.
  finish(msg::kMacroItemCancel);
  // When finish already ran, the close is only accepted.
  event->accept();
}

}  // namespace qel::ui
