/*
 * Runs the program's frameless main window. It loads the skin's layout, passes window events to a
 * shell core that holds the program's logic, and shows what that core decides on the home cards,
 * the status card and the keyboard, mouse and macro pages. Startup comes in stages: the
 * constructor builds the core, create() makes the pages and binds the layout, and initialise()
 * runs only after the first paint, starting watchers, the version check and the notification icon.
 * Watcher and update callbacks are posted through fromWatchers_ rather than handled where they
 * arrive. A skin switch rebinds the layout, and the pages, status card contents and shown page
 * carry over.
 */
#include "ui/shell/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "app/battery_text.h"
#include "app/device_session.h"
#include "device/bus_watcher.h"
#include "device/udev_monitor.h"
#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"
#include "platform/file_notices.h"
#include "ui/shell/close_window.h"
#include "ui/shell/main_window_images.h"
#include "ui/shell/setting_window.h"
#include "ui/shell/shown_text.h"
#include "ui/shell/soft_version_window.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/busy_indicator.h"
#include "ui/toolkit/custom_container.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"
#include "update/update_request.h"

namespace qel::ui {
namespace {

// Height in pixels of the top strip that drags the window in mousePressEvent. Presses below it go
// to the base window.
constexpr int kHeaderHeight = 56;

// Pages of "tab_main", in layout order.
int tabIndex(shell::Page page) {
  // Home, Current and any other value fall to the default tab 0. checkNavigation uses the same
  // index to pick the navigation button, so the two lists must keep one order.
  switch (page) {
    case shell::Page::Keyboard:
      return 1;
    case shell::Page::Mouse:
      return 2;
    case shell::Page::Macro:
      return 3;
    default:
      return 0;
  }
}

// What the status card shows comes from status polls, which a run writing to the device
// pauses: a new layout's card starts with what the old one showed, not with its blanks.
class StatusCardCopy {
 public:
  // Snapshots the card of the layout about to be replaced. A text, bar or connection picture
  // missing from it leaves the matching control of the new layout untouched in showIn. The
  // charging mark defaults to hidden.
  explicit StatusCardCopy(const QWidget& window) {
    for (const char* name : kTexts) {
      if (auto* label = window.findChild<QLabel*>(QLatin1String(name)))
        texts_.insert(QLatin1String(name), {label->text(), label->property(kTextIdProperty)});
    }
    if (auto* bar = window.findChild<QProgressBar*>(QStringLiteral("battery_progress"))) {
      percent_ = bar->value();
      barStyle_ = bar->styleSheet();
    }
    if (auto* label = window.findChild<QLabel*>(QStringLiteral("connect_state"))) connection_ = label->pixmap();
    // Counts as shown unless the widget was explicitly hidden. Without the widget it stays false.
    if (auto* label = window.findChild<QWidget*>(QStringLiteral("in_charge"))) charging_ = !label->isHidden();
  }
  void showIn(const QWidget& window) const {
    // The text id goes along, so that a language change re-words the copy too.
    for (auto it = texts_.begin(); it != texts_.end(); ++it) {
      if (auto* label = window.findChild<QLabel*>(it.key())) {
        label->setText(it->first);
        label->setProperty(kTextIdProperty, it->second);
      }
    }
    // Value and style sheet travel together, so the copied bar keeps the low or normal colour that
    // showCardBattery gave it.
    if (auto* bar = window.findChild<QProgressBar*>(QStringLiteral("battery_progress")); bar && percent_) {
      bar->setValue(*percent_);
      bar->setStyleSheet(barStyle_);
    }
    if (auto* label = window.findChild<QLabel*>(QStringLiteral("connect_state")); label && !connection_.isNull()) {
      label->setPixmap(connection_);
    }
    if (auto* label = window.findChild<QWidget*>(QStringLiteral("in_charge"))) label->setVisible(charging_);
  }

