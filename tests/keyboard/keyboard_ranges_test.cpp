// Every value of a profile against what its control and the K87 allow: refused with
// one problem naming the member and the value, or clamped to the nearest allowed value
// or the factory value.

#include "keyboard/keyboard_ranges.h"

#include <gtest/gtest.h>

#include <functional>

#include "keyboard/keyboard_session.h"
#include "keyboard_fixture.h"

namespace qel::keyboard {
namespace {

using test::KeyboardFolder;
using test::VirtualKeyboard;
using Bytes = std::vector<std::uint8_t>;

// One table row: a label for SCOPED_TRACE, a mutation that pushes exactly one value out of range,
// the single problem text that both findOutOfRange and clampToRange must return, and a check of
// the clamped profile that also gets the factory profile for rows whose replacement is a factory
// value.
struct Case {
  const char* what;
  std::function<void(ProfileSettings&)> damage;
  const char* problem;
  std::function<void(const ProfileSettings& clamped, const ProfileSettings& factory)> check;
};

// Looks the record up with at(), so the name must already be a key of the profile.
KeyRecord& key(ProfileSettings& profile, const char* name) { return profile.keys.at(name); }
const KeyRecord& key(const ProfileSettings& profile, const char* name) { return profile.keys.at(name); }

// The only macro the lookup below can return; the code under test only sees its address to learn
// that a macro exists.
const macro::MacroData kMacro{};

// The store knows one macro, {G1}/{M1}.
ProfileLimits limitsOf(const KeyboardModel& model) {
  // Only the pair {G1}/{M1} resolves; any other pair, such as {G1}/{M9} in the deleted-macro row,
  // gets nullptr and so counts as a macro the store does not have.
  return profileLimits(model, [](std::string_view group, std::string_view id) -> const macro::MacroData* {
    return group == "{G1}" && id == "{M1}" ? &kMacro : nullptr;
  });
}

// Each row starts from a fresh copy of factory profile 0 and runs the refusing check and then the
// clamping repair on it.
TEST(KeyboardRanges, EachBadValueIsNamedAndReplaced) {
  const KeyboardFolder folder;
  const KeyboardModel model = loadKeyboardModel(folder.folder());
  const ProfileLimits limits = limitsOf(model);
  const ProfileSettings& factory = model.factory[0];
  // The brightness and speed rows damage mode 2, and the mode row expects the selection to fall
  // back to 2, so both rely on mode 2 being selected in the factory profile.
  ASSERT_EQ(selectedMode(factory.lighting), 2);

  const Case cases[] = {
      {"brightness", [](ProfileSettings& p) { p.lighting[2].brightness = 100; },
       "KBled[2].brightnessvalue: 100 is outside 0..5",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(p.lighting[2].brightness, 5); }},
      {"speed", [](ProfileSettings& p) { p.lighting[2].speed = 999; }, "KBled[2].frequencyvalue: 999 is outside 0..5",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(p.lighting[2].speed, 5); }},
      {"direction", [](ProfileSettings& p) { p.lighting[9].direction = -1; },
       "KBled[9].directionsel: -1 is outside 0..3",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(p.lighting[9].direction, 0); }},
      {"colour", [](ProfileSettings& p) { p.lighting[0].colours[1].colour = 0x1000000; },
       "KBled[0].ctrl_KBLed_Col1[1]: 16777216 is outside 0..16777215",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(p.lighting[0].colours[1].colour, 0xFFFFFF); }},
      {"colour flag", [](ProfileSettings& p) { p.lighting[0].colours[6].flag = -4; },
       "KBled[0].ctrl_KBLed_Col6[0]: -4 is outside 0..1",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(p.lighting[0].colours[6].flag, 0); }},
      // Modes 12 and 13 have no code on the K87.
      {"mode", [](ProfileSettings& p) { p.lighting[0].selection = 12; },
       "KBled[0].curselmode: 12 is not a lighting mode of this keyboard",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(selectedMode(p.lighting), 2); }},
      {"key code", [](ProfileSettings& p) { key(p, "btn_KBKey_A").normalCode = 99999; },
       "KBKey.btn_KBKey_A: 99999 is not a key function",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(key(p, "btn_KBKey_A").normalCode, 4); }},
      {"Fn code", [](ProfileSettings& p) { key(p, "btn_KBKey_1").fnCode = -1; },
       "FnKey.btn_KBKey_1: -1 is not a key function",
       [](const ProfileSettings& p, const ProfileSettings& f) {
         // An invalid Fn code is replaced by that key's factory Fn code, not by zero.
         EXPECT_EQ(key(p, "btn_KBKey_1").fnCode, key(f, "btn_KBKey_1").fnCode);
         // Guards the check above: if the factory Fn code were 0, a plain zero fill would pass it
         // too.
         EXPECT_NE(key(p, "btn_KBKey_1").fnCode, 0);
       }},
      {"macro code without a binding", [](ProfileSettings& p) { key(p, "btn_KBKey_B").normalCode = 700; },
       "KBKey.btn_KBKey_B: 700 plays a macro the macro store does not have",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(key(p, "btn_KBKey_B").normalCode, 5); }},
      {"macro code of a deleted macro",
       [](ProfileSettings& p) {
         // Code 700 plays a macro, and the binding names {M9}, which the lookup does not resolve.
         key(p, "btn_KBKey_C").fnCode = 700;
         key(p, "btn_KBKey_C").fnMacro = {"{G1}", "{M9}", 1};
       },
       "FnKey.btn_KBKey_C: 700 plays a macro the macro store does not have",
       [](const ProfileSettings& p, const ProfileSettings& f) {
         // The code returns to the factory Fn code and the stale binding is cleared with it.
         EXPECT_EQ(key(p, "btn_KBKey_C").fnCode, key(f, "btn_KBKey_C").fnCode);
         EXPECT_TRUE(key(p, "btn_KBKey_C").fnMacro.empty());
       }},
      {"macro slot",
       [](ProfileSettings& p) {
         // Code 700 with a binding the store knows; only the slot, 300, is outside 0..255.
         key(p, "btn_KBKey_D").normalCode = 700;
         key(p, "btn_KBKey_D").normalMacro = {"{G1}", "{M1}", 300};
       },
       "KBKeyMacro.btn_KBKey_D.MemMacId: 300 is outside 0..255",
       [](const ProfileSettings& p, const ProfileSettings&) {
         // The macro code and binding survive; only the slot moves to the nearest allowed value,
         // 300 to 255.
         EXPECT_EQ(key(p, "btn_KBKey_D").normalCode, 700);
         EXPECT_EQ(key(p, "btn_KBKey_D").normalMacro, (MacroRef{"{G1}", "{M1}", 255}));
       }},
      {"scroll entry", [](ProfileSettings& p) { key(p, "btn_KB_Scr2_Dn0").fnCode = 0x7FFFFFFF; },
       "FnKey.btn_KB_Scr2_Dn0: 2147483647 is not a key function",
       [](const ProfileSettings& p, const ProfileSettings&) { EXPECT_EQ(key(p, "btn_KB_Scr2_Dn0").fnCode, 0); }},
  };
  // Only one value is bad in each row, so each expected problem list holds exactly one entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per row keeps earlier damage from adding extra problems.
    ProfileSettings profile = factory;
    c.damage(profile);
    // A snapshot of the damaged profile, used to prove that the finding step does not edit.
    const ProfileSettings damaged = profile;
    EXPECT_EQ(findOutOfRange(profile, limits), RangeProblems{c.problem});
    EXPECT_EQ(profile, damaged);  // refusing changes nothing

    // clampToRange edits the profile in place and reports the same problem it fixed.
    EXPECT_EQ(clampToRange(profile, factory, limits), RangeProblems{c.problem});
    c.check(profile, factory);
    // After clamping, the profile passes the refusing check, so one repair pass is enough.
    EXPECT_TRUE(findOutOfRange(profile, limits).empty());
  }
}

