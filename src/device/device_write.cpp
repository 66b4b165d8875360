// DeviceWrite: the device form of each operation's record fields.

#include <algorithm>
#include <cstring>
#include <string>

#include "device/device_link.h"
#include "device/direct_open.h"
#include "device/key_address.h"
#include "platform/debug_log.h"

namespace qel::device {

namespace {

std::uint8_t lowByte(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
std::uint8_t highByte(std::uint32_t value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

// Colours travel as green, blue, red.
void putColour(std::uint8_t* out, std::int32_t colour) {
  const auto value = static_cast<std::uint32_t>(colour);
  out[0] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  out[1] = static_cast<std::uint8_t>(value & 0xFF);
  out[2] = static_cast<std::uint8_t>((value >> 16) & 0xFF);
}

}  // namespace

int DeviceLink::writeOpen(const CommandRecord& record) {
  const auto& name = record.open.productString;
  const std::size_t length = static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin());
  // Under the transport's lock: no packet may go out while the handles change.
  auto session = transport_.session();
  return directOpen(system_, state_, static_cast<std::uint32_t>(record.open.productId),
                    static_cast<std::uint32_t>(record.open.vendorId), std::string_view(name.data(), length));
}

int DeviceLink::writeStatus(const CommandRecord& record) {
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

int DeviceLink::bridgeQuery() {
  auto session = transport_.session();
  BluetoothBridge* bridge = session.bridge();
  if (!bridge) return 0;
  const auto value = bridge->query();
  if (!value) debugLog("DeviceWrite: the bridge's status query failed");
  return value ? *value : 0;
}

int DeviceLink::writePower(int kind, const CommandRecord& record) {
  const PowerLayout& power = record.power;
  switch (record.subOperation) {
    case 1: {
      if (power.index >= power.levels.size()) {
        debugLog("DeviceWrite: power level index " + std::to_string(power.index));
        return 0;
      }
      const std::uint16_t level = power.levels[power.index];
      return send(kind, 0x02, 1, static_cast<std::uint16_t>(power.index * 2),
                  std::array{highByte(level), lowByte(level)});
    }
    case 2:
      return send(kind, 0x02, 2, 0, std::array{power.index});
    case 3:
      return send(kind, 0x02, 3, 0, std::array{lowByte(power.sleepTime), highByte(power.sleepTime)});
    case 4:
      return send(kind, 0x02, 4, 0, std::array{lowByte(power.secondTime), highByte(power.secondTime)});
    case 5:
      return send(kind, 0x02, 5, 0, std::array{power.option5});
    case 6:
      return send(kind, 0x02, 6, 0, std::array{power.option6});
    default:
      debugLog("DeviceWrite: operation 2 has no write for sub-operation " + std::to_string(record.subOperation));
      return 0;
  }
}

int DeviceLink::writeKey(int kind, const CommandRecord& record) {
  const auto address = keyAddress(kind, record.key.keyIndex, record.key.alternate != 0);
  if (!address) {
    debugLog("DeviceWrite: no key slot for index " + std::to_string(record.key.keyIndex) + " on kind " +
             std::to_string(kind));
    return 0;
  }
  return send(kind, address->command, address->bank, address->address, record.key.keyData);
}

int DeviceLink::writeKeyShortcut(int kind) {
  const KeyShortcut& shortcut = keyShortcut(kind);
  const auto address = keyAddress(kind, shortcut.keyIndex, false);
  if (!address) {
    debugLog("DeviceWrite: no key slot for shortcut index " + std::to_string(shortcut.keyIndex) + " on kind " +
             std::to_string(kind));
    return 0;
  }
  return send(kind, address->command, address->bank, address->address, shortcut.keys);
}

int DeviceLink::writeTable(int kind, const CommandRecord& record) {
  const TableLayout& table = record.table;
  std::array<std::uint8_t, 20> data{};
  data[0] = table.head;
  data[1] = table.secondHead;
  for (std::size_t i = 0; i < table.values.size(); ++i) {
    data[2 + i * 2] = lowByte(static_cast<std::uint32_t>(table.values[i]));
    data[3 + i * 2] = highByte(static_cast<std::uint32_t>(table.values[i]));
  }
  data[18] = lowByte(static_cast<std::uint32_t>(table.tail));
  data[19] = highByte(static_cast<std::uint32_t>(table.tail));
  return send(kind, 0x06, 0, 0, data);
}

int DeviceLink::writeColours(int kind, const CommandRecord& record) {
  std::array<std::uint8_t, 24> data{};
  for (std::size_t i = 0; i < record.colours.colours.size(); ++i) putColour(&data[i * 3], record.colours.colours[i]);
  return send(kind, 0x07, 0, 0, data);
}

int DeviceLink::writeMacro(int kind, const CommandRecord& record) {
  if (!macroEncoder_) {
    debugLog("DeviceWrite: no macro image encoder for macro " + std::to_string(record.subOperation));
    return 0;
  }
  const auto image = macroEncoder_(record.macro.macroData);
  if (!image) {
    debugLog("DeviceWrite: macro " + std::to_string(record.subOperation) + " has no device image");
    return 0;
  }
  return SendMacroImage(kind, record.subOperation, record.macro.macroIndex, record.macro.alternate != 0, *image);
}

int DeviceLink::SendMacroImage(int kind, std::uint8_t macroNumber, int keyIndex, bool alternate,
                               std::span<const std::uint8_t> image) {
  if (kind == kKindMouse) {
    const int index = alternate && keyIndex >= 10 && keyIndex <= 13 ? keyIndex - 10 : keyIndex;
    if (index < 0 || index > 15) {
      debugLog("macro image: mouse key index " + std::to_string(keyIndex) + " out of range");
      return 0;
    }
  }
  if (image.empty() || image.size() > kMaxMacroImage) {
    debugLog("macro image: " + std::to_string(image.size()) + " bytes for macro " + std::to_string(macroNumber));
    return 0;
  }
  int result = 0;
  for (std::size_t offset = 0; offset < image.size(); offset += kMaxPacketData) {
    const std::size_t count = std::min(kMaxPacketData, image.size() - offset);
    result = send(kind, 0x08, macroNumber, static_cast<std::uint16_t>(offset), image.subspan(offset, count));
    if (!result) {
      debugLog("macro image: packet at offset " + std::to_string(offset) + " of macro " + std::to_string(macroNumber) +
               " failed");
      return 0;
    }
  }
  return result;
}

int DeviceLink::writeLighting(int kind, const CommandRecord& record) {
  const LightingLayout& lighting = record.lighting;
  std::array<std::uint8_t, kLightingAreaSize> first{};
  first[0] = lighting.mode;
  first[1] = lowByte(lighting.common);
  first[2] = highByte(lighting.common);
  const int result = send(kind, 0x09, 0, 0, first);
  const int area = lighting.mode & 0x3F;
  if (!result || area < 1 || area > 8) return result;
  std::array<std::uint8_t, kLightingAreaSize> second{};
  std::copy(lighting.parameters.begin(), lighting.parameters.end(), second.begin());
  // Colour 7 has no room in the area.
  for (std::size_t i = 0; i < 7; ++i) putColour(&second[4 + i * 3], lighting.colours[i]);
  return send(kind, 0x09, 0, static_cast<std::uint16_t>(area * kLightingAreaSize), second);
}

int DeviceLink::writeOption(int kind, const CommandRecord& record) {
  switch (record.subOperation) {
    case 1:
      return send(kind, 0x0A, 1, 0, std::array{lowByte(static_cast<std::uint32_t>(record.triple.f1))});
    case 5:
      return send(kind, 0x0A, 5, 0, std::array{lowByte(static_cast<std::uint32_t>(record.triple.f2))});
    default:
      debugLog("DeviceWrite: operation 10 has no sub-operation " + std::to_string(record.subOperation));
      return 0;
  }
}

int DeviceLink::writeRaw(int kind, const CommandRecord& record) {
  if (record.operation == op::kRawSingle) return send(kind, 0x71, 1, 0, record.raw.block1);
  switch (record.subOperation) {
    case 1:
      return send(kind, 0x70, 1, 0, record.raw.block1);
    case 2:
      return send(kind, 0x70, 2, 0, record.raw.block2);
    default:
      debugLog("DeviceWrite: operation 0x70 has no sub-operation " + std::to_string(record.subOperation));
      return 0;
  }
}

}  // namespace qel::device
