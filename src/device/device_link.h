#pragma once
// The device link: the two command records, the transport and the link state,
// and the two dispatchers through which everything else talks to a device.
// Callers fill the record of their kind (commandRecord(kind)) and call DeviceWrite
// or DeviceRead; a read stores what the device answered back into the fields the
// write would have taken. Which packets an operation makes is the command table's
// (command_table.h); the link adds the handlers of its special rows.
//
// The keyboard has its record, the selected write handle and the keyboard key
// rule; the mouse its record and the directly opened handle. Dispatchers for
// different kinds may run at the same time; one kind's record has one user at a
// time.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "device/command_record.h"
#include "device/command_table.h"
#include "device/device_kind.h"
#include "device/hid.h"
#include "device/link_state.h"
#include "device/report_transport.h"
#include "device/transport_timing.h"

namespace qel::device {

inline constexpr std::size_t kMaxMacroImage = 512;
inline constexpr std::size_t kMaxMacroChunks = kMaxMacroImage / kMaxPacketData;  // 16

// The key shortcut: eight consecutive key slots from keyIndex in one packet.
struct KeyShortcut {
  std::int16_t keyIndex = 0;
  std::array<std::uint8_t, 32> keys{};
};

// Builds the device image of a macro from the record's macro data (the macro
// module knows the encoding); nullopt when it cannot be built.
using MacroImageEncoder =
    std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t, kMacroDataSize> macroData)>;

class DeviceLink {
 public:
  explicit DeviceLink(hid::System& system, TransportTiming timing = {});

  LinkState& linkState() { return state_; }
  ReportTransport& transport() { return transport_; }
  hid::System& system() { return system_; }

  // Null: the bridge could not be created, and every Bluetooth send fails.
  void setBridge(std::shared_ptr<BluetoothBridge> bridge);
  void setMacroImageEncoder(MacroImageEncoder encoder);

  // The kind's own record and key shortcut.
  CommandRecord& commandRecord(DeviceKind kind);
  KeyShortcut& keyShortcut(DeviceKind kind);

  // Sends the command of the kind's record (or, with keyShortcut, the key shortcut).
  // Returns the send result: non-zero on success; operation 0 returns the direct
  // open's connected flag, 0x80 returns 1, Bluetooth operations the bridge's value.
  int DeviceWrite(DeviceKind kind, bool keyShortcut = false);
  // Asks for the value of the kind's record operation and stores the answer in the
  // record; non-zero on success. A failed read leaves the record unchanged. In
  // Bluetooth mode the request is sent once and the answer comes as a bridge event.
  int DeviceRead(DeviceKind kind);

  // Sends a macro image as packets of the macro command, at most 32 bytes (bank = macro
  // number, address = offset in the image). Nothing is sent for an image over 512
  // bytes, or on a mouse for a key index outside 0-15 (alternate: 10-13 count as
  // 0-3). Stops at the first packet that fails. Non-zero when every packet went out.
  int SendMacroImage(DeviceKind kind, std::uint8_t macroNumber, int keyIndex, bool alternate,
                     std::span<const std::uint8_t> image);

 private:
  int send(DeviceKind kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
           std::span<const std::uint8_t> data);
  ReadStatus request(DeviceKind kind, std::uint8_t command, std::uint8_t bank, std::uint16_t address,
                     std::uint8_t length, Report& reply);

  int writeFields(DeviceKind kind, const CommandRow& row, const CommandRecord& record);
  int writeOpen(const CommandRecord& record);
  int writeStatus(const CommandRecord& record);
  int writeKey(DeviceKind kind, const CommandRecord& record);
  int writeKeyShortcut(DeviceKind kind);
  int writeMacro(DeviceKind kind, const CommandRecord& record);
  int writeLighting(DeviceKind kind, const CommandRow& row, const CommandRecord& record);
  int bridgeQuery();

  int readFields(DeviceKind kind, const CommandRow& row, CommandRecord& record);
  int readKey(DeviceKind kind, const CommandRow& row, CommandRecord& record);
  int readMacro(DeviceKind kind, const CommandRow& row, CommandRecord& record);
  int readLighting(DeviceKind kind, const CommandRow& row, CommandRecord& record);

  hid::System& system_;
  LinkState state_;
  ReportTransport transport_;
  CommandRecord mouseRecord_;
  CommandRecord keyboardRecord_;
  KeyShortcut mouseShortcut_;
  KeyShortcut keyboardShortcut_;
  MacroImageEncoder macroEncoder_;
};

}  // namespace qel::device
