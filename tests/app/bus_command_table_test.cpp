// The command table over the real virtual bus, with qel-vdev as the device: what
// reaches the device byte for byte, what it answers, and how its faults end.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/device_session.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel {
namespace {

using test::VdevProcess;

// Reports as the device logs them: hex without blanks, 41 bytes. The sequence
// byte (report byte 4) is cleared, since it depends on what went before.
std::string normalised(std::string hex) {
  // Takes a line such as "06 00 01 04 00 00 14 00 04 aa bb cc dd" (26 hex digits without blanks)
  // and pads it with '0' to 82 digits. A longer line would be cut to 82.
  std::string out;
  for (char c : hex) {
    if (c != ' ') out += c;
  }
  out.resize(82, '0');
  // Digits 8 and 9 are byte 4, since bytes 0 to 3 take digits 0 to 7.
  out[8] = out[9] = '0';
  return out;
}

class BusRig {
 public:
  explicit BusRig(const std::string& kind, std::vector<std::string> extra = {})
      : logFile_(bus_.path().parent_path() / (bus_.path().filename().string() + ".log")) {
    std::vector<std::string> args{"--bus", bus_.path().string(), "--kind", kind, "--instance", "dev",
                                  "--log", logFile_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    vdev_ = std::make_unique<VdevProcess>(args);
    // The session is only set up once the device's sockets exist; otherwise it could find no
    // device.
    EXPECT_TRUE(test::waitForSockets(bus_.path(), "dev", 2));
    DeviceSessionOptions options;
    options.programFolder = test::sourceDir();
    options.busFolder = bus_.path().string();
    // realDevices false keeps the session to the virtual bus.
    options.realDevices = false;
    options.timing = device::TransportTiming::none();
    session_ = std::make_unique<DeviceSession>(options);
    session_->loadCatalogue();
    kind_ = kind == "keyboard" ? device::DeviceKind::Keyboard : device::DeviceKind::Mouse;
    const auto index = session_->firstPresent(kind_);
    // With no device of that kind present, the test fails here and nothing is selected.
    EXPECT_TRUE(index);
    if (index) session_->select(*index);
  }
  ~BusRig() {
    // The session and the device process end before the log file is removed, so nothing writes to
    // it afterwards.
    session_.reset();
    vdev_.reset();
    std::error_code ignored;
    std::filesystem::remove(logFile_, ignored);
  }

  device::DeviceLink& link() { return session_->link(); }
  device::CommandRecord& record() {
    // Cleared on every call, so each case fills a fresh record. The reference is the link's own
    // record, which DeviceWrite and DeviceRead use.
    auto& r = link().commandRecord(kind_);
    r.clear();
    return r;
  }
  device::DeviceKind kind() const { return kind_; }
  VdevProcess& vdev() { return *vdev_; }

  // Packets logged since the last call, normalised.
  std::vector<std::string> newPackets() {
    std::vector<std::string> packets;
    const auto text = readFile(logFile_).value_or("");
    std::istringstream lines(text);
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
      if (n++ >= seen_) packets.push_back(normalised(line));
    }
    seen_ = n;
    return packets;
  }

 private:
  test::TempDir bus_;
  std::filesystem::path logFile_;
  std::unique_ptr<VdevProcess> vdev_;
  std::unique_ptr<DeviceSession> session_;
  device::DeviceKind kind_ = device::DeviceKind::Keyboard;
  std::size_t seen_ = 0;
};

// The expected side goes through the same normalising as the log.
std::vector<std::string> packets(std::initializer_list<const char*> hex) {
  std::vector<std::string> out;
  for (const char* h : hex) out.push_back(normalised(h));
  return out;
}

TEST(BusCommandTable, KeyboardWritesArriveByteForByte) {
  BusRig rig("keyboard");
  struct Case {
    const char* name;
    std::function<void(device::CommandRecord&)> fill;
    std::vector<std::string> expected;
  };
  // The four data bytes follow the length byte 04. Key 5 goes to address 0x14 (20), and mouse key
  // 15 below goes to 0x3c (60).
  const auto key = [](int index, int alternate) {
    return [=](device::CommandRecord& r) {
      r.operation = device::op::kKey;
      r.key.keyIndex = static_cast<std::uint16_t>(index);
      r.key.keyData = {0xAA, 0xBB, 0xCC, 0xDD};
      r.key.alternate = alternate;
    };
  };
  // In every case byte 8 equals the payload length. Sleep time 600 is 0x0258, sent as 58 02.
  // Colour 0x112233 is sent as 22 33 11, and eight colours make 0x18 (24) bytes. Report rate 0x104
  // sends only its low byte 04.
  const Case cases[] = {
      {"key 5", key(5, 0), packets({"06 00 01 04 00 00 14 00 04 aa bb cc dd"})},
      {"key 160 goes to bank 1 address 0", key(160, 0), packets({"06 00 01 04 00 01 00 00 04 aa bb cc dd"})},
      {"key 320 sends nothing", key(320, 0), {}},
      {"alternate key 11: command 5, bank 1, address 4", key(11, 1),
       packets({"06 00 01 05 00 01 04 00 04 aa bb cc dd"})},
      {"sleep time, low byte first",
       [](device::CommandRecord& r) {
         r.operation = device::op::kPower;
         r.subOperation = 3;
         r.power.sleepTime = 600;
       },
       packets({"06 00 01 02 00 03 00 00 02 58 02"})},
      {"colours as G, B, R",
       [](device::CommandRecord& r) {
         r.operation = device::op::kColours;
         r.colours.colours = {0x112233, 0, 0, 0, 0, 0, 0, 0x445566};
       },
       packets({"06 00 01 07 00 00 00 00 18 22 33 11 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 55 66 "
                "44"})},
      {"report rate",
       [](device::CommandRecord& r) {
         r.operation = device::op::kReportRate;
         r.triple.f1 = 0x104;
       },
       packets({"06 00 01 03 00 00 00 00 01 04"})},
  };
  for (const auto& c : cases) {
    // Each case refills a cleared record and compares only the packets logged since the previous
    // case. An empty expectation means nothing reached the device.
    c.fill(rig.record());
    rig.link().DeviceWrite(rig.kind());
    EXPECT_EQ(rig.newPackets(), c.expected) << c.name;
  }
}

TEST(BusCommandTable, MouseKeyBeyondFifteenSendsNothing) {
  BusRig rig("mouse");
  auto& r = rig.record();
  r.operation = device::op::kKey;
  r.key.keyIndex = 16;
  // A write that sends nothing returns 0. Key 15 still goes out with the length byte 04, and the
  // zero data bytes come from the padding.
  EXPECT_EQ(rig.link().DeviceWrite(rig.kind()), 0);
  r.key.keyIndex = 15;
  EXPECT_NE(rig.link().DeviceWrite(rig.kind()), 0);
  EXPECT_EQ(rig.newPackets(), packets({"06 00 01 04 00 00 3c 00 04"}));
}

TEST(BusCommandTable, ReadsAnswerWhatWasWritten) {
  BusRig rig("keyboard");
  auto& write = rig.record();
  write.operation = device::op::kColours;
  write.colours.colours = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203, 0x040506, 0x070809};
  ASSERT_NE(rig.link().DeviceWrite(rig.kind()), 0);
  auto& read = rig.record();
  read.operation = device::op::kColours;
  ASSERT_NE(rig.link().DeviceRead(rig.kind()), 0);
  EXPECT_EQ(read.colours.colours[0], 0x112233);
  EXPECT_EQ(read.colours.colours[7], 0x070809);

