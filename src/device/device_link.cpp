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

}  // namespace qel::device