 private:
  // Labels whose text and text id are both copied.
  static constexpr const char* kTexts[] = {"status_device", "status_link", "battery_Text"};
  QHash<QString, std::pair<QString, QVariant>> texts_;  // text and text id
  std::optional<int> percent_;
  QString barStyle_;
  QPixmap connection_;
  bool charging_ = false;
};

// Maps the core's connection image to the text id of the link wording. Any image other than
// Bluetooth, receiver or lost receiver reads as a USB link.
QString linkTextId(const std::string& image) {
  if (image == shell::image::kBluetooth) return QStringLiteral("LinkBluetooth");
  if (image == shell::image::kReceiver) return QStringLiteral("LinkReceiver");
  if (image == shell::image::kReceiverLost) return QStringLiteral("LinkReceiverLost");
  return QStringLiteral("LinkUsb");
}

// A message box's text id, for re-wording it while it is open.
constexpr char kMessageIdProperty[] = "messageId";

}  // namespace

CQelMainWnd::CQelMainWnd(QtMessageHub& hub, MainWindowSetup setup)
    : Window(&hub),
      setup_(std::move(setup)),
      loader_(QString::fromStdString(setup_.programFolder.string())),
      home_(*this, QString::fromStdString((setup_.programFolder / "res").string()),
            QString::fromStdString(setup_.programFolder.string()), texts_),
      tray_(*this, QStringLiteral("tray"), setup_.notificationArea) {
  // A window hidden to an area that goes away comes back to the task bar.
  tray_.onAreaChanged([this](bool present) {
    // Only a hidden window is brought back minimised; a visible one is left alone.
    if (!present && !isVisible()) showMinimized();
  });
  AppSettings settings(setup_.settingsFile);
  // The skin folder comes from the saved settings, relative to the program folder, and is set
  // before any layout loads. The settings object then moves into the core.
  loader_.setSkinFolder(QString::fromStdString((setup_.programFolder / settings.resPath()).string()));
  shell::ShellOptions options;
  options.commandLine = setup_.commandLine;
  options.syncLogOnEntry = setup_.syncLogOnEntry;
  options.settleLater = [this](shell::DeviceChange change) {
    // The settled change comes back on the window's thread after setup_.settleDelay. Because the
    // timer has the window as its context, it is dropped if the window is destroyed first.
    QTimer::singleShot(setup_.settleDelay, this, [this, change] { core_->settle(change); });
  };
  core_ = std::make_unique<shell::MainWindowCore>(std::move(settings), hub, *this, std::move(options));
  core_->setWindow(windowId());
  // Frameless: the header of the layout stands in for a caption bar, moved in mousePressEvent and
  // closed through btn_close.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
  // Closing must not delete the window: closeEvent only accepts and leaves exiting to the core.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CQelMainWnd::~CQelMainWnd() {
  // Teardown order: the device watchers stop, then the hub shuts down, then each page, then the
  // core's threads, and the update requester goes last.
  if (busWatcher_) busWatcher_->stop();
  if (udevMonitor_) udevMonitor_->stop();
  if (hub()) hub()->shutdown();
  for (DevicePage* each : {keyboardPage_.get(), mousePage_.get(), macroPage_.get()}) {
    if (each) each->shutdown();
  }
  core_->stopThreads();
  updater_.reset();  // waits for a check under way (bounded by its time-outs)
}

// Runs after construction. Pages exist before the layout binds, because bindLayout attaches them
// to their containers. On a layout failure it returns false with error set, and the core's
// create() is never reached.
bool CQelMainWnd::create(QString* error) {
  makePages();
  if (!bindLayout(error)) return false;
  // The caption is the instance name: a later copy finds this window by it.
  setWindowTitle(QString::fromStdString(core_->settings().mutexName()));
  // The same icon serves the window and the notification icon.
  const QIcon icon = loadIcon(programPath(), QStringLiteral("res/Home/app_icon.png"));
  setWindowIcon(icon);
  tray_.setIcon(icon);
  fonts_.load(setup_.programFolder);
  // The core is created last, once layout, title, icons and fonts are in place.
  core_->create();
  return true;
}

QString CQelMainWnd::programPath() const { return QString::fromStdString(setup_.programFolder.string()); }

bool CQelMainWnd::bindLayout(QString* error) {
  // The skin's style sheet goes onto the window, so the popups parented to it follow the
  // skin; it is there before the layout's controls are made, which are styled once.
  const QString previousSheet = styleSheet();
  LayoutLoadOptions options;
  options.parent = this;
  options.takeStyleSheet = [this](const QString& sheet) { setStyleSheet(sheet); };
  if (!loadLayout(loader_, QString::fromLatin1(kLayoutName), options, error)) {
    // The previous sheet is put back, so a failed skin switch keeps the old look along with the
    // old content.
    setStyleSheet(previousSheet);
    return false;
  }
  setFixedSize(kWidth, kHeight);
  // The old content has left the window already: every lookup below finds the new controls only.
  // The overlay over everything while a popup of the pages is up.
  if (!overlay_) {
    // The overlay is made once and outlives rebinding. Its style and geometry are reset on every
    // bind.
    overlay_ = qtOwned<QWidget>(this);
    overlay_->setObjectName(QStringLiteral("tranWnd"));
    overlay_->setAttribute(Qt::WA_StyledBackground);
    overlay_->hide();
  }
  overlay_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 140);"));
  overlay_->setGeometry(rect());

  if (auto* container = findChild<CustomContainer*>(QStringLiteral("home_container"))) {
    home_.attach(container->content());
  } else {
    // A layout without home_container still calls attach, with null.
    home_.attach(nullptr);
  }
  // The pages stay; their containers are new.
  const auto attach = [this](DevicePage* target, const char* container) {
    if (!target) return;
    auto* widget = findChild<QWidget*>(QLatin1String(container));
    if (!widget) {
      debugLog(std::string("main window: the layout has no container ") + container);
      return;
    }
    const bool wasLoaded = target->loaded();
    target->attach(*widget);
    QString why;
    if (wasLoaded && !target->load(loader_, &why)) debugLog(("main window: " + why).toStdString());
  };
  attach(keyboardPage_.get(), "kb_container");
  attach(mousePage_.get(), "mouse_container");
  attach(macroPage_.get(), "macro_container");
  return true;
}

void CQelMainWnd::makePages() {
  // The macro store is made and loaded once, so a second makePages keeps the macros in memory.
  if (!macros_) {
    macros_ = std::make_unique<macro::MacroStore>(setup_.programFolder);
    macros_->Load();
  }
  services_.window = this;
  services_.session = setup_.session;
  services_.programFolder = setup_.programFolder;
  services_.settingsFile = setup_.settingsFile;
  services_.macros = macros_.get();
  services_.texts = &texts_;
  // The core from the constructor is the pages' host, which is why makePages may not run before
  // construction ends.
  services_.host = core_.get();
  const auto make = [this](shell::Page which) -> std::unique_ptr<DevicePage> {
    // A page factory in the setup replaces the built-in pages. Any page other than keyboard or
    // mouse gets the macro page.
    if (setup_.makePage) return setup_.makePage(which, services_);
    switch (which) {
      case shell::Page::Keyboard:
        return makeKeyboardPage(services_);
      case shell::Page::Mouse:
        return makeMousePage(services_);
      default:
        return makeMacroPage(services_);
    }
  };
  keyboardPage_ = make(shell::Page::Keyboard);
  mousePage_ = make(shell::Page::Mouse);
  macroPage_ = make(shell::Page::Macro);
}

