// DeviceWrite: the command table's row of the record's operation gives the
// packet; the special rows have their handlers here.

#include <algorithm>
#include <cstring>
#include <string>

#include "device/command_table.h"
#include "device/device_link.h"
#include "device/direct_open.h"
#include "device/key_address.h"
#include "platform/debug_log.h"

namespace qel::device {

// The shortcut path ignores the command record and writes the kind's key shortcut. Otherwise the
// record's operation and sub-operation pick the table row, and the row's special tag picks the
// handler.
int DeviceLink::DeviceWrite(DeviceKind kind, bool keyShortcut) {
  if (keyShortcut) return writeKeyShortcut(kind);
  const CommandRecord& record = commandRecord(kind);
  const CommandRow* row = findCommand(record.operation, record.subOperation);
  if (!row) {
    debugLog("DeviceWrite: no command for operation " + std::to_string(record.operation) + " sub-operation " +
             std::to_string(record.subOperation) + ", kind " + std::to_string(deviceTypeOf(kind)));
    return 0;
  }
  switch (row->special) {
    case Special::None:
      return writeFields(kind, *row, record);
    case Special::DirectOpen:
      return writeOpen(record);
    case Special::BluetoothText:
      return writeStatus(record);
    case Special::KeyAddress:
      return writeKey(kind, record);
    case Special::MacroImage:
      return writeMacro(kind, record);
    case Special::LightingRecord:
      return writeLighting(kind, *row, record);
    // The session is held so that the handles close under the transport's lock, as in writeOpen;
    // closeOpenHandles returns 1, so this case does too.
    case Special::Close: {
      auto session = transport_.session();
      return closeOpenHandles(state_);
    }
    case Special::BridgeQuery:
      return bridgeQuery();
  }
  // Reached only for a special value that the switch does not list.
  return 0;
}

// A row without an encoder is read-only. An encoder can also refuse the record's field values by
// returning nothing; in both cases nothing is sent and the result is 0.
int DeviceLink::writeFields(DeviceKind kind, const CommandRow& row, const CommandRecord& record) {
  if (!row.encode) {
    debugLog("DeviceWrite: operation " + std::to_string(row.operation) + " sub-operation " +
             std::to_string(record.subOperation) + " is read only");
    return 0;
  }
  const auto packet = row.encode(record);
  if (!packet) {
    debugLog("DeviceWrite: operation " + std::to_string(row.operation) + " sub-operation " +
             std::to_string(record.subOperation) + " has no packet for these fields");
    return 0;
  }
  // The encoded packet supplies its own address, while the command and bank come from the row.
  return send(kind, row.command, row.bank, packet->address, packet->data());
}

int DeviceLink::writeOpen(const CommandRecord& record) {
  const auto& name = record.open.productString;
  // The product string is taken up to its first NUL, or whole when it has none; an empty result
  // matches any product in directOpen.
  const std::size_t length = static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin());
  // Under the transport's lock: no packet may go out while the handles change.
  auto session = transport_.session();
  return directOpen(system_, state_, static_cast<std::uint32_t>(record.open.productId),
                    static_cast<std::uint32_t>(record.open.vendorId), std::string_view(name.data(), length));
}

int DeviceLink::writeStatus(const CommandRecord& record) {
  // Over USB the call fails before the transport is touched.
  if (!state_.bluetoothMode) {
    debugLog("DeviceWrite: operation 1 is only read over USB");
    return 0;
  }
  auto session = transport_.session();
  BluetoothBridge* bridge = session.bridge();
  if (!bridge) {
    debugLog("DeviceWrite: no Bluetooth bridge for the text command");
    return 0;
  }
  const std::int32_t status = bridge->textCommand(record.bridgeText, record.triple.f2, record.triple.f3);
  if (status != kBridgeOk) debugLog("DeviceWrite: the bridge refused text command \"" + record.bridgeText + "\"");
  return status == kBridgeOk ? 1 : 0;
}

// This returns the bridge's own answer, so a missing bridge, a failed query and a query that
// answered 0 all return 0.
int DeviceLink::bridgeQuery() {
  auto session = transport_.session();
  BluetoothBridge* bridge = session.bridge();
  if (!bridge) return 0;
  const auto value = bridge->query();
  if (!value) debugLog("DeviceWrite: the bridge's status query failed");
  return value ? *value : 0;
}

