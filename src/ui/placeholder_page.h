#pragma once
// A device page that later work fills in: it loads its layout ("KBKey.xml",
// "mousekey.xml", "tab_mac.xml") into its container, names the device it is for, and
// answers "WM_DeviceConfig" once the window tells it the configuration is loaded.

#include <QPointer>
#include <QString>
#include <filesystem>

#include "ui/notification.h"

class QWidget;

namespace qel::ui {

class LayoutLoader;
class Window;

class PlaceholderPage {
 public:
  PlaceholderPage(Window& window, QWidget& container, QString layoutName);

  // Loads the layout (again); false with the error naming the file.
  bool load(const LayoutLoader& loader, QString* error = nullptr);
  // The device the page now works on.
  void setDevice(const QString& name, const std::filesystem::path& deviceFolder);
  void notify(const Notification& notification);

  bool loaded() const { return root_ != nullptr; }
  int deviceConfigCount() const { return deviceConfigs_; }
  const std::filesystem::path& deviceFolder() const { return deviceFolder_; }
  const QString& layoutName() const { return layoutName_; }

 private:
  Window& window_;
  QWidget& container_;
  QString layoutName_;
  QPointer<QWidget> root_;
  QString deviceName_;
  std::filesystem::path deviceFolder_;
  int deviceConfigs_ = 0;
};

}  // namespace qel::ui
