/*
 * Tests BusBackend, which finds HID interfaces as sockets in a folder and talks to them in typed
 * frames of requests and replies. The peers are sim::BusDevice simulators and test::ScriptedDevice
 * sockets that send scripted raw replies. The tests cover the strict socket-file name, its mapping
 * to an interface path, and the JSON attributes each interface describes itself with. They also
 * cover feature-report round trips and input reports that go only to Read handles. Failure cases
 * (unplugging, closing from another thread, silence, malformed or surplus frames) must each end
 * only the affected connection.
 */
#include "device/hid_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>

#include "device/bus_test_peer.h"
#include "platform/debug_log.h"
#include "sim/bus_device.h"
#include "support/temp_dir.h"

namespace qel::hid {
namespace {

using test::bytes;
using test::kDeadline;

// Ids must be upper-case four-digit hex, and MI and COL two decimal digits. An instance such as
// "A-b_9", or an empty one, passes, but a blank in it does not. The name must end exactly in
// ".sock".
TEST(BusSocketName, AcceptsOnlyTheExactPattern) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"HID#VID_1234&PID_ABCD&MI_00&COL_01#A-b_9.sock", true},  {"HID#VID_1234&PID_ABCD&MI_00&COL_01#.sock", true},
      {"HID#VID_12ab&PID_ABCD&MI_00&COL_01#x.sock", false},  // lower-case hex
      {"HID#VID_123&PID_ABCD&MI_00&COL_01#x.sock", false},      {"HID#VID_1234&PID_ABCD&MI_0&COL_01#x.sock", false},
      {"HID#VID_1234&PID_ABCD&MI_00&COL_1A#x.sock", false},     {"HID#VID_1234&PID_ABCD&MI_00&COL_01#x y.sock", false},
      {"HID#VID_1234&PID_ABCD&MI_00&COL_01#x.sock.tmp", false}, {"HID#VID_1234&PID_ABCD&MI_00&COL_01#x", false},
      {"hid#VID_1234&PID_ABCD&MI_00&COL_01#x.sock", false},     {"BLE#bridge.sock", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parseBusSocketName(c.name).has_value(), c.valid) << c.name;

  // Parsing reads COL_42 as decimal 42. busSocketFileName rebuilds the same name, and
  // busInterfacePath drops ".sock" and prepends \\?\.
  const auto parsed = parseBusSocketName("HID#VID_1234&PID_ABCD&MI_07&COL_42#kb-1.sock");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->vendorId, 0x1234);
  EXPECT_EQ(parsed->productId, 0xABCD);
  EXPECT_EQ(parsed->interfaceNumber, 7);
  EXPECT_EQ(parsed->collection, 42);
  EXPECT_EQ(parsed->instance, "kb-1");
  EXPECT_EQ(busSocketFileName(*parsed), "HID#VID_1234&PID_ABCD&MI_07&COL_42#kb-1.sock");
  EXPECT_EQ(busInterfacePath("HID#VID_1234&PID_ABCD&MI_07&COL_42#kb-1.sock"),
            "\\\\?\\HID#VID_1234&PID_ABCD&MI_07&COL_42#kb-1");
}

TEST(BusAttributes, ReadsTheMembersTheProgramNeeds) {
  const auto info = parseBusAttributes(
      R"({"vid": 4660, "pid": 22136, "product": "Board \u00e9", "usage_page": 65280, "usage": 1,
          "input_report_length": 64, "feature_report_length": 41, "manufacturer": "m", "serial": "s", "extra": [1]})");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->vendorId, 4660);
  EXPECT_EQ(info->productId, 22136);
  EXPECT_EQ(info->product, u"Board \u00e9");
  EXPECT_EQ(info->usagePage, 0xFF00);
  EXPECT_EQ(info->usage, 1);
  EXPECT_EQ(info->inputReportLength, 64);
  EXPECT_EQ(info->featureReportLength, 41);
}

