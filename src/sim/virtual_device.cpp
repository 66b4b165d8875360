/*
 * Runs one virtual keyboard or mouse. plug builds the input and command BusDevice interfaces from
 * the identity and options, and in Bluetooth mode a BleBusPeer; their handlers pass feature
 * reports on to the shared DeviceMemory. command turns text lines into input reports, fault
 * settings, sleep and wake, and plug and unplug. mutex_ guards plugged_, the bus objects, the
 * fault unplug thread and its flag. Bus objects are moved out under the lock and stopped outside
 * it, because checkUnplugFault and onBleText take the lock on connection threads that stopping
 * waits for.
 */
#include "sim/virtual_device.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "device/bluetooth_text.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::sim {

// A mouse returns before the receiver test, so the receiver flag only changes the keyboard's
// identity; the constructor then overrides each field that the options set.
DeviceIdentity defaultIdentity(DeviceKind kind, bool receiver) {
  if (kind == DeviceKind::Mouse) return {0x3151, 0x5023, "QEL M7 Mouse"};
  if (receiver) return {0x3151, 0x4016, "QEL 2.4G Receiver"};
  return {0x3151, 0x4015, "QEL K87 Keyboard"};
}

// identity_ and memory_ read options_ here, which works only because options_ is declared before
// them and so is already moved in; reordering the members would read a moved-from object.
VirtualDevice::VirtualDevice(VirtualDeviceOptions options)
    : options_(std::move(options)),
      identity_(defaultIdentity(options_.kind, options_.receiver)),
      memory_(std::make_shared<DeviceMemory>(options_.kind)) {
  if (options_.vendorId) identity_.vendorId = *options_.vendorId;
  if (options_.productId) identity_.productId = *options_.productId;
  if (options_.product) identity_.product = *options_.product;
  // For example, a mouse in process 4242 gets the instance "mouse_4242", and its serial then
  // copies that instance.
  if (options_.instance.empty()) {
    options_.instance =
        std::string(options_.kind == DeviceKind::Mouse ? "mouse" : "keyboard") + "_" + std::to_string(::getpid());
  }
  if (options_.serial.empty()) options_.serial = options_.instance;
  forgetOnSleep_ = options_.forgetOnSleep;
  memory_->setFaults(options_.faults);
  memory_->setStatus(status_, battery_);
}

// The fault unplug thread is taken out under the lock and joined without it, because that thread's
// unplug locks mutex_ and joining while holding it would deadlock.
VirtualDevice::~VirtualDevice() {
  std::thread unplugger;
  {
    std::lock_guard lock(mutex_);
    unplugger = std::move(unplugThread_);
  }
  if (unplugger.joinable()) unplugger.join();
  unplug();
}

bool VirtualDevice::plug(std::string* error) {
  // An unplug that a fault asked for ends before the device comes back.
  std::thread unplugger;
  {
    std::lock_guard lock(mutex_);
    unplugger = std::move(unplugThread_);
  }
  if (unplugger.joinable()) unplugger.join();
  std::lock_guard lock(mutex_);
  // The flag is cleared even when the device is already plugged, so a later fault can start an
  // unplug again.
  faultUnplugStarted_ = false;
  if (plugged_) return true;
  // Runs only while the memory still reports the requested unplug, and before the new connections
  // open; checkUnplugFault tests only unplugRequested.
  if (memory_->unplugRequested()) memory_->pluggedAgain();
  // These attributes are shared; the two copies below differ only in interface number, collection
  // and usage page.
  BusInterfaceAttributes attributes;
  attributes.vendorId = identity_.vendorId;
  attributes.productId = identity_.productId;
  attributes.product = identity_.product;
  attributes.instance = options_.instance;
  attributes.usage = 1;
  attributes.manufacturer = "QEL";
  attributes.serial = options_.serial;

  auto inputAttributes = attributes;
  inputAttributes.interfaceNumber = 0;
  inputAttributes.collection = 1;
  inputAttributes.usagePage = 0xFF00;
  // The input interface takes no feature reports.
  input_ = std::make_unique<BusDevice>(options_.busFolder, inputAttributes, BusDeviceHandlers{});

  auto commandAttributes = attributes;
  commandAttributes.interfaceNumber = 1;
  commandAttributes.collection = 2;
  commandAttributes.usagePage = 0xFF01;
  // Only the command interface answers feature reports. Its third handler is where an unplug fault
  // is checked.
  command_ = std::make_unique<BusDevice>(
      options_.busFolder, commandAttributes,
      BusDeviceHandlers{[this](std::span<const std::uint8_t> report) { return onSetFeature(report); },
                        [this](std::uint8_t id, std::uint16_t max) { return onGetFeature(id, max); },
                        [this] { checkUnplugFault(); }});

  // If the input interface fails, the command interface is never started. Either failure drops
  // both, so plugged_ stays false and a later plug starts over.
  if (!input_->start(error) || !command_->start(error)) {
    input_.reset();
    command_.reset();
    return false;
  }
  // A Bluetooth peer that fails to start is dropped, but the plug still succeeds; after that,
  // ble-event answers that Bluetooth mode is off.
  if (options_.bluetooth) {
    BleBusPeerHandlers handlers;
    handlers.sendText = [this](std::string_view text) { return onBleText(text); };
    handlers.textCommand = [](std::int32_t, std::int32_t, std::string_view) { return 0; };
    handlers.query = [] { return std::uint16_t{1}; };
    ble_ = std::make_unique<BleBusPeer>(options_.busFolder, options_.instance, std::move(handlers));
    if (!ble_->start(error)) ble_.reset();
  }
  plugged_ = true;
  return true;
}

