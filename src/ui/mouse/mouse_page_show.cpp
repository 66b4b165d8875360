// The mouse page's controls from its model: what each shows after a fill, an edit,
// a run or a language change. Nothing here writes the model.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include "app/layout_description.h"
#include "mouse/mouse_page_edits.h"
#include "ui/mouse/mouse_button_popup.h"
#include "ui/mouse/mouse_page.h"
#include "ui/toolkit/layout_description_apply.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

// The layout descriptions of the page, with the picture each places its controls on.
constexpr const char* kPositionFiles[] = {"/Position/mousekey.json", "/Position/mousekey2.json",
                                          "/Position/mouseadv.json", "/Position/mouselight.json"};
// The side picture is the parent for markers placed by "mousekey2.json", and the top picture is
// the parent for those of the other files.
constexpr char kSidePicture[] = "mousekey2_device_pic";
constexpr char kTopPicture[] = "mousekey_device_pic";
constexpr int kDirectionCount = 4;
constexpr const char* kDirections[kDirectionCount] = {"opt_MouseLed_BackwardVal", "opt_MouseLed_PositiveVal",
                                                      "opt_MouseLed_TwowayVal", "opt_MouseLed_CoverVal"};
// The DPI popup stays this many milliseconds after its last showing.
constexpr int kDpiPopupMs = 1500;

QString hexColour(std::uint32_t colour) {
  // Only the low 24 bits are used: 0xFF123456 gives "#123456" and 0xAB gives "#0000ab".
  return QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

void paintSwatch(QWidget* swatch, std::uint32_t colour) {
  if (!swatch) return;
  swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(hexColour(colour)));
  swatch->setToolTip(hexColour(colour).toUpper());
}

void setChecked(QAbstractButton* button, bool checked) {
  // The button is set only when its state differs, so no toggle is emitted for a control already
  // in the right state.
  if (button && button->isChecked() != checked) button->setChecked(checked);
}

void setHeld(QWidget* control, bool held) {
  // Qt does not re-read property selectors of a style sheet on its own, so unpolish and polish
  // re-apply the "held" style.
  if (!control || control->property("held").toBool() == held) return;
  control->setProperty("held", held);
  control->style()->unpolish(control);
  control->style()->polish(control);
}

// "①" ... "⑬": the button's number as the list shows it.
QString circledNumber(int number) { return QString(QChar(0x2460 + number - 1)); }

}  // namespace

// Positions, pictures and visibility from the device's layout descriptions.
void MousePage::applyPositions() {
  // Nothing is placed until both the layout and the device folder are known.
  if (!root_ || deviceFolder_.empty()) return;
  const QString imageFolder = QString::fromStdString(deviceFolder_.string());
  // Markers from keyNum on are hidden. Without a session, keyNum is kButtonCount, so every marker
  // shows.
  const int keyNum = session_ ? session_->model().description.keyNum : mouse::kButtonCount;
  for (int i = 0; i < mouse::kButtonCount; ++i) {
    if (auto* marker = find(QStringLiteral("btn_MouseKey_Click%1").arg(i))) marker->setVisible(i < keyNum);
  }
  QWidget* side = find(QLatin1String(kSidePicture));
  QWidget* top = find(QLatin1String(kTopPicture));
  for (const char* file : kPositionFiles) {
    const LayoutDescription description = readLayoutDescription(deviceFolder_, file);
    // The side picture's markers move onto it; the rest stay on the top picture.
    for (const auto& record : description.controls) {
      QWidget* marker = find(QString::fromStdString(record->ctrlName));
      // Only widgets carrying the "marker" property change picture, and one already on its picture
      // is skipped.
      if (!marker || !marker->property("marker").toBool()) continue;
      QWidget* picture = std::string_view(file) == "/Position/mousekey2.json" ? side : top;
      if (!picture || marker->parentWidget() == picture) continue;
      // setParent hides a widget, so its visibility is recorded before the move and restored after
      // it.
      const bool shown = !marker->isHidden();
      marker->setParent(picture);
      marker->setVisible(shown);
    }
    // Each file is applied after its markers have moved, so its positions apply to the picture
    // that now holds them.
    applyLayoutDescription(*root_, description, imageFolder);
  }
  // The page's tabs may be shown or hidden per model; the tab bar has no picture.
  LayoutDescription tabs = readLayoutDescription(deviceFolder_, "/Position/mousemain.json");
  tabs.container.reset();
  applyLayoutDescription(*root_, tabs, imageFolder);
  // List entries follow their markers after every file has been applied. For example, with keyNum
  // 6, entries 6 and up are hidden along with their markers.
  for (int i = 0; i < mouse::kButtonCount; ++i) {
    auto* marker = find(QStringLiteral("btn_MouseKey_Click%1").arg(i));
    if (auto* entry = find(QStringLiteral("btn_MouseKeyFunc%1").arg(i)))
      entry->setVisible(marker && !marker->isHidden());
  }
}