TEST(BusAttributes, RejectsIncompleteOrMistypedObjects) {
  // Each case must fail with a non-empty error: empty text, a non-object, a missing vid, a vid
  // given as a string, a vid of 65536 that does not fit 16 bits, and a non-string product.
  const char* cases[] = {
      "",
      "[]",
      R"({"pid": 1, "product": "p", "usage_page": 1, "usage": 1, "input_report_length": 1, "feature_report_length": 1})",
      R"({"vid": "1", "pid": 1, "product": "p", "usage_page": 1, "usage": 1, "input_report_length": 1,
          "feature_report_length": 1})",
      R"({"vid": 65536, "pid": 1, "product": "p", "usage_page": 1, "usage": 1, "input_report_length": 1,
          "feature_report_length": 1})",
      R"({"vid": 1, "pid": 1, "product": 7, "usage_page": 1, "usage": 1, "input_report_length": 1,
          "feature_report_length": 1})",
  };
  for (const char* json : cases) {
    std::string error;
    EXPECT_FALSE(parseBusAttributes(json, &error)) << json;
    EXPECT_FALSE(error.empty()) << json;
  }
}

// commandInterface below changes only the interface number, collection and usage page, so both
// share instance kb1 and form one unit.
sim::BusInterfaceAttributes inputInterface() {
  sim::BusInterfaceAttributes a;
  a.vendorId = 0x1234;
  a.productId = 0x5678;
  a.interfaceNumber = 0;
  a.collection = 1;
  a.instance = "kb1";
  a.product = "Test Board";
  a.usagePage = 0xFF00;
  a.usage = 1;
  return a;
}

sim::BusInterfaceAttributes commandInterface() {
  auto a = inputInterface();
  a.interfaceNumber = 1;
  a.collection = 2;
  a.usagePage = 0xFF01;
  return a;
}

// A device that keeps the last feature report set and refuses reports with id 0.
struct EchoDevice {
  std::mutex mutex;
  std::vector<std::uint8_t> last;
  sim::BusDeviceHandlers handlers() {
    return {[this](std::span<const std::uint8_t> report) {
              // Reports with id 0 are refused. report[0] is read unchecked, so the handler expects
              // a non-empty report.
              if (report[0] == 0) return false;
              std::lock_guard lock(mutex);
              last.assign(report.begin(), report.end());
              return true;
            },
            [this](std::uint8_t id, std::uint16_t) {
              std::lock_guard lock(mutex);
              return !last.empty() && last[0] == id ? last : std::vector<std::uint8_t>{};
            }};
  }
};

class BusBackendTest : public ::testing::Test {
 protected:
  std::filesystem::path folder() const { return dir_ / "bus"; }
  test::TempDir dir_;
  // dir_ is declared first so the temporary folder exists before the backend is built on its "bus"
  // subfolder.
  BusBackend backend_{folder()};
};

TEST_F(BusBackendTest, CreatesItsFolder) { EXPECT_TRUE(std::filesystem::is_directory(folder())); }

