// The report transport: sequence numbers, refusals, waits, reply polling, the
// Bluetooth text form, handle choice, and what an unplug does to a call.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

#include "device/bluetooth_text.h"
#include "device/device_link.h"
#include "device/fake_hid.h"
#include "device/find_dev.h"
#include "device/reader_threads.h"

namespace qel::device {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::FakeHid;
using test::hexBytes;
using test::toHex;

// The waits the transport asked for, instead of sleeping.
struct WaitLog {
  // Each wait the transport asks for is recorded in milliseconds, under the mutex, instead of
  // sleeping. The lambda captures this, so the WaitLog must outlive any link given this timing;
  // the fixture declares waitLog before link for that reason.
  TransportTiming timing() {
    TransportTiming timing;
    timing.wait = [this](std::chrono::milliseconds delay) {
      std::lock_guard lock(mutex);
      waits.push_back(delay.count());
    };
    return timing;
  }
  // Returns a copy taken under the lock, since waits may be logged from another thread.
  std::vector<long> taken() {
    std::lock_guard lock(mutex);
    return waits;
  }
  std::mutex mutex;
  std::vector<long> waits;
};

class TransportTest : public ::testing::Test {
 protected:
  // The keyboard's command node is the selected write handle and the mouse's is the open write
  // handle. deviceType starts as keyboard, so the single-packet forms go to the keyboard node
  // until a test changes it.
  TransportTest() {
    system.addBackend(fake);
    keyboardCommand = fake->addDevice(0x3151, 0x4010, u"Keyboard", "kb").second;
    mouseCommand = fake->addDevice(0x3151, 0x5010, u"Mouse", "ms").second;
    link.linkState().setSelectedWriteHandle(system.open(keyboardCommand, hid::Access::Write));
    link.linkState().setOpenWriteHandle(system.open(mouseCommand, hid::Access::Write));
    link.linkState().deviceType = deviceTypeOf(DeviceKind::Keyboard);
  }

  // Seeds a status read with the sentinel triple 11, 22, 33, so expectStatusUnchanged can prove
  // that a failed or undecoded read wrote nothing.
  void fillStatusRead() {
    CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
    record.operation = op::kStatus;
    record.triple = {11, 22, 33};
  }
  void expectStatusUnchanged() {
    const TripleLayout& triple = link.commandRecord(DeviceKind::Keyboard).triple;
    EXPECT_EQ(triple.f1, 11);
    EXPECT_EQ(triple.f2, 22);
    EXPECT_EQ(triple.f3, 33);
  }
  // Its byte 8, the length byte in the cases below, is zero, and the read treats such a reply as
  // not ready and polls again.
  static Bytes notReady() { return hexBytes("06 00 01 81 01 00 00 00 00"); }

  std::shared_ptr<FakeHid> fake = std::make_shared<FakeHid>();
  hid::System system;
  std::string keyboardCommand;
  std::string mouseCommand;
  WaitLog waitLog;
  DeviceLink link{system, waitLog.timing()};
};

// Byte 4 is the sequence number, kept in 8 bits. Sends 1 to 255 carry 1 to 255. The 256th send
// wraps to 0, which is used like any other value, and the 257th carries 1 again.
TEST_F(TransportTest, SequenceNumberStartsAtOneAndWrapsAfter255) {
  const std::array<std::uint8_t, 1> data{0x55};
  for (int i = 0; i < 257; ++i) ASSERT_EQ(link.transport().BuildPacket(0x03, 0, 0, data), 1);
  const auto sent = fake->sent();
  ASSERT_EQ(sent.size(), 257u);
  EXPECT_EQ(sent[0][4], 1);
  EXPECT_EQ(sent[254][4], 255);
  EXPECT_EQ(sent[255][4], 0);
  EXPECT_EQ(sent[256][4], 1);
}

// Each write logs exactly one 50 ms wait after its send, and nothing else.
TEST_F(TransportTest, EverySendWaitsFiftyMilliseconds) {
  CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kReportRate;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 1);
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 1);
  EXPECT_EQ(waitLog.taken(), (std::vector<long>{50, 50}));
}

