#pragma once
// The parameter block of one device command. Callers fill it and call DeviceWrite
// or DeviceRead; a read stores the decoded answer back into the same fields.
//
// The block is byte-addressed: position 0 is the operation, 1 the sub-operation,
// 2-3 are unused, and the layout of the operation starts at position 4. Code that
// works by position (the mouse pages) uses bytes(); everything else the named
// fields. Multi-byte fields are little-endian host words; their order on the wire
// is the command table's (command_table.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qel::device {

namespace op {
inline constexpr std::uint8_t kOpen = 0;
inline constexpr std::uint8_t kStatus = 1;
inline constexpr std::uint8_t kPower = 2;
inline constexpr std::uint8_t kReportRate = 3;
inline constexpr std::uint8_t kKey = 4;
inline constexpr std::uint8_t kKeyAlternate = 5;
inline constexpr std::uint8_t kTable = 6;
inline constexpr std::uint8_t kColours = 7;
inline constexpr std::uint8_t kMacro = 8;
inline constexpr std::uint8_t kLighting = 9;
inline constexpr std::uint8_t kOption = 10;
inline constexpr std::uint8_t kRaw = 0x70;
inline constexpr std::uint8_t kRawSingle = 0x71;
inline constexpr std::uint8_t kClose = 0x80;
inline constexpr std::uint8_t kBridgeQuery = 0x81;
}  // namespace op

// Sub-operations of operation 2.
namespace power {
inline constexpr std::uint8_t kStamp = 1;  // the configuration stamp of a profile
inline constexpr std::uint8_t kSelectProfile = 2;
inline constexpr std::uint8_t kSleepTime = 3;
inline constexpr std::uint8_t kPowerDownTime = 4;
inline constexpr std::uint8_t kLineRipple = 5;  // option 5: straight line and ripple control
inline constexpr std::uint8_t kLiftOff = 6;     // option 6: the lift-off distance code
inline constexpr std::uint8_t kOption7 = 7;     // read only
}  // namespace power

// Sub-operations of operation 10.
namespace option {
inline constexpr std::uint8_t kSub1 = 1;  // carries F1's low byte
inline constexpr std::uint8_t kSub5 = 5;  // carries F2's low byte
}  // namespace option

// Sub-operations of operation 0x70 (0x71 always uses block 1).
namespace raw {
inline constexpr std::uint8_t kBlock1 = 1;
inline constexpr std::uint8_t kBlock2 = 2;
}  // namespace raw

inline constexpr std::size_t kMacroDataSize = 5840;
inline constexpr std::size_t kProductStringSize = 100;

// Operation 0: the direct open.
struct OpenLayout {
  std::array<char, kProductStringSize> productString;  // 8-bit text, NUL-terminated when shorter
  std::int32_t productId;
  std::int32_t vendorId;
};

// Operations 1, 3 and 10.
struct TripleLayout {
  std::int32_t f1;
  std::int32_t f2;
  std::int32_t f3;
};

// Operation 2.
struct PowerLayout {
  std::uint8_t index;
  std::uint8_t unused;
  std::array<std::uint16_t, 4> levels;
  std::uint16_t sleepTime;   // seconds
  std::uint16_t secondTime;  // seconds (power-down time)
  std::uint8_t option5;
  std::uint8_t option6;
  std::uint8_t option7;
};

// Operations 4 and 5.
struct KeyLayout {
  std::uint16_t keyIndex;
  std::array<std::uint8_t, 4> keyData;
  std::array<std::uint8_t, 2> unused;
  std::int32_t alternate;
};

// Operation 6.
struct TableLayout {
  std::uint8_t head;
  std::array<std::uint8_t, 3> unused1;
  std::array<std::int32_t, 8> values;
  std::uint8_t secondHead;
  std::array<std::uint8_t, 3> unused2;
  std::int32_t tail;
};

// Operation 7. Callers put 0x00BBGGRR (red in the low byte, as the keyboard's
// lighting and the mouse's device image keep colours); the command table says how
// it travels.
struct ColoursLayout {
  std::array<std::int32_t, 8> colours;
};

// Operation 8; the sub-operation is the macro number.
struct MacroLayout {
  std::uint16_t macroIndex;
  std::array<std::uint8_t, 2> unused;
  std::array<std::uint8_t, kMacroDataSize> macroData;
  std::int32_t alternate;
};

// Operation 9.
struct LightingLayout {
  std::uint8_t mode;
  std::uint8_t unused;
  std::array<std::uint8_t, 4> parameters;
  std::uint16_t common;
  std::array<std::int32_t, 8> colours;  // 0x00BBGGRR, as in ColoursLayout
};

// Operations 0x70 and 0x71.
struct RawLayout {
  std::array<std::uint8_t, 8> block1;
  std::array<std::uint8_t, 16> block2;
};

struct CommandRecord {
  CommandRecord() { clear(); }

  std::uint8_t operation;
  std::uint8_t subOperation;
  std::array<std::uint8_t, 2> unused;
  union {
    OpenLayout open;
    TripleLayout triple;
    PowerLayout power;
    KeyLayout key;
    TableLayout table;
    ColoursLayout colours;
    MacroLayout macro;
    LightingLayout lighting;
    RawLayout raw;
  };

  // Operation 1 over Bluetooth: the text handed to the bridge with F2 and F3.
  // (The block cannot hold the text's address, so it travels beside it.)
  std::string bridgeText;

  // Zeroes the block and the text.
  void clear();
  // The block by position (operation at 0, first layout field at 4).
  std::span<std::uint8_t> bytes();
  std::span<const std::uint8_t> bytes() const;
};

inline constexpr std::size_t kCommandBlockSize = 4 + sizeof(MacroLayout);  // 5852

static_assert(offsetof(TripleLayout, f2) == 4 && offsetof(TripleLayout, f3) == 8);
static_assert(offsetof(PowerLayout, levels) == 2 && offsetof(PowerLayout, sleepTime) == 10 &&
              offsetof(PowerLayout, secondTime) == 12 && offsetof(PowerLayout, option5) == 14 &&
              offsetof(PowerLayout, option7) == 16);
static_assert(offsetof(KeyLayout, keyData) == 2 && offsetof(KeyLayout, alternate) == 8);
static_assert(offsetof(TableLayout, values) == 4 && offsetof(TableLayout, secondHead) == 36 &&
              offsetof(TableLayout, tail) == 40);
static_assert(offsetof(MacroLayout, macroData) == 4 && offsetof(MacroLayout, alternate) == 4 + kMacroDataSize);
static_assert(offsetof(LightingLayout, parameters) == 2 && offsetof(LightingLayout, common) == 6 &&
              offsetof(LightingLayout, colours) == 8);
static_assert(offsetof(OpenLayout, productId) == 100 && offsetof(OpenLayout, vendorId) == 104);
static_assert(offsetof(RawLayout, block2) == 8);
static_assert(sizeof(MacroLayout) >= sizeof(OpenLayout) && sizeof(MacroLayout) >= sizeof(TableLayout));

}  // namespace qel::device