void MousePage::showAll() {
  if (!root_) return;
  ++updating_;
  // showFire needs the model's fire value, so it is called only when there is a session.
  showDevice();
  showProfile();
  showButtons();
  showDpi();
  showRate();
  if (session_) {
    const auto& profile = session_->model().profiles[static_cast<std::size_t>(currentProfile())];
    showFire(profile.fireValue);
  }
  showLighting();
  --updating_;
}

void MousePage::showDevice() {
  if (auto* name = find<QLabel>(QStringLiteral("lab_MouseName"))) {
    name->setText(device_.name.isEmpty() ? text("NavMouse", "Mouse") : device_.name);
  }
  // Without a mouse there is nothing to edit.
  for (const char* part : {"tab_mouse", "mouse_profile_bar", "btn_MouseMenu"}) {
    // The tabs, the profile bar and the menu button are enabled only while there is a session.
    if (auto* control = find(QLatin1String(part))) control->setEnabled(session_ != nullptr);
  }
}

void MousePage::showProfile() {
  for (int p = 0; p < mouse::kProfileCount; ++p) {
    setChecked(find<QAbstractButton>(QStringLiteral("opt_MouseProfile%1").arg(p)), p == currentProfile());
  }
}

void MousePage::showButtons() {
  if (!session_) return;
  // Bindings are looked up by button name. A button with no binding keeps whatever its marker and
  // entry showed before.
  const auto& table = session_->model().bindings[static_cast<std::size_t>(currentProfile())];
  for (int i = 0; i < mouse::kButtonCount; ++i) {
    const auto binding = table.find(mouse::buttonName(i));
    if (binding == table.end()) continue;
    const QString function = mouseFunctionText(services_.texts, binding->second);
    // The text is 1-based: i = 0 shows as "Button 1".
    const QString button = text("MouseButton", "Button %1").arg(i + 1);
    if (auto* marker = find(QStringLiteral("btn_MouseKey_Click%1").arg(i))) {
      marker->setToolTip(button + QStringLiteral(": ") + function);
    }
    if (auto* entry = find<QAbstractButton>(QStringLiteral("btn_MouseKeyFunc%1").arg(i))) {
      entry->setText(circledNumber(i + 1) + QStringLiteral("   ") + function);
      entry->setToolTip(button);
    }
  }
}

void MousePage::showDpi() {
  if (!session_) return;
  const mouse::MouseModel& model = session_->model();
  const int profile = currentProfile();
  const auto& settings = model.profiles[static_cast<std::size_t>(profile)];
  // A uiDpiGearNum of 0 or less offers all kDpiLevelCount rows. For example, uiDpiGearNum 4 with 6
  // levels hides rows 4 and 5.
  const int offered = model.description.uiDpiGearNum > 0 ? model.description.uiDpiGearNum : mouse::kDpiLevelCount;
  for (int k = 0; k < mouse::kDpiLevelCount; ++k) {
    const mouse::DpiLevel* level = mouse::dpiLevel(model, profile, k);
    if (auto* row = find(QStringLiteral("MouseAdv_DpiLevel%1").arg(k))) row->setVisible(level && k < offered);
    if (!level) continue;
    if (auto* option = find<QAbstractButton>(QStringLiteral("chk_MouseAdv_SelDPI%1").arg(k))) {
      option->setText(QStringLiteral("%1    %2")
                          .arg(k + 1)
                          .arg(QString::fromStdString(mouse::dpiRowLabel(model.description, level->step))));
      setChecked(option, k == settings.currentDpiLevel);
      // A disabled level cannot be picked as current, but its enable box stays usable so it can be
      // turned back on.
      option->setEnabled(level->enabled != 0);
    }
    setChecked(find<QAbstractButton>(QStringLiteral("chk_MouseAdv_PDIEn%1").arg(k)), level->enabled != 0);
    paintSwatch(find(QStringLiteral("btn_MouseAdv_Color%1").arg(k)), level->colour);
  }
  const mouse::DpiLevel* current = mouse::dpiLevel(model, profile, settings.currentDpiLevel);
  if (auto* slider = find<QSlider>(QStringLiteral("btn_MouseAdv_DpiSlider"))) {
    // The step range is 1..dpiGearNum, with at least 1 when dpiGearNum is 0 or less.
    slider->setRange(1, std::max(1, model.description.dpiGearNum));
    // When the current level does not exist, the slider sits at 1 and is disabled.
    slider->setValue(current ? current->step : 1);
    slider->setEnabled(current != nullptr);
  }
  showDpiTexts(current ? current->step : 1);
}

