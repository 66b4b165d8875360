// The mouse page's controls as the user works them: each edit goes into the model
// through mouse_page_edits.h and asks for the write of its kind.

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>

#include "mouse/mouse_commands.h"
#include "mouse/mouse_page_edits.h"
#include "platform/debug_log.h"
#include "ui/mouse/mouse_button_popup.h"
#include "ui/mouse/mouse_page.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/pop_color_window.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

// The index of a name in this list is the page of "tab_mouse" that handleClick selects, so the
// order of the names has to follow the order of the pages.
constexpr const char* kTabs[] = {"btn_mouse_key", "btn_mouse_adv", "btn_mouse_light"};
// The index of a name in this list is the direction handed to mouse::setDirection.
// mouse_page_show.cpp keeps its own copy of the list in the same order and checks it against
// mode.direction.
constexpr const char* kDirections[] = {"opt_MouseLed_BackwardVal", "opt_MouseLed_PositiveVal", "opt_MouseLed_TwowayVal",
                                       "opt_MouseLed_CoverVal"};

// The number behind a prefix of a control name, or -1.
int indexAfter(const QString& name, QLatin1String prefix) {
  // A name that is only the prefix has no number and gives -1. For example, "btn_MouseKeyFunc"
  // gives -1 and "btn_MouseKeyFunc3" gives 3.
  if (!name.startsWith(prefix) || name.size() == prefix.size()) return -1;
  bool ok = false;
  // Any rest that is not a number fails toInt, so "btn_MouseKey_ClickX" gives -1. A negative rest
  // such as "-2" comes through, but every caller accepts only results >= 0.
  const int index = name.mid(prefix.size()).toInt(&ok);
  return ok ? index : -1;
}

}  // namespace

// Returns true whenever the name belongs to the page, even if nothing could be done. The tabs,
// macro and menu buttons are handled before the session check, so they answer without a mouse.
bool MousePage::handleClick(const QString& name) {
  for (int tab = 0; tab < 3; ++tab) {
    if (name != QLatin1String(kTabs[tab])) continue;
    // When the tab layout is absent, the click still counts as handled.
    if (auto* tabs = find<AnimatedTabLayout>(QStringLiteral("tab_mouse"))) tabs->selectPage(tab);
    return true;
  }
  if (name == QLatin1String("btn_mouse_macro")) {
    // The macros have a page of their own.
    if (auto* macros = services_.window->findChild<QAbstractButton*>(QStringLiteral("btn_macro_main"))) macros->click();
    return true;
  }
  if (name == QLatin1String("btn_MouseMenu")) {
    // The menu needs both its button (as an anchor) and a session. If either is missing, the click
    // is swallowed with nothing opened.
    if (auto* button = find(name); button && session_) openMenu(*button);
    return true;
  }
  // Everything below edits the model, so without a session these names are reported as not
  // handled.
  if (!session_) return false;
  // The marker on the picture and its entry in the button list open the same popup for button
  // number i.
  if (int i = indexAfter(name, QLatin1String("btn_MouseKey_Click")); i >= 0) {
    openButtonPopup(i);
    return true;
  }
  if (int i = indexAfter(name, QLatin1String("btn_MouseKeyFunc")); i >= 0) {
    openButtonPopup(i);
    return true;
  }
  // The DPI swatches target {dpi true, index k}, and the lighting swatches below target {dpi
  // false, index c}.
  if (int k = indexAfter(name, QLatin1String("btn_MouseAdv_Color")); k >= 0) {
    openColourPopup({true, k});
    return true;
  }
  if (int c = indexAfter(name, QLatin1String("btn_MouseLed_ColVal")); c >= 0) {
    openColourPopup({false, c});
    return true;
  }
  return false;
}