// Four candidates sit in the folder, but only the two simulator sockets are listed, in name order:
// MI_00 before MI_01.
TEST_F(BusBackendTest, EnumeratesOnlyWellNamedSockets) {
  EchoDevice echo;
  sim::BusDevice input(folder(), inputInterface(), {});
  sim::BusDevice command(folder(), commandInterface(), echo.handlers());
  ASSERT_TRUE(input.start());
  ASSERT_TRUE(command.start());
  // A regular file with a socket's name, a socket with a wrong name, and clutter.
  dir_.write("bus/HID#VID_1234&PID_5678&MI_02&COL_03#kb1.sock", "not a socket");
  auto misnamed = inputInterface();
  // This server fails the test if any frame reaches it, which shows that enumeration filters by
  // name before connecting.
  sim::BusServer wrongName(
      folder() / "HID#VID_1234&PID_5678&MI_00&COL_01#kb1.socket", "I",
      [](const bus::Frame&) {
        ADD_FAILURE() << "a misnamed socket was probed";
        return std::nullopt;
      },
      false);
  ASSERT_TRUE(wrongName.start());
  dir_.write("bus/notes.txt", "x");

  const auto found = backend_.enumerate();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].path, "\\\\?\\HID#VID_1234&PID_5678&MI_00&COL_01#kb1");
  EXPECT_EQ(found[0].usagePage, 0xFF00);
  EXPECT_EQ(found[1].path, "\\\\?\\HID#VID_1234&PID_5678&MI_01&COL_02#kb1");
  EXPECT_EQ(found[1].usagePage, 0xFF01);
  for (const auto& info : found) {
    EXPECT_EQ(info.vendorId, 0x1234);
    EXPECT_EQ(info.productId, 0x5678);
    EXPECT_EQ(info.product, u"Test Board");
    // inputInterface sets no report lengths, so 64 and 41 are defaults the test expects rather
    // than values it chose.
    EXPECT_EQ(info.inputReportLength, 64);
    EXPECT_EQ(info.featureReportLength, 41);
    EXPECT_TRUE(backend_.owns(info.path));
  }
  EXPECT_FALSE(backend_.owns("/dev/hidraw0"));
  EXPECT_FALSE(backend_.owns("\\\\?\\HID#VID_1234"));
}

TEST_F(BusBackendTest, FeatureReportsRoundTrip) {
  EchoDevice echo;
  sim::BusDevice command(folder(), commandInterface(), echo.handlers());
  ASSERT_TRUE(command.start());
  auto handle = backend_.open(command.interfacePath(), Access::Write);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->info().usagePage, 0xFF01);
  EXPECT_EQ(handle->info().path, command.interfacePath());

  std::vector<std::uint8_t> report(41);
  // i*7+6 gives each of the 41 bytes a different value, so a shifted or truncated echo cannot
  // compare equal.
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i * 7 + 6);
  report[0] = 6;
  EXPECT_TRUE(handle->setFeature(report));

  std::vector<std::uint8_t> buffer(41, 0);
  buffer[0] = 6;
  ASSERT_EQ(handle->getFeature(buffer), 41);
  EXPECT_EQ(buffer, report);

  // A refused report and a failed get are failures, and the handle stays usable.
  report[0] = 0;
  EXPECT_FALSE(handle->setFeature(report));
  buffer[0] = 9;
  EXPECT_EQ(handle->getFeature(buffer), -1);
  std::vector<std::uint8_t> tooSmall{6, 0};
  EXPECT_EQ(handle->getFeature(tooSmall), -1);
  EXPECT_TRUE(handle->isOpen());
}

// Paths match case-insensitively, but the handle reports the path as the bus spells it. A path
// with no socket behind it opens nothing.
TEST_F(BusBackendTest, OpensByPathRegardlessOfCase) {
  sim::BusDevice input(folder(), inputInterface(), {});
  ASSERT_TRUE(input.start());
  std::string upper = input.interfacePath();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_NE(upper, input.interfacePath());
  auto handle = backend_.open(upper, Access::None);
  ASSERT_TRUE(handle);
  EXPECT_EQ(handle->info().path, input.interfacePath());
  EXPECT_FALSE(backend_.open("\\\\?\\HID#VID_1234&PID_5678&MI_00&COL_01#gone", Access::None));
}

