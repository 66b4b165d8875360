/*
 * Checks the readers and writers of the device description file, which sits under
 * Config/DeviceFeature.ini below a device folder. Each test writes INI text into a fresh temporary
 * folder, calls a reader or writer with that folder, and compares the parsed structures or the raw
 * file text. Parameterised suites pin the defaults and limits for the write count, the lighting
 * mode table and mask, and damaged files. Writers rewrite one key while keeping the others, and
 * stamps are drawn and stored only when all four read as zero.
 */
#include "knowledge/device_feature.h"

#include <gtest/gtest.h>

#include <string>

#include "knowledge/device_feature_keys.h"
#include "knowledge/device_stamps.h"
#include "platform/debug_log.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

class DeviceFeatureTest : public ::testing::Test {
 protected:
  // The readers take this device folder, not the file path; the file lives at
  // Config/DeviceFeature.ini below it.
  std::filesystem::path folder() const { return dir_ / "Dock/Dev"; }
  // Puts text at the exact path the readers look in, so a test controls the whole file content.
  void writeIni(std::string_view text) const { dir_.write("Dock/Dev/Config/DeviceFeature.ini", text); }
  // Returns the raw file, so a test can check how a writer formatted a key, not only what a reader
  // makes of it.
  std::string iniText() const { return dir_.read("Dock/Dev/Config/DeviceFeature.ini"); }

  // A new directory for each test, so every test starts with no description file.
  test::TempDir dir_;
};

// --- Write count -------------------------------------------------------------------

struct WriteTimesCase {
  // Used as the gtest case name through the lambda given to INSTANTIATE_TEST_SUITE_P.
  const char* name;
  const char* ini;
  // The value both readers must report; 4 is the default whenever the key gives no positive
  // number.
  int expected;
};

class WriteTimesTest : public DeviceFeatureTest, public ::testing::WithParamInterface<WriteTimesCase> {};

// Both descriptions read the same key, so one table of cases covers both.
TEST_P(WriteTimesTest, KeyboardAndMouseReadTheSameCount) {
  writeIni(GetParam().ini);
  EXPECT_EQ(readKeyboardDescription(folder()).writeTimes, GetParam().expected);
  EXPECT_EQ(readMouseDescription(folder()).writeTimes, GetParam().expected);
}

