/*
 * Runs the settings window: values read from SettingsWindowLogic go onto the layout's controls by
 * object name, and the notifications those controls send back become calls on the same logic.
 * Every show method raises the counter updating_ while it writes controls, and notify drops
 * whatever arrives while the counter is above zero, so putting a stored value on a control is
 * never taken for the user's choice. The counter nests, so a show method may call another. open
 * must succeed before any lookup finds a control; until then each findChild returns null and is
 * skipped.
 */
#include "ui/shell/setting_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QStackedWidget>

#include "app/language_table.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::ui {
namespace {

const QString kSleepSlider = QStringLiteral("Slider_Sleep_Time");
const QString kSleepEdit = QStringLiteral("Edit_Sleep_Time");
const QString kSleepValue = QStringLiteral("Value_Sleep_Time");
const QString kPdSlider = QStringLiteral("Slider_PD_Time");
const QString kPdEdit = QStringLiteral("Edit_PD_Time");
const QString kPdValue = QStringLiteral("Value_PD_Time");
const QString kLanguageCombo = QStringLiteral("btn_language");
const QString kLiftOffGroup = QStringLiteral("LODHeight");

// The settings come from the file named in the setup, or from the program folder's default file
// when that name is empty; the rest of the context is passed through from the setup.
SettingsWindowLogic::Context contextOf(const SettingWindowSetup& setup, QtMessageHub* hub) {
  SettingsWindowLogic::Context context{setup.settingsFile.empty() ? AppSettings::forProgramFolder(setup.programFolder)
                                                                  : AppSettings(setup.settingsFile)};
  context.hub = hub;
  context.mainWindow = setup.mainWindow;
  context.autostart = setup.autostart;
  context.mouseBusy = setup.mouseBusy;
  context.openAddress = setup.openAddress;
  return context;
}

}  // namespace

// logic_ is built from setup_, not from the moved-from parameter; this works only because setup_
// is declared before logic_ in the class.
SettingWindow::SettingWindow(SettingWindowSetup setup, QtMessageHub* hub, QWidget* parent)
    : Window(hub, parent),
      setup_(std::move(setup)),
      logic_(contextOf(setup_, hub)),
      newerVersion_(setup_.newerVersion) {
  makeFramelessDraggable(*this, QStringLiteral("setting_title_bar"));
}

bool SettingWindow::open(const LayoutLoader& loader, const LanguageTexts& texts, QString* error) {
  // On failure the error is left to loadLayout and nothing else is shown.
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  ++updating_;
  retranslate(texts);
  if (auto* version = findChild<QLabel*>(QStringLiteral("lab_version"))) {
    // The version comes from a file the updater writes: shown as it is, never as markup.
    version->setTextFormat(Qt::PlainText);
    version->setText(setup_.versionText);
  }
  showState();
  --updating_;
  return true;
}

void SettingWindow::retranslate(const LanguageTexts& texts) {
  applyLanguageTexts(*this, texts);
  applyControlAdjustments(*this, texts);
}

void SettingWindow::setNewerVersionKnown(bool known) {
  newerVersion_ = known;
  if (auto* dot = findChild<QWidget*>(QStringLiteral("setting_red_point"))) dot->setVisible(known);
  if (auto* dot = findChild<QWidget*>(QStringLiteral("setting_about_red_point"))) dot->setVisible(known);
  if (auto* text = findChild<QWidget*>(QStringLiteral("lab_new_version"))) text->setVisible(known);
}

void SettingWindow::showState() {
  ++updating_;
  const SettingsWindowState state = logic_.readState();
  showLanguages();
  showRoutineTab();
  showMoreTab();
  showAboutTab();
  // Only closeOption 1 selects "Exit"; every other stored value shows "Minimize".
  const QString closeName = state.closeOption == 1 ? QStringLiteral("Exit") : QStringLiteral("Minimize");
  if (auto* option = findChild<QAbstractButton*>(closeName)) option->setChecked(true);
  // The box is checked when the stored remind value is 0, so any other value leaves it unchecked.
  setChecked(QStringLiteral("RemindAgain"), state.remind == 0);
  // The window always opens on the first tab: its option is checked and the stack is set to page
  // 0.
  if (auto* tabs = findChild<QAbstractButton*>(QStringLiteral("opt_routine"))) tabs->setChecked(true);
  if (auto* stack = findChild<QStackedWidget*>(QStringLiteral("setting_tabs"))) stack->setCurrentIndex(0);
  --updating_;
}

void SettingWindow::showLanguages() {
  auto* combo = findChild<QComboBox*>(kLanguageCombo);
  if (!combo) return;
  ++updating_;
  // The stored language is turned into its code so it can be matched against the item data added
  // below.
  const std::string current(languageCode(logic_.settings().language()));
  combo->clear();
  for (const auto& language : availableLanguages(setup_.programFolder)) {
    combo->addItem(QString::fromStdString(language.name), QString::fromStdString(language.code));
  }
  // findData gives -1 when the stored code is not among the available languages, which leaves the
  // combo with no item selected.
  combo->setCurrentIndex(combo->findData(QString::fromStdString(current)));
  --updating_;
}

