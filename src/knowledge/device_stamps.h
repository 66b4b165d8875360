#pragma once
// Configuration stamps: one 16-bit number 1 ... 65535 per onboard profile, kept in
// section "RANDOM" of the device description file and in the device. A device
// that reports the stamp the file holds still has the configuration last written.

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>

namespace qel {

inline constexpr int kStampCount = 4;
using ConfigStamps = std::array<std::uint16_t, kStampCount>;

// Draws stamps from a 32-bit Mersenne Twister mapped uniformly onto 1 ... 65535.
class StampGenerator {
 public:
  // Seeded from one value of the system's cryptographic random source.
  StampGenerator();
  // A fixed seed, for reproducible runs in tests.
  explicit StampGenerator(std::uint32_t seed);

  std::uint16_t next();

 private:
  std::mt19937 engine_;
  std::uniform_int_distribution<std::uint32_t> range_{1, 65535};
};

// "RANDOM"/"Profile0" ... "Profile3"; missing or non-numeric values read as 0.
ConfigStamps readStamps(const std::filesystem::path& deviceFolder);

// Writes one stamp as "%d". Profiles outside 0 ... 3 are refused.
bool writeStamp(const std::filesystem::path& deviceFolder, int profile, std::uint16_t stamp);

// Marks profiles first ... last as being written: their stamps become 0, which no
// device reports for a written configuration, so a write cut off before it ends
// is redone in full at the next check. False when the file could not be written.
bool invalidateStamps(const std::filesystem::path& deviceFolder, int first, int last);

// When all four stamps are 0, draws four new ones into stamps and writes each at
// once; returns whether it drew. A failed write keeps the drawn value in memory.
bool ensureStamps(const std::filesystem::path& deviceFolder, ConfigStamps& stamps, StampGenerator& generator);

}  // namespace qel
