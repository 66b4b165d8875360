// The recorder driven by injected key events and a clock the test sets.

#include "macro/macro_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "knowledge/key_scan_codes.h"
#include "macro/macro_image.h"
#include "macro_fixture.h"

namespace qel::macro {
namespace {

// Scan codes the test layout maps to text; the expectations below show A recorded as usage 4 and B
// as usage 5.
constexpr std::uint32_t kA = 0x1E;
constexpr std::uint32_t kB = 0x30;
constexpr std::uint32_t kRightCtrl = 0xE01D;
constexpr auto Down = KeyMessage::KeyDown;
constexpr auto Up = KeyMessage::KeyUp;

// A layout naming only A and B. Other keys below still get names such as "LAlt-Option" and "F4",
// so those names do not come from this map.
std::shared_ptr<const KeyboardLayout> testLayout() {
  return std::make_shared<const KeyboardLayout>("test", std::map<std::uint32_t, std::string>{{kA, "a"}, {kB, "b"}});
}

// Each test gets a fresh recorder whose clock reads the fixture's now, so at() sets the time
// stamped on an event before handing it over. keys and now are declared first so they exist when
// recorder is built from them.
struct RecorderFixture : testing::Test {
  MacVkAndText keys{testLayout()};
  std::uint32_t now = 1000;
  MacroRecorder recorder{keys, [this] { return now; }};

