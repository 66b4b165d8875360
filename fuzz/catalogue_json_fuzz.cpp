// The device catalogue document "Ndevice.json".

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "knowledge/catalogue_json.h"

// libFuzzer calls this once before the first input, so the log is silenced for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> problems;
  // The problems gathered here are never read; only that parsing and the duplicate check below get
  // through any input is under test.
  const auto entries = qel::parseCatalogueJson(qel::fuzz::asText(data, size), problems);
  qel::duplicateDeviceIds(entries);
  return 0;
}