// A missing section, zero, a negative value or text all fall back to 4. The last case shows that
// section and key names match in any case, and that the leading integer of " 3x" is read as 3 with
// the rest ignored.
INSTANTIATE_TEST_SUITE_P(Cases, WriteTimesTest,
                         ::testing::Values(WriteTimesCase{"NoConfigSection", "[Init]\nFnEn=1\n", 4},
                                           WriteTimesCase{"Zero", "[Config]\nWriteTimes=0\n", 4},
                                           WriteTimesCase{"Negative", "[Config]\nWriteTimes=-3\n", 4},
                                           WriteTimesCase{"NotANumber", "[Config]\nWriteTimes=often\n", 4},
                                           WriteTimesCase{"One", "[Config]\nWriteTimes=1\n", 1},
                                           WriteTimesCase{"TrailingText", "[config]\nwritetimes= 3x\n", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Lighting mode table and mask --------------------------------------------------

struct LightingCase {
  const char* name;
  const char* ledmap;
  // Maps the LEDn index to its low-byte mode code; indices whose code reads as zero are absent.
  LightingModeTable table;
  // Bit (code - 0x81) is set for each mode code; bits outside the 16-bit mask are dropped.
  std::uint16_t mask;
};

class LightingTest : public DeviceFeatureTest, public ::testing::WithParamInterface<LightingCase> {};

// The same [LEDMAP] parse has to come out alike from the keyboard, mouse and main window readers.
TEST_P(LightingTest, TableAndMask) {
  writeIni(std::string("[LEDMAP]\n") + GetParam().ledmap);
  const auto keyboard = readKeyboardDescription(folder());
  EXPECT_EQ(keyboard.lightingModes, GetParam().table);
  EXPECT_EQ(keyboard.lightingModeMask, GetParam().mask);
  const auto mouse = readMouseDescription(folder());
  EXPECT_EQ(mouse.lightingModes, GetParam().table);
  EXPECT_EQ(mouse.lightingModeMask, GetParam().mask);
  EXPECT_EQ(readMainWindowLookups(folder()).lightingModes, GetParam().table);
}

// For example, code 144 is 0x90, and 0x90 - 0x81 = 15 gives 0x8000, while 0x91 would need bit 16
// and leaves the mask at 0. 385 is 0x181, so only 0x81 is kept. Only LED0 to LED13 are read.
// "0x85" reads as its leading 0, so it is left out like a zero entry. In the last case 0x81, 0x82,
// 0x84 and 0x8C set bits 0, 1, 3 and 11: 0x0001 + 0x0002 + 0x0008 + 0x0800 = 0x080B.
INSTANTIATE_TEST_SUITE_P(
    Cases, LightingTest,
    ::testing::Values(LightingCase{"FirstCodeSetsBitZero", "LED0_MAP=129\n", {{0, 0x81}}, 0x0001},
                      LightingCase{"ZeroEntryLeavesModeOut", "LED2_MAP=130\nLED3_MAP=0\n", {{2, 0x82}}, 0x0002},
                      LightingCase{"Code0x90SetsBit15", "LED13_MAP=144\n", {{13, 0x90}}, 0x8000},
                      LightingCase{"BitSixteenLeavesNoTrace", "LED1_MAP=145\n", {{1, 0x91}}, 0},
                      LightingCase{
                          "CodeBelow0x81WrapsAround", "LED1_MAP=128\nLED2_MAP=1\n", {{1, 0x80}, {2, 0x01}}, 0x0001},
                      LightingCase{"CodeAbove255KeepsLowByte", "LED4_MAP=385\n", {{4, 0x81}}, 0x0001},
                      LightingCase{"FifteenthKeyIsNotRead", "LED14_MAP=129\n", {}, 0},
                      LightingCase{"NotANumber", "LED0_MAP=on\nLED5_MAP=0x85\n", {}, 0},
                      LightingCase{"SeveralModes",
                                   "LED0_MAP=129\nLED1_MAP=130\nLED3_MAP=132\nLED12_MAP=140\n",
                                   {{0, 0x81}, {1, 0x82}, {3, 0x84}, {12, 0x8C}},
                                   0x080B}),
    [](const auto& info) { return std::string(info.param.name); });

// [LEDEN] values split on commas and keep empty fields, as in the leading "" for key 1. An empty
// value (key 3) and any key above 13 produce no entry.
TEST_F(DeviceFeatureTest, LightingModeListsKeepPresentModesOnly) {
  writeIni("[LEDEN]\n0=HLayout_Dir,Static,0\n1=,Breath,1\n3=\n13=HLayout_Speed\n14=ignored,x,1\n");
  const auto lists = readLightingModeLists(folder());
  const LightingModeLists expected{
      {0, {"HLayout_Dir", "Static", "0"}}, {1, {"", "Breath", "1"}}, {13, {"HLayout_Speed"}}};
  EXPECT_EQ(lists, expected);

  // A second read after rewriting the file shows only the new keys, so nothing from the first read
  // carries over.
  writeIni("[LEDEN]\n2=a,b,c\n");
  EXPECT_EQ(readLightingModeLists(folder()), (LightingModeLists{{2, {"a", "b", "c"}}}));
}

// --- Keyboard ----------------------------------------------------------------------

TEST_F(DeviceFeatureTest, KeyboardDescriptionReadsEveryValue) {
  // Covers every section the keyboard description reads from, in a single file.
  writeIni(
      "[Init]\nFnEn=1\n[Config]\nWriteTimes=2\n[LEDMAP]\nLED0_MAP=129\nLED1_MAP=132\n"
      "[RANDOM]\nProfile0=1\nProfile1=65535\nProfile2=65537\nProfile3=-1\n");
  const auto keyboard = readKeyboardDescription(folder());
  EXPECT_EQ(keyboard.fnEn, 1);
  EXPECT_EQ(keyboard.writeTimes, 2);
  // 129 and 132 set bits 0 and 3, giving 0x0009.
  EXPECT_EQ(keyboard.lightingModeMask, 0x0009);
  // Stamps keep the low 16 bits of what the file holds.
  EXPECT_EQ(keyboard.stamps, (ConfigStamps{1, 65535, 1, 65535}));
}

// The round trip shows that writeFnEn stores the value as plain "FnEn=0" in [Init].
TEST_F(DeviceFeatureTest, FnEnFollowsTheProfileIntRules) {
  writeIni("[Init]\nFnEn=1\n");
  EXPECT_EQ(readFnEn(folder()), 1);
  ASSERT_TRUE(writeFnEn(folder(), 0));
  EXPECT_EQ(readFnEn(folder()), 0);
  EXPECT_NE(iniText().find("FnEn=0"), std::string::npos);
}

// --- Mouse -------------------------------------------------------------------------

TEST_F(DeviceFeatureTest, MouseDescriptionReadsEveryValue) {
  // KeyNum sits in [KEYMAP] among the K keys, and ChipType=7 selects [Chip7] for the DPI rows, so
  // [Chip6] must be ignored.
  writeIni(
      "[KEYMAP]\nK1_MAP=1\nK2_MAP=2\nK12_MAP=9\nK1_DEF=1\nK2_DEF=3\nK12_DEF=12\nKeyNum=7\n"
      "[Config]\nWriteTimes=3\nLED_MODE_SW_EN=1\nUI_DPI_GEAR_NUM=6\nChipType=7\n"
      "RemoteFirmWareVersion=V1.2.3-beta\nRemoteCustomVersion=CUSTOMER-0001-ABCDEF\nDongleFirmWareVersion=D1\n"
      "[Chip7]\nDPI_GEAR_NUM=3\n1=\t100\t,2,0\n2=200,4,0\n3=400,8,1\n"
      "[Chip6]\nDPI_GEAR_NUM=1\n1=999,9,9\n"
      "[RANDOM]\nProfile2=7\n");
  const auto mouse = readMouseDescription(folder());
  // K1 to K12 map to array slots 0 to 11, and buttons without a key stay 0.
  EXPECT_EQ(mouse.buttonNumbers, (std::array<int, 12>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
  EXPECT_EQ(mouse.buttonDefaults, (std::array<int, 12>{1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12}));
  EXPECT_EQ(mouse.keyNum, 7);
  EXPECT_EQ(mouse.writeTimes, 3);
  EXPECT_EQ(mouse.ledModeSwitchEnable, 1);
  EXPECT_EQ(mouse.uiDpiGearNum, 6);
  EXPECT_EQ(mouse.chipNumber, 7);
  // The remote firmware version is cut to 8 characters and the custom version to 16, while the
  // shorter dongle version is kept whole.
  EXPECT_EQ(mouse.remoteFirmwareVersion, "V1.2.3-b");
  EXPECT_EQ(mouse.remoteCustomVersion, "CUSTOMER-0001-AB");
  EXPECT_EQ(mouse.dongleFirmwareVersion, "D1");
  EXPECT_EQ(mouse.dpiGearNum, 3);
  // Rows are keyed from 1 to DPI_GEAR_NUM; the tabs around "100" are trimmed from the label.
  ASSERT_EQ(mouse.dpiRows.size(), 3u);
  EXPECT_EQ(mouse.dpiRows.at(1).label, "100");
  EXPECT_EQ(mouse.dpiRows.at(1).value1, 2);
  EXPECT_EQ(mouse.dpiRows.at(3).label, "400");
  EXPECT_EQ(mouse.dpiRows.at(3).value1, 8);
  EXPECT_EQ(mouse.dpiRows.at(3).value2, 1);
  // Only Profile2 is present, so the other three stamps read as 0.
  EXPECT_EQ(mouse.stamps, (ConfigStamps{0, 0, 7, 0}));
}

// The cut counts UTF-16 code units, not UTF-8 bytes: é takes one unit, the emoji two, and "12345"
// fills the last five of eight.
TEST_F(DeviceFeatureTest, VersionTextsAreCutInUtf16Units) {
  // Eight units: the emoji takes two.
  writeIni(
      "[Config]\nRemoteFirmWareVersion=\xC3\xA9\xF0\x9F\x98\x80"
      "12345678\n");
  EXPECT_EQ(toUtf16(readMouseDescription(folder()).remoteFirmwareVersion),
            u"\u00e9\U0001F600"
            u"12345");
}

// The gear count, not the keys present, decides how many rows are read, so zero reads none even
// though row 1 exists.
TEST_F(DeviceFeatureTest, DpiGearNumZeroReadsNoRow) {
  writeIni("[Config]\nChipType=6\n[Chip6]\nDPI_GEAR_NUM=0\n1=100,2,0\n");
  const auto mouse = readMouseDescription(folder());
  EXPECT_EQ(mouse.dpiGearNum, 0);
  EXPECT_TRUE(mouse.dpiRows.empty());
}

// With no ChipType the reader uses [Chip0]. A row with fewer than three fields fills the rest with
// "" or 0, a missing row (3) still counts toward the size, and fields after the third are ignored.
TEST_F(DeviceFeatureTest, ShortOrMissingDpiRowsReadAsEmptyAndZero) {
  writeIni("[Chip0]\nDPI_GEAR_NUM=4\n1=800\n2=1600,32\n4=,,5,extra\n");
  const auto rows = readMouseDescription(folder()).dpiRows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.at(1).label, "800");
  EXPECT_EQ(rows.at(1).value1, 0);
  EXPECT_EQ(rows.at(2).value1, 32);
  EXPECT_EQ(rows.at(2).value2, 0);
  EXPECT_EQ(rows.at(3).label, "");
  EXPECT_EQ(rows.at(3).value1, 0);
  EXPECT_EQ(rows.at(4).value2, 5);
}

// A huge count is capped at kMaxDpiRows and a negative one becomes 0, so the row map never grows
// past the cap.
TEST_F(DeviceFeatureTest, HugeOrNegativeDpiGearNumIsBounded) {
  writeIni("[Chip0]\nDPI_GEAR_NUM=2000000000\n1=100,1,0\n");
  const auto huge = readMouseDescription(folder());
  EXPECT_EQ(huge.dpiGearNum, kMaxDpiRows);
  EXPECT_EQ(huge.dpiRows.size(), static_cast<std::size_t>(kMaxDpiRows));
  EXPECT_EQ(huge.dpiRows.at(1).value1, 1);

  writeIni("[Chip0]\nDPI_GEAR_NUM=-5\n1=100,1,0\n");
  const auto negative = readMouseDescription(folder());
  EXPECT_EQ(negative.dpiGearNum, 0);
  EXPECT_TRUE(negative.dpiRows.empty());
}

// Factory values come from profile_resetN keys and applied values from profileN keys, both in
// [ChipResetN]. Short lists are padded with 0 and a non-numeric field reads as 0.
TEST_F(DeviceFeatureTest, MouseDpiValuesRoundTripInTheirFormat) {
  writeIni("[ChipReset7]\nprofile_reset0=4,8,16,32,48,64,80,100\nprofile_reset1=1,2\nprofile_reset2=x,3\n");
  const auto factory = readMouseDpiValues(folder(), 7, DpiValueSet::Factory);
  EXPECT_EQ(factory[0], (std::array<int, 8>{4, 8, 16, 32, 48, 64, 80, 100}));
  EXPECT_EQ(factory[1], (std::array<int, 8>{1, 2, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(factory[2], (std::array<int, 8>{0, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(readMouseDpiValues(folder(), 7, DpiValueSet::Applied), MouseDpiValues{});

  // The writer stores all eight values of each profile, padding included, under the applied
  // profileN keys only.
  ASSERT_TRUE(writeMouseDpiValues(folder(), 7, factory));
  EXPECT_NE(iniText().find("profile0=4,8,16,32,48,64,80,100"), std::string::npos);
  EXPECT_NE(iniText().find("profile1=1,2,0,0,0,0,0,0"), std::string::npos);
  EXPECT_EQ(readMouseDpiValues(folder(), 7, DpiValueSet::Applied), factory);
  // The factory keys are never touched by the writer.
  EXPECT_EQ(readMouseDpiValues(folder(), 7, DpiValueSet::Factory), factory);
  // Chip 6 has no section, so its applied values are all zero.
  EXPECT_EQ(readMouseDpiValues(folder(), 6, DpiValueSet::Applied), MouseDpiValues{});
}

// Extra values after the eighth are dropped, not rejected.
TEST_F(DeviceFeatureTest, ListsLongerThanEightValuesKeepTheFirstEight) {
  writeIni("[ChipReset1]\nprofile0=1,2,3,4,5,6,7,8,9,10\n");
  EXPECT_EQ(readMouseDpiValues(folder(), 1, DpiValueSet::Applied)[0], (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// --- Main window lookups -----------------------------------------------------------

TEST_F(DeviceFeatureTest, ButtonLookupKeepsTheLowerButtonForARepeatedValue) {
  // buttonByValue maps a key value to the zero-based button index; here K1 to K16 hold 101 to 116.
  std::string ini = "[KEYMAP]\n";
  for (int n = 1; n <= 16; ++n) ini += "K" + std::to_string(n) + "_MAP=" + std::to_string(100 + n) + "\n";
  ini += "K3_MAP=105\n";  // a second copy of a key does not count
  writeIni(ini);
  const auto first = readMainWindowLookups(folder()).buttonByValue;
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.at(101), 0);
  EXPECT_EQ(first.at(116), 15);

  // K2, K4 and K7 share 9; the lowest button, K2 at index 1, wins.
  writeIni("[KEYMAP]\nK4_MAP=9\nK2_MAP=9\nK7_MAP=9\n");
  const auto repeated = readMainWindowLookups(folder()).buttonByValue;
  EXPECT_EQ(repeated.at(9), 1);
  // Buttons without a key carry the value 0; the first of them stands for it.
  EXPECT_EQ(repeated.at(0), 0);
  EXPECT_EQ(repeated.size(), 2u);
}

// --- Added profiles ----------------------------------------------------------------

TEST_F(DeviceFeatureTest, AddProfileKeys) {
  // Names are read from Profile0 up to ProfileNum - 1. ApplyProfileN values are turned into
  // numbers through addedProfileNumber, so "Profile" with no digits gives nullopt.
  writeIni(
      "[AddProfile]\nProfileNum=3\nProfile0=Office\nProfile1=\xE6\xB8\xB8\xE6\x88\x8F\nProfile2=Profile2\n"
      "ApplyProfile0=Profile12\nApplyProfile1=Profile\nCurProfile=1\n");
  const auto keys = readAddProfileKeys(folder());
  EXPECT_EQ(keys.profileNum, 3);
  EXPECT_EQ(keys.names, (std::vector<std::string>{"Office", "\xE6\xB8\xB8\xE6\x88\x8F", "Profile2"}));
  EXPECT_EQ(keys.applied[0], 12);
  EXPECT_EQ(keys.applied[1], std::nullopt);
  EXPECT_EQ(keys.curProfile, 1);
}

// A count of zero or below yields no names, even when a stale Profile0 key is still in the file.
TEST_F(DeviceFeatureTest, NoAddedProfiles) {
  writeIni("[AddProfile]\nProfileNum=0\nProfile0=stale\n");
  const auto keys = readAddProfileKeys(folder());
  EXPECT_TRUE(keys.names.empty());
  EXPECT_EQ(keys.applied[0], std::nullopt);
  EXPECT_EQ(keys.applied[1], std::nullopt);

  writeIni("[AddProfile]\nProfileNum=-2\n");
  EXPECT_TRUE(readAddProfileKeys(folder()).names.empty());
}

// profileNum keeps the raw value, but the names list stops at kMaxAddedProfiles.
TEST_F(DeviceFeatureTest, HugeProfileNumReadsABoundedList) {
  writeIni("[AddProfile]\nProfileNum=2147483647\nProfile0=A\n");
  const auto keys = readAddProfileKeys(folder());
  EXPECT_EQ(keys.profileNum, 2147483647);
  ASSERT_EQ(keys.names.size(), static_cast<std::size_t>(kMaxAddedProfiles));
  EXPECT_EQ(keys.names[0], "A");
}

// The number is parsed from the eighth character on, whatever the first seven are; too short a
// string or a non-digit there gives nullopt.
TEST(AddedProfileNumber, ReadsFromTheEighthCharacter) {
  EXPECT_EQ(addedProfileNumber("Profile12"), 12);
  EXPECT_EQ(addedProfileNumber("Profile0"), 0);
  EXPECT_EQ(addedProfileNumber("XXXXXXX5"), 5);
  EXPECT_EQ(addedProfileNumber("Profile"), std::nullopt);
  EXPECT_EQ(addedProfileNumber(""), std::nullopt);
  EXPECT_EQ(addedProfileNumber("ProfileX"), std::nullopt);
  EXPECT_EQ(addedProfileKey(3), "Profile3");
}

// Each writer touches only its own key in [AddProfile], so FnEn in [Init] survives all of them.
TEST_F(DeviceFeatureTest, AddProfileWritersKeepOtherKeys) {
  writeIni("[Init]\nFnEn=1\n");
  ASSERT_TRUE(writeProfileNum(folder(), 2));
  ASSERT_TRUE(writeProfileName(folder(), 0, "Game"));
  ASSERT_TRUE(writeProfileName(folder(), 1, "Work"));
  ASSERT_TRUE(writeApplyProfile(folder(), 1, 1));
  ASSERT_TRUE(writeCurProfile(folder(), 1));
  auto keys = readAddProfileKeys(folder());
  EXPECT_EQ(keys.names, (std::vector<std::string>{"Game", "Work"}));
  EXPECT_EQ(keys.applied[1], 1);
  EXPECT_EQ(keys.curProfile, 1);
  // writeApplyProfile stores the profile as its key name, built like addedProfileKey.
  EXPECT_NE(iniText().find("ApplyProfile1=Profile1"), std::string::npos);

  // deleteProfileName removes the key from the file, and the lower ProfileNum makes the reader
  // stop before slot 1.
  ASSERT_TRUE(deleteProfileName(folder(), 1));
  ASSERT_TRUE(writeProfileNum(folder(), 1));
  keys = readAddProfileKeys(folder());
  EXPECT_EQ(keys.names, (std::vector<std::string>{"Game"}));
  EXPECT_EQ(iniText().find("Profile1=Work"), std::string::npos);
  EXPECT_EQ(readFnEn(folder()), 1);
}

// Writers create the file but not its Config folder; until that folder exists they return false
// and leave nothing on disk.
TEST_F(DeviceFeatureTest, WritersCreateAMissingFileButNoFolder) {
  EXPECT_FALSE(writeFnEn(folder(), 1));
  EXPECT_FALSE(std::filesystem::exists(deviceFeaturePath(folder())));
  std::filesystem::create_directories(folder() / "Config");
  ASSERT_TRUE(writeFnEn(folder(), 1));
  EXPECT_EQ(readFnEn(folder()), 1);
}

// --- Stamps ------------------------------------------------------------------------

TEST_F(DeviceFeatureTest, OneNonZeroStampMeansNothingIsDrawn) {
  // A single non-zero stamp is enough, so ensureStamps returns false and changes neither the
  // stamps nor a single byte of the file.
  const std::string ini = "[RANDOM]\nProfile0=0\nProfile1=0\nProfile2=7\nProfile3=0\n";
  writeIni(ini);
  auto stamps = readKeyboardDescription(folder()).stamps;
  StampGenerator generator(1);
  EXPECT_FALSE(ensureStamps(folder(), stamps, generator));
  EXPECT_EQ(stamps, (ConfigStamps{0, 0, 7, 0}));
  EXPECT_EQ(iniText(), ini);
}

TEST_F(DeviceFeatureTest, AllZeroStampsAreDrawnAndWritten) {
  // Missing Profile1 to Profile3 read as 0, so all four are zero and get drawn.
  writeIni("[RANDOM]\nProfile0=0\n");
  auto stamps = readStamps(folder());
  StampGenerator generator(20240601);
  ASSERT_TRUE(ensureStamps(folder(), stamps, generator));
  for (auto s : stamps) EXPECT_NE(s, 0);
  EXPECT_EQ(readStamps(folder()), stamps);
  // The drawn values are written back to the file in decimal under the ProfileN keys of [RANDOM].
  EXPECT_NE(iniText().find("Profile3=" + std::to_string(stamps[3])), std::string::npos);

  // The same seed draws the same stamps.
  StampGenerator again(20240601);
  // Stamps are taken from next() in index order, 0 to 3.
  for (auto s : stamps) EXPECT_EQ(again.next(), s);
}

// Only indices 0 to 3 are accepted; anything else returns false.
TEST_F(DeviceFeatureTest, WriteStampAcceptsOnlyFourProfiles) {
  writeIni("");
  ASSERT_TRUE(writeStamp(folder(), 3, 255));
  EXPECT_EQ(readStamps(folder()), (ConfigStamps{0, 0, 0, 255}));
  EXPECT_FALSE(writeStamp(folder(), 4, 1));
  EXPECT_FALSE(writeStamp(folder(), -1, 1));
}

// The true result reports that stamps were drawn, not that they were stored; no file is created
// without the folder.
TEST_F(DeviceFeatureTest, DrawnStampsStayInMemoryWhenTheFileCannotBeWritten) {
  ConfigStamps stamps{};
  StampGenerator generator(3);
  EXPECT_TRUE(ensureStamps(folder(), stamps, generator));
  for (auto s : stamps) EXPECT_NE(s, 0);
  EXPECT_FALSE(std::filesystem::exists(deviceFeaturePath(folder())));
}

// Over 200000 draws both ends of the 1 to 65535 range should be reached closely, and 0 must never
// appear.
TEST(StampGenerator, DrawsOnlyFromOneTo65535) {
  StampGenerator generator(7);
  std::uint16_t lowest = 65535;
  std::uint16_t highest = 0;
  for (int i = 0; i < 200000; ++i) {
    const auto s = generator.next();
    lowest = std::min(lowest, s);
    highest = std::max(highest, s);
  }
  EXPECT_GE(lowest, 1);
  EXPECT_LE(lowest, 10);
  EXPECT_GE(highest, 65525);
}

// The default constructor seeds each generator on its own, so two made back to back should differ
// within eight draws.
TEST(StampGenerator, SystemSeededGeneratorsDiffer) {
  StampGenerator a;
  StampGenerator b;
  bool differ = false;
  for (int i = 0; i < 8 && !differ; ++i) differ = a.next() != b.next();
  EXPECT_TRUE(differ);
}

// --- Damaged files -----------------------------------------------------------------

enum class Damage { Missing, Empty, BinaryGarbage, Oversized };

struct DamagedCase {
  const char* name;
  Damage damage;
};

// A fixed 4096-byte pattern with a NUL at offset 100, so the parser meets bytes that are not text.
std::string binaryGarbage() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
  bytes[100] = '\0';
  return bytes;
}

class DamagedFileTest : public DeviceFeatureTest, public ::testing::WithParamInterface<DamagedCase> {
 protected:
  // SetUp builds the damaged file before each test; the Missing case writes no file at all.
  void SetUp() override {
    switch (GetParam().damage) {
      case Damage::Missing:
        break;
      case Damage::Empty:
        writeIni("");
        break;
      case Damage::BinaryGarbage:
        writeIni(binaryGarbage());
        break;
      case Damage::Oversized:
        // Larger than any description file may be: the whole file is refused.
        writeIni("[Config]\nWriteTimes=2\n" + std::string(20u * 1024u * 1024u, ';'));
        break;
    }
  }
};

// Every reader has to give its defaults, including a write count of 4, even when the oversized
// file begins with a valid WriteTimes=2.
TEST_P(DamagedFileTest, EveryReaderFallsBackToDefaults) {
  DebugCapture quiet;
  const auto keyboard = readKeyboardDescription(folder());
  EXPECT_TRUE(keyboard.lightingModes.empty());
  EXPECT_EQ(keyboard.lightingModeMask, 0);
  EXPECT_EQ(keyboard.fnEn, 0);
  EXPECT_EQ(keyboard.writeTimes, 4);
  EXPECT_EQ(keyboard.stamps, ConfigStamps{});
  const auto mouse = readMouseDescription(folder());
  EXPECT_EQ(mouse.keyNum, 0);
  EXPECT_EQ(mouse.writeTimes, 4);
  EXPECT_TRUE(mouse.dpiRows.empty());
  EXPECT_TRUE(mouse.remoteCustomVersion.empty());
  EXPECT_TRUE(readLightingModeLists(folder()).empty());
  const auto lookups = readMainWindowLookups(folder());
  // Even with no keys, button 0 stands for the value 0, so the lookup is never empty.
  EXPECT_EQ(lookups.buttonByValue, (std::map<int, int>{{0, 0}}));
  EXPECT_TRUE(lookups.lightingModes.empty());
  EXPECT_TRUE(readAddProfileKeys(folder()).names.empty());
  EXPECT_EQ(readMouseDpiValues(folder(), 0, DpiValueSet::Applied), MouseDpiValues{});
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest,
                         ::testing::Values(DamagedCase{"Missing", Damage::Missing}, DamagedCase{"Empty", Damage::Empty},
                                           DamagedCase{"BinaryGarbage", Damage::BinaryGarbage},
                                           DamagedCase{"Oversized", Damage::Oversized}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qel