// 32 data bytes is the largest payload accepted. 33 are refused before anything is written or
// waited for, and so is a 41-byte packet given to SendReport directly.
TEST_F(TransportTest, PacketsOverFortyBytesAreRefusedUnsent) {
  const Bytes data33(33, 0xAB);
  EXPECT_EQ(link.transport().BuildPacket(0x04, 0, 0, data33), 0);
  const Bytes packet41(41, 0);
  EXPECT_EQ(link.transport().SendReport(packet41), 0);
  EXPECT_TRUE(fake->sent().empty());
  EXPECT_TRUE(waitLog.taken().empty()) << "a refusal does not wait";

  const Bytes data32(32, 0xAB);
  EXPECT_EQ(link.transport().BuildPacket(0x04, 0, 0, data32), 1);
  EXPECT_EQ(fake->sent().size(), 1u);
}

// With connected false, neither writes nor reads touch the fake: no set, no get, and the sentinel
// triple stays.
TEST_F(TransportTest, NothingGoesOutWhileNotConnected) {
  link.linkState().connected = false;
  link.commandRecord(DeviceKind::Keyboard).operation = op::kReportRate;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);
  fillStatusRead();
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 0);
  Report report{};
  EXPECT_EQ(link.transport().ReceiveReport(report), 0);
  EXPECT_TRUE(fake->sent().empty());
  EXPECT_EQ(fake->getCount(), 0u);
  expectStatusUnchanged();
}

// Each kind is routed by the link state: mouse writes go to the open write handle and keyboard
// writes to the selected one.
TEST_F(TransportTest, EachKindGoesToItsOwnHandle) {
  link.commandRecord(DeviceKind::Keyboard).operation = op::kReportRate;
  link.commandRecord(DeviceKind::Mouse).operation = op::kReportRate;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Mouse), 1);
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 1);
  EXPECT_EQ(fake->sentHex(mouseCommand).size(), 1u);
  EXPECT_EQ(fake->sentHex(keyboardCommand).size(), 1u);

  // The single-packet forms follow the link state's device kind.
  link.linkState().deviceType = deviceTypeOf(DeviceKind::Mouse);
  EXPECT_EQ(link.transport().BuildPacket(0x03, 0, 0, {}), 1);
  EXPECT_EQ(fake->sentHex(mouseCommand).size(), 2u);

  // With the handle cleared, the write returns 0.
  link.linkState().setOpenWriteHandle(nullptr);
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Mouse), 0) << "no handle: the send fails";
}

// Four not-ready replies and then a ready one. The ready data 01 64 02 decodes as f1=1, f2=0x64,
// f3=2.
TEST_F(TransportTest, ReadSucceedsWhenTheFifthReplyIsReady) {
  for (int i = 0; i < 4; ++i) fake->queueReply(keyboardCommand, notReady());
  fake->queueReply(keyboardCommand, hexBytes("06 00 01 81 05 00 00 00 03 01 64 02"));
  fillStatusRead();
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 1);
  // Every attempt is a new request with the next sequence number.
  const auto sent = fake->sentHex();
  ASSERT_EQ(sent.size(), 5u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i], toHex(hexBytes("06 00 01 81 0" + std::to_string(i + 1) + " 00 00 00 03")));
  }
  // The pattern is 50 ms after each of the five sends and 20 ms before each of the four re-polls.
  // There is no wait after the last poll.
  EXPECT_EQ(waitLog.taken(), (std::vector<long>{50, 20, 50, 20, 50, 20, 50, 20, 50}));
  EXPECT_EQ(link.commandRecord(DeviceKind::Keyboard).triple.f2, 0x64);
}

