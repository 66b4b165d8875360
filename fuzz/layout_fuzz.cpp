// Layout description files (control positions and visibility on a device picture).

#include <cstddef>
#include <cstdint>

#include "app/layout_description.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto layout = qel::parseLayoutDescription(qel::fuzz::asText(data, size), "fuzz");
  for (const auto& control : layout.controls) {
    control->visibility();
    control->position();
  }
  layout.controlNames();
  return 0;
}
