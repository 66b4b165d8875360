/*
 * Keeps the four configuration stamps in section RANDOM of the device feature file and draws new
 * ones. readStamps loads all four, ensureStamps fills an all-zero set from a StampGenerator and
 * writes each one, and invalidateStamps sets a range to 0 before those profiles are rewritten.
 * writeStamp checks the profile range and logs a failed write.
 */
#include "knowledge/device_stamps.h"

#include <algorithm>
#include <string>

#include "knowledge/device_feature.h"
#include "platform/debug_log.h"
#include "platform/ini_profile.h"

namespace qel {
namespace {

std::uint32_t cryptographicSeed() {
  std::random_device source;
  // A single draw from random_device seeds the Mersenne Twister; every later stamp comes from the
  // engine.
  return source();
}

std::string stampKey(int profile) { return "Profile" + std::to_string(profile); }

}  // namespace

StampGenerator::StampGenerator() : engine_(cryptographicSeed()) {}

StampGenerator::StampGenerator(std::uint32_t seed) : engine_(seed) {}

// range_ draws from 1 to 65535, so the cast to 16 bits never truncates and a drawn stamp is never
// the 0 that marks a profile as being written.
std::uint16_t StampGenerator::next() { return static_cast<std::uint16_t>(range_(engine_)); }

ConfigStamps readStamps(const std::filesystem::path& deviceFolder) {
  const auto file = deviceFeaturePath(deviceFolder);
  ConfigStamps stamps{};
  for (int p = 0; p < kStampCount; ++p) {
    stamps[p] = static_cast<std::uint16_t>(ini::readNumber(file, "RANDOM", stampKey(p)));
  }
  return stamps;
}

bool writeStamp(const std::filesystem::path& deviceFolder, int profile, std::uint16_t stamp) {
  if (profile < 0 || profile >= kStampCount) {
    debugLog("writeStamp: no onboard profile " + std::to_string(profile));
    return false;
  }
  const auto file = deviceFeaturePath(deviceFolder);
  if (!ini::writeString(file, "RANDOM", stampKey(profile), std::to_string(stamp))) {
    debugLog("writeStamp: cannot write " + stampKey(profile) + " to " + file.string());
    return false;
  }
  return true;
}

bool invalidateStamps(const std::filesystem::path& deviceFolder, int first, int last) {
  bool written = true;
  // The range is clipped to 0 … 3: first -2 and last 1 writes profiles 0 and 1. The write comes
  // before && so every profile is tried even after a failure.
  for (int p = std::max(first, 0); p <= last && p < kStampCount; ++p)
    written = writeStamp(deviceFolder, p, 0) && written;
  return written;
}

bool ensureStamps(const std::filesystem::path& deviceFolder, ConfigStamps& stamps, StampGenerator& generator) {
  // A single nonzero stamp keeps the whole set: {0, 5, 0, 0} returns false and draws nothing.
  if (std::any_of(stamps.begin(), stamps.end(), [](std::uint16_t s) { return s != 0; })) return false;
  for (int p = 0; p < kStampCount; ++p) {
    stamps[p] = generator.next();
    writeStamp(deviceFolder, p, stamps[p]);
  }
  return true;
}

}  // namespace qel
