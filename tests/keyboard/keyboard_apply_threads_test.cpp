// The apply worker end to end: the page's session, the real device link and a
// virtual keyboard in memory. Runs go through the worker thread.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "keyboard/apply_reporter.h"
#include "keyboard/key_matrix.h"
#include "keyboard/keyboard_session.h"
#include "keyboard_fixture.h"
#include "knowledge/key_button_table.h"
#include "knowledge/key_device_form.h"
#include "macro/macro_image.h"
#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/ini_profile.h"
#include "support/transcript.h"

namespace qel::keyboard {
namespace {

using test::KeyboardFolder;
using test::RecordingHub;
using test::VirtualKeyboard;
using test::withoutSequence;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Drives the keyboard session's apply path from end to end and checks what reaches the keyboard.
// Each test builds a Rig around a temporary device folder, an in-memory keyboard and a recording
// message hub, edits the session, runs applyAndWait on the worker, then inspects the ApplyResult,
// the packets the keyboard received and the bytes left in its memory. Helpers rebuild the expected
// key table, lighting records and packet groupings from the shipped files, so the checks do not
// lean on the session's own encoding. Most tests apply once first, so the keyboard holds the
// current stamps before the step under test. kSeed fixes the stamp generator so the stamps drawn
// are the same on every run.
constexpr std::uint32_t kSeed = 20261212;

// Holds everything one session points into. The session is declared last, so it is destroyed
// first, before the link, hub and macro store it was given. macros stays null unless a test
// creates a store, and then that test must build a new session for the store to be used.
struct Rig {
  // prepare runs before the options are built and before fill, so any file it changes is already
  // in place when the session first loads the folder.
  explicit Rig(const std::function<void(KeyboardFolder&)>& prepare = {}) {
    if (prepare) prepare(folder);
    KeyboardSessionOptions options;
    options.deviceFolder = folder.folder();
    options.settingsFile = folder.settings();
    options.link = &keyboard.link();
    options.hub = &hub;
    options.mainWindow = 7;
    // Null for a default rig, so plain tests run without a macro store.
    options.macros = macros.get();
    options.stampSeed = kSeed;
    session = std::make_unique<KeyboardSession>(options);
    // fill loads the model from the folder. Tests call it again to stand for a fresh connection of
    // the keyboard.
    session->fill();
  }

  void setFeature(std::string_view section, std::string_view key, std::string_view value) {
    ini::writeString(folder.config("DeviceFeature.ini"), section, key, value);
  }
  // Blocks until the worker's run ends. A run that yields nothing fails the test, but a default
  // ApplyResult is still returned, so the caller's checks report failures instead of dereferencing
  // an empty optional.
  ApplyResult apply() {
    auto result = session->applyAndWait();
    EXPECT_TRUE(result.has_value());
    return result.value_or(ApplyResult{});
  }
  // Reads the stamp the folder keeps for a profile, narrowed to 16 bits so it compares directly
  // with the stamps in keyboard memory and in results.
  std::uint16_t fileStamp(int profile) {
    return static_cast<std::uint16_t>(
        ini::readNumber(folder.config("DeviceFeature.ini"), "RANDOM", "Profile" + std::to_string(profile)));
  }

