// Mouse configuration files: the working and factory "MouseConfig.json" and the
// exchange files "*.Mouse.Config". What reads is turned into the device image the
// mouse is sent and written back, as the page and the apply do.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "platform/json_read.h"
#include "mouse/mouse_config_file.h"
#include "mouse/mouse_device_image.h"
#include "mouse/mouse_exchange.h"
#include "mouse/mouse_page_fill.h"

namespace {

using namespace qel::mouse;

struct Shipped {
  std::filesystem::path folder;
  MouseModel model;
};

const Shipped& shipped() {
  static const Shipped value = [] {
    Shipped s;
    s.folder = qel::fuzz::copyShipped("res/MouseDock/M7");
    s.model.description = qel::readMouseDescription(s.folder);
    loadMouseConfig(s.folder, s.model);
    return s;
  }();
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  shipped();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = qel::fuzz::writeScratch("input.Mouse.Config", qel::fuzz::asText(data, size));
  const Shipped& base = shipped();

  Json document;
  if (parseConfigFile(file, document)) {
    auto model = std::make_unique<MouseModel>(base.model);
    if (readMouseConfig(document, *model)) {
      clampDpiSteps(*model);
      disableLevelsBeyondGearNum(*model, model->main.currentProfile);
      auto image = std::make_unique<MouseDeviceImage>();
      convertToImage(*model, *image);
      // Saved and read back, what was read must come back the same.
      const auto saved = mouseConfigDocument(*model);
      auto reread = std::make_unique<MouseModel>(base.model);
      const auto again = qel::parseJson(saved.dump(4));
      if (!again || !readMouseConfig(*again, *reread) || mouseConfigDocument(*reread) != saved) __builtin_trap();
    }
  }
  // An import checks the file before it copies it; only a foreign folder is changed.
  importMouseConfig(qel::fuzz::scratchDir() / "import", "QEL M7 Mouse", file);
  return 0;
}
