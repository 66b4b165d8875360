#include "ui/device_page.h"
#include "ui/placeholder_page.h"

namespace qel::ui {

// Until the keyboard page is built, its layout stands alone.
std::unique_ptr<DevicePage> makeKeyboardPage(const DevicePageServices& services) {
  return std::make_unique<PlaceholderPage>(*services.window, QStringLiteral("KBKey.xml"));
}

}  // namespace qel::ui