// Exclusive options act only on their "checked" notice, so the uncheck of the old option is
// ignored. The enable boxes act on both states.
bool MousePage::handleSelect(const QString& name, bool checked) {
  if (!session_) return false;
  mouse::MouseModel& model = session_->model();
  // The profile is read once, before any switch, so edits land in the profile that is shown.
  const int profile = currentProfile();
  if (int p = indexAfter(name, QLatin1String("opt_MouseProfile")); p >= 0) {
    if (checked) switchProfile(p);
    return true;
  }
  if (int k = indexAfter(name, QLatin1String("chk_MouseAdv_SelDPI")); k >= 0) {
    if (!checked) return true;
    // showAll runs before request, so the controls show the new level even when a running write
    // makes request drop the write.
    const int kind = mouse::setCurrentDpiLevel(model, profile, k);
    showAll();
    request(kind);
    return true;
  }
  if (int k = indexAfter(name, QLatin1String("chk_MouseAdv_PDIEn")); k >= 0) {
    const int kind = mouse::setDpiEnabled(model, profile, k, checked);
    showAll();
    request(kind);
    return true;
  }
  if (int rate = indexAfter(name, QLatin1String("opt_MouseUsbRate")); rate >= 0) {
    // The option's number is the report rate index stored in the model, and showRate checks it the
    // same way.
    if (checked) request(mouse::setReportRate(model, profile, rate));
    return true;
  }
  if (int c = indexAfter(name, QLatin1String("chk_MouseLed_ColEn")); c >= 0) {
    request(mouse::setLightColourEnabled(model, profile, c, checked));
    return true;
  }
  for (int d = 0; d < 4; ++d) {
    if (name != QLatin1String(kDirections[d])) continue;
    if (checked) request(mouse::setDirection(model, profile, d));
    return true;
  }
  return false;
}

// A drag reports committed false and only updates labels. The release reports committed true, and
// only then is the model edited and a write asked for.
bool MousePage::handleSlider(const QString& name, int value, bool committed) {
  if (!session_) return false;
  mouse::MouseModel& model = session_->model();
  const int profile = currentProfile();
  if (name == QLatin1String("btn_MouseAdv_DpiSlider")) {
    if (!committed) {
      // The labels follow the dragged value, while the model keeps the old step until the slider
      // is released.
      showDpiTexts(value);
      return true;
    }
    const int kind = mouse::setDpiStep(model, profile, value);
    showAll();
    request(kind);
    return true;
  }
  if (name == QLatin1String("btn_MouseAdv_FireCtrl")) {
    if (!committed) {
      if (auto* label = find<QLabel>(QStringLiteral("lab_MouseAdv_FireValue"))) label->setText(QString::number(value));
      return true;
    }
    const int kind = mouse::setFireValue(model, profile, value);
    // The display is redrawn from the value the model holds after setFireValue, not from the raw
    // slider value.
    showFire(model.profiles[static_cast<std::size_t>(profile)].fireValue);
    request(kind, true);
    return true;
  }
  const bool brightness = name == QLatin1String("slider_MouseLed_BrightVal");
  if (brightness || name == QLatin1String("slider_MouseLed_SpeedVal")) {
    const QString label =
        brightness ? QStringLiteral("lab_MouseLed_BrightValue") : QStringLiteral("lab_MouseLed_SpeedValue");
    // The label shows at least 1: a value of 0 shows "1". The raw value still goes to
    // setBrightness or setSpeed on commit.
    if (auto* shown = find<QLabel>(label)) shown->setText(QString::number(std::max(value, 1)));
    if (!committed) return true;
    request(brightness ? mouse::setBrightness(model, profile, value) : mouse::setSpeed(model, profile, value));
    return true;
  }
  return false;
}

void MousePage::openButtonPopup(int button) {
  // Without a layout loader or main window, the click does nothing and opens no popup.
  if (!session_ || !loader_ || !services_.window) return;
  // Only one popup at a time: an open button or colour popup is raised instead of opening a second
  // one.
  if (popupOpen()) return popup_->raise();
  MouseButtonPopupSetup setup;
  setup.model = &session_->model();
  setup.profile = currentProfile();
  setup.button = button;
  setup.macros = services_.macros;
  setup.deviceFolder = deviceFolder_;
  setup.texts = services_.texts;
  auto* popup = qtOwned<MouseButtonPopup>(std::move(setup), services_.window);
  QString error;
  // When the layout fails to load, the error is logged and the popup deleted, and popup_ keeps its
  // previous value.
  if (!popup->open(*loader_, &error)) {
    debugLog(("mouse page: " + error).toStdString());
    popup->deleteLater();
    return;
  }
  popup->setOnChosen([this](const MouseButtonChoice& choice) {
    // session_ is checked again because the choice arrives later and the session may have become
    // null by then. The profile is also read at choice time.
    if (!session_) return;
    const int kind = mouse::setButtonValue(session_->model(), currentProfile(), choice.button, choice.value,
                                           choice.groupId, choice.macroId);
    // Names, the button map and the list are refreshed before request, so they show the new
    // binding even if the write is dropped.
    session_->setCurrentKey(choice.button);
    refreshNames();
    updateButtonMap();
    showButtons();
    request(kind);
  });
  // The popup deletes itself once finished. Until that deletion, popup_ still points at it, which
  // is why popupOpen also checks visibility.
  popup->setOnFinished([popup] { popup->deleteLater(); });
  popup_ = popup;
  popup->show();
  // The popup is moved after show() so that its rect has its real size; it is then centred on the
  // main window.
  popup->move(services_.window->geometry().center() - popup->rect().center());
  popup->raise();
  popup->activateWindow();
}