// A push before any handle exists reaches no one (count 0). With a probe and a reader open, each
// push counts only the reader, and each read returns one report with its own length.
TEST_F(BusBackendTest, InputReportsGoOnlyToReaders) {
  sim::BusDevice input(folder(), inputInterface(), {});
  ASSERT_TRUE(input.start());
  const std::vector<std::uint8_t> early{5, 9};
  EXPECT_EQ(input.pushInput(early), 0u);

  auto probe = backend_.open(input.interfacePath(), Access::None);
  auto reader = backend_.open(input.interfacePath(), Access::Read);
  ASSERT_TRUE(probe && reader);
  const std::vector<std::uint8_t> first{5, 1, 2, 3};
  const std::vector<std::uint8_t> second{5, 4};
  EXPECT_EQ(input.pushInput(first), 1u);
  EXPECT_EQ(input.pushInput(second), 1u);

  std::vector<std::uint8_t> buffer(64);
  ASSERT_EQ(reader->read(buffer), 4);
  EXPECT_EQ(std::vector(buffer.begin(), buffer.begin() + 4), first);
  ASSERT_EQ(reader->read(buffer), 2);
  EXPECT_EQ(std::vector(buffer.begin(), buffer.begin() + 2), second);
}

// A read blocked in another thread must return -1 within kDeadline both when the simulator stops
// and when the handle is closed. Afterwards the handle fails reads and sets.
TEST_F(BusBackendTest, ReadFailsWhenTheDeviceGoesAwayOrTheHandleCloses) {
  for (const bool unplug : {true, false}) {
    SCOPED_TRACE(unplug ? "device unplugged" : "handle closed by another thread");
    sim::BusDevice input(folder(), inputInterface(), {});
    ASSERT_TRUE(input.start());
    std::shared_ptr<Handle> reader = backend_.open(input.interfacePath(), Access::Read);
    ASSERT_TRUE(reader);
    // The task captures the shared_ptr, so the handle outlives any close or reset made by this
    // thread.
    auto result = std::async(std::launch::async, [reader] {
      std::vector<std::uint8_t> buffer(64);
      return reader->read(buffer);
    });
    if (unplug) {
      input.stop();
    } else {
      reader->close();
    }
    ASSERT_EQ(result.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(result.get(), -1);
    EXPECT_FALSE(reader->isOpen());
    std::vector<std::uint8_t> buffer(64);
    EXPECT_EQ(reader->read(buffer), -1);
    EXPECT_FALSE(reader->setFeature(std::vector<std::uint8_t>(41, 6)));
  }
}

TEST_F(BusBackendTest, SilentDeviceFailsTheCallAndLosesTheConnection) {
  const auto attributes = sim::busAttributesJson(commandInterface());
  // Answers the attributes, then never again.
  test::ScriptedDevice silent(folder() / "HID#VID_1234&PID_5678&MI_01&COL_02#mute.sock", [&](const bus::Frame& f) {
    return f.type == 'I' ? bus::encodeFrame('I', bytes(attributes)) : std::vector<std::uint8_t>{};
  });
  ASSERT_TRUE(silent.listening());
  DebugCapture log;
  auto handle = backend_.open("\\\\?\\HID#VID_1234&PID_5678&MI_01&COL_02#mute", Access::Write);
  ASSERT_TRUE(handle);
  EXPECT_FALSE(handle->setFeature(std::vector<std::uint8_t>(41, 6)));
  EXPECT_FALSE(handle->isOpen());
  EXPECT_TRUE(log.contains("no reply to 'S'"));
  EXPECT_TRUE(silent.waitClosedConnections(1));
  std::vector<std::uint8_t> buffer(41, 6);
  EXPECT_EQ(handle->getFeature(buffer), -1);

  // Silent from the start: the probe fails and the device is not listed.
  test::ScriptedDevice mute(folder() / "HID#VID_1234&PID_5678&MI_00&COL_01#mute.sock",
                            [](const bus::Frame&) { return std::vector<std::uint8_t>{}; });
  ASSERT_TRUE(mute.listening());
  const auto found = backend_.enumerate();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, "\\\\?\\HID#VID_1234&PID_5678&MI_01&COL_02#mute");
}

