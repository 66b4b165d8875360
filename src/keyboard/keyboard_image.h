#pragma once
// The device image of the current onboard profile: what the apply worker sends,
// built from the model on the page's thread before a run.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "keyboard/keyboard_lighting.h"
#include "keyboard/keyboard_model.h"
#include "keyboard/keyboard_records.h"

namespace qel::keyboard {

// One entry of the key table or of the scroll entries: its code and, for a macro
// key, the macro it plays.
struct ImageEntry {
  int code = 0;
  MacroRef macro;

  bool operator==(const ImageEntry&) const = default;
};

struct KeyboardImage {
  std::uint8_t currentProfile = 0;
  ConfigStamps stamps{};
  LightingModeTable lightingModes;
  std::uint16_t lightingModeMask = 0;
  std::array<LightingData, kProfileCount> lighting{};
  // Normal layer at r x 8 + c for the key at matrix position r_c, the Fn layer 160 further.
  std::array<ImageEntry, kKeyTableEntries> keys{};
  // Per layer (0 normal, 1 Fn): up, down, second up, second down.
  std::array<std::array<ImageEntry, kScrollEntries>, 2> scroll{};
};

// Where a button's entry lives: a key-table index (0 ... 319) or a scroll entry
// index (0 ... 3, Fn layer 10 ... 13).
struct EntryAddress {
  enum class Kind { Key, Scroll } kind = Kind::Key;
  int index = 0;

  bool operator==(const EntryAddress&) const = default;
};

// The entry of a button of the current profile on the layer (fnLayer: "FnEn" = 1);
// nullopt for a button without a matrix position or a name the profile lacks.
std::optional<EntryAddress> entryAddress(std::string_view buttonName, const KeyRecord& record, bool fnLayer);

// The image of all keys of the current profile, the scroll entries, and every
// profile's lighting data. A key table slot that two buttons share takes the one
// later in name order. previous supplies the mode codes of profiles whose selected
// mode has none.
KeyboardImage buildKeyboardImage(const KeyboardModel& model, const SingleColourChoice& choice,
                                 const KeyboardImage* previous = nullptr);

// The entry an address names in the image.
const ImageEntry& imageEntry(const KeyboardImage& image, const EntryAddress& address);

}  // namespace qel::keyboard