// A silent device costs five sends and five gets. The waits total 5×50 + 4×20 = 330 ms, and the
// sentinel triple is left unchanged.
TEST_F(TransportTest, DeviceThatNeverAnswersFailsAfterFiveAttempts) {
  fake->setSilent(keyboardCommand);
  fillStatusRead();
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 0);
  EXPECT_EQ(fake->sent().size(), 5u);
  EXPECT_EQ(fake->getCount(), 5u);
  const auto waits = waitLog.taken();
  EXPECT_EQ(std::accumulate(waits.begin(), waits.end(), 0L), 5 * 50 + 4 * 20);
  expectStatusUnchanged();
}

TEST_F(TransportTest, BadRepliesFailCleanly) {
  struct Case {
    const char* name;
    std::vector<std::optional<Bytes>> replies;  // nullopt: the get fails
    int result;
    std::size_t requests;
  };
  // A seeded linear congruential generator makes the garbage the same on every run.
  Bytes garbage(41);
  std::uint32_t seed = 12345;
  for (auto& byte : garbage) {
    seed = seed * 1103515245 + 12345;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  // The length byte is forced to 200, over the limit of 32 that the "length byte" cases probe.
  garbage[8] = 0xC8;
  // An oversized length fails at once after one request, without polling again. A short reply and
  // a failed get only count as not ready, so a second request follows.
  const Case cases[] = {
      {"length byte 33", {hexBytes("06 00 01 81 01 00 00 00 21 01 02 03")}, 0, 1},
      {"length byte 255", {hexBytes("06 00 01 81 01 00 00 00 ff 01 02 03")}, 0, 1},
      {"random bytes", {garbage}, 0, 1},
      {"a short answer is not ready", {hexBytes("06 00 01", 3), hexBytes("06 00 01 81 00 00 00 00 03 09 08 07")}, 1, 2},
      {"a failed get is tried again", {std::nullopt, hexBytes("06 00 01 81 00 00 00 00 03 09 08 07")}, 1, 2},
      {"length byte 32 is accepted", {hexBytes("06 00 01 81 00 00 00 00 20 09 08 07")}, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake->clearSent();
    // The replies are copied into a shared queue, so whatever copies the fake makes of the
    // responder all consume the same sequence. Once the queue is empty, every get fails.
    auto replies = std::make_shared<std::vector<std::optional<Bytes>>>(c.replies);
    // The readable replies echo the request's sequence number, as the device does.
    fake->setResponder(keyboardCommand, [replies](const Bytes& request) -> std::optional<Bytes> {
      if (replies->empty()) return std::nullopt;
      auto reply = replies->front();
      replies->erase(replies->begin());
      // Only whole report-id-6 replies with sequence 0 are given the request's number. Short
      // replies keep their bytes, and so does garbage unless it happens to match.
      if (reply && reply->size() == 41 && (*reply)[0] == 6 && (*reply)[4] == 0) (*reply)[4] = request[4];
      return reply;
    });
    fillStatusRead();
    EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), c.result);
    EXPECT_EQ(fake->sent().size(), c.requests);
    // The accepted replies all carry data 09 08 07, so f1 becomes 9.
    if (c.result) {
      EXPECT_EQ(link.commandRecord(DeviceKind::Keyboard).triple.f1, 9);
    } else {
      expectStatusUnchanged();
    }
  }
}