  KeyboardFolder folder;
  VirtualKeyboard keyboard;
  RecordingHub hub;
  std::unique_ptr<macro::MacroStore> macros;
  std::unique_ptr<KeyboardSession> session;
};

// nlohmann::json::parse throws on a missing or malformed file, which fails the calling test.
nlohmann::json readJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

// Gives the four-byte entry for a code at a key index, or four zero bytes when keyDeviceForm
// returns nothing.
Bytes formBytes(int code, int index) {
  const auto form = keyDeviceForm(static_cast<KeyCode>(code), static_cast<std::uint8_t>(index));
  return form ? Bytes(form->begin(), form->end()) : Bytes(4, 0);
}

// The key table of profile 0 as the shipped files prescribe it, worked out from the
// files: every configured button at the first matrix position of its default code,
// every other position code 0.
Bytes expectedKeyTable(const KeyboardFolder& folder) {
  const auto config = readJson(folder.config("KBConfig.json"))["KBconfig"];
  const auto extKeys = readJson(folder.config("ExtKeys.json"))["ExtKeys"];
  const auto matrix = readKeyMatrix(folder.folder());
  Bytes table;
  // Gives 320 four-byte entries: indexes 0 to 159 for the normal layer and 160 to 319 for the Fn
  // layer. Every entry starts as the code 0 form for its index.
  for (int index = 0; index < 320; ++index) {
    const auto bytes = formBytes(0, index);
    table.insert(table.end(), bytes.begin(), bytes.end());
  }
  // Finds each configured control's default code by name, first in the built-in button table, then
  // in ExtKeys. Neither loop breaks, so the last match wins and an ExtKeys entry overrides a table
  // entry with the same name.
  for (const auto& [name, codes] : config["KBKey"].items()) {
    std::optional<int> defaultCode;
    for (const auto& button : keyButtonTable()) {
      if (keyButtonControlName(button) == name) defaultCode = static_cast<int>(button.code);
    }
    for (const auto& ext : extKeys) {
      if (ext["name"] == name) defaultCode = ext["number"].get<int>();
    }
    EXPECT_TRUE(defaultCode) << name;
    // The default code is located in the key matrix, and its position gives the key index. A name
    // with no code or no index is reported by the expectations and then skipped.
    const auto index = keyIndexOfPosition(positionOfCode(matrix, *defaultCode));
    EXPECT_TRUE(index) << name;
    if (!defaultCode || !index) continue;
    // codes[0] is the normal-layer assignment and FnKey[name][0] the Fn one. For index 51 the
    // normal entry fills bytes 204 to 207, and the Fn entry fills (51 + 160) * 4 = 844, which is
    // byte 204 of the second 640-byte half.
    const auto normal = formBytes(codes[0].get<int>(), *index);
    const auto fn = formBytes(config["FnKey"][name][0].get<int>(), *index + 160);
    std::copy(normal.begin(), normal.end(), table.begin() + *index * 4);
    std::copy(fn.begin(), fn.end(), table.begin() + (*index + 160) * 4);
  }
  return table;
}

// Green, red, blue: the link sends the 0xBBGGRR value as its G, B and R bytes.
void putColour(Bytes& out, int rgb) {
  // For 0x123456 this pushes 0x34, then 0x12, then 0x56.
  out.push_back(static_cast<std::uint8_t>(rgb >> 8));
  out.push_back(static_cast<std::uint8_t>(rgb >> 16));
  out.push_back(static_cast<std::uint8_t>(rgb));
}

TEST(KeyboardApply, FullWriteOfTheShippedConfiguration) {
  Rig rig;
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::FullWrite);
  // Matches a WriteTimes of 2 in the shipped settings.
  EXPECT_EQ(result.writeCount, 2);
  auto& memory = rig.keyboard.memory();

  const Bytes table = expectedKeyTable(rig.folder);
  // The table is compared in two 640-byte halves: the first against bank 0 and the second, which
  // holds the Fn layer, against bank 1.
  EXPECT_EQ(memory.read(0x04, 0, 0, 0, 640), Bytes(table.begin(), table.begin() + 640));
  EXPECT_EQ(memory.read(0x04, 0, 1, 0, 640), Bytes(table.begin() + 640, table.end()));
  // The shipped files give the scroll-wheel controls no function: code 0 on both layers.
  const Bytes scroll = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(memory.read(0x05, 0, 0, 0, 16), scroll);
  EXPECT_EQ(memory.read(0x05, 0, 1, 0, 16), scroll);
  EXPECT_EQ(memory.read(0x08, 0, 0, 0, 32), Bytes(32, 0));  // no macro keys

  // Lighting: the selected mode of profile 0 (mode 2, code 0x83) and the mode mask of
  // the twelve modes the K87 has.
  const auto led = readJson(rig.folder.config("KBConfig.json"))["KBconfig"]["KBled"][0];
  const int mode = led[0]["curselmode"];
  ASSERT_EQ(mode, 2);
  const auto& record = led[mode];
  // The first lighting record is 25 bytes: the mode code, then 0xFF and 0x0F, which read low byte
  // first give 0x0FFF, twelve set bits. The remaining bytes are zero.
  Bytes first(25, 0);
  first[0] = 0x83;
  first[1] = 0xFF;
  first[2] = 0x0F;
  EXPECT_EQ(memory.read(0x09, 0, 0, 0, 25), first);
  // The second record, at address 75, holds frequency, direction and brightness sent as 6 minus
  // the value, so a brightness of 5 goes out as 1. Next come a mask byte and three colour bytes
  // for each of seven slots, 4 + 21 = 25 bytes.
  Bytes second = {static_cast<std::uint8_t>(record["frequencyvalue"].get<int>()),
                  static_cast<std::uint8_t>(record["directionsel"].get<int>()),
                  static_cast<std::uint8_t>(6 - record["brightnessvalue"].get<int>()), 0};
  for (int k = 0; k < 7; ++k) {
    const auto& slot = record["ctrl_KBLed_Col" + std::to_string(k)];
    // Bit k is set when slot k's first field is nonzero. For example, slots 0 and 2 enabled give a
    // mask of 0x05.
    if (slot[0].get<int>() != 0) second[3] = static_cast<std::uint8_t>(second[3] | 1 << k);
    putColour(second, slot[1].get<int>());
  }
  EXPECT_EQ(memory.read(0x09, 0, 0, 75, 25), second);

