#pragma once
// Keys that play a macro, on their way to the device. The apply worker registers
// every macro key it writes and, after the key functions, writes one macro image
// per registered key. The macros are copied from the macro store on the page's
// thread before a run, so the worker never touches the store.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "device/device_link.h"
#include "keyboard/keyboard_image.h"
#include "knowledge/key_device_form.h"
#include "macro/macro_data.h"

namespace qel::macro {
class MacroStore;
}

namespace qel::keyboard {

// The device image of a macro's event block (code conversion and encoding); nullopt
// when it cannot be built (too long for the device).
using MacroImageBuilder = std::function<std::optional<std::vector<std::uint8_t>>(const macro::MacroData&)>;

// The macros an image's keys play, by (group GUID, macro GUID).
using MacroSnapshot = std::map<std::pair<std::string, std::string>, macro::MacroData>;

// Copies the macros that macro keys (codes 700 and above) of the profiles refer to;
// macros the store no longer has are left out.
MacroSnapshot snapshotMacros(std::span<const ProfileSettings> profiles, const macro::MacroStore& store);

// The loop byte of a macro key from the macro's rptType: 0 stays 0, 1 stays 1, anything else 2.
std::uint8_t macroLoopMode(std::uint8_t rptType);

class MacroKeyTransfer {
 public:
  MacroKeyTransfer(MacroSnapshot macros, MacroImageBuilder builder);
  // Registered keys point into the snapshot, which a copy would not carry along.
  MacroKeyTransfer(const MacroKeyTransfer&) = delete;
  MacroKeyTransfer& operator=(const MacroKeyTransfer&) = delete;
  MacroKeyTransfer(MacroKeyTransfer&&) = default;
  MacroKeyTransfer& operator=(MacroKeyTransfer&&) = default;

  // The key's device form: 0A loop slot 00 for a macro with events; 00 00 00 00 for
  // a macro without events or one that no longer exists (then nothing is registered).
  KeyDeviceForm registerKey(int keyIndex, const MacroRef& macro);

  // Writes one image per registered key, in registration order, each image writeCount
  // times back to back, then forgets them. An image that cannot be built is skipped
  // with a debug line. False when an image found no way to the device.
  bool writeImages(device::DeviceLink& link, int writeCount);

  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    int keyIndex;
    std::uint8_t slot;
    const macro::MacroData* data;
  };

  MacroSnapshot macros_;
  MacroImageBuilder builder_;
  std::vector<Pending> pending_;
};

}  // namespace qel::keyboard