void SettingWindow::showRoutineTab() {
  ++updating_;
  const SettingsWindowState state = logic_.readState();
  showLanguages();
  setChecked(QStringLiteral("opt_automaticallyOpen"), state.autostart);
  setChecked(QStringLiteral("opt_automaticallyHide"), state.startHidden);
  // Starting hidden only makes sense with autostart, so that box stays disabled while autostart is
  // off.
  if (auto* hide = findChild<QWidget*>(QStringLiteral("opt_automaticallyHide"))) hide->setEnabled(state.autostart);
  setChecked(QStringLiteral("opt_dpipopck"), state.dpiPopup);
  --updating_;
}

void SettingWindow::showMoreTab() {
  ++updating_;
  const SettingsWindowState state = logic_.readState();
  setChecked(QStringLiteral("opt_lightmode"), state.overallLight);
  setChecked(QStringLiteral("intell_save_power"), state.powerSaving);
  setChecked(QStringLiteral("StraightLineCorrection"), state.straightLine);
  setChecked(QStringLiteral("RippleControlEn"), state.ripple);
  const auto options = optionGroups().options(kLiftOffGroup);
  // A stored lift-off index outside the group's options leaves every option as the layout had it.
  if (state.liftOff >= 0 && state.liftOff < options.size()) options[state.liftOff]->setChecked(true);
  showTime(kSleepSlider, kSleepEdit, kSleepValue, state.sleepTime);
  int powerDown = state.powerDownTime;
  // Only the power-down time is clamped, so the edit and label show what the slider can hold; for
  // example, a stored 200 on a slider of 1 to 60 is shown as 60.
  if (QSlider* pd = slider(kPdSlider)) powerDown = clampToRange(powerDown, pd->minimum(), pd->maximum());
  showTime(kPdSlider, kPdEdit, kPdValue, powerDown);
  --updating_;
}

// The position of the name in the list is the stack page, so "opt_more" gives page 1; an unknown
// name changes nothing and returns false. The guard ends before the tab's own show method, which
// takes its own.
bool SettingWindow::showTab(const QString& optionName) {
  static const QStringList tabs{QStringLiteral("opt_routine"), QStringLiteral("opt_more"), QStringLiteral("opt_about")};
  const auto page = tabs.indexOf(optionName);
  if (page < 0) return false;
  ++updating_;
  if (auto* option = findChild<QAbstractButton*>(optionName)) option->setChecked(true);
  if (auto* stack = findChild<QStackedWidget*>(QStringLiteral("setting_tabs"))) stack->setCurrentIndex(page);
  --updating_;
  if (page == 0) showRoutineTab();
  if (page == 1) showMoreTab();
  if (page == 2) showAboutTab();
  return true;
}

void SettingWindow::showAboutTab() { setNewerVersionKnown(newerVersion_); }

QSlider* SettingWindow::slider(const QString& name) const { return findChild<QSlider*>(name); }

// The slider, the edit and the label all get the same number of minutes; any of them that is
// missing is skipped.
void SettingWindow::showTime(const QString& sliderName, const QString& editName, const QString& valueName,
                             int minutes) {
  ++updating_;
  if (QSlider* s = slider(sliderName)) s->setValue(minutes);
  if (auto* edit = findChild<QLineEdit*>(editName)) edit->setText(QString::number(minutes));
  if (auto* value = findChild<QLabel*>(valueName)) value->setText(QString::number(minutes));
  --updating_;
}

// Any slider name other than the sleep slider is handled as the power-down slider. The logic
// returns the value it kept, and that value, not the one asked for, is shown.
void SettingWindow::commitTime(const QString& sliderName, int value) {
  if (sliderName == kSleepSlider) {
    showTime(kSleepSlider, kSleepEdit, kSleepValue, logic_.commitSleepTime(value));
    return;
  }
  QSlider* pd = slider(kPdSlider);
  // Without the power-down slider, the range is just the value itself, so it passes unchanged.
  const int minimum = pd ? pd->minimum() : value;
  const int maximum = pd ? pd->maximum() : value;
  showTime(kPdSlider, kPdEdit, kPdValue, logic_.commitPowerDownTime(value, minimum, maximum));
}

void SettingWindow::setChecked(const QString& name, bool checked) {
  if (auto* button = findChild<QAbstractButton*>(name)) button->setChecked(checked);
}

void SettingWindow::bringToFront() {
  raise();
  activateWindow();
}

