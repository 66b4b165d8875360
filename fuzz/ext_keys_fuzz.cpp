// A device folder's extension keys, "/Config/ExtKeys.json".

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "knowledge/ext_keys.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Each run replaces the previous input, so the reader sees only these bytes.
  qel::fuzz::writeScratch("device/Config/ExtKeys.json", qel::fuzz::asText(data, size));
  // The reader is given the device folder and finds the file below it.
  qel::readExtKeys((qel::fuzz::scratchDir() / "device").string());
  return 0;
}