  // The new stamp of profile 0 is in the file and in the keyboard; the others are not sent.
  EXPECT_EQ(result.newStamps.size(), 1u);
  EXPECT_EQ(memory.stamp(0), rig.fileStamp(0));
  EXPECT_NE(memory.stamp(0), 0);
  EXPECT_EQ(memory.stamp(1), 0);
  EXPECT_EQ(memory.currentProfile(), 0);
  EXPECT_EQ(rig.session->model().description.stamps[0], rig.fileStamp(0));
}

TEST(KeyboardApply, SecondApplyWithTheSameStampsWritesNothing) {
  Rig rig;
  rig.apply();
  const auto writes = rig.keyboard.writes().size();
  // The model is reloaded with the stamps already matching, so the run must not send any write
  // packets.
  rig.session->fill();  // the keyboard connects again
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::Unchanged);
  EXPECT_EQ(rig.keyboard.writes().size(), writes);
  EXPECT_TRUE(result.newStamps.empty());
}

// requestCheck queues a run that reads the keyboard's stamps. packetCount counts reads as well as
// writes, so it must rise while the write list stays the same length.
TEST(KeyboardApply, ACheckReadsTheStampsAndWritesNothingWhenTheyMatch) {
  Rig rig;
  rig.apply();
  const auto packets = rig.keyboard.memory().packetCount();
  const auto writes = rig.keyboard.writes().size();
  rig.session->requestCheck();
  EXPECT_TRUE(rig.session->hasPendingApply());
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::Unchanged);
  EXPECT_TRUE(result.deviceStamps.has_value());
  EXPECT_GT(rig.keyboard.memory().packetCount(), packets);
  EXPECT_EQ(rig.keyboard.writes().size(), writes);
}

// Every byte of a full apply of the shipped K87 files, reads included, as recorded
// before the command table replaced the per-operation code.
TEST(KeyboardApply, FullWriteSendsTheRecordedTranscript) {
  // Compares every packet, reads included, so any change in order, addressing or content fails
  // here.
  Rig rig;
  rig.apply();
  const auto log = rig.keyboard.memory().packetLog();
  EXPECT_EQ(log, qel::test::readTranscript("tests/keyboard/data/full_apply_k87.hex"));
}

// With WriteTimes at 1, each send appears once in the log. The two fields taken are hex characters
// 4–5 and 8–9, the third and fifth bytes of each packet.
TEST(KeyboardApply, FullWritePacketOrder) {
  Rig rig([](KeyboardFolder& folder) {
    ini::writeString(folder.config("DeviceFeature.ini"), "Config", "WriteTimes", "1");
  });
  rig.apply();
  const auto log = rig.keyboard.memory().packetLog();
  std::vector<std::string> commands;
  for (const auto& packet : log) commands.push_back(packet.substr(4, 2) + "/" + packet.substr(8, 2));
  std::vector<std::string> expected = {"82/02", "82/01", "02/02", "02/01"};
  for (int i = 0; i < 4; ++i) expected.push_back("05/01");
  for (int i = 0; i < 4; ++i) expected.push_back("05/00");
  // The 640 bytes of each bank go out in 32-byte packets: 640 / 32 = 20 per bank, 40 in all.
  for (int i = 0; i < 40; ++i) expected.push_back(i < 20 ? "04/00" : "04/01");
  expected.insert(expected.end(), {"09/00", "09/00", "02/01"});
  EXPECT_EQ(commands, expected);
  // Blocks of eight entries: addresses step by 32 within each bank.
  EXPECT_EQ(log[12].substr(10, 4), "0000");
  EXPECT_EQ(log[13].substr(10, 4), "2000");
  EXPECT_EQ(log[32].substr(10, 4), "0000");
  EXPECT_EQ(log[14].substr(14, 2), "20");  // 32 data bytes
}