TEST_F(BusBackendTest, MalformedRepliesCloseOnlyThatConnection) {
  const auto attributes = sim::busAttributesJson(commandInterface());
  struct Case {
    const char* what;
    std::vector<std::uint8_t> reply;
    const char* logged;
  };
  // One bad reply per case: an unknown type byte, a length announcing 4097 bytes, and a reply
  // whose type differs from the request. Each must close only that connection and log its reason,
  // while the good handle keeps working.
  const Case cases[] = {
      {"unknown type", {'Z', 1, 0, 1}, "unknown frame type 0x5A"},
      {"length over 4096", {'S', 0x01, 0x10}, "announces 4097 bytes"},
      {"reply of another type", bus::encodeFrame('G', std::vector<std::uint8_t>{6}), "reply 'G' to request 'S'"},
  };
  EchoDevice echo;
  sim::BusDevice good(folder(), commandInterface(), echo.handlers());
  ASSERT_TRUE(good.start());
  auto goodHandle = backend_.open(good.interfacePath(), Access::Write);
  ASSERT_TRUE(goodHandle);

  // A new instance name per case keeps each rogue peer's socket distinct.
  int instance = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "HID#VID_1234&PID_5678&MI_01&COL_02#rogue" + std::to_string(instance++);
    test::ScriptedDevice rogue(folder() / (name + ".sock"), [&](const bus::Frame& f) {
      return f.type == 'I' ? bus::encodeFrame('I', bytes(attributes)) : c.reply;
    });
    DebugCapture log;
    auto handle = backend_.open("\\\\?\\" + name, Access::Write);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->setFeature(std::vector<std::uint8_t>(41, 6)));
    EXPECT_FALSE(handle->isOpen());
    EXPECT_TRUE(rogue.waitClosedConnections(1));
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    EXPECT_TRUE(goodHandle->setFeature(std::vector<std::uint8_t>(41, 6)));
  }
}

TEST_F(BusBackendTest, ASurplusReplyClosesTheConnection) {
  const auto attributes = sim::busAttributesJson(commandInterface());
  // The peer answers a set with the same 'S' frame twice. The first completes the set; the second
  // has no pending request, so the connection is closed.
  test::ScriptedDevice chatty(folder() / "HID#VID_1234&PID_5678&MI_01&COL_02#twice.sock", [&](const bus::Frame& f) {
    if (f.type == 'I') return bus::encodeFrame('I', bytes(attributes));
    auto twice = bus::encodeFrame('S', std::vector<std::uint8_t>{1});
    twice.insert(twice.end(), twice.begin(), twice.end());
    return twice;
  });
  DebugCapture log;
  auto handle = backend_.open("\\\\?\\HID#VID_1234&PID_5678&MI_01&COL_02#twice", Access::Write);
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->setFeature(std::vector<std::uint8_t>(41, 6)));
  EXPECT_TRUE(chatty.waitClosedConnections(1));
  EXPECT_TRUE(log.contains("unasked 'S' reply")) << log.text();
}

TEST_F(BusBackendTest, UnaskedInputReportsOnAProbeAreDropped) {
  const auto attributes = sim::busAttributesJson(inputInterface());
  // An 'N' input frame precedes every reply. On an Access::None handle it is logged and dropped,
  // and the reply after it still completes the set without closing the handle.
  test::ScriptedDevice pushy(folder() / "HID#VID_1234&PID_5678&MI_00&COL_01#p.sock", [&](const bus::Frame& f) {
    auto out = bus::encodeFrame('N', std::vector<std::uint8_t>{5, 1});
    const auto reply = bus::encodeFrame(f.type, f.type == 'I' ? bytes(attributes) : std::vector<std::uint8_t>{1});
    out.insert(out.end(), reply.begin(), reply.end());
    return out;
  });
  DebugCapture log;
  auto handle = backend_.open("\\\\?\\HID#VID_1234&PID_5678&MI_00&COL_01#p", Access::None);
  ASSERT_TRUE(handle);
  EXPECT_TRUE(handle->setFeature(std::vector<std::uint8_t>(41, 6)));
  EXPECT_TRUE(handle->isOpen());
  EXPECT_TRUE(log.contains("unasked 'N' frame dropped"));
}

}  // namespace
}  // namespace qel::hid