// Neither the shipped working profiles nor any value the lighting panel can set may be reported.
TEST(KeyboardRanges, ShippedSettingsAndEveryPanelValueAreInRange) {
  const KeyboardFolder folder;
  const KeyboardModel model = loadKeyboardModel(folder.folder());
  const ProfileLimits limits = limitsOf(model);
  // The working profiles as a whole are checked here, not just one profile.
  EXPECT_TRUE(findOutOfRange(model.working, limits).empty());
  ProfileSettings profile = model.factory[0];
  // Brightness and speed share the range 0..5, so one loop walks both. Direction cycles through
  // 0..3 by modulo; for example, value 5 gives 5 % 4 = 1.
  for (int value = 0; value <= kBrightnessMax; ++value) {
    profile.lighting[4].brightness = value;
    profile.lighting[4].speed = value;
    profile.lighting[4].direction = value % (kDirectionMax + 1);
    EXPECT_TRUE(findOutOfRange(profile, limits).empty()) << value;
  }
  // A key may always carry its own code, even one beyond the key table (extension keys).
  key(profile, "btn_KBKey_A").defaultCode = 0x5000;
  key(profile, "btn_KBKey_A").normalCode = 0x5000;
  EXPECT_TRUE(findOutOfRange(profile, limits).empty());
}