void CQelMainWnd::startWatchers() {
  // Without a device session no bus, udev or sleep watch is started.
  if (!setup_.session) return;
  const auto post = [this](shell::DeviceChange change) {
    return [this, change](const std::string& path) {
      // Each watcher callback only posts a task holding the change kind and path. deviceChanged
      // runs when fromWatchers_ delivers it.
      fromWatchers_.post([this, change, path] { deviceChanged(change, path); });
    };
  };
  const hid::HotplugCallbacks callbacks{post(shell::DeviceChange::Arrival), post(shell::DeviceChange::Removal)};
  // The bus watch needs both the setup flag and a non-empty bus folder. A failed start is logged,
  // and the watcher object is kept.
  if (setup_.watchBus && !setup_.session->busFolder().empty()) {
    busWatcher_ = std::make_unique<hid::BusWatcher>(setup_.session->busFolder(), callbacks);
    std::string why;
    if (!busWatcher_->start(&why)) debugLog("main window: the bus folder is not followed: " + why);
  }
  if (setup_.watchUdev) {
    udevMonitor_ = std::make_unique<hid::UdevMonitor>(callbacks);
    std::string why;
    if (!udevMonitor_->start(&why)) debugLog("main window: device changes are not followed: " + why);
  }
  if (setup_.watchSleep) {
    // A resume after sleep reaches the core by the same posting path.
    sleepWatch_ = setup_.watchSleep([this] { fromWatchers_.post([this] { core_->resumed(); }); });
  }
}

void CQelMainWnd::deviceChanged(shell::DeviceChange change, const std::string& path) {
  core_->deviceChanged(change, path);
}

// ---- Notifications, messages, timers ----

void CQelMainWnd::initialise() {
  // Cleared first, so the deferred call queued in event() finds nothing pending and does not run
  // initialisation twice.
  initPending_ = false;
  core_->windowInit(setup_.session, setup_.bridgeRegistration);
  startWatchers();
  // The check's thread starts TLS: after the first paint, like the devices' work.
  startVersionCheck();
  // The device list comes first; the selected device's page is open behind it.
  selectPage(shell::Page::Current);
  // From here openDevicePage may bring a device page to the front, and reloadSkin restores the
  // shown page.
  initialised_ = true;
  tray_.setToolTip(windowTitle());
  tray_.show();
  // Files are read at start and by workers later (imports, applies): their notices
  // are gathered here, a box at a time.
  fileNoticeTimer_ = qtOwned<QTimer>(this);
  connect(fileNoticeTimer_, &QTimer::timeout, this, [this] { showFileNotices(); });
  // The queued notices are checked every 500 ms, and once at once below.
  fileNoticeTimer_->start(500);
  showFileNotices();
}

// Consecutive notices with one message id share a heading. For ids A, A, B the text is A's
// message, both A files, then B's message and its file. Blocks are separated by blank lines, and a
// kept-aside copy follows its file on the next line.
void CQelMainWnd::showFileNotices() {
  if (fileNoticeBox_) return;  // the next round shows what came meanwhile
  const auto notices = FileNotices::instance().take();
  if (notices.empty()) return;
  QString message;
  std::string lastId;
  for (const auto& notice : notices) {
    if (notice.messageId != lastId) {
      if (!message.isEmpty()) message += QStringLiteral("\n\n");
      message += QString::fromStdString(texts_.text(notice.messageId));
      lastId = notice.messageId;
    }
    message += QStringLiteral("\n\n") + QString::fromStdString(notice.file.string());
    if (!notice.keptAside.empty()) message += QStringLiteral("\n") + QString::fromStdString(notice.keptAside.string());
  }
  fileNoticeBox_ = qtOwned<QMessageBox>(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
  fileNoticeBox_->setObjectName(QStringLiteral("fileNotice"));
  fileNoticeBox_->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*fileNoticeBox_);
  // open() is window-modal and returns at once, so the timer keeps running while the box is up.
  fileNoticeBox_->open();
}

bool CQelMainWnd::event(QEvent* event) {
  const bool handled = Window::event(event);
  // The first paint releases a windowInit that arrived before it. The call is queued on a zero
  // timer so that initialisation runs after the paint event returns. It is skipped if initialise
  // ran meanwhile.
  if (event->type() == QEvent::Paint && !painted_) {
    painted_ = true;
    if (initPending_)
      QTimer::singleShot(0, this, [this] {
        if (initPending_) initialise();
      });
  }
  return handled;
}

void CQelMainWnd::notify(const Notification& n) {
  if (n.type == notify::windowInit) {
    // Discovery and the first status polls talk to the devices: the window shows first.
    if (!painted_) {
      // Only noted here; event() runs it after the first paint.
      initPending_ = true;
      return;
    }
    initialise();
    return;
  }
  if (n.type == notify::trayRightClick) {
    // Notification-icon clicks become the core's tray-icon message. Single and double left clicks
    // both map to a left double click.
    core_->handleMessage({msg::kTrayIcon, 0, msg::tray::kRightButtonUp, {}});
    return;
  }
  if (n.type == notify::trayDoubleClick || n.type == notify::trayClick) {
    core_->handleMessage({msg::kTrayIcon, 0, msg::tray::kLeftDoubleClick, {}});
    return;
  }
  // The QAction's object name goes to the core as the menu choice.
  if (n.type == notify::itemClick && qobject_cast<QAction*>(n.sender.data())) {
    // An item of the notification menu.
    core_->handleMessage({msg::kTrayMenu, 0, 0, n.senderName.toStdString()});
    return;
  }
  if (n.type == notify::click) {
    const QString& name = n.senderName;
    // Each named button returns from here. Unknown names skip the item-select branch and reach the
    // current page at the end.
    if (name == QLatin1String("btn_close")) return core_->closeClicked();
    if (name == QLatin1String("btn_min")) return showMinimized();
    if (name == QLatin1String("ChangeSkin")) return core_->switchSkin();
    if (name == QLatin1String("btn_setting")) {
      // A settings opener from the setup takes the place of the built-in settings window.
      if (settingsOpener_) return settingsOpener_();
      return openSettings();
    }
    if (name == QLatin1String("modal_popwnd_btn")) return openVersionWindow();
    if (name == QLatin1String("btn_home")) return selectPage(shell::Page::Current);
    if (name == QLatin1String("btn_macro_main")) {
      // The macro page loads on its first visit only, and the window's texts are reapplied so its
      // new controls get words.
      if (macroPage_ && !macroPage_->loaded()) {
        macroPage_->load(loader_);
        retranslate();
      }
      return selectPage(shell::Page::Macro);
    }
    if (name == QLatin1String("btn_kb_main")) return core_->clickNavigation(shell::Page::Keyboard);
    if (name == QLatin1String("btn_mouse_main")) return core_->clickNavigation(shell::Page::Mouse);
    // A card button passes its catalogue index to the core. Any other name gives -1 and falls
    // through.
    if (const int index = HomePage::indexOf(name); index >= 0) return core_->clickDevice(std::size_t(index));
  }
  if (n.type == notify::itemSelect) {
    // The chosen row comes in wParam, and its text names the unit. A matching name whose sender is
    // no combo box is dropped without reaching a page.
    if (const int index = HomePage::unitIndexOf(n.senderName); index >= 0) {
      const auto* units = qobject_cast<const QComboBox*>(n.sender.data());
      if (units) core_->chooseUnit(std::size_t(index), units->itemText(int(n.wParam)).toStdString());
      return;
    }
  }
  // Everything else goes to currentPage_, which keeps the last device page selected even while
  // home is shown. With no such page nobody hears it.
  if (DevicePage* current = page(currentPage_)) current->notify(n);
}

