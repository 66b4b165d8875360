// The virtual Bluetooth bridge: reaches a virtual device's Bluetooth side through
// the bridge peer ("BLE#NAME.sock") of the virtual device bus. Creation needs a
// bus folder; the peer itself may come and go. A background thread connects to
// the peer when it appears, passes its events on, and reports a lost peer as a
// disconnection.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "device/ble_bus_client.h"
#include "device/bluetooth_bridge.h"
#include "device/bridge_plugin_abi.h"
#include "device/hid_bus.h"

struct QelBridge {
  QelBridgeHost host{};
  std::string busFolder;

  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;                           // guarded by mutex
  std::unique_ptr<qel::ble::BleBusClient> client;  // guarded by mutex
  std::thread watcher;
};

namespace {

using namespace std::chrono_literals;

constexpr auto kPeerLookInterval = 200ms;

void emit(QelBridge& bridge, std::int32_t code, const std::string& text) {
  if (bridge.host.onEvent) bridge.host.onEvent(bridge.host.context, code, text.data(), text.size());
}

// The connected client, connecting first when there is none. Caller holds the lock.
qel::ble::BleBusClient* connectedClient(QelBridge& bridge) {
  if (bridge.client && bridge.client->isOpen()) return bridge.client.get();
  bridge.client.reset();
  bridge.client = qel::ble::BleBusClient::connect(
      bridge.busFolder, [&bridge](std::int32_t code, const std::string& text) { emit(bridge, code, text); });
  return bridge.client.get();
}

// Whether the folder holds a bridge peer's socket (looking is cheaper than a
// connection attempt, and quiet).
bool peerListed(const std::string& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (qel::hid::isBleSocketName(it->path().filename().string())) return true;
  }
  return false;
}

void watch(QelBridge& bridge) {
  std::unique_lock lock(bridge.mutex);
  bool wasConnected = false;
  while (!bridge.stopping) {
    // A call may have connected before this thread first looked: that counts too.
    const bool hadClient = bridge.client != nullptr;
    const bool open = bridge.client && bridge.client->isOpen();
    const bool connected = open || (peerListed(bridge.busFolder) && connectedClient(bridge) != nullptr);
    if ((wasConnected || hadClient) && !connected) {
      bridge.client.reset();  // reported once
      lock.unlock();
      emit(bridge, qel::device::bluetooth_event::kDisconnected, "peer gone");
      lock.lock();
    }
    wasConnected = connected;
    bridge.wake.wait_for(lock, kPeerLookInterval, [&] { return bridge.stopping; });
  }
}

QelBridge* create(const QelBridgeHost* host, int32_t* status) {
  *status = QEL_BRIDGE_FAILED;
  if (!host || host->abiVersion != QEL_BRIDGE_ABI_VERSION || !host->busFolder || !*host->busFolder) return nullptr;
  auto bridge = std::make_unique<QelBridge>();
  bridge->host = *host;
  bridge->busFolder = host->busFolder;
  bridge->watcher = std::thread(watch, std::ref(*bridge));
  *status = QEL_BRIDGE_OK;
  return bridge.release();  // owned by the host until destroy
}

void destroy(QelBridge* raw) {
  std::unique_ptr<QelBridge> bridge(raw);
  if (!bridge) return;
  {
    std::lock_guard lock(bridge->mutex);
    bridge->stopping = true;
  }
  bridge->wake.notify_all();
  if (bridge->watcher.joinable()) bridge->watcher.join();
  std::unique_ptr<qel::ble::BleBusClient> client;
  {
    std::lock_guard lock(bridge->mutex);
    client = std::move(bridge->client);
  }
  client.reset();  // ends its event thread: no event after this
}

int32_t textCommand(QelBridge* bridge, const char* text, size_t length, int32_t f2, int32_t f3) {
  std::lock_guard lock(bridge->mutex);
  auto* client = connectedClient(*bridge);
  if (!client) return QEL_BRIDGE_FAILED;
  const auto status = client->textCommand(f2, f3, std::string_view(text, length));
  return status ? *status : QEL_BRIDGE_FAILED;
}

int32_t query(QelBridge* bridge, uint16_t* value) {
  std::lock_guard lock(bridge->mutex);
  auto* client = connectedClient(*bridge);
  if (!client) return QEL_BRIDGE_FAILED;
  const auto answer = client->query();
  if (!answer) return QEL_BRIDGE_FAILED;
  *value = *answer;
  return QEL_BRIDGE_OK;
}

int32_t sendReportText(QelBridge* bridge, const char* text, size_t length, uint16_t* value) {
  std::lock_guard lock(bridge->mutex);
  auto* client = connectedClient(*bridge);
  if (!client) return QEL_BRIDGE_FAILED;
  const auto answer = client->sendText(std::string_view(text, length));
  if (!answer) return QEL_BRIDGE_FAILED;
  *value = *answer;
  return QEL_BRIDGE_OK;
}

constexpr QelBridgeFunctions kFunctions{QEL_BRIDGE_ABI_VERSION, create, destroy, textCommand, query, sendReportText};

}  // namespace

extern "C" __attribute__((visibility("default"))) const QelBridgeFunctions* qel_bridge_functions(void) {
  return &kFunctions;
}