// The slider's labels for a step (while it is dragged, before the step is stored).
void MousePage::showDpiTexts(int sliderValue) {
  if (!session_) return;
  const mouse::MouseModel& model = session_->model();
  // The minimum and maximum labels come from the model, while the value label follows the given
  // slider value, clamped to at least 1.
  const mouse::DpiSliderTexts texts = mouse::dpiSliderTexts(model, currentProfile());
  const QString label = QString::fromStdString(mouse::dpiRowLabel(model.description, std::max(sliderValue, 1)));
  const std::pair<const char*, QString> labels[] = {
      {"lab_MouseAdv_DpiSliderMin", QString::fromStdString(texts.minimum)},
      {"lab_MouseAdv_DpiSliderMax", QString::fromStdString(texts.maximum)},
      {"lab_MouseAdv_DpiSliderValue", label},
      {"CurrentDpiEditor", label}};
  for (const auto& [name, value] : labels) {
    if (auto* control = find<QLabel>(QLatin1String(name))) control->setText(value);
  }
}

void MousePage::showRate() {
  if (!session_) return;
  const int rate = session_->model().profiles[static_cast<std::size_t>(currentProfile())].reportRate;
  // Four rate options. A stored rate outside 0..3 leaves every option unchecked.
  for (int i = 0; i < 4; ++i) setChecked(find<QAbstractButton>(QStringLiteral("opt_MouseUsbRate%1").arg(i)), i == rate);
}

void MousePage::showFire(int value) {
  if (auto* slider = find<QSlider>(QStringLiteral("btn_MouseAdv_FireCtrl"))) {
    // Only the setValue call is bracketed by updating_, and the label is then set from the same
    // value.
    ++updating_;
    slider->setValue(value);
    --updating_;
  }
  if (auto* label = find<QLabel>(QStringLiteral("lab_MouseAdv_FireValue"))) label->setText(QString::number(value));
}

void MousePage::showLightingModes() {
  auto* combo = find<QComboBox>(QStringLiteral("btn_MouseLed_LedMode"));
  if (!combo || !session_) return;
  // The list is rebuilt on every call. Each item's data is its mode number, which findData uses
  // below.
  combo->clear();
  for (const auto& [mode, code] : session_->model().description.lightingModes) {
    const auto entry = ledModes_.find(mode);
    const std::string name =
        entry != ledModes_.end() && entry->second.size() > 1 ? entry->second[1] : "Mode " + std::to_string(mode + 1);
    combo->addItem(text("MouseLed_" + name, name), mode);
  }
  // A current mode that is not in the list makes findData return -1, which leaves the box with no
  // selection.
  combo->setCurrentIndex(combo->findData(session_->model().currentLightMode(currentProfile())));
}

