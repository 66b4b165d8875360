// The catalogue archive "res/Home/Icons/Ndevice.zip" (password-protected zip) as
// the program loads it at start: extraction and the catalogue it holds.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "knowledge/catalogue.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto folder = qel::fuzz::scratchDir() / "program";
  // Each input starts from an empty extraction folder, as on a fresh install.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  qel::fuzz::writeScratch(std::string("program/") + qel::kCatalogueArchive, qel::fuzz::asText(data, size));
  qel::NullPresenceScanner scanner;
  const auto catalogue = qel::LoadCatalogue(folder, scanner);
  for (const auto& entry : catalogue.entries) qel::deviceFolderPath(folder, entry);
  return 0;
}