// plugged_ is cleared before stopping, so plugged() already reads false while the connection
// threads wind down. Calling this when nothing is plugged only clears the flag.
void VirtualDevice::unplug() {
  std::unique_ptr<BusDevice> input, command;
  std::unique_ptr<BleBusPeer> ble;
  {
    std::lock_guard lock(mutex_);
    plugged_ = false;
    input = std::move(input_);
    command = std::move(command_);
    ble = std::move(ble_);
  }
  // Stopping waits for the connection threads, so it happens outside the lock.
  if (ble) ble->stop();
  if (command) command->stop();
  if (input) input->stop();
}

bool VirtualDevice::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

// Only set-feature reports reach this log, one hex line each, with the file reopened per packet.
// Get-feature replies and Bluetooth reports are not logged.
void VirtualDevice::logPacket(std::span<const std::uint8_t> report) {
  if (options_.logFile.empty()) return;
  std::ofstream log(options_.logFile, std::ios::app);
  log << toHexText(report) << '\n';
}

void VirtualDevice::checkUnplugFault() {
  if (!memory_->unplugRequested()) return;
  // Runs after the reply to the packet that asked for the unplug, so that packet is still
  // answered. This is a connection thread, which stop() waits for: unplug elsewhere.
  std::lock_guard lock(mutex_);
  // Packets still in flight on the old connections return here, so at most one unplug thread
  // starts per plug. Assigning to a joinable unplugThread_ would terminate the program, and plug
  // joins the thread before it clears this flag.
  if (faultUnplugStarted_) return;
  faultUnplugStarted_ = true;
  unplugThread_ = std::thread([this] { unplug(); });
}

// Both feature handlers first sleep for the delay that memory_->takeReplyDelay returns, then let
// the memory answer.
bool VirtualDevice::onSetFeature(std::span<const std::uint8_t> report) {
  std::this_thread::sleep_for(memory_->takeReplyDelay());
  logPacket(report);
  return memory_->onSetFeature(report);
}

std::vector<std::uint8_t> VirtualDevice::onGetFeature(std::uint8_t reportId, std::uint16_t maxLength) {
  std::this_thread::sleep_for(memory_->takeReplyDelay());
  return memory_->onGetFeature(reportId, maxLength);
}

// Returns 0 when the text does not parse or the memory rejects the report, and 1 otherwise. The
// report is applied as a set-feature before any reply is built.
std::uint16_t VirtualDevice::onBleText(std::string_view hexText) {
  const auto report = device::parseReportText(hexText);
  if (!report) return 0;
  if (!memory_->onSetFeature(*report)) return 0;
  // A read over Bluetooth is answered later as a device-response event holding the reply.
  if ((*report)[3] & 0x80) {
    // The reply is fetched as a get-feature of report id 6 with at most 41 bytes. It is sent only
    // when it has exactly device::kReportSize bytes, so a short or empty reply sends no event.
    const auto reply = memory_->onGetFeature(6, 41);
    if (reply.size() == device::kReportSize) {
      device::Report replyReport{};
      std::copy(reply.begin(), reply.end(), replyReport.begin());
      const auto text = device::reportText(replyReport);
      const std::int32_t code = options_.kind == DeviceKind::Keyboard ? 0x500 : 0x600;
      // The lock keeps a concurrent unplug from taking ble_ while the event is pushed.
      std::lock_guard lock(mutex_);
      if (ble_) ble_->pushEvent(code, device::textView(text));
    }
  }
  return 1;
}

// Input reports are dropped while no input interface exists, that is, while unplugged.
void VirtualDevice::pushInput(std::vector<std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  if (input_) input_->pushInput(report);
}