// The popup opens with the target's current colour. A target that does not exist returns without
// opening anything.
void MousePage::openColourPopup(ColourTarget target) {
  if (!session_ || !loader_ || !services_.window) return;
  if (popupOpen()) return popup_->raise();
  const mouse::MouseModel& model = session_->model();
  const int profile = currentProfile();
  std::uint32_t colour = 0;
  if (target.dpi) {
    const mouse::DpiLevel* level = mouse::dpiLevel(model, profile, target.index);
    if (!level) return;
    colour = level->colour;
  } else {
    const int mode = model.currentLightMode(profile);
    // A current light mode outside 0..kLightModeCount-1, or a colour index outside
    // 0..kLightColourCount-1, opens no popup.
    if (mode < 0 || mode >= mouse::kLightModeCount || target.index < 0 || target.index >= mouse::kLightColourCount) {
      return;
    }
    const auto& colours = model.lighting[static_cast<std::size_t>(profile)][static_cast<std::size_t>(mode)].colours;
    // The mode's colour list can be shorter than kLightColourCount. A slot past its end opens the
    // popup with colour 0.
    if (static_cast<std::size_t>(target.index) < colours.size()) {
      colour = colours[static_cast<std::size_t>(target.index)].colour;
    }
  }
  // The target is remembered for colourChosen. A later open replaces it.
  colourTarget_ = target;
  popup_ =
      ui::openColourPopup(*services_.window, *loader_, services_.texts, services_.programFolder, kColourMode, colour);
}

// The target is cleared before the edit, so a second answer for the same popup finds nothing and
// is ignored.
void MousePage::colourChosen(std::int64_t mode, std::uint32_t colour) {
  // The keyboard page's picker answers the keyboard page.
  if (mode == mouse::kKeyboardColourMode || !colourTarget_ || !session_) return;
  const ColourTarget target = *colourTarget_;
  colourTarget_.reset();
  const int kind = target.dpi ? mouse::setDpiColour(session_->model(), currentProfile(), target.index, colour)
                              : mouse::setLightColour(session_->model(), currentProfile(), target.index, colour);
  showAll();
  request(kind);
}

// A DPI button pressed on the mouse: the mouse moved to another level by itself, and
// the page follows it the same way (no write).
void MousePage::stepDpiLevel(int function) {
  // Function 11 steps up and 12 steps down, both stopping at the ends. Any other value wraps
  // forward. Disabled levels are skipped, with at most count tries. Example: with 4 levels,
  // current 1, level 2 disabled and level 3 enabled, function 11 gives 3. If no level is enabled,
  // the current level stays.
  if (!session_) return;
  mouse::MouseModel& model = session_->model();
  auto& settings = model.profiles[static_cast<std::size_t>(currentProfile())];
  const int count = static_cast<int>(settings.dpiLevels.size());
  if (count == 0) return;
  const auto enabled = [&](int k) { return settings.dpiLevels[static_cast<std::size_t>(k)].enabled != 0; };
  int level = settings.currentDpiLevel;
  for (int tries = 0; tries < count; ++tries) {
    if (function == 11) {
      // At the last level, function 11 leaves the level unchanged.
      if (level + 1 >= count) break;
      ++level;
    } else if (function == 12) {
      if (level <= 0) break;
      --level;
    } else {
      // Example of wrapping: with only level 0 enabled and current 0, the tries are 1, 2, 3, 0, so
      // the level lands back on 0.
      level = (level + 1) % count;
    }
    if (enabled(level)) {
      settings.currentDpiLevel = level;
      break;
    }
  }
  // Only the controls follow the model here, inside an updating_ bracket like showAll's. No
  // request is made.
  ++updating_;
  showDpi();
  --updating_;
}

}  // namespace qel::ui
