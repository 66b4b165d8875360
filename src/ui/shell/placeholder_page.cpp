/*
 * Loads a named layout into a container given beforehand, writes the device's name into a
 * "placeholder_device" label, and on each DeviceConfig page notification counts it and shows the
 * device folder in "placeholder_status".
 */
#include "ui/shell/placeholder_page.h"

#include <QLabel>

#include "ui/toolkit/window.h"

namespace qel::ui {

PlaceholderPage::PlaceholderPage(Window& window, QString layoutName)
    : window_(window), layoutName_(std::move(layoutName)) {}

void PlaceholderPage::attach(QWidget& container) {
  // A new container drops the old root, so load must follow attach before the page shows anything.
  container_ = &container;
  root_ = nullptr;
}

bool PlaceholderPage::load(const LayoutLoader& loader, QString* error) {
  if (!container_) {
    if (error) *error = layoutName_ + QStringLiteral(": the page has no container");
    return false;
  }
  root_ = window_.loadInto(*container_, loader, layoutName_, error);
  showDevice();
  return root_ != nullptr;
}

void PlaceholderPage::setDevice(const PageDevice& device) {
  device_ = device;
  showDevice();
}

void PlaceholderPage::showDevice() {
  if (!root_) return;
  if (auto* label = root_->findChild<QLabel*>(QStringLiteral("placeholder_device"))) label->setText(device_.name);
}

void PlaceholderPage::notify(const Notification& notification) {
  if (!isPageNotification(notification, shell::PageNotification::DeviceConfig)) return;
  // The count grows even before the layout has loaded; only the label update needs a root.
  ++deviceConfigs_;
  if (!root_) return;
  if (auto* label = root_->findChild<QLabel*>(QStringLiteral("placeholder_status"))) {
    label->setText(
        QStringLiteral("Configuration loaded from %1").arg(QString::fromStdString(device_.deviceFolder.string())));
  }
}

}  // namespace qel::ui
