/*
 * Keeps a page's device name and folder and re-applies them each time the layout loads, so
 * setDevice() may come before or after load(). A "WM_DeviceConfig" notification is always counted,
 * and is shown in the status label once a layout is loaded.
 */
#include "ui/placeholder_page.h"

#include <QLabel>

#include "ui/window.h"

namespace qel::ui {

PlaceholderPage::PlaceholderPage(Window& window, QWidget& container, QString layoutName)
    : window_(window), container_(container), layoutName_(std::move(layoutName)) {}

bool PlaceholderPage::load(const LayoutLoader& loader, QString* error) {
  root_ = window_.loadInto(container_, loader, layoutName_, error);
  // Replays the stored device so that a setDevice() made before loading, or before a reload,
  // reaches the new label.
  if (root_) setDevice(deviceName_, deviceFolder_);
  return root_ != nullptr;
}

void PlaceholderPage::setDevice(const QString& name, const std::filesystem::path& deviceFolder) {
  deviceName_ = name;
  deviceFolder_ = deviceFolder;
  if (!root_) return;
  if (auto* label = root_->findChild<QLabel*>(QStringLiteral("placeholder_device"))) label->setText(name);
}

void PlaceholderPage::notify(const Notification& notification) {
  if (notification.type != QLatin1String("WM_DeviceConfig")) return;
  // Counted before the root check, so configurations that arrive before load() still show in
  // deviceConfigCount().
  ++deviceConfigs_;
  if (!root_) return;
  if (auto* label = root_->findChild<QLabel*>(QStringLiteral("placeholder_status"))) {
    label->setText(QStringLiteral("Configuration loaded from %1").arg(QString::fromStdString(deviceFolder_.string())));
  }
}

}  // namespace qel::ui
