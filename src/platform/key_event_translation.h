#pragma once
// Key events as the macro recorder takes them: a message (key down or key up) and
// a PC scan code, set 1, with 0xE000 added to the low byte of an extended key
// (0xE01D is the right Control key).
//
// The recording window grabs the keyboard and receives the window system's native
// key codes. On Linux (X11 and Wayland alike) a native code is the Linux input
// event code plus 8. A key counts as extended when the set-1 keyboard sends it with
// the E0 prefix; Pause arrives as plain 0x45 and Num Lock as 0xE045, as a
// low-level keyboard hook reports them; the right Shift key arrives as 0xE036, the
// code the key translator knows it by.

#include <cstdint>
#include <optional>

namespace qel {

enum class KeyMessage : std::uint32_t {
  KeyDown = 0x0100,
  KeyUp = 0x0101,
  SysKeyDown = 0x0104,  // a key pressed while Alt is held
  SysKeyUp = 0x0105,
};

inline bool isKeyDownMessage(KeyMessage message) {
  return message == KeyMessage::KeyDown || message == KeyMessage::SysKeyDown;
}

struct KeyStroke {
  KeyMessage message = KeyMessage::KeyDown;
  std::uint32_t scan = 0;

  bool operator==(const KeyStroke&) const = default;
};

inline constexpr std::uint32_t kXkbKeycodeOffset = 8;

// The set-1 scan code of a Linux input event code (KEY_A = 30 gives 0x1E);
// nullopt for a code no PC keyboard key sends.
std::optional<std::uint32_t> scanCodeOfEvdev(std::uint32_t evdevCode);

// A key event as the window system delivers it.
struct NativeKeyEvent {
  std::uint32_t nativeScanCode = 0;  // X11/xkb key code: evdev code + 8
  bool press = true;
  bool autoRepeat = false;  // generated while the key is held
};

// nullopt when there is nothing to record: a key without a scan code, or an event
// the key's auto-repeat generated (a held key records one press).
std::optional<KeyStroke> translateKeyEvent(const NativeKeyEvent& event);

}  // namespace qel
