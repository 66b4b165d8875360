#pragma once
// What the mouse is sent: the model converted into device terms (button values by
// device button number, DPI table values, colours as 0x00BBGGRR, lighting codes,
// stamps, power settings). Filled only by convertToImage, before every write.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device/apply_rules.h"
#include "knowledge/device_stamps.h"
#include "mouse/mouse_model.h"

namespace qel::mouse {

inline constexpr int kDeviceButtonCount = 16;
inline constexpr int kImageProfiles = 4;

struct MacroIds {
  std::string groupId;
  std::string macroId;

  bool operator==(const MacroIds&) const = default;
};

struct DpiLevelImage {
  int enabled = 0;
  int value1 = 0;            // DPI table row, field 2
  int value2 = 0;            // DPI table row, field 3
  std::uint32_t colour = 0;  // 0x00BBGGRR

  bool operator==(const DpiLevelImage&) const = default;
};

struct LightingImage {
  std::uint8_t modeCode = 0;  // with the power-saving flag in bit 6
  std::uint8_t brightnessCode = 0;
  std::uint8_t speed = 0;
  std::uint8_t direction = 0;
  std::uint8_t colourEnableBits = 0;                       // bit c = colour c
  std::array<std::uint32_t, kLightColourCount> colours{};  // 0x00BBGGRR

  bool operator==(const LightingImage&) const = default;
};

struct ProfileImage {
  std::uint8_t currentDpiLevel = 0;
  std::uint8_t reportRateCode = 0;
  int fireValue = 0;
  std::array<DpiLevelImage, kDpiLevelCount> dpi{};
  LightingImage lighting;

  bool operator==(const ProfileImage&) const = default;
};

struct PowerImage {
  int sleepTime = 0;            // minutes
  int powerDownTime = 0;        // minutes
  std::uint8_t lineRipple = 0;  // bit 0 straight-line correction, bit 1 ripple control
  std::uint8_t liftOffCode = 0;
  int powerSaving = 0;

  bool operator==(const PowerImage&) const = default;
};

struct MouseDeviceImage {
  // Binding value of device button b in profile p (slot 3 is never filled).
  std::array<std::array<int, kDeviceButtonCount>, kImageProfiles> keyTable{};
  // Device button number (0-based) of page button j, j < "KeyNum"; -1 when the
  // description gives the button no device number.
  std::vector<int> keyList;
  int currentKeyIndex = 0;   // entry of keyList being sent
  int currentKeyNumber = 0;  // its device button number
  // Macro of page button i in profile p, for values of 120 and above.
  std::map<std::pair<int, int>, MacroIds> macroIds;
  // Page button values by (profile, page button index), as the conversion found them.
  std::map<std::pair<int, int>, int> pageValues;
  bool writeKeysFirst = false;
  int writeCount = 1;
  std::array<ProfileImage, kProfileCount> profiles{};
  std::uint16_t lightingModeMask = 0;
  ConfigStamps stamps{};
  PowerImage power;
  std::uint8_t targetProfile = 0;  // the profile a full write goes to
};

// The colour swap both devices share (0xAARRGGBB -> 0x00BBGGRR).
using device::deviceColour;
// Report rate index 3, 2, 1 -> 1, 2, 4 ms; anything else 8.
std::uint8_t reportRateCode(int index);
// Report rate code -> index; -1 for a code no index gives.
int reportRateIndex(int code);
// "LODHeight" by sensor chip: chip 6: 0 -> 0, 1 -> 2; chip 7: 0 -> 2, 1 -> 3; other
// values of those chips unchanged; any other chip 0.
std::uint8_t liftOffCode(int chipNumber, int lodHeight);

// Converts the model into image. Writes every field except the write-keys-first
// flag, write count, current key and target profile; a lighting mode without a
// "LEDMAP" entry keeps the image's previous mode code. A DPI step below 1 counts
// as 1; a step without a table row gives row values 0.
void convertToImage(const MouseModel& model, MouseDeviceImage& image);

}  // namespace qel::mouse
