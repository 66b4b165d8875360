// Linux key events to what the macro recorder takes: set-1 scan codes with the
// extended-key rule, and no events from auto-repeat.

#include "platform/key_event_translation.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

struct EvdevCase {
  std::uint32_t evdev;
  std::optional<std::uint32_t> scan;
};

TEST(KeyEventTranslation, EvdevCodesGiveSetOneScanCodes) {
  const EvdevCase cases[] = {
      {1, 0x01},           // Escape
      {30, 0x1E},          // A
      {28, 0x1C},          // Enter
      {29, 0x1D},          // left Control
      {42, 0x2A},          // left Shift
      {54, 0xE036},        // right Shift, as the key translator knows it
      {55, 0x37},          // keypad *
      {56, 0x38},          // left Alt
      {69, 0xE045},        // Num Lock
      {70, 0x46},          // Scroll Lock
      {83, 0x53},          // keypad point
      {84, std::nullopt},  // no key
      {86, 0x56},          // 102nd key
      {87, 0x57},          // F11
      {88, 0x58},          // F12
      {96, 0xE01C},        // keypad Enter
      {97, 0xE01D},        // right Control
      {98, 0xE035},        // keypad divide
      {99, 0xE037},        // Print Screen
      {100, 0xE038},       // right Alt
      {102, 0xE047},       // Home
      {103, 0xE048},       // Up
      {108, 0xE050},       // Down
      {111, 0xE053},       // Delete
      {119, 0x45},         // Pause
      {121, 0x7E},         // keypad comma
      {125, 0xE05B},       // left Windows
      {126, 0xE05C},       // right Windows
      {127, 0xE05D},       // App
      {0, std::nullopt},  {240, std::nullopt}, {0x10000, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scanCodeOfEvdev(c.evdev), c.scan) << c.evdev;
}

TEST(KeyEventTranslation, NativeCodesAreEvdevPlusEight) {
  EXPECT_EQ(translateKeyEvent({38, true, false}), (KeyStroke{KeyMessage::KeyDown, 0x1E}));
  EXPECT_EQ(translateKeyEvent({38, false, false}), (KeyStroke{KeyMessage::KeyUp, 0x1E}));
  EXPECT_EQ(translateKeyEvent({105, true, false}), (KeyStroke{KeyMessage::KeyDown, 0xE01D}));
  EXPECT_EQ(translateKeyEvent({62, false, false}), (KeyStroke{KeyMessage::KeyUp, 0xE036}));
  // Codes below the offset name no key.
  EXPECT_EQ(translateKeyEvent({0, true, false}), std::nullopt);
  EXPECT_EQ(translateKeyEvent({7, true, false}), std::nullopt);
  EXPECT_EQ(translateKeyEvent({92, true, false}), std::nullopt);  // evdev 84
}

TEST(KeyEventTranslation, AutoRepeatGivesNothing) {
  EXPECT_EQ(translateKeyEvent({38, true, true}), std::nullopt);
  EXPECT_EQ(translateKeyEvent({38, false, true}), std::nullopt);
}

}  // namespace
}  // namespace qel
