// The device description "/Config/DeviceFeature.ini" as the keyboard page, the
// mouse page and the main window read it, with its configuration stamps.

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "knowledge/device_feature.h"
#include "knowledge/device_stamps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qel::fuzz::writeScratch("device/Config/DeviceFeature.ini", qel::fuzz::asText(data, size));
  const auto folder = qel::fuzz::scratchDir() / "device";
  const auto keyboard = qel::readKeyboardDescription(folder);
  qel::lightingModeMask(keyboard.lightingModes);
  qel::readMouseDescription(folder);
  qel::readLightingModeLists(folder);
  qel::readMainWindowLookups(folder);
  qel::readStamps(folder);
  return 0;
}