int DeviceLink::writeKey(DeviceKind kind, const CommandRecord& record) {
  // The kind-specific slot lookup gives the command, bank and address that the record's key data
  // is sent to.
  const auto address = keyAddress(kind, record.key.keyIndex, record.key.alternate != 0);
  if (!address) {
    debugLog("DeviceWrite: no key slot for index " + std::to_string(record.key.keyIndex) + " on kind " +
             std::to_string(deviceTypeOf(kind)));
    return 0;
  }
  return send(kind, address->command, address->bank, address->address, record.key.keyData);
}

int DeviceLink::writeKeyShortcut(DeviceKind kind) {
  const KeyShortcut& shortcut = keyShortcut(kind);
  // Shortcuts always use the non-alternate slot table.
  const auto address = keyAddress(kind, shortcut.keyIndex, false);
  if (!address) {
    debugLog("DeviceWrite: no key slot for shortcut index " + std::to_string(shortcut.keyIndex) + " on kind " +
             std::to_string(deviceTypeOf(kind)));
    return 0;
  }
  return send(kind, address->command, address->bank, address->address, shortcut.keys);
}

int DeviceLink::writeMacro(DeviceKind kind, const CommandRecord& record) {
  if (!macroEncoder_) {
    debugLog("DeviceWrite: no macro image encoder for macro " + std::to_string(record.subOperation));
    return 0;
  }
  // The encoder turns the record's macro data into the device image. The sub-operation is used as
  // the macro number (the bank) and macroIndex as the key index.
  const auto image = macroEncoder_(record.macro.macroData);
  if (!image) {
    debugLog("DeviceWrite: macro " + std::to_string(record.subOperation) + " has no device image");
    return 0;
  }
  return SendMacroImage(kind, record.subOperation, record.macro.macroIndex, record.macro.alternate != 0, *image);
}

int DeviceLink::SendMacroImage(DeviceKind kind, std::uint8_t macroNumber, int keyIndex, bool alternate,
                               std::span<const std::uint8_t> image) {
  // For the mouse, alternate keys 10 to 13 map to 0 to 3 before the range check; alternate key 12
  // checks as 2, while key 16 is refused.
  if (kind == DeviceKind::Mouse) {
    const int index = alternate && keyIndex >= 10 && keyIndex <= 13 ? keyIndex - 10 : keyIndex;
    if (index < 0 || index > 15) {
      debugLog("macro image: mouse key index " + std::to_string(keyIndex) + " out of range");
      return 0;
    }
  }
  // An empty image, or one larger than kMaxMacroImage, is refused before any packet goes out.
  if (image.empty() || image.size() > kMaxMacroImage) {
    debugLog("macro image: " + std::to_string(image.size()) + " bytes for macro " + std::to_string(macroNumber));
    return 0;
  }
  const std::uint8_t command = commandOf(op::kMacro);
  int result = 0;
  // Each packet carries at most kMaxPacketData bytes at its offset in the image. An image of two
  // full packets plus 5 bytes goes out at offsets 0, kMaxPacketData and 2×kMaxPacketData, the last
  // with 5 bytes. The first failure ends the loop, and packets already written stay written.
  for (std::size_t offset = 0; offset < image.size(); offset += kMaxPacketData) {
    const std::size_t count = std::min(kMaxPacketData, image.size() - offset);
    result = send(kind, command, macroNumber, static_cast<std::uint16_t>(offset), image.subspan(offset, count));
    if (!result) {
      debugLog("macro image: packet at offset " + std::to_string(offset) + " of macro " + std::to_string(macroNumber) +
               " failed");
      return 0;
    }
  }
  return result;
}

// The first area holds the mode and the common value; the area the mode's low six
// bits name (1-8) holds its parameters and colours.
int DeviceLink::writeLighting(DeviceKind kind, const CommandRow& row, const CommandRecord& record) {
  const LightingLayout& lighting = record.lighting;
  // The first area always goes to address 0; if that send fails, the mode area is never sent.
  const int result = send(kind, row.command, row.bank, 0, lightingFirstArea(lighting).data());
  const int area = lightingArea(lighting.mode);
  if (!result || area == 0) return result;
  // For area 3, the parameters and colours go to address 3 × kLightingAreaSize.
  return send(kind, row.command, row.bank, static_cast<std::uint16_t>(area * kLightingAreaSize),
              lightingModeArea(lighting).data());
}

}  // namespace qel::device
