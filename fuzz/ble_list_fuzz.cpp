// The encrypted Bluetooth name list "res/Home/Icons/ble.json": the file as the
// program loads it, and the decrypted document, since few mutated files decrypt.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "knowledge/ble_cipher.h"
#include "knowledge/ble_names.h"
#include "knowledge/catalogue_options.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto bytes = qel::fuzz::asText(data, size);
  qel::joinBleNames(bytes);
  const qel::CatalogueOptions options;
  std::string error;
  if (const auto plain = qel::decryptBleBytes(bytes, options.blePassPhrase, &error)) qel::joinBleNames(*plain);
  qel::fuzz::writeScratch(qel::kBleList, bytes);
  qel::LoadBleNames(qel::fuzz::scratchDir(), options);
  return 0;
}
