#pragma once
// The Bluetooth bridge as a plugin: loaded at start from the program folder. When
// the plugin is missing or its bridge cannot be created, Bluetooth stays off (every
// Bluetooth send fails) and USB is not affected.

#include <filesystem>
#include <memory>
#include <string_view>

#include "device/bluetooth_bridge.h"

namespace qel::device {

inline constexpr std::string_view kBridgePluginFile = "qel_ble_bridge.so";

struct BridgeSettings {
  std::filesystem::path busFolder;  // the virtual device bus; empty when off
};

class BridgePlugin final : public BluetoothBridge {
 public:
  // Loads programFolder / kBridgePluginFile and creates its bridge. nullptr (with a
  // debug line) when the file is missing or unloadable, or creation fails. Events
  // reach onEvent on the bridge's thread; it must not call the bridge (post it on).
  static std::shared_ptr<BridgePlugin> load(const std::filesystem::path& programFolder, BluetoothEventCallback onEvent,
                                            const BridgeSettings& settings = {});
  // Destroys the bridge (no event arrives afterwards) and unloads the plugin.
  ~BridgePlugin() override;
  BridgePlugin(const BridgePlugin&) = delete;
  BridgePlugin& operator=(const BridgePlugin&) = delete;

  std::int32_t textCommand(std::string_view text, std::int32_t f2, std::int32_t f3) override;
  std::optional<std::uint16_t> query() override;
  std::optional<std::uint16_t> sendReportText(std::string_view text) override;

  struct Parts;

 private:
  explicit BridgePlugin(std::unique_ptr<Parts> parts);

  std::unique_ptr<Parts> parts_;
};

// Registration of the bridge: 1 when its plugin is in the program folder, else 0.
int registerBridge(const std::filesystem::path& programFolder);

}  // namespace qel::device