std::int64_t CQelMainWnd::handleMessage(const WindowMessage& message) { return core_->handleMessage(message); }

void CQelMainWnd::handleTimer(int timerId) { core_->handleTimer(timerId); }

// ---- Display ----

void CQelMainWnd::showConnection(const shell::ConnectionDisplay& display) {
  // A display may address the home card, the status card or both. The charging mark is applied
  // only when the core set it; otherwise it is left as it is.
  if (display.homeEntry) {
    home_.showConnection(*display.homeEntry, QString::fromStdString(display.image), display.linked,
                         display.inChargeShown);
  }
  if (!display.statusCard) return;
  if (auto* label = findChild<QLabel*>(QStringLiteral("connect_state"))) {
    // The image path is relative to the program folder and loaded at 88 by 88.
    label->setPixmap(loadPixmap(programPath(), QString::fromStdString(display.image), QSize(88, 88)));
  }
  if (display.inChargeShown) showInCharge(*display.inChargeShown);
  if (auto* link = findChild<QLabel*>(QStringLiteral("status_link"))) {
    // Online takes its wording from the image's link kind. Offline uses the core's offline text
    // id.
    showTextOf(*link, texts_,
               display.linked ? linkTextId(display.image) : QString::fromLatin1(shell::state_text::kOffline));
  }
}

// The page argument is unused: the status card shows NotResponding whichever page asked.
void CQelMainWnd::showNotResponding(shell::Page /*page*/) {
  if (auto* link = findChild<QLabel*>(QStringLiteral("status_link"))) {
    showTextOf(*link, texts_, QStringLiteral("NotResponding"));
  }
}

void CQelMainWnd::showKeyboardBattery(int percent, bool low) {
  showCardBattery(percent, low);
  // The card index is one less than the core's selectedEntry(): entry 1 updates card 0. With no
  // device in use only the status card changes.
  if (core_->deviceInUse()) home_.showBattery(std::size_t(core_->selectedEntry() - 1), percent, low);
}

void CQelMainWnd::showCardBattery(int percent, bool low) {
  auto* bar = findChild<QProgressBar*>(QStringLiteral("battery_progress"));
  auto* colours = findChild<QProgressBar*>(QStringLiteral("battery_progress2"));
  if (bar) {
    bar->setValue(percent);
    // The low and normal colours come from the skin, on "battery_progress2".
    const QString colour = colours ? colours->property(low ? "foreColor" : "bkColor").toString() : QString();
    bar->setStyleSheet(colour.isEmpty() ? QString()
                                        : QStringLiteral("QProgressBar::chunk { background: %1; }").arg(colour));
  }
  if (auto* text = findChild<QLabel*>(QStringLiteral("battery_Text")))
    text->setText(QString::fromStdString(shell::batteryText(percent)));
}

void CQelMainWnd::showInCharge(bool shown) {
  if (auto* label = findChild<QLabel*>(QStringLiteral("in_charge"))) label->setVisible(shown);
}

void CQelMainWnd::showMouseStatus(const shell::MouseStatusDisplay& status) {
  // The reading holds a number; any non-zero value counts as online.
  const bool online = status.reading.online != 0;
  // The mouse's home card always follows the poll. The status card follows only when statusCard is
  // set.
  home_.showConnection(status.entry, QString::fromStdString(status.connectionImage), online, status.reading.charging);
  home_.showBattery(status.entry, status.reading.percent, status.reading.low);
  if (!status.statusCard) return;
  // The home card, already updated above, is left out of this display.
  showConnection({status.connectionImage, status.reading.charging, online, std::nullopt, true});
  showCardBattery(status.reading.percent, status.reading.low);
}

void CQelMainWnd::showDevices(const std::vector<shell::DeviceListItem>& items) {
  // The cards are rebuilt first, then each present device gets its link image and state with its
  // charging mark untouched. The selected device's name goes to the status card. With no device in
  // use the card reads NoDevice, even over a selected name.
  home_.showDevices(items);
  for (const auto& item : items) {
    if (!item.present) continue;
    home_.showConnection(item.index, QString::fromStdString(item.connectionImage), item.online, std::nullopt);
    if (item.selected) {
      if (auto* name = findChild<QLabel*>(QStringLiteral("status_device"))) {
        showDataText(*name, QString::fromStdString(item.displayName));
      }
    }
  }
  if (!core_->deviceInUse()) {
    if (auto* name = findChild<QLabel*>(QStringLiteral("status_device"))) {
      showTextOf(*name, texts_, QStringLiteral("NoDevice"));
    }
  }
}

void CQelMainWnd::hideRedPoint() {
  if (auto* point = findChild<QWidget*>(QStringLiteral("mainwnd_red_point"))) point->hide();
}

