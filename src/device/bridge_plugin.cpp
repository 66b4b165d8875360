/*
 * Loads the bridge plugin with dlopen, asks its exported entry for a function table, checks the
 * table and creates the plugin's bridge. The host record given to create carries Parts as its
 * context and Parts::deliver as its callback. Parts owns everything the plugin relies on, and
 * BridgePlugin only forwards the three operations through the table. Any failure returns nullptr,
 * and the unique_ptr to Parts then releases whatever had been acquired so far.
 */
#include "device/bridge_plugin.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

#include "device/bridge_plugin_abi.h"
#include "platform/debug_log.h"

namespace qel::device {

namespace {

struct LibraryCloser {
  void operator()(void* library) const { dlclose(library); }
};
using Library = std::unique_ptr<void, LibraryCloser>;

// Carries the plugin's own destroy function, so the bridge is released by the library that made
// it.
struct BridgeDestroyer {
  void (*destroy)(QelBridge*) = nullptr;
  void operator()(QelBridge* bridge) const { destroy(bridge); }
};

}  // namespace

// Members are destroyed in reverse order, so onEvent and the bus folder text stay valid until the
// bridge is gone.
struct BridgePlugin::Parts {
  Library library;
  const QelBridgeFunctions* functions = nullptr;
  BluetoothEventCallback onEvent;
  std::string busFolder;
  // Destroyed first: no event arrives once it is gone, and the library outlives it.
  std::unique_ptr<QelBridge, BridgeDestroyer> bridge;

  static void deliver(void* context, std::int32_t code, const char* text, std::size_t length) {
    auto* parts = static_cast<Parts*>(context);
    // The text is copied with its length because it is not NUL-terminated; a null text gives an
    // empty string.
    if (parts->onEvent) parts->onEvent(code, std::string(text ? text : "", text ? length : 0));
  }
};

std::shared_ptr<BridgePlugin> BridgePlugin::load(const std::filesystem::path& programFolder,
                                                 BluetoothEventCallback onEvent, const BridgeSettings& settings) {
  const std::filesystem::path file = programFolder / kBridgePluginFile;
  std::error_code error;
  // The error_code overload turns an unreadable folder into a missing plugin instead of an
  // exception.
  if (!std::filesystem::is_regular_file(file, error)) {
    debugLog("Bluetooth bridge: no plugin at " + file.string());
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  // RTLD_NOW resolves every symbol at once, so a library with unresolved symbols fails here rather
  // than at a later call.
  parts->library.reset(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!parts->library) {
    const char* reason = dlerror();
    debugLog("Bluetooth bridge: cannot load " + file.string() + ": " + (reason ? reason : "unknown error"));
    return nullptr;
  }
  const auto entry = reinterpret_cast<QelBridgeEntryFn>(dlsym(parts->library.get(), QEL_BRIDGE_ENTRY));
  parts->functions = entry ? entry() : nullptr;
  const QelBridgeFunctions* functions = parts->functions;
  if (!functions || functions->abiVersion != QEL_BRIDGE_ABI_VERSION || !functions->create || !functions->destroy ||
      !functions->textCommand || !functions->query || !functions->sendReportText) {
    debugLog("Bluetooth bridge: " + file.string() + " has no usable function table");
    return nullptr;
  }
  parts->onEvent = std::move(onEvent);
  parts->busFolder = settings.busFolder.string();
  // busFolder is kept in Parts so the C string handed to create stays valid for the bridge's whole
  // life.
  const QelBridgeHost host{QEL_BRIDGE_ABI_VERSION, parts.get(), &Parts::deliver, parts->busFolder.c_str()};
  // Starts as a failure, so a create that never writes the status counts as failed.
  std::int32_t status = QEL_BRIDGE_FAILED;
  parts->bridge = {functions->create(&host, &status), BridgeDestroyer{functions->destroy}};
  if (!parts->bridge || status != QEL_BRIDGE_OK) {
    debugLog("Bluetooth bridge: creation failed with status " + std::to_string(status));
    return nullptr;  // Parts destroys a bridge created with a failure status
  }
  // The constructor is private, so the shared_ptr is made from new rather than make_shared.
  return std::shared_ptr<BridgePlugin>(new BridgePlugin(std::move(parts)));
}

BridgePlugin::BridgePlugin(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

BridgePlugin::~BridgePlugin() = default;

std::int32_t BridgePlugin::textCommand(std::string_view text, std::int32_t f2, std::int32_t f3) {
  // There are no null checks because a BridgePlugin exists only after load found every function
  // and a bridge.
  return parts_->functions->textCommand(parts_->bridge.get(), text.data(), text.size(), f2, f3);
}

std::optional<std::uint16_t> BridgePlugin::query() {
  std::uint16_t value = 0;
  if (parts_->functions->query(parts_->bridge.get(), &value) != QEL_BRIDGE_OK) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> BridgePlugin::sendReportText(std::string_view text) {
  std::uint16_t value = 0;
  if (parts_->functions->sendReportText(parts_->bridge.get(), text.data(), text.size(), &value) != QEL_BRIDGE_OK) {
    return std::nullopt;
  }
  return value;
}

// Checks only that the file exists; nothing is loaded.
int registerBridge(const std::filesystem::path& programFolder) {
  std::error_code error;
  return std::filesystem::is_regular_file(programFolder / kBridgePluginFile, error) ? 1 : 0;
}

}  // namespace qel::device