// A run's write packets grouped into sends (the lighting command is two packets).
std::vector<std::vector<std::string>> sendsOf(const std::vector<std::string>& writes, int times) {
  std::vector<std::vector<std::string>> sends;
  for (std::size_t i = 0; i < writes.size();) {
    const std::size_t size = writes[i].substr(4, 2) == "09" ? 2 : 1;
    sends.emplace_back(writes.begin() + static_cast<long>(i), writes.begin() + static_cast<long>(i + size));
    i += size * static_cast<std::size_t>(times);
  }
  return sends;
}

TEST(KeyboardApply, WriteTimesRepeatsEverySendBackToBack) {
  // Builds a fresh rig with the given WriteTimes and connection state, runs one apply, and returns
  // its writes without sequence numbers, so runs with different repeat counts compare by content.
  auto once = [](const std::string& times, int connectionState) {
    Rig rig([&](KeyboardFolder& folder) {
      ini::writeString(folder.config("DeviceFeature.ini"), "Config", "WriteTimes", times);
    });
    rig.session->setConnectionState(connectionState);
    rig.apply();
    std::vector<std::string> writes;
    for (const auto& packet : rig.keyboard.writes()) writes.push_back(withoutSequence(packet));
    return writes;
  };
  const auto single = once("1", 0);
  const auto triple = once("3", 0);
  // A plain triple length check first, so a length mismatch stops the test before the element
  // comparison.
  ASSERT_EQ(triple.size(), 3 * single.size());
  // Each send three times before the next: the stream is the single stream with every
  // send tripled.
  const auto sends = sendsOf(single, 1);
  std::vector<std::string> expected;
  for (const auto& send : sends) {
    for (int n = 0; n < 3; ++n) expected.insert(expected.end(), send.begin(), send.end());
  }
  EXPECT_EQ(triple, expected);
  // A connection state of 1 sends everything once.
  EXPECT_EQ(once("3", 1), single);
}

TEST(KeyboardApply, PlainKeyEditWritesTheKeyAndTheStamp) {
  Rig rig;
  rig.apply();
  const auto before = rig.keyboard.writes().size();
  // One edit after a settled apply gives a PlainWrite of just that key and the stamp, each sent
  // twice.
  ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_A", 0x05));
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::PlainWrite);
  const auto writes = rig.keyboard.writes();
  ASSERT_EQ(writes.size(), before + 4);
  // A sits at 6_3: key 51, bank 0, address 204; form 02 05 00 00; twice, then the stamp twice.
  const auto stamp = rig.fileStamp(0);
  char stampHex[5];
  // The stamp is printed as four lowercase hex digits to match the packet text. The five-byte
  // buffer leaves room for the terminator.
  std::snprintf(stampHex, sizeof stampHex, "%04x", stamp);
  const std::vector<std::string> expected = {"00010400cc000402050000", "00010400cc000402050000",
                                             "00010201000002" + std::string(stampHex),
                                             "00010201000002" + std::string(stampHex)};
  std::vector<std::string> got;
  for (std::size_t i = before; i < writes.size(); ++i) got.push_back(withoutSequence(writes[i]));
  EXPECT_EQ(got, expected);
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 5, 0, 0}));
  EXPECT_EQ(rig.keyboard.memory().stamp(0), stamp);

  // The Fn layer: index + 160, bank 1.
  rig.session->setEditedLayer(1);
  ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_A", 0x12F));
  rig.apply();
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 1, 204, 4), (Bytes{4, 0xE2, 0, 0}));
  // A scroll-wheel control goes to its entry (class 5), raised by 10 on the Fn layer.
  ASSERT_TRUE(rig.session->assignFunction(scrollControlName(ScrollControl::Down, 0), 0x131));
  rig.apply();
  EXPECT_EQ(rig.keyboard.memory().read(0x05, 0, 1, 4, 4), (Bytes{5, 0x81, 0, 0}));
  EXPECT_EQ(rig.keyboard.memory().read(0x05, 0, 0, 4, 4), (Bytes{2, 0, 0, 0}));
}

// Two edits queued before one run are not sent as two plain writes. The run takes the full-write
// path, and the A entry still lands at address 204.
TEST(KeyboardApply, TwoEditsBeforeARunBecomeOneFullWrite) {
  Rig rig;
  rig.apply();
  rig.session->assignFunction("btn_KBKey_A", 0x05);
  rig.session->assignFunction("btn_KBKey_B", 0x06);
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::FullWrite);
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 5, 0, 0}));
}

