/*
 * Exposes the command record as a raw block of kCommandBlockSize bytes from operation on, which
 * clear() zeroes and bytes() spans.
 */
#include "device/command_record.h"

#include <cstring>
#include <type_traits>

namespace qel::device {

// bytes() walks the block from the operation byte on.
static_assert(std::is_standard_layout_v<CommandRecord>);
static_assert(offsetof(CommandRecord, key) == 4);
// The text must lie past the block, or zeroing the block would overwrite the string object.
static_assert(offsetof(CommandRecord, bridgeText) >= kCommandBlockSize);

void CommandRecord::clear() {
  std::memset(static_cast<void*>(bytes().data()), 0, kCommandBlockSize);
  bridgeText.clear();
}

std::span<std::uint8_t> CommandRecord::bytes() {
  return {reinterpret_cast<std::uint8_t*>(&operation), kCommandBlockSize};
}

std::span<const std::uint8_t> CommandRecord::bytes() const {
  return {reinterpret_cast<const std::uint8_t*>(&operation), kCommandBlockSize};
}

}  // namespace qel::device