void CQelMainWnd::applyLanguage(int index) {
  // texts_ is replaced in place. The home page holds it by reference and the pages through
  // services_, so they read the new language without being handed it.
  texts_ = LanguageTexts::load(setup_.programFolder, index);
  buttonTexts_.setTexts(texts_);
  retranslate();
  // A language without a window name keeps the current title. The tray tool tip follows whichever
  // title results.
  if (const std::string title = texts_.windowName(); !title.empty()) setWindowTitle(QString::fromStdString(title));
  tray_.setToolTip(windowTitle());
  if (auto* settings = dynamic_cast<SettingWindow*>(settingWindow_.data())) settings->retranslate(texts_);
  // The other open windows of the program follow too.
  if (closeWindow_) applyLanguageTexts(*closeWindow_, texts_);
  if (auto* version = dynamic_cast<SoftVersionWindow*>(versionWindow_.data())) version->retranslate(texts_);
  home_.retranslate();
  // These two boxes reread their text by the id stored on them when they were opened.
  for (QMessageBox* box : {message_.data(), closeBox_.data()}) {
    if (!box) continue;
    box->setWindowTitle(windowTitle());
    box->setText(languageText(texts_, box->property(kMessageIdProperty).toString()));
    applyLanguageTexts(*box, texts_);
  }
  for (DevicePage* each : {keyboardPage_.get(), mousePage_.get(), macroPage_.get()}) {
    if (each) each->retranslate();
  }
}

// Called after a page loads or the layout changes, so new controls take the current language.
void CQelMainWnd::retranslate() {
  applyLanguageTexts(*this, texts_);
  applyControlAdjustments(*this, texts_);
}

// ---- Pages ----

DevicePage* CQelMainWnd::page(shell::Page which) const {
  switch (which) {
    case shell::Page::Keyboard:
      return keyboardPage_.get();
    case shell::Page::Mouse:
      return mousePage_.get();
    case shell::Page::Macro:
      return macroPage_.get();
    default:
      return nullptr;
  }
}

void CQelMainWnd::checkNavigation(shell::Page which) {
  // The order matches tabIndex, so the button of the tab being shown gets checked.
  static const char* const names[] = {"btn_home", "btn_kb_main", "btn_mouse_main", "btn_macro_main"};
  if (auto* button = findChild<QPushButton*>(QLatin1String(names[tabIndex(which)]))) button->setChecked(true);
}

void CQelMainWnd::selectPage(shell::Page which) {
  if (auto* tabs = findChild<AnimatedTabLayout*>(QStringLiteral("tab_main"))) tabs->selectPage(tabIndex(which));
  checkNavigation(which);
  // shownPage_ records Current too, for reloadSkin. currentPage_ takes only device pages, so
  // notifications keep reaching the last device page while home is shown.
  shownPage_ = which;
  if (which != shell::Page::Current) currentPage_ = which;
}

PageDevice CQelMainWnd::pageDevice(const shell::DevicePageRequest& request) const {
  PageDevice device;
  device.deviceFolder = request.deviceFolder;
  device.index = request.index;
  device.devType = request.devType;
  if (setup_.session && request.index < setup_.session->entries().size()) {
    const auto& entry = setup_.session->entries()[request.index];
    // The first device name, or uiTextName when the entry has none. An index beyond the session's
    // entries, or no session, leaves the name empty.
    device.name = QString::fromStdString(entry.devNames.empty() ? entry.uiTextName : entry.devNames.front());
  }
  return device;
}

void CQelMainWnd::prepareDevicePage(const shell::DevicePageRequest& request) {
  // devType 1 means the mouse page; any other value means the keyboard page. Only an unloaded page
  // is prepared; a loaded one keeps its device until openDevicePage.
  DevicePage* target = page(request.devType == 1 ? shell::Page::Mouse : shell::Page::Keyboard);
  if (!target || target->loaded()) return;
  target->setDevice(pageDevice(request));
  QString error;
  if (!target->load(loader_, &error)) debugLog(("main window: " + error).toStdString());
  retranslate();
}

void CQelMainWnd::showPagePresence(shell::Page which, bool present) {
  tellPage(page(which), shell::PageNotification::Presence, present ? 1 : 0);
}

void CQelMainWnd::deviceReturned(shell::Page which) { tellPage(page(which), shell::PageNotification::DeviceReturned); }

void CQelMainWnd::openDevicePage(const shell::DevicePageRequest& request) {
  const shell::Page which = request.devType == 1 ? shell::Page::Mouse : shell::Page::Keyboard;
  DevicePage* target = page(which);
  if (!target) return;
  // Unlike prepareDevicePage it always sets the device and loads, even when the page is loaded
  // already.
  target->setDevice(pageDevice(request));
  QString error;
  if (!target->load(loader_, &error)) debugLog(("main window: " + error).toStdString());
  retranslate();
  if (request.bringToFront) {
    currentPage_ = which;
    // At start the home page stays in front; afterwards the device page opens.
    if (initialised_) selectPage(which);
  }
  // The page has its device: it hears PageNotification::DeviceConfig through the window's messages.
  hub()->post(windowId(), {msg::kDeviceConfig, 1, 1, {}});
}

void CQelMainWnd::notifyPage(shell::Page which, shell::PageNotification what, std::int64_t wParam, std::int64_t lParam,
                             const std::string& senderName) {
  // Current resolves to the last device page selected.
  DevicePage* target = page(which == shell::Page::Current ? currentPage_ : which);
  if (!target) return;  // the page is gone: nothing to tell
  Notification n = pageNotification(what, wParam, lParam);
  n.senderName = QString::fromStdString(senderName);
  target->notify(n);
}

void CQelMainWnd::deviceEvent(int messageId, std::int64_t wParam, std::int64_t lParam) {
  // Message ids without a page notification are logged and dropped.
  if (const auto what = shell::deviceEventNotification(messageId)) {
    notifyPage(shell::Page::Current, *what, wParam, lParam, {});
  } else {
    debugLog("main window: message " + std::to_string(messageId) + " is no device event");
  }
}