TEST(KeyboardApply, SleepTimeAndPowerDownTime) {
  Rig rig;
  rig.apply();
  const auto before = rig.keyboard.writes().size();
  // 15 minutes is 15 * 60 = 900 seconds, 0x0384, stored as 0x84 then 0x03.
  ASSERT_TRUE(rig.session->requestSleepTime(15));
  auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::PlainWrite);
  auto writes = rig.keyboard.writes();
  ASSERT_EQ(writes.size(), before + 4);
  EXPECT_EQ(withoutSequence(writes[before]), "000102030000028403");  // 900 s, low byte first
  EXPECT_EQ(rig.keyboard.memory().read(0x02, -1, 3, 0, 2), (Bytes{0x84, 0x03}));

  // 30 minutes is 1800 seconds, 0x0708, stored as 0x08 then 0x07. The return value is not checked
  // here.
  rig.session->requestPowerDownTime(30);
  rig.apply();
  EXPECT_EQ(rig.keyboard.memory().read(0x02, -1, 4, 0, 2), (Bytes{0x08, 0x07}));
}

TEST(KeyboardApply, FireKeysAreWrittenInTurn) {
  Rig rig;
  rig.apply();
  // A and S get the same function first, so requestFireKeys has two keys to rewrite. They sit at
  // adjacent indexes, addresses 0xcc (204) and 0xd0 (208).
  rig.session->assignFunction("btn_KBKey_A", 0x25A);
  rig.session->assignFunction("btn_KBKey_S", 0x25A);
  rig.apply();
  const auto before = rig.keyboard.writes().size();
  rig.session->requestFireKeys();
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::PlainWrite);
  const auto writes = rig.keyboard.writes();
  ASSERT_EQ(writes.size(), before + 6);  // two keys twice, the stamp twice
  EXPECT_EQ(withoutSequence(writes[before]), "00010400cc000400000000");
  EXPECT_EQ(withoutSequence(writes[before + 2]), "00010400d0000400000000");
}

// The result lists new stamps as profile–stamp pairs for profiles 0 to 2 only, and profile 3's
// stamp in the file must not move.
TEST(KeyboardApply, AllProfilesChangeDrawsThreeStamps) {
  Rig rig;
  rig.apply();
  const auto stamp3 = rig.fileStamp(3);
  const std::array<std::uint16_t, 3> before{rig.fileStamp(0), rig.fileStamp(1), rig.fileStamp(2)};
  const auto packets = rig.keyboard.writes().size();
  rig.session->requestAllProfilesChange();
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::FullWrite);
  ASSERT_EQ(result.newStamps.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(result.newStamps[p].first, p);
    EXPECT_NE(rig.fileStamp(p), before[p]) << p;
    EXPECT_EQ(rig.fileStamp(p), result.newStamps[p].second);
  }
  EXPECT_EQ(rig.fileStamp(3), stamp3);
  // No profile selection, old stamp or lighting; the new stamp of the current profile last.
  const auto writes = rig.keyboard.writes();
  std::vector<std::string> commands;
  // Only the command byte of each new write packet is kept. Exactly two 02 packets means the
  // current profile's stamp is sent twice, with no profile selection or old stamp among them.
  for (std::size_t i = packets; i < writes.size(); ++i) commands.push_back(writes[i].substr(4, 2));
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "09"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "02"), 2);
  EXPECT_EQ(commands.back(), "02");
  EXPECT_EQ(rig.keyboard.memory().stamp(0), rig.fileStamp(0));
}

TEST(KeyboardApply, ReportedProfileOutsideZeroAndOneIsProfileZero) {
  Rig rig;
  rig.apply();
  // Profile 1 is selected first, so adopting the keyboard's report later has to move the page and
  // the keyboard back to 0.
  ASSERT_TRUE(rig.session->switchOnboardProfile(1));
  rig.apply();
  EXPECT_EQ(rig.keyboard.memory().currentProfile(), 1);
  // The keyboard says it is in profile 2, and the page is to adopt the keyboard's choice.
  auto& record = rig.keyboard.link().commandRecord(device::DeviceKind::Keyboard);
  record.clear();
  record.operation = device::op::kPower;
  record.subOperation = 2;
  record.power.index = 2;
  ASSERT_NE(rig.keyboard.link().DeviceWrite(device::DeviceKind::Keyboard), 0);
  rig.session->requestProfileAdoption();
  const auto result = rig.apply();
  // Any reported profile other than 0 or 1 counts as 0. That value reaches the result, the model,
  // the CurProfile setting and the keyboard.
  EXPECT_EQ(result.reportedProfile, 0);
  EXPECT_TRUE(result.adoptProfile);
  EXPECT_EQ(result.profile, 0);
  EXPECT_EQ(rig.session->model().currentProfile, 0);
  EXPECT_EQ(ini::readInt(rig.folder.config("DeviceFeature.ini"), "AddProfile", "CurProfile"), 0);
  EXPECT_EQ(rig.keyboard.memory().currentProfile(), 0);
  // Profile 0 still holds its stamp: nothing is written, and the keyboard's lighting
  // mode is read back into the page.
  EXPECT_EQ(result.outcome, ApplyOutcome::Unchanged);
  ASSERT_TRUE(result.lighting);
  EXPECT_EQ(result.lighting->modeCode, 0x83);
  EXPECT_EQ(selectedMode(rig.session->model().working[0].lighting), 2);
}

