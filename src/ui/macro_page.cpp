#include "ui/device_page.h"
#include "ui/placeholder_page.h"

namespace qel::ui {

// Until the macro page is built, its layout stands alone.
std::unique_ptr<DevicePage> makeMacroPage(const DevicePageServices& services) {
  return std::make_unique<PlaceholderPage>(*services.window, QStringLiteral("tab_mac.xml"));
}

}  // namespace qel::ui