// A ready reply is decoded only when it answers this read: report id, command byte
// and sequence number as sent. Anything else is passed over, and the read goes on
// polling until the right answer or the last attempt.
TEST_F(TransportTest, RepliesToAnotherRequestAreNeverDecoded) {
  struct Case {
    const char* name;
    // The reply to the request, from its bytes; every poll gets the same kind of reply.
    std::function<Bytes(const Bytes& request)> reply;
    int result;
    std::size_t requests;
  };
  const Bytes data{9, 8, 7};
  // answer is the correctly addressed reply. changed(offset, value) is that reply with one byte
  // overwritten, so each case breaks exactly one field: byte 0 is the report id, byte 3 the
  // command and byte 4 the sequence.
  const auto answer = [&](const Bytes& request) { return test::replyTo(request, data); };
  const auto changed = [&](std::size_t offset, std::uint8_t value) {
    return [=](const Bytes& request) {
      Bytes reply = answer(request);
      reply[offset] = value;
      return reply;
    };
  };
  // Every mismatch is passed over rather than failed at once, so the read uses all five polls and
  // then returns 0 with the triple unchanged.
  const Case cases[] = {
      {"the right answer", answer, 1, 1},
      {"another command byte", changed(3, 0x82), 0, 5},
      {"the write command without the read flag", changed(3, 0x01), 0, 5},
      {"the input report id", changed(0, 5), 0, 5},
      {"no report id", changed(0, 0), 0, 5},
      {"a sequence number not sent",
       [&](const Bytes& request) {
         Bytes reply = answer(request);
         reply[4] = static_cast<std::uint8_t>(request[4] + 1);
         return reply;
       },
       0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake->clearSent();
    // c is captured by reference. That is valid because the responder is only called inside
    // DeviceRead, within this iteration.
    fake->setResponder(keyboardCommand, [&](const Bytes& request) -> std::optional<Bytes> { return c.reply(request); });
    fillStatusRead();
    EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), c.result);
    EXPECT_EQ(fake->sent().size(), c.requests);
    if (c.result) {
      EXPECT_EQ(link.commandRecord(DeviceKind::Keyboard).triple.f1, 9);
    } else {
      expectStatusUnchanged();
    }
  }
}

// The first poll gets a reply with command 0x84, which is skipped. The second gets a reply
// carrying the first request's sequence number, and it is decoded although a newer request has
// been sent. A read therefore accepts the answer to any of its own requests.
TEST_F(TransportTest, AWrongReplyIsSkippedAndTheRightOneStillTaken) {
  // First another read's answer, then the answer to this read's first request (a slow
  // device still answering it when the second poll comes).
  Bytes firstRequest;
  int polls = 0;
  fake->setResponder(keyboardCommand, [&](const Bytes& request) -> std::optional<Bytes> {
    if (++polls == 1) {
      firstRequest = request;
      Bytes stray = test::replyTo(request, Bytes{1, 1, 1});
      stray[3] = 0x84;
      return stray;
    }
    return test::replyTo(firstRequest, Bytes{9, 8, 7});
  });
  fillStatusRead();
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 1);
  EXPECT_EQ(fake->sent().size(), 2u);
  EXPECT_EQ(link.commandRecord(DeviceKind::Keyboard).triple.f1, 9);
}

// Records every bridge call. Commands are joined as "text|f2|f3". The return values can be set per
// test.
class FakeBridge : public BluetoothBridge {
 public:
  std::int32_t textCommand(std::string_view text, std::int32_t f2, std::int32_t f3) override {
    commands.push_back(std::string(text) + "|" + std::to_string(f2) + "|" + std::to_string(f3));
    return commandStatus;
  }
  std::optional<std::uint16_t> query() override { return queryValue; }
  std::optional<std::uint16_t> sendReportText(std::string_view text) override {
    texts.emplace_back(text);
    return sendValue;
  }

  std::vector<std::string> commands;
  std::vector<std::string> texts;
  std::int32_t commandStatus = kBridgeOk;
  std::optional<std::uint16_t> queryValue = 0x1234;
  std::optional<std::uint16_t> sendValue = 1;
};

// bluetoothMode together with a bridge sends reports as text through sendReportText instead of as
// USB features.
class BluetoothTransportTest : public TransportTest {
 protected:
  BluetoothTransportTest() {
    link.setBridge(bridge);
    link.linkState().bluetoothMode = true;
  }
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
};

