// The per-user copy's record of its shipped files (".shipped.json"): whatever the bytes,
// reading never throws, and a record that reads is written back to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/shipped_manifest.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qel::fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = qel::fuzz::writeScratch("res/.shipped.json", qel::fuzz::asText(data, size));
  const auto read = qel::readShippedManifest(file);
  if (read.state != qel::ManifestState::read) return 0;
  if (!qel::writeShippedManifest(file, read.manifest)) std::abort();
  const auto again = qel::readShippedManifest(file);
  if (again.state != qel::ManifestState::read || again.manifest.install != read.manifest.install ||
      again.manifest.files != read.manifest.files) {
    std::abort();
  }
  return 0;
}