TEST(KeyboardApply, SwitchingOnboardProfileSelectsItOnTheKeyboard) {
  Rig rig;
  rig.apply();
  ASSERT_TRUE(rig.session->switchOnboardProfile(1));
  // Profile 1's stamp in the keyboard does not match the file's, so selecting it forces a
  // FullWrite.
  EXPECT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);  // profile 1's stamp differs
  EXPECT_EQ(rig.keyboard.memory().currentProfile(), 1);
  ASSERT_TRUE(rig.session->switchOnboardProfile(0));
  const auto result = rig.apply();  // profile 0 holds its stamp: only the selection goes
  EXPECT_EQ(result.outcome, ApplyOutcome::Unchanged);
  EXPECT_EQ(rig.keyboard.memory().currentProfile(), 0);
  // The selection packet is the last write, and it is the only one this run adds.
  EXPECT_EQ(withoutSequence(rig.keyboard.writes().back()), "0001020200000100");
}

TEST(KeyboardApply, SilentStampReadsLeadToAFullWrite) {
  Rig rig;
  rig.apply();
  // Stamp reads now return nothing. With neither device stamps nor a reported profile, the run
  // cannot tell whether the keyboard is in step, so it writes everything and sends the stamp
  // again.
  rig.keyboard.memory().setFaults({.zeroLengthForever = true});
  rig.session->fill();
  const auto result = rig.apply();
  EXPECT_EQ(result.outcome, ApplyOutcome::FullWrite);
  EXPECT_FALSE(result.reportedProfile);
  EXPECT_FALSE(result.deviceStamps);
  EXPECT_EQ(rig.keyboard.memory().stamp(0), rig.fileStamp(0));
}

TEST(KeyboardApply, ImportingAMatrixMakesTheNextApplyAFullWrite) {
  Rig rig;
  rig.apply();
  const auto chosen = rig.folder.write("chosen.ini", rig.folder.read("K87/Config/KBconfig.ini"));
  // The import copies the chosen file to KBConfig_back.ini, as the byte comparison below shows.
  // The session marks the next run as a full write.
  ASSERT_TRUE(rig.session->importMatrix(chosen).ok);
  // Calls applyAndWait directly, so an empty result stops the test instead of checking a default
  // ApplyResult.
  const auto result = rig.session->applyAndWait();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, ApplyOutcome::FullWrite);
  EXPECT_EQ(rig.folder.read("K87/Config/KBConfig_back.ini"), rig.folder.read("chosen.ini"));
}