  // Records one event at time t.
  std::string at(std::uint32_t t, KeyMessage message, std::uint32_t scan) {
    now = t;
    return recorder.OnKeyMessage(message, scan);
  }
};

MacroEvent press(std::uint8_t usage, std::uint32_t delay) { return {status::kPress, usage, {}, delay}; }
MacroEvent release(std::uint8_t usage, std::uint32_t delay) { return {status::kRelease, usage, {}, delay}; }

// Each event's delay is the time to the next recorded event, so the press gets 1150 - 1000 = 150.
// The last event has nothing after it and keeps the 20 ms placeholder. Times mode stores rptType 0
// with one repeat.
TEST_F(RecorderFixture, PressAndReleaseWith150MsBetween) {
  recorder.StartRecording(LoopOption::Times);
  EXPECT_EQ(at(1000, Down, kA), "A");
  EXPECT_EQ(recorder.events().event(0), press(4, 20));  // the placeholder until the next event
  EXPECT_EQ(at(1150, Up, kA), "A");
  const MacroData data = recorder.StopRecording();
  EXPECT_FALSE(recorder.recording());
  ASSERT_EQ(data.num, 2);
  EXPECT_EQ(data.event(0), press(4, 150));
  EXPECT_EQ(data.event(1), release(4, 20));
  EXPECT_EQ(data.macRpt, 1);
  EXPECT_EQ(data.rptType, 0);
}

// Repeats of a held key answer "Error" and are not stored. The delays trace as follows: press A
// gets 2000 - 1000 = 1000, and press B gets 2100 - 2000 = 100 because the repeat at 2010 leaves no
// event. Release A gets 2200 - 2100 = 100, and release B, the last event, gets 20. The second
// release of A is dropped as well.
TEST_F(RecorderFixture, HeldKeyRecordsOnePressAndOneRelease) {
  recorder.StartRecording(LoopOption::Times);
  EXPECT_EQ(at(1000, Down, kA), "A");
  for (std::uint32_t t = 1500; t < 2000; t += 33) EXPECT_EQ(at(t, Down, kA), "Error");
  // Another key between the repeats: the held key's next repeat is still not a press.
  EXPECT_EQ(at(2000, Down, kB), "B");
  EXPECT_EQ(at(2010, Down, kA), "Error");
  EXPECT_EQ(at(2100, Up, kA), "A");
  EXPECT_EQ(at(2100, Up, kA), "Error");  // a second release
  EXPECT_EQ(at(2200, Up, kB), "B");
  const MacroData data = recorder.StopRecording();
  ASSERT_EQ(data.num, 4);
  EXPECT_EQ(data.event(0), press(4, 1000));
  EXPECT_EQ(data.event(1), press(5, 100));
  EXPECT_EQ(data.event(2), release(4, 100));
  EXPECT_EQ(data.event(3), release(5, 20));
}

// A release whose press was not recorded is dropped, so the first stored event is B's press, which
// still carries the placeholder delay.
TEST_F(RecorderFixture, ReleaseOfAKeyPressedBeforeTheRecordingIsDropped) {
  recorder.StartRecording(LoopOption::Times);
  EXPECT_EQ(at(1000, Up, kA), "Error");
  EXPECT_EQ(recorder.recorded(), 0);
  EXPECT_EQ(at(1100, Down, kB), "B");
  EXPECT_EQ(recorder.events().event(0), press(5, 20));
}

// SysKeyDown and SysKeyUp are stored as presses and releases, giving four events for two keys.
TEST_F(RecorderFixture, SystemKeyMessagesCountLikeKeyMessages) {
  recorder.StartRecording(LoopOption::Times);
  EXPECT_EQ(at(1000, KeyMessage::SysKeyDown, 0x38), "LAlt-Option");
  EXPECT_EQ(at(1010, KeyMessage::SysKeyDown, 0x3E), "F4");
  EXPECT_EQ(at(1020, KeyMessage::SysKeyUp, 0x3E), "F4");
  EXPECT_EQ(at(1030, Up, 0x38), "LAlt-Option");
  EXPECT_EQ(recorder.recorded(), 4);
}

// The clock counts milliseconds within a day, so 86,399,900 to 100 wraps to 86,400,000 -
// 86,399,900 + 100 = 200. A gap over 50,000 stores 50,000; this includes 86,000,000 to 1,000,000,
// which first wraps to 1,400,000. Equal times give 0.
TEST_F(RecorderFixture, DelaysWrapAtMidnightAndStopAt50Seconds) {
  struct Case {
    std::uint32_t first, second, delay;
  };
  for (const auto& c : {Case{86'399'900, 100, 200}, Case{1000, 70'000, 50'000}, Case{1000, 51'000, 50'000},
                        Case{1000, 50'999, 49'999}, Case{86'000'000, 1'000'000, 50'000}, Case{5, 5, 0}}) {
    // Restarting for each case clears the previous case's events, so macDly[0] belongs to this
    // case's press.
    recorder.StartRecording(LoopOption::Times);
    at(c.first, Down, kA);
    at(c.second, Up, kA);
    EXPECT_EQ(recorder.StopRecording().macDly[0], c.delay) << c.first << " -> " << c.second;
  }
}

// Every press is followed later by a release of the same key.
bool everyPressReleased(const MacroData& data) {
  // The count for each usage rises on a press and falls on a release; a nonzero count means an
  // unmatched press or release.
  std::map<std::uint8_t, int> down;
  for (std::size_t i = 0; i < data.num; ++i) {
    if (data.macSta[i] == status::kPress) ++down[data.macVal[i]];
    if (data.macSta[i] == status::kRelease) --down[data.macVal[i]];
  }
  return std::all_of(down.begin(), down.end(), [](const auto& entry) { return entry.second == 0; });
}

// The recorder answers "Over" once more events would not fit the device image, and it ignores
// events after that until stopped. It still leaves room to release held keys. With 200 ms steps
// each key record takes the five-byte form, so the limit comes after fewer events than with 10 ms
// steps.
TEST_F(RecorderFixture, StopsAtTheDeviceLimitWithEveryHeldKeyReleased) {
  struct Case {
    const char* what;
    std::uint32_t step;  // ms between events: above 127 a key record takes five bytes
    bool holdB;          // B is pressed first and held throughout
  };
  for (const auto& c : {Case{"short delays", 10, false}, Case{"short delays, B held", 10, true},
                        Case{"long delays, B held", 200, true}}) {
    recorder.StartRecording(LoopOption::UntilRelease);
    std::uint32_t t = 1000;
    if (c.holdB) {
      EXPECT_EQ(at(t, Down, kB), "B");
    }
    std::string answer;
    // Alternates A down and A up. The loop ends at the first "Over", and kMaxEvents bounds it if
    // the limit is never met.
    for (std::size_t n = 0; n < kMaxEvents && answer != "Over"; ++n) answer = at(t += c.step, n % 2 ? Up : Down, kA);
    EXPECT_EQ(answer, "Over") << c.what;
    EXPECT_EQ(at(t += c.step, Down, kA), "Over") << c.what;  // nothing more until stopped
    const MacroData data = recorder.StopRecording();
    const MacroImage image = BuildDeviceImage(data);
    EXPECT_TRUE(image.ok()) << c.what << ": " << image.size;
    // The image must come within 10 bytes of kMaxImageSize, which shows the recorder stopped at
    // the byte limit and not earlier.
    EXPECT_GT(image.size, kMaxImageSize - 10) << c.what;  // it did fill the device
    EXPECT_TRUE(everyPressReleased(data)) << c.what;
    if (c.holdB) {
      // B was pressed before every A event, so StopRecording releases it last, with the
      // placeholder delay.
      EXPECT_EQ(data.event(data.num - 1u), release(5, 20)) << c.what;
    }
  }
}

// StopRecording adds a release, newest key first, for each key still held, each with 20 ms. A's
// press gets 1100 - 1000 = 100, and B's press, followed only by the added releases, keeps 20.
TEST_F(RecorderFixture, StoppingByHandReleasesTheKeysStillDown) {
  recorder.StartRecording(LoopOption::Times);
  at(1000, Down, kA);
  at(1100, Down, kB);
  const MacroData data = recorder.StopRecording();
  ASSERT_EQ(data.num, 4);
  EXPECT_EQ(data.event(0), press(4, 100));
  EXPECT_EQ(data.event(1), press(5, 20));
  EXPECT_EQ(data.event(2), release(5, 20));  // the latest press is released first
  EXPECT_EQ(data.event(3), release(4, 20));
}

// OnKeyStroke takes a stroke translated from a native code offset by kXkbKeycodeOffset, and it
// records right Shift as usage 229.
TEST_F(RecorderFixture, RightShiftFromALinuxKeyEventIsRecorded) {
  recorder.StartRecording(LoopOption::Times);
  const auto stroke = translateKeyEvent({54 + kXkbKeycodeOffset, true, false});
  ASSERT_TRUE(stroke);
  EXPECT_EQ(recorder.OnKeyStroke(*stroke), "R-Shift");
  EXPECT_EQ(recorder.events().macVal[0], 229);
}

// Twelve keys are held together, each pressed and then released 5 ms apart on the fixture clock.
// This gives 24 events and leaves no key held.
TEST_F(RecorderFixture, EveryKeyHeldIsMatchedByItsRelease) {
  recorder.StartRecording(LoopOption::Times);
  const std::vector<std::uint32_t> scans{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, kRightCtrl};
  for (const auto scan : scans) EXPECT_NE(at(now + 5, Down, scan), "Error") << scan;
  EXPECT_EQ(recorder.heldKeys().size(), scans.size());
  for (const auto scan : scans) EXPECT_NE(at(now + 5, Up, scan), "Error") << scan;
  EXPECT_TRUE(recorder.heldKeys().empty());
  EXPECT_EQ(recorder.recorded(), 24);
}

// Neither the press nor the release of such a key is stored, and neither marks the key as held.
TEST_F(RecorderFixture, KeysWithoutAUsageAreNotRecorded) {
  recorder.StartRecording(LoopOption::Times);
  EXPECT_EQ(at(1000, Down, 0xE020), "Error");  // Mute
  EXPECT_EQ(at(1000, Down, 0x36), "Error");    // right Shift without its extended mark
  EXPECT_EQ(at(1010, Up, 0xE020), "Error");
  EXPECT_EQ(recorder.recorded(), 0);
  EXPECT_TRUE(recorder.heldKeys().empty());
}

// Events are refused while not recording. StartRecording drops the previous recording's events,
// held keys and loop option, so releasing a key that was held when it stopped is unmatched and
// answers "Error".
TEST_F(RecorderFixture, NewRecordingStartsAfresh) {
  EXPECT_EQ(at(1000, Down, kA), "Error");  // not recording
  recorder.StartRecording(LoopOption::Times);
  at(1000, Down, kA);
  recorder.StopRecording();  // A still held
  recorder.StartRecording(LoopOption::UntilClick);
  EXPECT_EQ(recorder.recorded(), 0);
  EXPECT_TRUE(recorder.heldKeys().empty());
  EXPECT_EQ(recorder.loopOption(), LoopOption::UntilClick);
  EXPECT_EQ(at(2000, Up, kA), "Error");  // its press belongs to the last recording
  EXPECT_EQ(at(2100, Down, kA), "A");    // a new press of the same key counts
}

// Every native code from 0 to 511 is translated as a press. Each scan code in the usage table must
// come from some native code, except the three mouse clicks, which are skipped.
TEST(MacroRecorderKeys, EveryUsageTheTranslatorKnowsCanBeRecordedFromALinuxKey) {
  std::set<std::uint32_t> reachable;
  for (std::uint32_t native = 0; native < 512; ++native) {
    if (const auto stroke = translateKeyEvent({native, true, false})) reachable.insert(stroke->scan);
  }
  for (const auto& entry : usageScanCodes()) {
    if (entry.scanCode == kScanLeftClick || entry.scanCode == kScanRightClick || entry.scanCode == kScanMiddleClick) {
      continue;
    }
    EXPECT_TRUE(reachable.contains(entry.scanCode)) << "usage " << entry.usage;
  }
}

// storeRecording needs a selected macro: before selectMacro it answers NothingSelected. Once a
// macro is selected, it takes the events and loop option with one repeat, while the other macro
// stays empty. A fresh store reading the same folder then sees the same data.
TEST(StoreRecording, TheSelectedMacroTakesTheEventsAndLoopMode) {
  test::StoreFixture fixture;
  fixture.writeMacroJson(test::macroFile({test::groupObject(
      "{G1}", u"Group", {test::macroObject("{M1}", u"Old", {press(4, 10)}), test::macroObject("{M2}", u"Other")})}));
  fixture.store.Load();
  MacroEditor editor(fixture.store);

  MacroData recorded;
  recorded.num = 2;
  recorded.setEvent(0, press(5, 150));
  recorded.setEvent(1, release(5, 20));
  EXPECT_EQ(storeRecording(editor, fixture.store, recorded, LoopOption::UntilClick), EditStatus::NothingSelected);

  ASSERT_TRUE(editor.selectMacro(0, 0));
  EXPECT_EQ(storeRecording(editor, fixture.store, recorded, LoopOption::UntilClick), EditStatus::Done);
  const MacroData& stored = fixture.store.groups()[0].macros[0].data;
  EXPECT_EQ(stored.num, 2);
  EXPECT_EQ(stored.event(0), press(5, 150));
  EXPECT_EQ(loopOptionOf(stored.rptType), LoopOption::UntilClick);
  EXPECT_EQ(stored.macRpt, 1);
  EXPECT_EQ(fixture.store.groups()[0].macros[1].data.num, 0);

  // The file holds it too.
  MacroStore reloaded(fixture.dir.path());
  reloaded.Load();
  EXPECT_EQ(reloaded.groups()[0].macros[0].data, stored);
}

}  // namespace
}  // namespace qel::macro
