#include "platform/key_event_translation.h"

namespace qel {
namespace {

constexpr std::uint32_t kExtended = 0xE000;

// Codes 1 … 83 (Escape … keypad point) keep their number, except these two.
constexpr std::uint32_t kEvdevRightShift = 54;
constexpr std::uint32_t kEvdevNumLock = 69;
constexpr std::uint32_t kLastSameNumber = 83;

struct EvdevScan {
  std::uint32_t evdev;
  std::uint32_t scan;
};

constexpr EvdevScan kOtherKeys[] = {
    {kEvdevRightShift, kExtended | 0x36},
    {kEvdevNumLock, kExtended | 0x45},
    {86, 0x56},               // 102nd key
    {87, 0x57},               // F11
    {88, 0x58},               // F12
    {89, 0x73},               // Ro
    {92, 0x79},               // Henkan
    {93, 0x70},               // Katakana/Hiragana
    {94, 0x7B},               // Muhenkan
    {96, kExtended | 0x1C},   // keypad Enter
    {97, kExtended | 0x1D},   // right Control
    {98, kExtended | 0x35},   // keypad divide
    {99, kExtended | 0x37},   // Print Screen
    {100, kExtended | 0x38},  // right Alt (AltGr)
    {102, kExtended | 0x47},  // Home
    {103, kExtended | 0x48},  // Up
    {104, kExtended | 0x49},  // Page Up
    {105, kExtended | 0x4B},  // Left
    {106, kExtended | 0x4D},  // Right
    {107, kExtended | 0x4F},  // End
    {108, kExtended | 0x50},  // Down
    {109, kExtended | 0x51},  // Page Down
    {110, kExtended | 0x52},  // Insert
    {111, kExtended | 0x53},  // Delete
    {113, kExtended | 0x20},  // Mute
    {114, kExtended | 0x2E},  // Volume down
    {115, kExtended | 0x30},  // Volume up
    {117, 0x59},              // keypad equals
    {119, 0x45},              // Pause
    {121, 0x7E},              // keypad comma
    {124, 0x7D},              // Yen
    {125, kExtended | 0x5B},  // left Windows
    {126, kExtended | 0x5C},  // right Windows
    {127, kExtended | 0x5D},  // App
    {163, kExtended | 0x19},  // Next track
    {164, kExtended | 0x22},  // Play/Pause
    {165, kExtended | 0x10},  // Previous track
    {166, kExtended | 0x24},  // Stop
};

}  // namespace

std::optional<std::uint32_t> scanCodeOfEvdev(std::uint32_t evdevCode) {
  for (const auto& key : kOtherKeys) {
    if (key.evdev == evdevCode) return key.scan;
  }
  if (evdevCode >= 1 && evdevCode <= kLastSameNumber) return evdevCode;
  return std::nullopt;
}

std::optional<KeyStroke> translateKeyEvent(const NativeKeyEvent& event) {
  if (event.autoRepeat || event.nativeScanCode < kXkbKeycodeOffset) return std::nullopt;
  const auto scan = scanCodeOfEvdev(event.nativeScanCode - kXkbKeycodeOffset);
  if (!scan) return std::nullopt;
  return KeyStroke{event.press ? KeyMessage::KeyDown : KeyMessage::KeyUp, *scan};
}

}  // namespace qel
