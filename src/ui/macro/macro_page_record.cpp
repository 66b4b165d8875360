// Recording on the macro page: the record button, the keyboard grab and the rows
// the recorded keys add.

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTreeWidget>

#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "ui/macro/macro_page.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

// Scan code checked on each stroke; a key-down with it is not recorded at once but sent round
// through the main window first.
constexpr std::uint32_t kTabScan = 0x0F;

}  // namespace

// Works as a toggle, so a press while recording stops and stores the recording. Recording needs a
// selected macro. Without one the button is redrawn unpressed, and a tip is shown when only a
// group is selected.
void MacroPage::startRecording() {
  if (recording()) return stopRecording(false);
  const auto& selection = editor_.selection();
  if (selection.group < 0) return showRecordButton();
  if (selection.macro < 0) {
    ask("Tip", "SelMacro", true);
    return showRecordButton();
  }
  macro::LoopOption loop = macro::LoopOption::Times;
  if (QAbstractButton* chosen = services_.window->optionGroups().selected(QStringLiteral("MacroLoopMode"))) {
    loop = macro::loopOptionFromControl(chosen->objectName().toStdString());
  }
  // For the Times loop the repeat count starts again at 1 for the new recording.
  if (loop == macro::LoopOption::Times) {
    if (auto* count = root_->findChild<QLineEdit*>(QStringLiteral("Edit_Macro_Time"))) {
      count->setText(QStringLiteral("1"));
      count->setEnabled(true);
    }
  }
  recorder_.StartRecording(loop);
  // Strokes held back and Tabs in flight from an earlier session must not leak into this one.
  heldBack_.clear();
  tabsTravelling_ = 0;
  editor_.selectEvent(-1);
  showEvents();
  // The keys go to the recorder, and nowhere else, until the recording stops.
  QWidget* sink = root_->findChild<QWidget*>(QStringLiteral("btn_Macro_Temp"));
  capture_.start(sink ? *sink : *root_);
  showRecordButton();
}

void MacroPage::stopRecording(bool byButton) {
  if (!recording()) {
    showRecordButton();
    return;
  }
  // The capture stops first, so no stroke reaches keyStroke while the recording is stored. With
  // the counter cleared, tabArrived drops a Tab that arrives late.
  capture_.stop();
  heldBack_.clear();
  tabsTravelling_ = 0;
  const macro::LoopOption loop = recorder_.loopOption();
  const macro::MacroData recorded = recorder_.StopRecording();
  const macro::EditStatus status = macro::storeRecording(editor_, *services_.macros, recorded, loop);
  // A failed store is logged; byButton only changes the log text, and reportStatus below decides
  // what the user sees.
  if (status != macro::EditStatus::Done) {
    debugLog("macro page: the recording of " + std::to_string(recorded.num) + " events was not stored" +
             (byButton ? "" : " (stopped by the page)"));
  }
  showSelection();
  showRecordButton();
  reportStatus(status);
}

void MacroPage::keyStroke(const KeyStroke& stroke) {
  if (!recording()) return;
  // Behind a Tab press on its way through the main window, keys wait their turn.
  if (tabsTravelling_ > 0) {
    heldBack_.push_back(stroke);
    return;
  }
  // Example: Tab down, A down, Tab up. The Tab down is posted and counted, and the other two wait
  // in heldBack_. When tabArrived runs, all three are recorded in that order. Without a hub, or
  // when the post fails, the Tab is recorded at once.
  if (stroke.scan == kTabScan && isKeyDownMessage(stroke.message)) {
    if (QtMessageHub* hub = services_.window->hub();
        hub && hub->post(services_.window->windowId(), WindowMessage{msg::kRecordKeyUp, 0, kTabScan, {}})) {
      ++tabsTravelling_;
      return;
    }
  }
  record(stroke);
}

void MacroPage::tabArrived(std::int64_t scan) {
  // The count drops even when not recording, and never below zero.
  if (tabsTravelling_ > 0) --tabsTravelling_;
  if (!recording()) return;
  record(KeyStroke{KeyMessage::KeyDown, static_cast<std::uint32_t>(scan)});
  // A drained stroke that is another Tab down is posted again, which raises the count and leaves
  // the rest queued until the next arrival.
  while (recording() && tabsTravelling_ == 0 && !heldBack_.empty()) {
    const KeyStroke next = heldBack_.front();
    heldBack_.pop_front();
    keyStroke(next);
  }
}

void MacroPage::record(const KeyStroke& stroke) {
  const std::string answer = recorder_.OnKeyStroke(stroke);
  if (answer == macro::kRecordOverText) {
    // The macro is as long as the device can play: what was recorded is kept.
    stopRecording(false);
    ask("Tip", "RecordWarn", true);
    return;
  }
  // An error answer drops the stroke without touching the list.
  if (answer == macro::kRecordErrorText) return;
  const macro::MacroData& events = recorder_.events();
  if (events.num == 0) return;
  // Example: with num 3, the row for index 1 gets its delay and the row for index 2 is appended.
  const std::size_t newest = events.num - 1u;
  // The event before learns its delay now; the newest one shows the placeholder.
  if (newest > 0) showDelay(events, newest - 1);
  addEventRow(events, newest);
  if (QTreeWidget* list = eventList(); list && list->topLevelItemCount() > 0) {
    list->scrollToItem(list->topLevelItem(list->topLevelItemCount() - 1));
  }
  showImageSize(&events);
}

void MacroPage::showRecordButton() {
  if (!root_) return;
  const bool on = recording();
  // The button's checked state, text and icon follow recording(); updating_ stays raised around
  // the changes.
  ++updating_;
  if (auto* button = root_->findChild<QAbstractButton*>(QStringLiteral("btn_Macro_Record"))) {
    button->setChecked(on);
    button->setText(text(on ? "MacroStop" : "MacroRecord"));
    button->setIcon(icon(on ? QStringLiteral("record_stop") : QStringLiteral("record")));
  }
  if (auto* state = root_->findChild<QLabel*>(QStringLiteral("lab_Macro_RecordState"))) {
    state->setText(text(on ? "MacroRecording" : "MacroRecordHint"));
    state->setProperty("recording", on);
    // Unpolish and polish make style sheet rules on the recording property take the new value.
    state->style()->unpolish(state);
    state->style()->polish(state);
  }
  --updating_;
}

}  // namespace qel::ui
