#pragma once
// Keys that play a macro, on their way to the device. The apply run registers every
// macro key it writes (its key function comes from the macro transfer) and, after
// the key functions, has the macro transfer write one image per registered key. The
// macros travel in a snapshot taken from the macro store on the page's thread, so
// the run never touches the store.

#include <span>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "keyboard/keyboard_records.h"
#include "knowledge/key_device_form.h"
#include "macro/macro_transfer.h"

namespace qel::keyboard {

// Copies the macros that macro keys (codes 700 and above) of the profiles play;
// macros the store no longer has are left out.
macro::MacroSnapshot snapshotMacros(std::span<const ProfileSettings> profiles, const macro::MacroStore& store);

class MacroKeyTransfer {
 public:
  explicit MacroKeyTransfer(macro::MacroSnapshot macros) : macros_(std::move(macros)) {}

  // The key's device form: 0A loop slot 00 for a macro with events (the key is then
  // registered); 00 00 00 00 for a macro without events, one that no longer exists,
  // or one too long for the device (noted for the report: the key must not play
  // whatever its slot held before).
  KeyDeviceForm registerKey(int keyIndex, const MacroRef& macro);

  // Writes one image per registered key, in registration order, each image writeCount
  // times, then forgets the keys. The report's tooLong lists the keys registerKey
  // left without a function.
  macro::TransferReport writeImages(device::DeviceLink& link, int writeCount);

  // Keys the next writeImages reports on, written or left without a function.
  std::size_t pending() const { return pending_.size() + tooLong_.size(); }
  const macro::MacroSnapshot& macros() const { return macros_; }

 private:
  macro::MacroSnapshot macros_;
  std::vector<macro::MacroKey> pending_;
  std::vector<macro::MacroKey> tooLong_;
};

// The keys of a profile (control names, either layer) that play one of the macros
// of these keys, in name order without repeats.
std::vector<std::string> keysPlaying(const ProfileSettings& profile, std::span<const macro::MacroKey> keys);
// The keys as the user reads them: "btn_KBKey_A", "btn_KBKey_S" -> "A, S".
std::string keyListText(std::span<const std::string> controlNames);

}  // namespace qel::keyboard