TEST(KeyboardApply, MacroKeysCarryTheirSlotAndImage) {
  Rig rig;
  // The store lives in the rig's folder. The session is then rebuilt with it, without a hub, since
  // the rig's first session was made with no store.
  rig.macros = std::make_unique<macro::MacroStore>(rig.folder.path("instance"));
  macro::MacroRecord record;
  record.guid = "{M1}";
  record.data.rptType = 1;
  record.data.macRpt = 1;
  record.data.num = 2;
  record.data.setEvent(0, {.status = 1, .code = 0x04, .delay = 20});
  record.data.setEvent(1, {.status = 2, .code = 0x04, .delay = 20});
  macro::MacroGroup group;
  group.guid = "{G1}";
  group.macros.push_back(record);
  ASSERT_TRUE(rig.macros->insertGroup(0, group));
  KeyboardSessionOptions options;
  options.deviceFolder = rig.folder.folder();
  options.settingsFile = rig.folder.settings();
  options.link = &rig.keyboard.link();
  options.macros = rig.macros.get();
  options.stampSeed = kSeed;
  rig.session = std::make_unique<KeyboardSession>(options);
  rig.session->fill();
  rig.apply();

  ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_A", "{G1}", "{M1}"));
  ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_S", "{G1}", "{M1}"));
  const auto& keys = rig.session->model().current().keys;
  EXPECT_EQ(keys.at("btn_KBKey_A").normalMacro.memoryId, 0);
  // Both keys share memory id 0 because they bind the same macro. The two entries at 204 and 208
  // are therefore identical.
  EXPECT_EQ(keys.at("btn_KBKey_S").normalMacro.memoryId, 0);  // the same macro shares its slot
  const auto result = rig.apply();                            // two edits: one full write
  EXPECT_EQ(result.outcome, ApplyOutcome::FullWrite);
  auto& memory = rig.keyboard.memory();
  EXPECT_EQ(memory.read(0x04, 0, 0, 204, 8), (Bytes{0x0A, 1, 0, 0, 0x0A, 1, 0, 0}));
  const auto image = macro::deviceImageBytes(record.data);
  ASSERT_TRUE(image);
  EXPECT_EQ(memory.read(0x08, 0, 0, 0, image->size()), *image);
  // One image per macro key, each sent twice (WriteTimes 2).
  const auto writes = rig.keyboard.writes();
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const std::string& p) { return p.substr(4, 2) == "08"; }),
            4);

  // Once the macro is deleted its slot is free again for the next macro bound.
  macro::MacroRecord other = record;
  other.guid = "{M2}";
  ASSERT_TRUE(rig.macros->insertMacro(0, 1, other));
  ASSERT_TRUE(rig.macros->removeMacro(0, 0));
  ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_D", "{G1}", "{M2}"));
  EXPECT_EQ(rig.session->model().current().keys.at("btn_KBKey_D").normalMacro.memoryId, 0);
}

// A macro that changes after its key was written (on the macro page, by an import,
// by qelctl) leaves the stamps alone; the next check must still bring the keyboard
// in step, and only once.
TEST(KeyboardApply, ACheckRewritesKeysWhoseMacroChangedOrWentAway) {
  // Each case uses a fresh rig, and SCOPED_TRACE tags failures with the case's number. A macro
  // change does not touch the stamps, so the check after setup is Unchanged, the check after the
  // change must find the change and write in full, and the final check must be Unchanged again.
  enum class Change { Edited, Deleted, TooLong };
  for (const Change change : {Change::Edited, Change::Deleted, Change::TooLong}) {
    SCOPED_TRACE(static_cast<int>(change));
    Rig rig;
    rig.macros = std::make_unique<macro::MacroStore>(rig.folder.path("instance"));
    macro::MacroRecord record;
    record.guid = "{M1}";
    record.data.macRpt = 1;
    record.data.num = 2;
    record.data.setEvent(0, {.status = 1, .code = 0x04, .delay = 20});
    record.data.setEvent(1, {.status = 2, .code = 0x04, .delay = 20});
    macro::MacroGroup group;
    group.guid = "{G1}";
    group.macros.push_back(record);
    ASSERT_TRUE(rig.macros->insertGroup(0, group));
    KeyboardSessionOptions options;
    options.deviceFolder = rig.folder.folder();
    options.settingsFile = rig.folder.settings();
    options.link = &rig.keyboard.link();
    options.macros = rig.macros.get();
    options.stampSeed = kSeed;
    rig.session = std::make_unique<KeyboardSession>(options);
    rig.session->fill();
    rig.apply();
    ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_A", "{G1}", "{M1}"));
    rig.apply();
    auto& memory = rig.keyboard.memory();
    // This record has no rptType, and its entry reads {0x0A, 0, 0, 0}, where the previous test's
    // entry had 1 in the second byte.
    ASSERT_EQ(memory.read(0x04, 0, 0, 204, 4), (Bytes{0x0A, 0, 0, 0}));
    rig.session->requestCheck();
    ASSERT_EQ(rig.apply().outcome, ApplyOutcome::Unchanged);

    macro::MacroData edited = record.data;
    edited.setEvent(0, {.status = 1, .code = 0x05, .delay = 20});
    edited.setEvent(1, {.status = 2, .code = 0x05, .delay = 20});
    // 128 scroll events replace the two key events. For this case the entry is expected to be
    // cleared to four zero bytes.
    if (change == Change::TooLong) {
      edited.num = 128;
      for (std::size_t i = 0; i < 128; ++i)
        edited.setEvent(i, {macro::status::kScrollDown, macro::code::kScroll, {}, 10});
    }
    if (change == Change::Deleted) {
      ASSERT_TRUE(rig.macros->removeMacro(0, 0));
    } else {
      // Edits the stored macro in place, outside the session, so the session only learns of it
      // through the next check.
      rig.macros->mutableMacro("{G1}", "{M1}")->data = edited;
    }
    rig.session->requestCheck();
    EXPECT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
    if (change == Change::Edited) {
      // The edited macro keeps its slot, so the key entry is unchanged and only the image at class
      // 8 is new.
      EXPECT_EQ(memory.read(0x04, 0, 0, 204, 4), (Bytes{0x0A, 0, 0, 0}));
      const auto image = macro::deviceImageBytes(edited);
      ASSERT_TRUE(image);
      EXPECT_EQ(memory.read(0x08, 0, 0, 0, image->size()), *image);
    } else if (change == Change::Deleted) {
      // The key is itself again rather than playing the old image of its slot.
      EXPECT_EQ(memory.read(0x04, 0, 0, 204, 4), (Bytes{2, 4, 0, 0}));
    } else {
      EXPECT_EQ(memory.read(0x04, 0, 0, 204, 4), Bytes(4, 0));
    }
    rig.session->requestCheck();
    EXPECT_EQ(rig.apply().outcome, ApplyOutcome::Unchanged);
  }
}

