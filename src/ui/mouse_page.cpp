#include "ui/device_page.h"
#include "ui/placeholder_page.h"

namespace qel::ui {

// Until the mouse page is built, its layout stands alone.
std::unique_ptr<DevicePage> makeMousePage(const DevicePageServices& services) {
  return std::make_unique<PlaceholderPage>(*services.window, QStringLiteral("mousekey.xml"));
}

}  // namespace qel::ui
