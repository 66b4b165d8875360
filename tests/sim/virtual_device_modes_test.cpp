// The virtual device's test modes, seen through the program's own discovery and
// transport on the bus: replies that answer something else, a device that loses
// its memory in its sleep, and two units of one model side by side.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>

#include "device/device_link.h"
#include "device/find_dev.h"
#include "device/hid_bus.h"
#include "sim/virtual_units.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel::sim {
namespace {

// Discovery fills writeHandle in this entry when it finds a device; connect() hands that handle to
// the link.
DeviceEntry keyboardEntry() {
  DeviceEntry entry;
  entry.devType = 2;
  entry.pid = 0x4015;
  entry.vids = {0x3151};
  entry.devNames = {"QEL K87 Keyboard"};
  return entry;
}

// A virtual keyboard (or several units of it) and the program's link to the first one.
class BusKeyboard {
 public:
  // The units are built in a lambda in the initializer so the options get the bus folder and a
  // default instance before VirtualUnits is made; bus_ is declared before units_, so its path
  // exists by then.
  explicit BusKeyboard(VirtualDeviceOptions options = {}, std::size_t units = 1)
      : units_([&] {
          options.busFolder = bus_.path();
          if (options.instance.empty()) options.instance = "kb";
          return VirtualUnits(options, units);
        }()) {
    // The backend reads the same bus folder the units were given, which is how system_ finds them.
    system_.addBackend(std::make_shared<hid::BusBackend>(bus_.path()));
  }

  // Order matters: the units must be plugged before the scan can find them, and the write handle
  // is selected before any read or write goes through link_; a failed step returns false and
  // leaves the link without a handle.
  bool connect() {
    if (!units_.plug()) return false;
    if (!finder_.scan(entry_)) return false;
    link_.linkState().setSelectedWriteHandle(entry_.writeHandle);
    return true;
  }
  VirtualUnits& units() { return units_; }
  VirtualDevice& device() { return units_.unit(0); }
  device::DeviceLink& link() { return link_; }
  hid::System& system() { return system_; }
  const std::filesystem::path& bus() const { return bus_.path(); }

  // The status read; the record keeps its values when the read fails.
  int readStatus(int& status) {
    // f1 is preset to -1 so that a read that takes no answer leaves -1 in status, telling it apart
    // from a real status value.
    auto& record = link_.commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kStatus;
    record.triple.f1 = -1;
    const int result = link_.DeviceRead(device::DeviceKind::Keyboard);
    // The value is copied whatever the result, so callers check both the return value and status.
    status = record.triple.f1;
    return result;
  }
  // Writes key index 3 with the given code; storedKey reads back the four bytes this write stores,
  // as the tests below check.
  int writeKey(std::uint8_t code) {
    auto& record = link_.commandRecord(device::DeviceKind::Keyboard);
    record.clear();
    record.operation = device::op::kKey;
    record.key.keyIndex = 3;
    record.key.keyData = {0x02, code, 0, 0};
    return link_.DeviceWrite(device::DeviceKind::Keyboard);
  }
  std::vector<std::uint8_t> storedKey() { return device().memory().read(0x04, 0, 0, 12, 4); }

