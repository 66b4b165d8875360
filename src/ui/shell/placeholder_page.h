#pragma once
// A page that only loads its layout, names its device and counts "WM_DeviceConfig":
// what the window's tests put in place of the real pages.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <filesystem>

#include "ui/shell/device_page.h"

namespace qel::ui {

class PlaceholderPage : public DevicePage {
 public:
  PlaceholderPage(Window& window, QString layoutName);

  void attach(QWidget& container) override;
  bool load(const LayoutLoader& loader, QString* error = nullptr) override;
  bool loaded() const override { return root_ != nullptr; }
  void setDevice(const PageDevice& device) override;
  void notify(const Notification& notification) override;

  int deviceConfigCount() const { return deviceConfigs_; }
  const std::filesystem::path& deviceFolder() const { return device_.deviceFolder; }
  const QString& layoutName() const { return layoutName_; }

 private:
  void showDevice();

  Window& window_;
  QPointer<QWidget> container_;
  QString layoutName_;
  QPointer<QWidget> root_;
  PageDevice device_;
  int deviceConfigs_ = 0;
};

}  // namespace qel::ui
