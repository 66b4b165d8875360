#pragma once
// The band at the top of a device page that shows its notice (device absent, a
// write that failed) with "Retry" where trying again can help. Non-modal: the page's
// controls stay usable below it. Rebuilt on the page's current root after a reload.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/page_notice.h"

namespace qel::ui {

class DeviceNoticeBar {
 public:
  // Shows the notice over root (hides the band for nullopt); retry runs on "Retry".
  void show(QWidget* root, const std::optional<shell::PageNotice>& notice, const QString& retryText,
            std::function<void()> retry);

 private:
  QPointer<QFrame> frame_;
  std::function<void()> retry_;
};

}  // namespace qel::ui