void SettingWindow::notify(const Notification& n) {
  // Notifications that arrive while values are being shown are not choices and are dropped.
  if (updating_ > 0) return;
  const QString& name = n.senderName;
  const bool checked = n.wParam != 0;

  if (n.type == notify::selectChanged) {
    if (name == QLatin1String("opt_routine") || name == QLatin1String("opt_more") ||
        name == QLatin1String("opt_about")) {
      // Only the option becoming checked counts; the uncheck of the tab being left is ignored.
      if (checked) showTab(name);
      if (checked && name == QLatin1String("opt_about") && setup_.checkVersion) setup_.checkVersion();
    } else if (name == QLatin1String("opt_automaticallyOpen")) {
      // The logic answers with the start-hidden state to show, which is then written under the
      // guard so that it does not come back as a second choice.
      const bool hidden = logic_.setAutostart(checked);
      ++updating_;
      setChecked(QStringLiteral("opt_automaticallyHide"), hidden);
      if (auto* hide = findChild<QWidget*>(QStringLiteral("opt_automaticallyHide"))) hide->setEnabled(checked);
      --updating_;
      bringToFront();
    } else if (name == QLatin1String("opt_automaticallyHide")) {
      logic_.setStartHidden(checked);
      bringToFront();
    } else if (name == QLatin1String("opt_dpipopck")) {
      logic_.setDpiPopup(checked);
      bringToFront();
    } else if (name == QLatin1String("opt_lightmode")) {
      logic_.setOverallLight(checked);
      bringToFront();
    } else if (name == QLatin1String("intell_save_power")) {
      logic_.setPowerSaving(checked);
    } else if (name == QLatin1String("StraightLineCorrection") || name == QLatin1String("RippleControlEn")) {
      auto* straight = findChild<QAbstractButton*>(QStringLiteral("StraightLineCorrection"));
      auto* ripple = findChild<QAbstractButton*>(QStringLiteral("RippleControlEn"));
      // Either box sends the pair as it stands now; a box missing from the layout counts as
      // unchecked.
      logic_.setStraightLineAndRipple(straight && straight->isChecked(), ripple && ripple->isChecked());
    } else if (name == QLatin1String("Minimize") || name == QLatin1String("Exit")) {
      // In this radio pair, only the newly checked button writes, so one change is not saved
      // twice.
      if (checked) logic_.chooseCloseOption(name == QLatin1String("Exit") ? 1 : 0);
    } else if (name == QLatin1String("RemindAgain")) {
      logic_.setRemindAgainBox(checked);
    } else if (auto* option = qobject_cast<QAbstractButton*>(n.sender.data());
               option && checked && option->property(kGroupProperty).toString() == kLiftOffGroup) {
      // The choice is the sender's position in the lift-off group.
      const int index = static_cast<int>(optionGroups().options(kLiftOffGroup).indexOf(option));
      const int kept = logic_.chooseLiftOff(index);
      const auto options = optionGroups().options(kLiftOffGroup);
      ++updating_;
      // When the logic keeps an option other than the one clicked, the kept one is checked again
      // under the guard, so the group shows what was stored.
      if (kept != index && kept >= 0 && kept < options.size()) options[kept]->setChecked(true);
      --updating_;
    }
    return;
  }

  if (n.type == notify::click) {
    if (name == QLatin1String("btn_close")) {
      logic_.close();
      hide();
    } else if (name == QLatin1String("btn_update")) {
      // The update is requested before the close, and the window then hides rather than being
      // destroyed.
      logic_.requestUpdate();
      logic_.close();
      hide();
    } else if (name.startsWith(QLatin1String("link_"))) {
      // The whole object name, prefix included, is passed as the link's key.
      logic_.openLink(name.toStdString());
    }
    return;
  }

  if (n.type == notify::valueChanged && (name == kSleepSlider || name == kPdSlider)) {
    // For a slider, wParam carries its new value.
    commitTime(name, static_cast<int>(n.wParam));
    return;
  }

  if ((n.type == notify::killFocus || n.type == notify::returnKey) && (name == kSleepEdit || name == kPdEdit)) {
    auto* edit = findChild<QLineEdit*>(name);
    // Leaving an edit after Enter, or untouched, changes nothing.
    if (!edit || !edit->isModified()) return;
    // The edit's text is parsed and committed through its slider's name. The commit's setText
    // clears the edit's modified flag, which is why the focus loss that follows Enter finds
    // nothing to commit.
    commitTime(name == kSleepEdit ? kSleepSlider : kPdSlider, editNumber(edit->text().toStdString()));
    return;
  }

  if (n.type == notify::itemSelect && name == kLanguageCombo) {
    auto* combo = findChild<QComboBox*>(kLanguageCombo);
    // wParam is the chosen item's index; an index outside the combo is ignored, and the item data
    // holds the language code added in showLanguages.
    if (!combo || n.wParam < 0 || n.wParam >= combo->count()) return;
    logic_.chooseLanguage(combo->itemData(static_cast<int>(n.wParam)).toString().toStdString());
  }
}

}  // namespace qel::ui
