/*
 * Makes random GUID texts. NewGuid fills 16 bytes from getrandom, sets the version and variant
 * bits, and hands the bytes to formatGuid for upper-case hex.
 */
#include "macro/macro_guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/debug_log.h"

namespace qel::macro {

std::string formatGuid(const unsigned char (&b)[16]) {
  // The first three fields are read little-endian, so bytes 01 02 03 04 print as "04030201". Bytes
  // 8 to 15 print in stored order.
  const std::uint32_t data1 = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  const unsigned data2 = b[4] | (b[5] << 8);
  const unsigned data3 = b[6] | (b[7] << 8);
  // 36 characters plus the terminating null.
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1, data2, data3, b[8], b[9],
                b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

std::optional<std::string> NewGuid() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted, so the loop runs until all 16
  // are filled.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      debugLog("generate guid failed!");
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  // Version 4, variant 1, as the system's GUID generator makes them.
  bytes[7] = static_cast<unsigned char>((bytes[7] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  return formatGuid(bytes);
}

}  // namespace qel::macro