std::string VirtualDevice::command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  const auto onOff = [&](bool& out) {
    std::string word;
    in >> word;
    out = word == "on" || word == "1";
  };
  // A fresh Faults is made on each call; each fault verb sets one field and hands the whole struct
  // to the memory.
  Faults faults;
  if (verb == "dump") return memory_->dump().dump();
  if (verb == "status") {
    // A missing number keeps the current value, and the third value defaults to 0. Values are cut
    // to a byte. For example, "status 2" keeps the battery and sends {5, 2, 0, 0}.
    int status = status_, battery = battery_, third = 0;
    in >> status >> battery >> third;
    status_ = static_cast<std::uint8_t>(status);
    battery_ = static_cast<std::uint8_t>(battery);
    memory_->setStatus(status_, battery_, static_cast<std::uint8_t>(third));
    pushInput({5, status_, 0, 0});
    return "ok";
  }
  if (verb == "battery") {
    int battery = 0;
    in >> battery;
    battery_ = static_cast<std::uint8_t>(battery);
    memory_->setStatus(status_, battery_);
    return "ok";
  }
  if (verb == "button") {
    int number = -1;
    std::string state;
    in >> number >> state;
    // Buttons 0 to 15 map to the bits of buttons_. For example, "button 9 down" sets bit 9 and
    // sends {5, status, 0x00, 0x02}.
    if (number < 0 || number > 15 || (state != "down" && state != "up")) return "error: button N down|up";
    if (state == "down")
      buttons_ |= static_cast<std::uint16_t>(1u << number);
    else
      buttons_ &= static_cast<std::uint16_t>(~(1u << number));
    pushInput({5, status_, static_cast<std::uint8_t>(buttons_ & 0xFF), static_cast<std::uint8_t>(buttons_ >> 8)});
    return "ok";
  }
  if (verb == "knob") {
    std::string direction;
    int steps = 1;
    in >> direction >> steps;
    if (direction != "up" && direction != "down") return "error: knob up|down STEPS";
    // The direction goes in the top bit and the steps in the low seven bits. For example, "knob up
    // 3" gives 0x83, and "knob down 200" gives 200 & 0x7F = 0x48.
    const auto value = static_cast<std::uint8_t>((direction == "up" ? 0x80 : 0) | (steps & 0x7F));
    pushInput({5, static_cast<std::uint8_t>(0x40 | (status_ & 1)), value, 0});
    return "ok";
  }
  if (verb == "profile") {
    int profile = 0;
    in >> profile;
    pushInput({5, static_cast<std::uint8_t>(0x30 | (status_ & 1)), 0, static_cast<std::uint8_t>(profile)});
    return "ok";
  }
  if (verb == "lighting-changed") {
    pushInput({5, static_cast<std::uint8_t>(0x30 | (status_ & 1)), 1, 0});
    return "ok";
  }
  if (verb == "drop") {
    in >> faults.dropReplies;
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "zero-length") {
    onOff(faults.zeroLengthForever);
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "garbage") {
    onOff(faults.garbageReplies);
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "slow") {
    // COUNT is -1 when omitted. A negative delay is refused before setFaults, so the faults in
    // force stay unchanged.
    faults.slowReplies = -1;
    in >> faults.replyDelayMs >> faults.slowReplies;
    if (faults.replyDelayMs < 0) return "error: slow MS [COUNT]";
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "wrong-command") {
    onOff(faults.wrongCommand);
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "wrong-report-id") {
    onOff(faults.wrongReportId);
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "forget-on-sleep") {
    onOff(forgetOnSleep_);
    return "ok";
  }
  if (verb == "sleep") {
    // Repeated sleep or wake does nothing, so a second sleep cannot overwrite awakeStatus_ with 0.
    if (memory_->asleep()) return "ok";
    memory_->sleep(forgetOnSleep_);
    awakeStatus_ = status_;
    status_ = 0;
    pushInput({5, status_, 0, 0});
    return "ok";
  }
  if (verb == "wake") {
    if (!memory_->asleep()) return "ok";
    memory_->wake();
    status_ = awakeStatus_;
    // Wake puts the saved status back into the memory, together with the current battery.
    memory_->setStatus(status_, battery_);
    pushInput({5, status_, 0, 0});
    return "ok";
  }
  if (verb == "unplug-after") {
    in >> faults.unplugAfterPackets;
    memory_->setFaults(faults);
    return "ok";
  }
  if (verb == "unplug") {
    unplug();
    return "ok";
  }
  if (verb == "plug") {
    std::string error;
    return plug(&error) ? "ok" : "error: " + error;
  }
  if (verb == "ble-event") {
    std::int32_t code = 0;
    in >> code;
    std::string text;
    std::getline(in, text);
    // Only one space after the code is dropped; the rest of the line, spaces included, is the
    // event text.
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    std::lock_guard lock(mutex_);
    if (!ble_) return "error: not in Bluetooth mode";
    ble_->pushEvent(code, text);
    return "ok";
  }
  return "error: unknown command " + verb;
}

}  // namespace qel::sim