TEST(KeyboardApply, WrittenMacroKeysBecomeTheMacrosBindings) {
  Rig rig;
  const fs::path instance = rig.folder.path("instance");
  // The macro data folder is created up front. The second store at the end reloads the bindings
  // from this instance folder.
  fs::create_directories(instance / "res/MacroDock/MacroData");
  rig.macros = std::make_unique<macro::MacroStore>(instance);
  macro::MacroGroup group;
  group.guid = "{G1}";
  for (const char* guid : {"{M1}", "{M2}"}) {
    macro::MacroRecord record;
    record.guid = guid;
    record.data.macRpt = 1;
    record.data.num = 2;
    record.data.setEvent(0, {.status = 1, .code = 0x04, .delay = 20});
    record.data.setEvent(1, {.status = 2, .code = 0x04, .delay = 20});
    group.macros.push_back(record);
  }
  ASSERT_TRUE(rig.macros->insertGroup(0, group));
  // Another device's binding of M1 is not this keyboard's to change.
  rig.macros->mutableMacro("{G1}", "{M1}")->bindings[u"M1Mouse"] = {{"Profile1", "Click3"}};
  KeyboardSessionOptions options;
  options.deviceFolder = rig.folder.folder();
  options.settingsFile = rig.folder.settings();
  options.link = &rig.keyboard.link();
  options.hub = &rig.hub;
  options.mainWindow = 7;
  options.macros = rig.macros.get();
  options.stampSeed = kSeed;
  rig.session = std::make_unique<KeyboardSession>(options);
  rig.session->fill();
  rig.apply();
  rig.hub.clear();

  ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_A", "{G1}", "{M1}"));
  ASSERT_TRUE(rig.session->assignMacro("btn_KBKey_S", "{G1}", "{M2}"));
  rig.apply();
  const auto bindingsOf = [&rig](const char* macroGuid) { return rig.macros->macro("{G1}", macroGuid)->bindings; };
  EXPECT_EQ(bindingsOf("{M1}"),
            (macro::BindingMap{{u"K87", {{"Profile1", "A"}}}, {u"M1Mouse", {{"Profile1", "Click3"}}}}));
  EXPECT_EQ(bindingsOf("{M2}"), (macro::BindingMap{{u"K87", {{"Profile1", "S"}}}}));
  EXPECT_EQ(rig.macros->macro("{G1}", "{M1}")->bindCount, 2);
  EXPECT_EQ(rig.hub.messages(msg::kMacroUpdate, msg::macro_update::kFromKeyboard).size(), 1u);
  // The macro file says so too, for the macro page and the next start.
  macro::MacroStore reread(instance);
  // A second store loaded from disk must see the same M2 binding, which shows the write was saved.
  reread.Load();
  EXPECT_EQ(reread.macro("{G1}", "{M2}")->bindings, bindingsOf("{M2}"));

  // S plays a plain key again: M2 has no binding left.
  rig.hub.clear();
  // Giving S a plain function clears M2's only binding, which is one change and one update
  // message.
  ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_S", 4));
  rig.apply();
  EXPECT_TRUE(bindingsOf("{M2}").empty());
  EXPECT_EQ(rig.hub.messages(msg::kMacroUpdate).size(), 1u);
  // A write that changes no binding tells nobody.
  rig.hub.clear();
  // A full write that leaves every binding as it was must post no macro update.
  rig.session->requestFullWrite();
  rig.apply();
  EXPECT_TRUE(rig.hub.messages(msg::kMacroUpdate).empty());
}

}  // namespace
}  // namespace qel::keyboard
