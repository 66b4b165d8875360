#pragma once
// The two kinds of device the link drives, each with its own command record and
// handle. Files, window messages and the catalogue carry device types as plain
// numbers (1 mouse, 2 keyboard, 3 pad, 0 none); they become a kind at that edge.

namespace qel::device {

enum class DeviceKind { Mouse = 1, Keyboard = 2 };

// A device type as the link routes it: the keyboard's record and handle for 2,
// the mouse's for any other number.
constexpr DeviceKind linkKindOf(int deviceType) {
  return deviceType == static_cast<int>(DeviceKind::Keyboard) ? DeviceKind::Keyboard : DeviceKind::Mouse;
}

// The kind as the device-type number files and messages use.
constexpr int deviceTypeOf(DeviceKind kind) { return static_cast<int>(kind); }

}  // namespace qel::device
