// The keyboard page's lighting panel: the modes the keyboard has, and the selected
// mode's colours, brightness, speed and direction.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QSlider>
#include <QStandardItemModel>

#include "keyboard/keyboard_lighting.h"
#include "platform/debug_log.h"
#include "ui/keyboard/keyboard_page.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/pop_color_window.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

constexpr char kModeList[] = "btn_KBLed_LedMode";
constexpr char kDirectionGroup[] = "KBLedDirtect";
constexpr char kSingleColourGroup[] = "SingleColorGroup";
constexpr char kBrightSlider[] = "slider_KBLed_BrightVal";
constexpr char kSpeedSlider[] = "slider_KBLed_SpeedVal";

// Example: ("btn_KBLed_ColVal", 2) gives "btn_KBLed_ColVal2".
QString slotName(const char* prefix, int slot) { return QLatin1String(prefix) + QString::number(slot); }

// The slot number of "<prefix><digit>", or -1.
int slotOf(const QString& name, const char* prefix) {
  if (!name.startsWith(QLatin1String(prefix))) return -1;
  bool ok = false;
  // toInt must parse all of the rest of the name, so "chk_KBLed_ColEn3" yields 3 when there are
  // more than three slots, while "chk_KBLed_ColEnX" or "chk_KBLed_ColEn" yields -1.
  const int slot = name.mid(int(qstrlen(prefix))).toInt(&ok);
  return ok && slot >= 0 && slot < keyboard::kColourSlots ? slot : -1;
}

}  // namespace

// Raising filling_ keeps the combo box's own signals during clear and addItem from being taken as
// user edits.
void KeyboardPage::offerModes() {
  auto* modes = child<QComboBox>(QLatin1String(kModeList));
  if (!modes || !session_) return;
  ++filling_;
  const auto offers = keyboard::offerModes(modeLists_);
  modes->clear();
  auto* view = qobject_cast<QListView*>(modes->view());
  auto* model = qobject_cast<QStandardItemModel*>(modes->model());
  // One item is added per mode in index order, so each row equals its mode number and
  // lightingNotify can map a row back to a mode.
  for (int mode = 0; mode < keyboard::kModeCount; ++mode) {
    const auto lists = modeLists_.find(mode);
    // The name is the second entry of the mode's list, trimmed; translation goes through "LedMode"
    // plus that name, and a mode with no name shows "LedModeNumber" with mode + 1, so mode 0 shows
    // as 1.
    QString name = lists != modeLists_.end() && lists->second.size() > 1
                       ? QString::fromStdString(lists->second[1]).trimmed()
                       : QString();
    const QString translated = services_.texts && !name.isEmpty()
                                   ? languageText(*services_.texts, QStringLiteral("LedMode") + name)
                                   : QString();
    if (!translated.isEmpty()) name = translated;
    if (name.isEmpty()) name = text("LedModeNumber").arg(mode + 1);
    modes->addItem(name, mode);
    // A mode the keyboard lacks is neither shown nor reachable by keys or the wheel.
    if (!offers[mode].listed) {
      if (view) view->setRowHidden(mode, true);
      // The cast to QStandardItemModel may fail, and then the row is only hidden, not disabled.
      if (model && model->item(mode)) model->item(mode)->setEnabled(false);
    }
  }
  --filling_;
}

void KeyboardPage::showLighting() {
  if (!session_ || !root_) return;
  // Both guards stay raised while the controls are set, so the signals those controls emit are not
  // taken as edits, and both are lowered at the end in reverse order.
  ++filling_;
  session_->setPanelFilling(true);
  const keyboard::LightingView view = session_->showLighting();
  // A control whose value no packet carries for this mode would change nothing on the keyboard.
  const bool reach = view.settingsReachDevice;
  for (int slot = 0; slot < keyboard::kColourSlots; ++slot) {
    if (auto* swatch = child<QAbstractButton>(slotName("btn_KBLed_ColVal", slot))) {
      // The colour is forced opaque, so 0x00FF0000 shows as red with the tooltip "#FF0000".
      const QColor colour = QColor::fromRgb(static_cast<QRgb>(view.colours[slot]) | 0xFF000000u);
      swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
      swatch->setToolTip(colour.name().toUpper());
      // A swatch is usable only when settings reach the keyboard and either one colour is chosen
      // at a time or its slot is enabled.
      swatch->setEnabled(reach && (view.singleColour || view.slotEnabled[slot]));
    }
    if (auto* check = child<QAbstractButton>(slotName("chk_KBLed_ColEn", slot))) {
      // Check boxes show for multi-colour modes and option buttons for single-colour modes, so
      // only one of the two sets is visible.
      check->setVisible(!view.singleColour);
      check->setChecked(view.slotChecked[slot]);
      check->setEnabled(reach);
    }
    if (auto* option = child<QAbstractButton>(slotName("opt_KBLed_ColSel", slot))) {
      option->setVisible(view.singleColour);
      option->setEnabled(reach);
    }
  }
  auto& groups = services_.window->optionGroups();
  if (view.selectedSlot) {
    if (auto* option = child<QAbstractButton>(slotName("opt_KBLed_ColSel", *view.selectedSlot)))
      option->setChecked(true);
  } else {
    groups.clearSelection(QLatin1String(kSingleColourGroup));
  }
  const auto showValue = [this, reach](const char* slider, const char* label, int value) {
    if (auto* control = child<QSlider>(QLatin1String(slider))) {
      control->setValue(value);
      control->setEnabled(reach);
    }
    if (auto* text = child<QLabel>(QLatin1String(label))) text->setText(QString::number(value));
  };
  showValue(kBrightSlider, "label_KBLed_BrightValText", view.brightness);
  showValue(kSpeedSlider, "label_KBLed_SpeedValText", view.speed);
  // findData returns -1 for a mode not in the list, which leaves the combo box with no selection.
  if (auto* modes = child<QComboBox>(QLatin1String(kModeList))) modes->setCurrentIndex(modes->findData(view.mode));
  const auto directions = groups.options(QLatin1String(kDirectionGroup));
  for (auto* direction : directions) direction->setEnabled(reach);
  // The direction value indexes the group's options in their order; a value outside the group
  // clears the choice instead.
  if (view.direction >= 0 && view.direction < directions.size()) {
    directions[view.direction]->setChecked(true);
  } else {
    groups.clearSelection(QLatin1String(kDirectionGroup));
  }
  // The selected mode's own list says whether its control (the direction row) shows.
  const auto offers = keyboard::offerModes(modeLists_);
  if (view.mode >= 0 && view.mode < keyboard::kModeCount) {
    const auto& offer = offers[view.mode];
    if (!offer.controlName.empty()) {
      if (auto* control = child<QWidget>(QString::fromStdString(offer.controlName))) {
        control->setVisible(offer.showControl);
      }
    }
  }
  session_->setPanelFilling(false);
  --filling_;
}