void MousePage::showLighting() {
  if (!session_) return;
  ++updating_;
  showLightingModes();
  const mouse::MouseModel& model = session_->model();
  const int profile = currentProfile();
  const int modeIndex = model.currentLightMode(profile);
  // A mode number outside 0..kLightModeCount-1 shows a default-constructed mode.
  const bool known = modeIndex >= 0 && modeIndex < mouse::kLightModeCount;
  const mouse::MouseLightMode mode =
      known ? model.lighting[static_cast<std::size_t>(profile)][static_cast<std::size_t>(modeIndex)]
            : mouse::MouseLightMode{};
  const std::pair<const char*, int> sliders[] = {{"slider_MouseLed_BrightVal", mode.brightness},
                                                 {"slider_MouseLed_SpeedVal", mode.speed}};
  for (const auto& [name, value] : sliders) {
    if (auto* slider = find<QSlider>(QLatin1String(name))) slider->setValue(value);
  }
  // Unlike handleSlider, these labels are not clamped: a stored brightness of 0 shows "0".
  if (auto* label = find<QLabel>(QStringLiteral("lab_MouseLed_BrightValue"))) {
    label->setText(QString::number(mode.brightness));
  }
  if (auto* label = find<QLabel>(QStringLiteral("lab_MouseLed_SpeedValue")))
    label->setText(QString::number(mode.speed));
  for (int d = 0; d < kDirectionCount; ++d) {
    setChecked(find<QAbstractButton>(QLatin1String(kDirections[d])), d == mode.direction);
  }
  // "LEDEN": the control a mode names shows only while that mode is chosen and its flag is set.
  for (const auto& [index, fields] : ledModes_) {
    // First every control named by a "LEDEN" entry is hidden. Then only the current mode's control
    // is shown, and only when it has a third field that is not "0": {"x","Wave","1"} shows "x",
    // while {"x","Wave"} keeps it hidden.
    if (auto* control = fields.empty() ? nullptr : find(QString::fromStdString(fields[0]))) control->setVisible(false);
  }
  if (const auto entry = ledModes_.find(modeIndex); entry != ledModes_.end() && !entry->second.empty()) {
    if (auto* control = find(QString::fromStdString(entry->second[0]))) {
      control->setVisible(entry->second.size() > 2 && entry->second[2] != "0");
    }
  }
  for (int c = 0; c < mouse::kLightColourCount; ++c) {
    // Slots past the mode's colour list are painted as colour 0 and left unchecked.
    const bool present = static_cast<std::size_t>(c) < mode.colours.size();
    const mouse::LightColour colour = present ? mode.colours[static_cast<std::size_t>(c)] : mouse::LightColour{};
    paintSwatch(find(QStringLiteral("btn_MouseLed_ColVal%1").arg(c)), colour.colour);
    setChecked(find<QAbstractButton>(QStringLiteral("chk_MouseLed_ColEn%1").arg(c)), colour.enabled != 0);
  }
  --updating_;
}

// The mouse's DPI level for a moment over the main window.
void MousePage::showDpiPopup() {
  if (!session_ || !services_.window) return;
  const mouse::MouseModel& model = session_->model();
  const int profile = currentProfile();
  const mouse::DpiLevel* level =
      mouse::dpiLevel(model, profile, model.profiles[static_cast<std::size_t>(profile)].currentDpiLevel);
  if (!level) return;
  // The label is created once and reused. It is owned by the main window, and its single-shot
  // timer child hides it.
  if (!dpiPopup_) {
    auto* label = qtOwned<QLabel>(services_.window, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setObjectName(QStringLiteral("MouseDpiPopup"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(180, 64);
    auto* timer = qtOwned<QTimer>(label);
    timer->setObjectName(QStringLiteral("MouseDpiPopupTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, label, &QWidget::hide);
    dpiPopup_ = label;
  }
  auto* label = static_cast<QLabel*>(dpiPopup_.data());
  label->setStyleSheet(
      QStringLiteral("QLabel#MouseDpiPopup { background: #e6141821; color: #ffffff; border: 2px solid "
                     "%1; border-radius: 14px; font-size: 22px; font-weight: bold; padding: 8px 18px; }")
          .arg(hexColour(level->colour)));
  label->setText(
      QStringLiteral("%1 DPI").arg(QString::fromStdString(mouse::dpiRowLabel(model.description, level->step))));
  label->adjustSize();
  const QRect window = services_.window->geometry();
  // The popup is centred horizontally and sits 48 px above the bottom of the main window.
  label->move(window.center().x() - label->width() / 2, window.bottom() - label->height() - 48);
  label->show();
  label->raise();
  // Restarting the timer means each call keeps the popup up kDpiPopupMs from the latest call.
  if (auto* timer = label->findChild<QTimer*>(QStringLiteral("MouseDpiPopupTimer"))) timer->start(kDpiPopupMs);
}

// A button the mouse reports pressed lights up on the picture and in the list.
void MousePage::markButton(int button, bool held) {
  // The reported number maps to the first list index i where buttonNumbers[i] - 1 equals it. With
  // buttonNumbers {1,2,3,5,4}, a report of 4 lights index 3. When nothing matches, the reported
  // number is used as the index.
  int index = button;
  if (session_) {
    const auto& numbers = session_->model().description.buttonNumbers;
    // The search stops at keyNum or kMouseButtonKeyCount, whichever is smaller.
    for (int i = 0; i < session_->model().description.keyNum && i < kMouseButtonKeyCount; ++i) {
      if (numbers[static_cast<std::size_t>(i)] - 1 == button) {
        index = i;
        break;
      }
    }
  }
  setHeld(find(QStringLiteral("btn_MouseKey_Click%1").arg(index)), held);
  setHeld(find(QStringLiteral("btn_MouseKeyFunc%1").arg(index)), held);
}

}  // namespace qel::ui