  // The device is told the status values directly, and the read must bring back exactly those
  // three fields.
  ASSERT_EQ(rig.vdev().command("status 1 228 9"), "ok");
  auto& status = rig.record();
  status.operation = device::op::kStatus;
  ASSERT_NE(rig.link().DeviceRead(rig.kind()), 0);
  EXPECT_EQ(status.triple.f1, 1);
  EXPECT_EQ(status.triple.f2, 228);
  EXPECT_EQ(status.triple.f3, 9);
}

TEST(BusCommandTable, ReadSucceedsOnTheFifthTryAndFailsAfterIt) {
  BusRig rig("keyboard");
  // "drop 4" leaves four requests unanswered, so the fifth try succeeds after five requests. "drop
  // 5" below shows that five tries are the limit.
  ASSERT_EQ(rig.vdev().command("drop 4"), "ok");
  auto& status = rig.record();
  status.operation = device::op::kStatus;
  EXPECT_NE(rig.link().DeviceRead(rig.kind()), 0);
  EXPECT_EQ(rig.newPackets().size(), 5u);  // the request, sent once per try

  ASSERT_EQ(rig.vdev().command("drop 5"), "ok");
  auto& again = rig.record();
  again.operation = device::op::kStatus;
  again.triple.f1 = 77;
  EXPECT_EQ(rig.link().DeviceRead(rig.kind()), 0);
  EXPECT_EQ(again.triple.f1, 77);  // a failed read leaves the record alone
  EXPECT_EQ(rig.newPackets().size(), 5u);
}

TEST(BusCommandTable, GarbageAndSilenceFailCleanly) {
  BusRig rig("keyboard");
  ASSERT_EQ(rig.vdev().command("garbage on"), "ok");
  auto& garbage = rig.record();
  garbage.operation = device::op::kColours;
  garbage.colours.colours[0] = 5;
  // Only that DeviceRead returns matters here; its result is not checked.
  rig.link().DeviceRead(rig.kind());  // whatever the noise says, no crash and no hang
  ASSERT_EQ(rig.vdev().command("garbage off"), "ok");
  ASSERT_EQ(rig.vdev().command("zero-length on"), "ok");
  auto& silent = rig.record();
  silent.operation = device::op::kStatus;
  silent.triple.f2 = 42;
  // Zero-length answers make the read fail, and f2 keeps 42.
  EXPECT_EQ(rig.link().DeviceRead(rig.kind()), 0);
  EXPECT_EQ(silent.triple.f2, 42);
}

TEST(BusCommandTable, UnplugDuringAMultiPacketWriteFailsTheWrite) {
  // The device goes away after one packet. Lighting mode 3 needs two packets, so the write fails,
  // and the next read finds no device.
  BusRig rig("keyboard", {"--unplug-after", "1"});
  auto& lighting = rig.record();
  lighting.operation = device::op::kLighting;
  lighting.lighting.mode = 3;  // two packets
  EXPECT_EQ(rig.link().DeviceWrite(rig.kind()), 0);
  auto& next = rig.record();
  next.operation = device::op::kStatus;
  EXPECT_EQ(rig.link().DeviceRead(rig.kind()), 0);
}

}  // namespace
}  // namespace qel