bool KeyboardPage::lightingNotify(const Notification& n) {
  const QString& name = n.senderName;
  // A chosen colour is always consumed here; it is applied only when it came back in the keyboard
  // page's mode and a slot is waiting. The alpha byte of lParam is dropped, and the waiting slot
  // is reset so a repeated message changes nothing.
  if (isPageNotification(n, shell::PageNotification::ColourChosen)) {
    if (n.wParam == kKeyboardColourMode && colourSlot_ >= 0) {
      session_->setLightingColour(colourSlot_, static_cast<int>(n.lParam & 0xFFFFFF));
      colourSlot_ = -1;
      showLighting();
    }
    return true;
  }
  if (n.type == notify::itemSelect && name == QLatin1String(kModeList)) {
    if (auto* modes = child<QComboBox>(name)) {
      const QVariant mode = modes->itemData(static_cast<int>(n.wParam));
      // Rows map back to modes through their item data; an invalid row is ignored, and the panel
      // is redrawn either way so a refused mode shows the one actually selected.
      if (mode.isValid()) session_->chooseLightingMode(mode.toInt());
    }
    showLighting();
    return true;
  }
  if (n.type == notify::click) {
    if (const int slot = slotOf(name, "btn_KBLed_ColVal"); slot >= 0) {
      pickColour(slot);
      return true;
    }
    return false;
  }
  // Both kinds update the value label; only valueChanged writes to the model, so a slider being
  // dragged sends nothing to the keyboard until it is released.
  if (n.type == notify::valueChanged || n.type == notify::moveValueChanged) {
    const bool bright = name == QLatin1String(kBrightSlider);
    if (!bright && name != QLatin1String(kSpeedSlider)) return false;
    const int value = static_cast<int>(n.wParam);
    if (auto* label = child<QLabel>(bright ? QStringLiteral("label_KBLed_BrightValText")
                                           : QStringLiteral("label_KBLed_SpeedValText"))) {
      label->setText(QString::number(value));
    }
    // While the slider is dragged only its label follows.
    if (n.type == notify::valueChanged) {
      bright ? session_->setLightingBrightness(value) : session_->setLightingSpeed(value);
    }
    return true;
  }
  if (n.type != notify::selectChanged) return false;
  if (const int slot = slotOf(name, "chk_KBLed_ColEn"); slot >= 0) {
    // A check box reports both checking and unchecking, and each enables or disables its slot.
    session_->setLightingSlot(slot, n.wParam != 0);
    showLighting();
    return true;
  }
  if (const int slot = slotOf(name, "opt_KBLed_ColSel"); slot >= 0) {
    // Option buttons report only being turned on; the previous option turning off also arrives
    // here and is ignored.
    if (n.wParam != 0) {
      session_->chooseSingleColourSlot(slot);
      showLighting();
    }
    return true;
  }
  auto* sender = qobject_cast<QAbstractButton*>(n.sender.data());
  const auto directions = services_.window->optionGroups().options(QLatin1String(kDirectionGroup));
  if (sender && directions.contains(sender)) {
    // The direction is its index among the group's options, and only the option being checked sets
    // it.
    if (n.wParam != 0) session_->setLightingDirection(static_cast<int>(directions.indexOf(sender)));
    return true;
  }
  return false;
}

void KeyboardPage::pickColour(int slot) {
  if (!session_ || !services_.window) return;
  const auto& lighting = session_->model().current().lighting;
  // The initial colour is that of the slot in the currently selected mode, with its alpha forced
  // opaque below.
  const int colour = lighting[keyboard::selectedMode(lighting)].colours[slot].colour;
  // The chosen colour arrives later as a notification, so the slot is remembered here for
  // lightingNotify to apply it to.
  colourSlot_ = slot;
  const QRgb initial = 0xFF000000u | static_cast<QRgb>(colour & 0xFFFFFF);
  if (options_.pickColour) {
    // A picker given in the options is used in place of the program's colour popup; without a
    // loader neither opens, though the slot stays remembered.
    options_.pickColour(services_.window, initial, kKeyboardColourMode, services_.window->hub(),
                        services_.window->windowId());
  } else if (loader_ && !openColourPopup(*services_.window, *loader_, services_.texts, services_.programFolder,
                                         kKeyboardColourMode, initial)) {
    debugLog("keyboard page: the colour popup could not be opened");
  }
}

}  // namespace qel::ui