// 41 bytes, each written as two hex digits and a blank, make 123 characters, including a trailing
// blank. The write waits 50 ms once, as over USB, and the text parses back to the same zero-filled
// report.
TEST_F(BluetoothTransportTest, ReportsTravelAsTextOf123Characters) {
  CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kKey;
  record.key.keyIndex = 5;
  record.key.keyData = {0xAA, 0xBB, 0xCC, 0xDD};
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 1);
  ASSERT_EQ(bridge->texts.size(), 1u);
  const std::string& text = bridge->texts[0];
  EXPECT_EQ(text.size(), 123u);
  EXPECT_EQ(text.substr(0, 9), "06 00 01 ");
  EXPECT_EQ(text, toHex(hexBytes("06 00 01 04 01 00 14 00 04 aa bb cc dd")) + " ");
  EXPECT_TRUE(fake->sent().empty()) << "nothing over USB";
  EXPECT_EQ(waitLog.taken(), std::vector<long>{50});
  EXPECT_EQ(parseReportText(text), std::optional<Report>([&] {
              Report report{};
              const Bytes bytes = hexBytes("06 00 01 04 01 00 14 00 04 aa bb cc dd");
              std::copy(bytes.begin(), bytes.end(), report.begin());
              return report;
            }()));
}

// The bridge's value is passed through as the result: 0 stays 0, a missing value becomes 0, and 7
// is returned as 7, not cut to 1.
TEST_F(BluetoothTransportTest, TheBridgesValueIsTheResult) {
  link.commandRecord(DeviceKind::Keyboard).operation = op::kReportRate;
  bridge->sendValue = 0;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);
  bridge->sendValue = std::nullopt;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);
  bridge->sendValue = 7;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 7);
}

// Without a bridge, both the report path and the query operation return 0, and nothing falls back
// to USB.
TEST_F(BluetoothTransportTest, WithoutABridgeEverySendFails) {
  link.setBridge(nullptr);
  link.commandRecord(DeviceKind::Keyboard).operation = op::kReportRate;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);
  link.commandRecord(DeviceKind::Keyboard).operation = op::kBridgeQuery;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);
  EXPECT_TRUE(fake->sent().empty());
}

// In Bluetooth mode a status read sends one request text, makes no get and decodes nothing, yet
// returns 1, so the sentinel triple stays. For a key read the result is the send's value.
TEST_F(BluetoothTransportTest, ReadsSendTheRequestOnceAndDoNotPoll) {
  fillStatusRead();
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 1);
  ASSERT_EQ(bridge->texts.size(), 1u);
  EXPECT_EQ(bridge->texts[0].substr(0, 27), "06 00 01 81 01 00 00 00 03 ");
  EXPECT_EQ(fake->getCount(), 0u);
  expectStatusUnchanged();

  // A key read says what the send said.
  CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kKey;
  record.key.keyIndex = 1;
  bridge->sendValue = 0;
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 0);
}

// A status operation with bridgeText goes through textCommand with f2 and f3. Any status other
// than kBridgeOk gives 0. A query returns the queried value, or 0 if there is none. Neither
// operation uses sendReportText.
TEST_F(BluetoothTransportTest, BridgeOperations) {
  CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kStatus;
  record.bridgeText = "name";
  record.triple.f2 = 3;
  record.triple.f3 = -1;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 1);
  EXPECT_EQ(bridge->commands, std::vector<std::string>{"name|3|-1"});
  bridge->commandStatus = -2147467259;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);

  record.operation = op::kBridgeQuery;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0x1234);
  bridge->queryValue = std::nullopt;
  EXPECT_EQ(link.DeviceWrite(DeviceKind::Keyboard), 0);
  EXPECT_TRUE(bridge->texts.empty());
}

// Byte 40 starts at character 40×3 = 120, so the text from 117 on is "00 fe ". 42 × 3 zeros
// describe 42 bytes and are refused.
TEST(ReportTextTest, FormAndParse) {
  Report report{};
  report[0] = 6;
  report[40] = 0xFE;
  const ReportText text = reportText(report);
  EXPECT_EQ(textView(text).substr(0, 6), "06 00 ");
  EXPECT_EQ(textView(text).substr(117), "00 fe ");
  EXPECT_EQ(parseReportText(textView(text)), report);
  EXPECT_EQ(parseReportText("06 0"), std::nullopt);
  EXPECT_EQ(parseReportText("06 zz"), std::nullopt);
  EXPECT_EQ(parseReportText(std::string(42 * 3, '0')), std::nullopt) << "more than 41 bytes";
}