void CQelMainWnd::tellPage(DevicePage* target, shell::PageNotification what, std::int64_t wParam, std::int64_t lParam) {
  if (target) target->notify(pageNotification(what, wParam, lParam));
}

// What the window's logic learns of the devices goes to the page of that device.
void CQelMainWnd::keyboardStatusByte(int value) {
  tellPage(keyboardPage_.get(), shell::PageNotification::StatusByte, value);
}

void CQelMainWnd::mouseStatusByte(int value) { tellPage(mousePage_.get(), shell::PageNotification::StatusByte, value); }

void CQelMainWnd::keyboardLightingChanged() { tellPage(keyboardPage_.get(), shell::PageNotification::LightingChanged); }

void CQelMainWnd::keyboardDeviceProfile(int profile) {
  tellPage(keyboardPage_.get(), shell::PageNotification::DeviceProfile, profile);
}

void CQelMainWnd::mouseButtonShown(int button, bool pressed) {
  tellPage(mousePage_.get(), shell::PageNotification::ButtonShown, button, pressed ? 1 : 0);
}

void CQelMainWnd::deviceResponse(shell::Page page, int kind, const device::Report& reply) {
  // Any page other than Keyboard, Macro included, routes the reply to the mouse page.
  DevicePage* target = page == shell::Page::Keyboard ? keyboardPage_.get() : mousePage_.get();
  if (!target) return;
  Notification n = pageNotification(shell::PageNotification::DeviceResponse, kind);
  // The raw report travels as the payload, and kind goes as wParam.
  n.payload = reply;
  target->notify(n);
}

void CQelMainWnd::saveKeyboardProfile() {
  if (keyboardPage_) keyboardPage_->saveProfile();
}

void CQelMainWnd::showDpiPopup(std::int64_t level) {
  tellPage(mousePage_.get(), shell::PageNotification::DpiPopup, level);
}

bool CQelMainWnd::startKeyboardApply(std::int64_t wParam, std::int64_t lParam) {
  // False when the page is missing or does not start the apply.
  return keyboardPage_ && keyboardPage_->startApply(wParam, lParam);
}

bool CQelMainWnd::startMouseApply(std::int64_t wParam, std::int64_t lParam) {
  return mousePage_ && mousePage_->startApply(wParam, lParam);
}

// 0 without a mouse page.
int CQelMainWnd::mouseProfile() const { return mousePage_ ? mousePage_->currentProfile() : 0; }

// ---- Popups ----

void CQelMainWnd::showMessage(const std::string& textId) {
  // Only one message at a time: an open one closes first. The text id is stored on the box so
  // applyLanguage can reword it.
  if (message_) message_->close();
  const QString id = QString::fromStdString(textId);
  message_ = qtOwned<QMessageBox>(QMessageBox::Warning, windowTitle(), languageText(texts_, id), QMessageBox::Ok, this);
  message_->setProperty(kMessageIdProperty, id);
  message_->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*message_);
  message_->open();
}

void CQelMainWnd::closeMessagePopup() {
  if (message_) message_->close();
}

void CQelMainWnd::closeOpenPopup() {
  // Closes the message, the built-in close box and the close window, but not the settings or
  // version windows.
  closeMessagePopup();
  if (closeBox_) closeBox_->close();
  if (closeWindow_) closeWindow_->close();
}

void CQelMainWnd::showCloseDialog(int option, int remind) {
  // The order of choices: a close popup from the setup, then an already open close window
  // (raised), then a new one from the layout. If the layout fails, the built-in box takes the same
  // arguments.
  if (closePopup_) return closePopup_(option, remind);
  if (closeWindow_) return closeWindow_->raise();
  auto* popup = qtOwned<CloseWindow>(option, remind, windowId(), hub(), this);
  popup->setWindowFlag(Qt::Dialog);
  QString error;
  if (!popup->open(loader_, texts_, &error)) {
    debugLog(("main window: " + error).toStdString());
    popup->deleteLater();
    return showBuiltInClosePopup(option, remind);
  }
  popup->setStyleSheet(styleSheet());
  popup->setWindowModality(Qt::ApplicationModal);
  // The window deletes itself once finished, whatever the answer.
  popup->setOnFinished([popup](bool) { popup->deleteLater(); });
  closeWindow_ = popup;
  popup->show();
  // Moved after show, centred on the main window.
  popup->move(geometry().center() - popup->rect().center());
}

void CQelMainWnd::releaseClosePopup() {
  if (closeWindow_) closeWindow_->deleteLater();
}

void CQelMainWnd::openSettings() {
  // Only one settings window: an existing one is shown and raised. A failed open logs, deletes the
  // new window and shows nothing.
  if (settingWindow_) {
    settingWindow_->show();
    settingWindow_->raise();
    return;
  }
  SettingWindowSetup settings;
  settings.programFolder = setup_.programFolder;
  settings.mainWindow = windowId();
  settings.autostart = setup_.autostart;
  settings.settingsFile = setup_.settingsFile;
  settings.mouseBusy = [this] { return core_->mouseBusy(); };
  // Copied at opening; later results reach an open window through showNewerVersion.
  settings.newerVersion = newerVersion_;
  // The version the check asks about, from the same folder.
  settings.versionText = QString::fromStdString(update::installedVersion(updateOptions().folder, setup_.programFolder));
  settings.checkVersion = [this] { startVersionCheck(); };
  auto* window = qtOwned<SettingWindow>(settings, hub(), this);
  window->setWindowFlag(Qt::Dialog);
  QString error;
  if (!window->open(loader_, texts_, &error)) {
    debugLog(("main window: " + error).toStdString());
    window->deleteLater();
    return;
  }
  // Blocks input to the main window while it is open.
  window->setWindowModality(Qt::WindowModal);
  settingWindow_ = window;
  window->show();
  window->move(geometry().center() - window->rect().center());
}