 private:
  test::TempDir bus_;
  VirtualUnits units_;
  hid::System system_;
  // finder_ and link_ take system_ by reference and are declared after it, so it is built before
  // them.
  device::FindDev finder_{system_};
  DeviceEntry entry_ = keyboardEntry();
  device::DeviceLink link_{system_, device::TransportTiming::none()};
};

// Each mode, switched at start and at run time, gives replies the transport must
// not take as answers; switched off, the same device is read again.
TEST(VirtualDeviceModes, RepliesToSomethingElse) {
  // Each case names a fault, the start-up faults that turn it on, and the run-time commands that
  // switch it on and off.
  const struct {
    const char* name;
    Faults atStart;
    const char* on;
    const char* off;
  } cases[] = {
      {"wrong command byte", {.wrongCommand = true}, "wrong-command on", "wrong-command off"},
      {"wrong report id", {.wrongReportId = true}, "wrong-report-id on", "wrong-report-id off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh keyboard per case, so one case's fault cannot carry into the next.
    BusKeyboard keyboard({.faults = c.atStart});
    ASSERT_TRUE(keyboard.connect());
    int status = 0;
    // With the fault on, the read returns 0 and status keeps the preset -1: the reply was not
    // taken as an answer.
    EXPECT_EQ(keyboard.readStatus(status), 0);
    EXPECT_EQ(status, -1);
    ASSERT_EQ(keyboard.device().command(c.off), "ok");
    EXPECT_EQ(keyboard.readStatus(status), 1);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(keyboard.device().command(c.on), "ok");
    EXPECT_EQ(keyboard.readStatus(status), 0);
    // After this other fault command the read succeeds again, so the wrong-reply mode no longer
    // applies.
    ASSERT_EQ(keyboard.device().command("drop 0"), "ok") << "a fault command ends the others";
    EXPECT_EQ(keyboard.readStatus(status), 1);
  }
}

TEST(VirtualDeviceModes, SleepForgetsTheMemoryOnlyWhenAskedTo) {
  const struct {
    const char* name;
    bool atStart;
    const char* command;  // run before the sleep, or null
    bool forgets;
  } cases[] = {
      {"keeps its memory by default", false, nullptr, false},
      {"forgets when started so", true, nullptr, true},
      {"forgets when switched on", false, "forget-on-sleep on", true},
      {"keeps when switched off", true, "forget-on-sleep off", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forget-on-sleep is set at start through the options; the case's command, when given,
    // switches it after the first key is stored and before the sleep.
    BusKeyboard keyboard({.forgetOnSleep = c.atStart});
    ASSERT_TRUE(keyboard.connect());
    ASSERT_EQ(keyboard.writeKey(0x29), 1);
    ASSERT_EQ(keyboard.storedKey(), (std::vector<std::uint8_t>{0x02, 0x29, 0, 0}));
    if (c.command) {
      ASSERT_EQ(keyboard.device().command(c.command), "ok");
    }

    ASSERT_EQ(keyboard.device().command("sleep"), "ok");
    int status = 0;
    EXPECT_EQ(keyboard.readStatus(status), 0) << "asleep, nothing answers";
    // The result is ignored: the write while asleep is expected to be lost in every case, which
    // storedKey checks after the wake.
    keyboard.writeKey(0x2A);
    ASSERT_EQ(keyboard.device().command("wake"), "ok");

    EXPECT_EQ(keyboard.readStatus(status), 1);
    // Four zero bytes are what a key never written reads as, as the second unit's memory shows in
    // the next test.
    const std::vector<std::uint8_t> factory(4, 0);
    const std::vector<std::uint8_t> kept{0x02, 0x29, 0, 0};
    EXPECT_EQ(keyboard.storedKey(), c.forgets ? factory : kept) << "a write while asleep is lost either way";
  }
}

// The program learns of the sleep as of a link lost and found: status 0, then back.
TEST(VirtualDeviceModes, SleepAndWakeAreReportedOnTheInputInterface) {
  BusKeyboard keyboard;
  ASSERT_TRUE(keyboard.connect());
  std::string inputPath;
  // The input interface is picked by its usage page 0xFF00 among the enumerated interfaces.
  for (const auto& info : keyboard.system().enumerate()) {
    if (info.usagePage == 0xFF00) inputPath = info.path;
  }
  auto input = keyboard.system().open(inputPath, hid::Access::Read);
  ASSERT_TRUE(input);
  ASSERT_EQ(keyboard.device().command("status 2"), "ok");
  std::array<std::uint8_t, 64> report{};
  // Each status change arrives as a four-byte input report with the status in byte 1; the sleep's
  // report carries 0 there, and byte 0 is checked to be 5.
  ASSERT_EQ(input->read(report), 4);
  EXPECT_EQ(report[1], 2);

  ASSERT_EQ(keyboard.device().command("sleep"), "ok");
  ASSERT_EQ(input->read(report), 4);
  EXPECT_EQ(report[0], 5);
  EXPECT_EQ(report[1], 0);
  ASSERT_EQ(keyboard.device().command("wake"), "ok");
  ASSERT_EQ(input->read(report), 4);
  EXPECT_EQ(report[1], 2) << "the status from before the sleep";
  input->close();
}

TEST(VirtualDeviceModes, TwoUnitsOfOneModelAreToldApart) {
  // Two units from one set of options; the checks below show the second gets "_2" appended to both
  // its instance and its serial.
  BusKeyboard keyboard({.serial = "SN1"}, 2);
  ASSERT_TRUE(keyboard.connect());
  auto& units = keyboard.units();
  EXPECT_EQ(units.unit(0).options().instance, "kb");
  EXPECT_EQ(units.unit(1).options().instance, "kb_2");
  EXPECT_EQ(units.unit(0).options().serial, "SN1");
  EXPECT_EQ(units.unit(1).options().serial, "SN1_2");

  // Four interfaces of one model, in two pairs.
  std::set<std::string> paths;
  for (const auto& info : keyboard.system().enumerate()) {
    EXPECT_EQ(info.productId, 0x4015);
    paths.insert(info.path);
  }
  EXPECT_EQ(paths.size(), 4u);
  // Exactly two of the four paths end in "#kb_2", so each unit exposes two interfaces and the
  // second unit's paths carry its instance name.
  EXPECT_EQ(std::count_if(paths.begin(), paths.end(), [](const std::string& p) { return p.ends_with("#kb_2"); }), 2);

  // Each unit keeps its own memory and takes its own commands.
  ASSERT_EQ(keyboard.writeKey(0x29), 1);
  // The key went through the link to unit 0 only, so unit 1's key still reads as zeros.
  EXPECT_EQ(units.unit(1).memory().read(0x04, 0, 0, 12, 4), std::vector<std::uint8_t>(4, 0));
  // Units are addressed from 1: "unit 2" reaches unit(1), and a number past the count gives the
  // usage error.
  EXPECT_EQ(units.command("unit 2 sleep"), "ok");
  EXPECT_TRUE(units.unit(1).memory().asleep());
  EXPECT_FALSE(units.unit(0).memory().asleep());
  EXPECT_EQ(units.command("unit 3 sleep"), "error: unit N COMMAND, N from 1 to 2");
  EXPECT_EQ(units.command("sleep"), "ok") << "without a unit: the first";
  EXPECT_TRUE(units.unit(0).memory().asleep());
}

TEST(VirtualDeviceProgram, HelpPrintsTheUsageAndSucceeds) {
  const std::string commandLine = test::VdevProcess::program().string() + " --help";
  // pclose as the deleter closes the pipe if an assertion returns early; release() below hands it
  // to the explicit pclose so its status can be checked.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(commandLine.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  const int status = ::pclose(pipe.release());
  EXPECT_EQ(status, 0) << text;
  for (const char* option : {"usage: qel-vdev", "--units", "--wrong-command", "--wrong-report-id", "--slow",
                             "--forget-on-sleep", "sleep | wake"}) {
    // Each listed option must appear somewhere in the help text.
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace qel::sim
