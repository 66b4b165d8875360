/*
 * Implements the base window. The constructor registers with the hub when given one and installs a
 * zero-margin vertical layout for the single content widget. Everything loaded, whether whole
 * content, a page, a part or a popup menu, goes through adopt(), so its controls report to
 * notify() through the NotifyAdapter and its options join options_. Replaced widgets are forgotten
 * by the option groups and deleted later, since one may be sending the notification being handled.
 * The first show queues a windowInit notification.
 */
#include "ui/toolkit/window.h"

#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/debug_log.h"
#include "ui/toolkit/custom_container.h"
#include "ui/toolkit/detach_widget.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

}  // namespace

// The lambda calls notify() virtually when a notification arrives, so derived overrides are
// reached although the adapter is built in the base constructor.
Window::Window(QtMessageHub* hub, QWidget* parent)
    : QWidget(parent),
      hub_(hub),
      adapter_(std::make_unique<NotifyAdapter>([this](const Notification& n) { notify(n); })),
      options_(*this) {
  // Without a hub id_ stays kNoWindow and the destructor skips detach().
  if (hub_) id_ = hub_->attach(*this);
  // Owned by this widget; loadLayout() relies on layout() being this one.
  auto* fill = qtOwned<QVBoxLayout>(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->setSpacing(0);
}

Window::~Window() {
  // The adapter goes with the members, before QWidget deletes the controls, so a
  // control dying late notifies nobody.
  if (hub_) hub_->detach(id_);
}

bool Window::loadLayout(const LayoutLoader& loader, const QString& layoutName, QString* error) {
  return loadLayout(loader, layoutName, LayoutLoadOptions{}, error);
}

bool Window::loadLayout(const LayoutLoader& loader, const QString& layoutName, const LayoutLoadOptions& options,
                        QString* error) {
  LoadedLayout loaded = loader.load(layoutName, options);
  if (!loaded) {
    setError(error, loaded.error);
    return false;
  }
  if (content_) {
    // The old content may be what asked for the new one (a skin switch from a click): delete it later.
    options_.forget(content_);
    layout()->removeWidget(content_);
    detachAndDeleteLater(*content_);
  }
  QWidget& root = *loaded.root;
  // The window takes the root's name, its title only when set, and its size.
  setObjectName(root.objectName());
  if (!root.windowTitle().isEmpty()) setWindowTitle(root.windowTitle());
  resize(root.size());
  adopt(root);
  // addWidget() reparents the root under this window; content_, a QPointer, becomes null if Qt
  // deletes it.
  content_ = loaded.root.release();
  layout()->addWidget(content_);
  return true;
}

QWidget* Window::loadInto(QWidget& container, const LayoutLoader& loader, const QString& layoutName, QString* error) {
  std::unique_ptr<QWidget> part = createPart(loader, layoutName, error);
  if (!part) return nullptr;
  QWidget* handle = part.get();
  // A CustomContainer holds its content itself: the old content is only forgotten by the option
  // groups, and the new part goes to setContent().
  if (auto* custom = qobject_cast<CustomContainer*>(&container)) {
    options_.forget(custom->content());
    custom->setContent(std::move(part));
    return handle;
  }
  // In a plain container every direct child widget goes, deleted later for the same reason as in
  // loadLayout().
  for (QWidget* old : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    options_.forget(old);
    detachAndDeleteLater(*old);
  }
  // A container with no layout gets a zero-margin vertical one so the page fills it.
  if (!container.layout()) {
    auto* fill = qtOwned<QVBoxLayout>(&container);
    fill->setContentsMargins(0, 0, 0, 0);
  }
  container.layout()->addWidget(part.release());
  return handle;
}

std::unique_ptr<QWidget> Window::createPart(const LayoutLoader& loader, const QString& layoutName, QString* error) {
  LoadedLayout loaded = loader.load(layoutName);
  if (!loaded) {
    setError(error, loaded.error);
    return nullptr;
  }
  // Adopted before it is returned, so the part is already wired to this window when the caller
  // places it.
  adopt(*loaded.root);
  return std::move(loaded.root);
}

void Window::adopt(QWidget& part) {
  options_.adopt(&part);
  adapter_->attach(&part);
}

bool Window::popupMenu(const LayoutLoader& loader, const QString& layoutName, const QPoint& globalPosition) {
  LoadedLayout loaded = loader.load(layoutName);
  if (!loaded) return false;
  auto* menu = qobject_cast<QMenu*>(loaded.root.get());
  if (!menu) {
    debugLog(("layout: " + loader.pathFor(layoutName) + ": the top widget is not a QMenu").toStdString());
    return false;
  }
  // Released only after the type check; otherwise the unique_ptr deletes a root that is not a
  // menu.
  loaded.root.release();
  menu->setParent(this, menu->windowFlags());  // owned by the window; a menu stays a popup
  // Deleted once back in the event loop, after the chosen action has been told.
  connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
  adapter_->attachMenu(*menu);
  menu->popup(globalPosition);
  return true;
}

void Window::notify(const Notification&) {}

std::int64_t Window::handleMessage(const WindowMessage&) { return 0; }

void Window::handleTimer(int) {}

void Window::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only the first show notifies; hiding and showing again does not repeat windowInit.
  if (initNotified_) return;
  initNotified_ = true;
  // After the show has been laid out and painted, as a window's first notification.
  QTimer::singleShot(0, this, [this] {
    Notification init;
    init.type = notify::windowInit;
    // The sender is the loaded content when there is one, otherwise the window itself.
    init.senderName = content_ ? content_->objectName() : objectName();
    init.sender = content_ ? static_cast<QObject*>(content_.data()) : this;
    notify(init);
  });
}

void Window::logMissingControl(const QString& name, const char* className) const {
  debugLog(
      ("window '" + objectName() + "': no control '" + name + "' of class " + QLatin1String(className)).toStdString());
}

}  // namespace qel::ui
