#include "device/device_link.h"

#include <string>

#include "device/direct_open.h"
#include "platform/debug_log.h"

namespace qel::device {

DeviceLink::DeviceLink(hid::System& system, TransportTiming timing)
    : system_(system), transport_(state_, std::move(timing)) {}

void DeviceLink::setBridge(std::shared_ptr<BluetoothBridge> bridge) { transport_.setBridge(std::move(bridge)); }

void DeviceLink::setMacroImageEncoder(MacroImageEncoder encoder) { macroEncoder_ = std::move(encoder); }

CommandRecord& DeviceLink::commandRecord(int kind) { return kind == kKindKeyboard ? keyboardRecord_ : mouseRecord_; }

KeyShortcut& DeviceLink::keyShortcut(int kind) { return kind == kKindKeyboard ? keyboardShortcut_ : mouseShortcut_; }

int DeviceLink::send(int kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                     std::span<const std::uint8_t> data) {
  return transport_.session().buildPacket(kind, command, bank, address, data);
}

ReadStatus DeviceLink::request(int kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                               std::uint8_t length, Report& reply) {
  return transport_.session().request(kind, command, bank, address, length, reply);
}

int DeviceLink::DeviceWrite(int kind, bool keyShortcut) {
  if (keyShortcut) return writeKeyShortcut(kind);
  const CommandRecord& record = commandRecord(kind);
  switch (record.operation) {
    case op::kOpen:
      return writeOpen(record);
    case op::kStatus:
      return writeStatus(record);
    case op::kPower:
      return writePower(kind, record);
    case op::kReportRate:
      return send(kind, 0x03, 0, 0, std::array{static_cast<std::uint8_t>(record.triple.f1)});
    case op::kKey:
    case op::kKeyAlternate:
      return writeKey(kind, record);
    case op::kTable:
      return writeTable(kind, record);
    case op::kColours:
      return writeColours(kind, record);
    case op::kMacro:
      return writeMacro(kind, record);
    case op::kLighting:
      return writeLighting(kind, record);
    case op::kOption:
      return writeOption(kind, record);
    case op::kRaw:
    case op::kRawSingle:
      return writeRaw(kind, record);
    case op::kClose: {
      auto session = transport_.session();
      return closeOpenHandles(state_);
    }
    case op::kBridgeQuery:
      return bridgeQuery();
    default:
      debugLog("DeviceWrite: unknown operation " + std::to_string(record.operation) + " for kind " +
               std::to_string(kind));
      return 0;
  }
}

int DeviceLink::DeviceRead(int kind) {
  CommandRecord& record = commandRecord(kind);
  switch (record.operation) {
    case op::kStatus:
      return readStatus(kind, record);
    case op::kPower:
      return readPower(kind, record);
    case op::kReportRate:
      return readReportRate(kind, record);
    case op::kKey:
    case op::kKeyAlternate:
      return readKey(kind, record);
    case op::kTable:
      return readTable(kind, record);
    case op::kColours:
      return readColours(kind, record);
    case op::kMacro:
      return readMacro(kind, record);
    case op::kLighting:
      return readLighting(kind, record);
    case op::kOption:
      return readOption(kind, record);
    case op::kRaw:
    case op::kRawSingle:
      return readRaw(kind, record);
    default:
      debugLog("DeviceRead: operation " + std::to_string(record.operation) + " has no read, kind " +
               std::to_string(kind));
      return 0;
  }
}

}  // namespace qel::device