void CQelMainWnd::openVersionWindow() {
  if (versionWindow_) {
    versionWindow_->show();
    versionWindow_->raise();
    return;
  }
  SoftVersionContext context;
  context.programFolder = setup_.programFolder;
  context.installFolder = setup_.installFolder;
  context.settingsFile = setup_.settingsFile;
  auto* window = qtOwned<SoftVersionWindow>(std::move(context), hub(), this);
  window->setWindowFlag(Qt::Dialog);
  // Unlike the settings window it deletes itself on close, so a later click builds it anew.
  window->setAttribute(Qt::WA_DeleteOnClose);
  QString error;
  if (!window->build(loader_, &error)) {
    debugLog(("main window: " + error).toStdString());
    window->deleteLater();
    return;
  }
  window->retranslate(texts_);
  window->setStyleSheet(styleSheet());
  window->setWindowModality(Qt::WindowModal);
  versionWindow_ = window;
  window->show();
  window->move(geometry().center() - window->rect().center());
}

// 2037: the check and the hand-over run on the requester's thread; the window stays free.
// Only the settings window sends it, so its answer is always shown.
void CQelMainWnd::startUpdate(bool now) {
  const std::int64_t wParam = now ? update::kUpdateAtOnce : 0;
  // If the job cannot start now, its wParam waits in userRequestWaiting_ until the next answer. A
  // newer wait replaces an older one.
  if (!startUpdateJob(true, wParam)) userRequestWaiting_ = wParam;
}

update::UpdateRequestOptions CQelMainWnd::updateOptions() const {
  update::UpdateRequestOptions options;
  options.folder = setup_.programFolder;
  options.installFolder = setup_.installFolder;
  // The setup may adjust the options after the folders are filled in.
  if (setup_.adjustUpdate) setup_.adjustUpdate(options);
  return options;
}

void CQelMainWnd::startVersionCheck() { startUpdateJob(false, 0); }

bool CQelMainWnd::startUpdateJob(bool userRequest, std::int64_t wParam) {
  // The requester is made on first use. Its answers are posted back through fromWatchers_ before
  // updateAnswered runs.
  if (!updater_) {
    updater_ = std::make_unique<update::UpdateRequester>(updateOptions(), [this](const auto& result) {
      fromWatchers_.post([this, result] { updateAnswered(result); });
    });
  }
  // One job at a time: while one runs, nothing starts and false returns. A background check that
  // cannot start is simply dropped.
  if (updateRunning_) return false;
  const bool started = userRequest ? updater_->request(wParam) : updater_->check();
  if (!started) return false;
  updateRunning_ = true;
  // Remembered so that only a user request's answer shows a message.
  userRequestRunning_ = userRequest;
  return true;
}

void CQelMainWnd::updateAnswered(const update::UpdateRequestResult& result) {
  // The flags clear first so the waiting request below can start. For example, a user asking to
  // update during the start-up check: the check's answer only sets the red point, then startUpdate
  // runs with kUpdateAtOnce.
  const bool userRequest = userRequestRunning_;
  updateRunning_ = false;
  userRequestRunning_ = false;
  if (result.checked) showNewerVersion(result.newVersion);
  if (const auto message = update::updateMessageFor(result); userRequest && !message.textId.empty()) {
    QString text = languageText(texts_, QString::fromStdString(message.textId));
    if (message.withReason) text += QLatin1Char('\n') + QString::fromStdString(result.check.reason);
    showUpdateMessage(text);
  }
  if (userRequestWaiting_) {
    const std::int64_t wParam = *userRequestWaiting_;
    userRequestWaiting_.reset();
    startUpdate(wParam == update::kUpdateAtOnce);
  }
}

void CQelMainWnd::showNewerVersion(bool known) {
  // Kept so a settings window opened later starts with it.
  newerVersion_ = known;
  if (auto* point = findChild<QWidget*>(QStringLiteral("mainwnd_red_point"))) point->setVisible(known);
  if (auto* settings = dynamic_cast<SettingWindow*>(settingWindow_.data())) settings->setNewerVersionKnown(known);
}

void CQelMainWnd::showUpdateMessage(const QString& text) {
  if (updateBox_) updateBox_->close();
  updateBox_ = qtOwned<QMessageBox>(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
  // The reason may carry the server's words: never read them as markup.
  updateBox_->setTextFormat(Qt::PlainText);
  updateBox_->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*updateBox_);
  updateBox_->open();
}

void CQelMainWnd::destroySettingWindow() {
  if (settingWindow_) {
    settingWindow_->hide();
    settingWindow_->deleteLater();
  }
}

// Until the settings part's close popup is wired in: the same three answers, through
// the same messages (2073 twice, then 2074).
void CQelMainWnd::showBuiltInClosePopup(int option, int remind) {
  closeBox_ = qtOwned<QMessageBox>(QMessageBox::Question, windowTitle(),
                                   languageText(texts_, QStringLiteral("CloseAsk")), QMessageBox::NoButton, this);
  closeBox_->setProperty(kMessageIdProperty, QStringLiteral("CloseAsk"));
  closeBox_->setAttribute(Qt::WA_DeleteOnClose);
  makeSkinMessageBox(*closeBox_);
  // The buttons carry their text ids: a language chosen meanwhile re-words them.
  const auto button = [this](const char* id, QMessageBox::ButtonRole role) {
    QPushButton* added = closeBox_->addButton(languageText(texts_, QLatin1String(id)), role);
    added->setProperty(kTextIdProperty, QLatin1String(id));
    return added;
  };
  QPushButton* minimise = button("Minimize", QMessageBox::AcceptRole);
  QPushButton* exit = button("Exit", QMessageBox::DestructiveRole);
  closeBox_->addButton(QMessageBox::Cancel);  // worded by the window's button translator
  // option 1 makes Exit the default; any other value makes Minimize the default.
  closeBox_->setDefaultButton(option == 1 ? exit : minimise);
  auto* dontAsk = qtOwned<QCheckBox>(languageText(texts_, QStringLiteral("NotRemindAgain")));
  dontAsk->setProperty(kTextIdProperty, QStringLiteral("NotRemindAgain"));
  // remind 0 pre-ticks the box that stops the question.
  dontAsk->setChecked(remind == 0);
  closeBox_->setCheckBox(dontAsk);
  QMessageBox* box = closeBox_;
  // Cancel posts nothing. Minimize or Exit posts three messages: the choice (1 for exit, 0 for
  // minimise), then the ask flag (0 when ticked), then the close action.
  connect(box, &QMessageBox::buttonClicked, this, [this, box, minimise, exit](QAbstractButton* button) {
    if (button != minimise && button != exit) return;
    const int chosen = button == exit ? 1 : 0;
    const int ask = box->checkBox() && box->checkBox()->isChecked() ? 0 : 1;
    hub()->post(windowId(), {msg::kCloseSettings, chosen, -1, {}});
    hub()->post(windowId(), {msg::kCloseSettings, -1, ask, {}});
    hub()->post(windowId(), {msg::kCloseAction, 0, 0, {}});
  });
  closeBox_->setStyleSheet(styleSheet());
  closeBox_->open();
}