// A response text is a whole report or nothing: a short one is never zero-filled into
// a report whose missing length and data bytes would read as an answer.
TEST(ReportTextTest, OnlyWholeReportsAreAccepted) {
  // Only exactly 41 bytes parse. Each refusal writes its reason into error, and the test checks
  // that the reason text is there.
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {"06 00 01 81", "4 bytes instead of 41"},
      {"", "0 bytes instead of 41"},
      {std::string(40 * 2, '0'), "40 bytes instead of 41"},
      {std::string(42 * 2, '0'), "more than 41 bytes"},
      {"06 0g", "not a hex byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(parseReportText(c.text, &error), std::nullopt);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  // 82 hex digits without blanks parse, so blanks between bytes are optional.
  EXPECT_TRUE(parseReportText(std::string(41 * 2, 'F'), &error).has_value()) << "blanks are optional: " << error;
}

// Keyboard and mouse workers at once: each packet keeps its own sequence number and
// each read gets the answer to its own request.
TEST(TransportConcurrencyTest, TwoKindsAtOnceNeverShareAPacket) {
  auto fake = std::make_shared<FakeHid>();
  hid::System system;
  system.addBackend(fake);
  const std::string keyboardCommand = fake->addDevice(0x3151, 0x4010, u"Keyboard", "kb").second;
  const std::string mouseCommand = fake->addDevice(0x3151, 0x5010, u"Mouse", "ms").second;
  // The answer carries the request's sequence number and interface.
  const auto echo = [](std::uint8_t tag) {
    return [tag](const Bytes& request) -> std::optional<Bytes> {
      return test::replyTo(request, std::array<std::uint8_t, 3>{request[4], tag, 0});
    };
  };
  fake->setResponder(keyboardCommand, echo(2));
  fake->setResponder(mouseCommand, echo(1));
  DeviceLink link(system, TransportTiming::none());
  link.linkState().setSelectedWriteHandle(system.open(keyboardCommand, hid::Access::Write));
  link.linkState().setOpenWriteHandle(system.open(mouseCommand, hid::Access::Write));

  constexpr int kRounds = 60;
  // Atomic because both worker threads count failures.
  std::atomic<int> mismatches{0};
  // Each round is one key write and one status read. The responder answers at once, so every read
  // takes one request, and 2 threads × 60 rounds × 2 sends make 240 packets.
  const auto worker = [&](DeviceKind kind) {
    CommandRecord& record = link.commandRecord(kind);
    for (int i = 0; i < kRounds; ++i) {
      record.operation = op::kKey;
      record.key.keyIndex = static_cast<std::uint16_t>(i % 16);
      record.key.keyData = {static_cast<std::uint8_t>(deviceTypeOf(kind)), 0, 0, static_cast<std::uint8_t>(i)};
      if (link.DeviceWrite(kind) != 1) ++mismatches;
      record.operation = op::kStatus;
      if (link.DeviceRead(kind) != 1 || record.triple.f2 != deviceTypeOf(kind)) ++mismatches;
    }
  };
  std::thread keyboard(worker, DeviceKind::Keyboard);
  std::thread mouse(worker, DeviceKind::Mouse);
  keyboard.join();
  mouse.join();
  EXPECT_EQ(mismatches, 0);

  const auto sent = fake->sent();
  ASSERT_EQ(sent.size(), 4u * kRounds);
  // Sequence numbers 1..240 each once, in sending order.
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i][4], static_cast<std::uint8_t>(i + 1));
  for (const auto& path : {keyboardCommand, mouseCommand}) {
    const auto texts = fake->sentHex(path);
    const std::uint8_t kind = path == keyboardCommand ? 2 : 1;
    int keyIndex = 0;
    // Key packets carry keyData at bytes 9 to 12: byte 9 is the sender's device type and byte 12
    // the round. Every round of the right kind must appear, in order, on its own node.
    for (const auto& text : texts) {
      const Bytes report = hexBytes(text);
      if (report[3] == 0x04) {
        EXPECT_EQ(report[9], kind) << "a key packet on the other kind's interface";
        EXPECT_EQ(report[12], keyIndex++);
      }
    }
    EXPECT_EQ(keyIndex, kRounds);
  }
}