// In the all-profiles form, each problem carries the profile index. A lighting problem gets it
// before the mode index, as in [1][3]; a key problem gets it after the key name, as in [3]. The
// problems come in profile order.
TEST(KeyboardRanges, AllProfilesFormNamesTheProfileElement) {
  const KeyboardFolder folder;
  KeyboardModel model = loadKeyboardModel(folder.folder());
  model.working[1].lighting[3].brightness = 6;
  model.working[3].keys.at("btn_KBKey_Z").normalCode = 1000;
  EXPECT_EQ(findOutOfRange(model.working, limitsOf(model)),
            (RangeProblems{"KBled[1][3].brightnessvalue: 6 is outside 0..5",
                           "KBKey.btn_KBKey_Z[3]: 1000 is not a key function"}));
}

// Values that got into the model past the loads (a caller that does not check) are
// brought into range before encoding: the keyboard gets the key's factory function and
// in-range lighting and sleep time.
TEST(KeyboardRanges, NothingOutOfRangeIsEncoded) {
  // The session runs against a virtual keyboard, so the bytes it encodes can be read back from its
  // memory.
  const KeyboardFolder folder;
  VirtualKeyboard keyboard;
  KeyboardSessionOptions options;
  options.deviceFolder = folder.folder();
  options.settingsFile = folder.settings();
  options.link = &keyboard.link();
  options.stampSeed = 3;
  KeyboardSession session(options);
  session.fill();
  // A first apply of the filled settings gives the baseline bytes that the later areas are
  // compared against.
  ASSERT_TRUE(session.applyAndWait());
  auto& memory = keyboard.memory();
  // All 640 bytes of the key area of command class 0x04.
  const Bytes keys = memory.read(0x04, 0, 0, 0, 640);
  const Bytes lighting = memory.read(0x09, 0, 0, 75, 25);  // mode 2's area

  // assignFunction accepts 99999, so the bad value reaches the model and has to be handled at
  // encoding.
  ASSERT_TRUE(session.assignFunction("btn_KBKey_A", 99999));
  session.setLightingBrightness(100);  // 6 - 100 would wrap to 0xA2
  session.setLightingSpeed(999);
  session.setLightingDirection(-1);
  ASSERT_TRUE(session.applyAndWait());
  // The key area is byte for byte the baseline, so the bad code was replaced rather than encoded.
  EXPECT_EQ(memory.read(0x04, 0, 0, 0, 640), keys);
  const Bytes sent = memory.read(0x09, 0, 0, 75, 25);
  // Speed 999 is encoded as the top value.
  EXPECT_EQ(sent[0], kSpeedMax);
  // Direction -1 is encoded as 0.
  EXPECT_EQ(sent[1], 0);
  // Brightness is stored as 6 minus the value; the clamped 5 gives 1.
  EXPECT_EQ(sent[2], 6 - kBrightnessMax);
  // The rest of mode 2's area is left as it was.
  EXPECT_EQ(Bytes(sent.begin() + 3, sent.end()), Bytes(lighting.begin() + 3, lighting.end()));

  // A sleep time of 0 minutes is accepted by the request and then clamped.
  ASSERT_TRUE(session.requestSleepTime(0));
  ASSERT_TRUE(session.applyAndWait());
  // The value is stored in seconds, low byte first: 1 minute gives 60, 0.
  EXPECT_EQ(memory.read(0x02, -1, 3, 0, 2), (Bytes{60, 0}));  // one minute, the shortest the popup offers
}

}  // namespace
}  // namespace qel::keyboard