void CQelMainWnd::showOverlay(bool shown) {
  if (!overlay_) return;
  // Geometry is refreshed on each show, and raising puts it above every sibling, including
  // controls added since.
  overlay_->setGeometry(rect());
  overlay_->setVisible(shown);
  if (shown) overlay_->raise();
}

void CQelMainWnd::applyProgress(const WindowMessage& message) {
  // The run's end goes to the page whose run it was; its busy flag clears.
  if (message.wParam == msg::progress::kFinished) {
    // Both pages are asked, not only the current one.
    if (keyboardPage_ && keyboardPage_->applyProgress(message)) core_->keyboardApplyFinished();
    if (mousePage_ && mousePage_->applyProgress(message)) core_->mouseApplyFinished();
    return;
  }
  // Any other wParam is the show flag and lParam the percent. For example, (1, 40) shows the bar
  // at 40 with its text and a spinning ring, and (0, x) hides all three and stops the ring.
  const std::int64_t flag = message.wParam;
  const std::int64_t value = message.lParam;
  const bool shown = flag != 0;
  if (auto* bar = findChild<QProgressBar*>(QStringLiteral("apply_progress"))) {
    bar->setVisible(shown);
    bar->setValue(int(value));
  }
  if (auto* text = findChild<QLabel*>(QStringLiteral("text_apply"))) text->setVisible(shown);
  if (auto* ring = findChild<BusyIndicator*>(QStringLiteral("ring"))) {
    ring->setVisible(shown);
    ring->setRunning(shown);
  }
}

void CQelMainWnd::showTrayMenu() {
  if (!popupMenu(loader_, QStringLiteral("tray_menu.xml"), QCursor::pos())) {
    debugLog("main window: the notification menu could not be shown");
    return;
  }
  // The menu is worded after it appears; with several menus of that name the last one found is
  // worded.
  const auto menus = findChildren<QMenu*>(QStringLiteral("tray_menu"));
  if (!menus.isEmpty()) applyLanguageTexts(*menus.last(), texts_);
}

// ---- The window ----

void CQelMainWnd::bringToFront() {
  // showNormal undoes minimising or hiding before the window is raised and activated.
  if (isMinimized() || !isVisible()) showNormal();
  show();
  raise();
  activateWindow();
}

void CQelMainWnd::restoreWindow() {
  bringToFront();
  // Open boxes are raised after the window, the message box last, so it ends on top.
  if (closeBox_) closeBox_->raise();
  if (message_) message_->raise();
}

void CQelMainWnd::showWindow() { bringToFront(); }

void CQelMainWnd::hideWindow() {
  // Without an icon in a notification area a hidden window could not be got back.
  tray_.checkArea();  // the panel may have gone since the last look
  if (tray_.inArea()) {
    hide();
  } else {
    showMinimized();
  }
}

void CQelMainWnd::hideToNotificationArea() { hideWindow(); }

bool CQelMainWnd::reloadSkin(const std::string& skinFolder, int) {
  const QString previousFolder = loader_.skinFolder();
  loader_.setSkinFolder(QString::fromStdString((setup_.programFolder / skinFolder).string()));
  // The card is copied before rebinding and put back after, since its values come from polls that
  // a device write may pause.
  const StatusCardCopy card(*this);
  QString error;
  if (!bindLayout(&error)) {
    // The old content is still in place: the window goes on with the skin it had.
    debugLog(("skin switch: " + error).toStdString());
    // bindLayout already restored the old style sheet; the old skin folder returns here.
    loader_.setSkinFolder(previousFolder);
    return false;
  }
  card.showIn(*this);
  retranslate();
  // The home list and connection are redrawn from the core, because the new layout's controls
  // start blank.
  showDevices(core_->deviceList());
  core_->handleMessage({msg::kRefreshConnection, 0, 0, {}});
  // The shown page returns only after initialise; before it, the home tab stays.
  if (initialised_) selectPage(shownPage_);
  return true;
}

void CQelMainWnd::removeTrayIcon() { tray_.hide(); }

void CQelMainWnd::unloadFonts() { fonts_.unload(); }

void CQelMainWnd::quit() {
  // Queued, so quitting happens after the current event is handled rather than inside it.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void CQelMainWnd::closeEvent(QCloseEvent* event) {
  // Always accepted. Whether the program exits is up to the core's exit routine, and the window
  // itself is not deleted.
  event->accept();
  core_->exitRoutine();
}

void CQelMainWnd::mousePressEvent(QMouseEvent* event) {
  // The header moves the frameless window.
  if (event->button() == Qt::LeftButton && event->position().y() < kHeaderHeight && windowHandle()) {
    // The system move takes over the drag, so the base class never sees this press.
    windowHandle()->startSystemMove();
    return;
  }
  Window::mousePressEvent(event);
}

void CQelMainWnd::resizeEvent(QResizeEvent* event) {
  Window::resizeEvent(event);
  // Keeps the overlay covering the whole window.
  if (overlay_) overlay_->setGeometry(rect());
}

}  // namespace qel::ui