// Discovery, readers and the transport together, with the device pulled mid-call.
class UnplugTest : public ::testing::Test {
 protected:
  // The link writes through the entry's own write handle, so the removal that closes that handle
  // is the one the link sees.
  UnplugTest() {
    system.addBackend(fake);
    std::tie(input, command) = fake->addDevice(0x3151, 0x4010, u"Keyboard", "kb");
    entries.resize(1);
    entries[0].devType = 2;
    entries[0].pid = 0x4010;
    entries[0].vids = {0x3151};
    entries[0].devNames = {"Keyboard"};
    findDev.setPresenceListener([this](std::size_t index, const DeviceEntry& entry) { readers.update(index, entry); });
    EXPECT_EQ(findDev.scan(entries[0]), 1);
    EXPECT_EQ(readers.startMissing(entries), 1u);
    link.linkState().setSelectedWriteHandle(entries[0].writeHandle);
  }

  void unplugAll() {
    fake->unplug(input);
    fake->unplug(command);
  }

  // The removal is signalled by the command path. Afterwards the entry's linkStatus is 255, its
  // reader has ended and the link's selected handle is closed.
  void expectLost() {
    EXPECT_TRUE(findDev.onRemoval(entries, command));
    EXPECT_EQ(entries[0].linkStatus, 255);
    EXPECT_TRUE(readers.waitEnded(0, 10s)) << "the reader thread must end";
    EXPECT_FALSE(readers.running(0));
    EXPECT_FALSE(link.linkState().selectedWriteHandle()->isOpen());
  }

  std::shared_ptr<FakeHid> fake = std::make_shared<FakeHid>();
  hid::System system;
  std::string input;
  std::string command;
  std::vector<DeviceEntry> entries;
  FindDev findDev{system};
  ReaderThreads readers{[](std::size_t, std::span<const std::uint8_t>) {}, 1ms};
  DeviceLink link{system, TransportTiming::none()};
};

TEST_F(UnplugTest, DuringAMultiPacketWrite) {
  // The callback is called with a running count of feature sets. At the second one the device is
  // pulled, so the 100-byte image fails on its second packet.
  fake->onSetFeature([this](std::size_t count) {
    if (count == 2) unplugAll();
  });
  const Bytes image(100, 0x11);
  EXPECT_EQ(link.SendMacroImage(DeviceKind::Keyboard, 0, 0, false, image), 0);
  // The failed packet still counts as sent, but no later packet is tried.
  EXPECT_EQ(fake->sent().size(), 2u) << "the write stops at the first failed packet";
  expectLost();
}

TEST_F(UnplugTest, DuringAReadPoll) {
  // The first get pulls the device and fails. The read makes no further polls and leaves f1 at 77.
  fake->setResponder(command, [this](const Bytes&) -> std::optional<Bytes> {
    unplugAll();
    return std::nullopt;
  });
  CommandRecord& record = link.commandRecord(DeviceKind::Keyboard);
  record.operation = op::kStatus;
  record.triple.f1 = 77;
  EXPECT_EQ(link.DeviceRead(DeviceKind::Keyboard), 0);
  EXPECT_EQ(record.triple.f1, 77);
  EXPECT_EQ(fake->getCount(), 1u);
  expectLost();
}

}  // namespace
}  // namespace qel::device
