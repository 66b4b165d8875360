/*
 * Implements the virtual device bus backend, where each interface is a socket file in one folder
 * named "HID#VID_vvvv&PID_pppp&MI_nn&COL_nn#instance.sock". enumerate keeps only names that parse
 * and are sockets, probes them in parallel for their JSON attributes and gives each one the path
 * kBusPathPrefix plus the name without its suffix. open maps such a path back to its socket,
 * matching case-insensitively, connects and reads the attributes again, and wraps the connection
 * in a BusHandle. BusHandle sends feature reports as requests on that connection and receives
 * input reports as pushes once it has listened. After a missed feature reply it connects again.
 */
#include "device/hid_bus.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "device/bus_connection.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::hid {
namespace {

// Required at the end of every socket name, and stripped off to form the interface path.
constexpr std::string_view kSocketSuffix = ".sock";
// Attribute probes of one listing that may wait for their replies at the same time.
constexpr std::size_t kParallelProbes = 32;

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Instance names allow only ASCII letters, digits, '-' and '_'.
bool isInstanceChar(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

// Consumes `literal` from the front of `text`.
bool take(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) return false;
  text.remove_prefix(literal.size());
  return true;
}

// Consumes exactly `count` characters that pass `accept`, and returns them.
std::optional<std::string_view> takeChars(std::string_view& text, std::size_t count, bool (*accept)(char)) {
  // On failure nothing is consumed from text.
  if (text.size() < count || !std::all_of(text.begin(), text.begin() + count, accept)) return std::nullopt;
  auto taken = text.substr(0, count);
  text.remove_prefix(count);
  return taken;
}

// Upper-case digits, so that built names pass isUpperHex; 0x1a2b gives "1A2B".
std::string hex4(std::uint16_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 15];
  return out;
}

// Expects 0 to 99, which the callers ensure with % 100; 7 gives "07".
std::string dec2(int value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// symlink_status means a link to a socket does not count; an entry whose status cannot be read
// counts as no socket.
bool isSocket(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_socket(std::filesystem::symlink_status(path, ignored));
}

// A device may create its socket file a moment before it listens on it.
std::unique_ptr<bus::ClientConnection> connectDevice(const std::filesystem::path& socketPath) {
  // The loop makes up to 5 attempts, 20 ms apart, so it waits at most 80 ms. It gives up early
  // once the socket file is gone.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    auto connection = bus::ClientConnection::open(socketPath, bus::kHidTypesToProgram, 'N');
    if (connection || attempt == kAttempts || !isSocket(socketPath)) return connection;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<InterfaceInfo> readAttributes(bus::ClientConnection& connection) {
  // An empty 'I' request. No reply gives nullopt quietly, while a malformed reply is logged. The
  // path is left for the caller to fill in.
  const auto reply = connection.request('I', {});
  if (!reply) return std::nullopt;
  std::string error;
  auto info = parseBusAttributes(std::string_view(reinterpret_cast<const char*>(reply->data()), reply->size()), &error);
  if (!info) debugLog("hid bus: " + connection.label() + ": bad attributes: " + error);
  return info;
}

class BusHandle : public Handle {
 public:
  BusHandle(InterfaceInfo info, std::filesystem::path socketPath, std::unique_ptr<bus::ClientConnection> connection)
      : info_(std::move(info)), socketPath_(std::move(socketPath)), connection_(std::move(connection)) {}
  ~BusHandle() override { close(); }

  const InterfaceInfo& info() const override { return info_; }

  bool setFeature(std::span<const std::uint8_t> report) override {
    // Oversized reports are refused without a request. Acceptance is a one-byte reply equal to 1.
    if (report.empty() || report.size() > bus::kMaxPayload) return false;
    const auto reply = usableConnection()->request('S', report);
    return reply && reply->size() == 1 && (*reply)[0] == 1;
  }

  int getFeature(std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return -1;
    std::vector<std::uint8_t> request{buffer[0]};
    // The request is the wanted report id followed by the buffer size, capped at 0xFFFF, so a
    // 70000-byte buffer asks for 65535.
    bus::appendLe16(request, static_cast<std::uint16_t>(std::min<std::size_t>(buffer.size(), 0xFFFF)));
    const auto connection = usableConnection();
    const auto reply = connection->request('G', request);
    if (!reply || reply->empty()) return -1;
    // An oversized reply is refused rather than cut, which leaves the buffer as it was.
    if (reply->size() > buffer.size()) {
      debugLog("hid bus: " + connection->label() + ": feature report of " + std::to_string(reply->size()) +
               " bytes for a buffer of " + std::to_string(buffer.size()));
      return -1;
    }
    std::copy(reply->begin(), reply->end(), buffer.begin());
    return static_cast<int>(reply->size());
  }

  int read(std::span<std::uint8_t> buffer) override {
    // Listening starts lazily with the first read. Pushed reports longer than the buffer are cut
    // to fit, and the stored count is returned.
    if (!listen()) return -1;
    std::vector<std::uint8_t> report;
    if (!current()->waitPush(report)) return -1;
    const auto count = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), count, buffer.begin());
    return static_cast<int>(count);
  }

  void close() override {
    std::lock_guard lock(connectionMutex_);
    // Set under the same mutex that usableConnection checks, so that no reconnect follows a close.
    closedByOwner_ = true;
    connection_->close();
  }
  // Reflects the current connection, which a reconnect may have replaced.
  bool isOpen() const override { return current()->isOpen(); }

  bool listen() {
    std::lock_guard lock(listenMutex_);
    // listenMutex_ keeps two readers from both sending 'L'. A failed 'L' leaves listening_ false,
    // so the next read tries again.
    if (listening_) return true;
    const auto connection = current();
    connection->acceptPushes();
    listening_ = connection->request('L', {}).has_value();
    return listening_;
  }

 private:
  std::shared_ptr<bus::ClientConnection> current() const {
    // Handing out a shared copy keeps the connection alive for the caller even if usableConnection
    // swaps it.
    std::lock_guard lock(connectionMutex_);
    return connection_;
  }

  // A reply later than the deadline closes the connection, since a late reply would
  // pair with the next request. The device is most likely still there, and a hidraw
  // handle stays usable after a timeout, so the next feature call connects again.
  // A connection the device closed (it went away) or the owner closed stays closed,
  // and so does one that carried input reports: its reader has already ended.
  std::shared_ptr<bus::ClientConnection> usableConnection() {
    std::lock_guard lock(connectionMutex_);
    // A new connection is tried only when none of these holds. If connecting fails, the old,
    // closed connection is returned as before.
    if (closedByOwner_ || listening_ || connection_->isOpen() || !connection_->timedOut()) return connection_;
    std::shared_ptr<bus::ClientConnection> fresh = connectDevice(socketPath_);
    if (!fresh) return connection_;
    debugLog("hid bus: " + fresh->label() + ": connected again after a missed reply");
    connection_ = std::move(fresh);
    return connection_;
  }

  InterfaceInfo info_;
  const std::filesystem::path socketPath_;
  mutable std::mutex connectionMutex_;
  std::shared_ptr<bus::ClientConnection> connection_;
  bool closedByOwner_ = false;
  std::mutex listenMutex_;
  // Atomic because listen writes it under listenMutex_ while usableConnection reads it under
  // connectionMutex_.
  std::atomic<bool> listening_ = false;
};

}  // namespace

// "HID#VID_1A2B&PID_00C3&MI_01&COL_02#ab-1.sock" gives vendor 0x1A2B, product 0x00C3, interface 1,
// collection 2 and instance "ab-1". Lower-case hex is refused, while an empty instance is
// accepted.
std::optional<BusSocketName> parseBusSocketName(std::string_view text) {
  BusSocketName name;
  if (!take(text, "HID#VID_")) return std::nullopt;
  auto vid = takeChars(text, 4, isUpperHex);
  if (!vid || !take(text, "&PID_")) return std::nullopt;
  auto pid = takeChars(text, 4, isUpperHex);
  if (!pid || !take(text, "&MI_")) return std::nullopt;
  auto mi = takeChars(text, 2, isDigit);
  if (!mi || !take(text, "&COL_")) return std::nullopt;
  auto col = takeChars(text, 2, isDigit);
  if (!col || !take(text, "#") || !text.ends_with(kSocketSuffix)) return std::nullopt;
  text.remove_suffix(kSocketSuffix.size());
  if (!std::all_of(text.begin(), text.end(), isInstanceChar)) return std::nullopt;
  name.vendorId = static_cast<std::uint16_t>(*parseHex(*vid));
  name.productId = static_cast<std::uint16_t>(*parseHex(*pid));
  name.interfaceNumber = parseLeadingInt(*mi);
  name.collection = parseLeadingInt(*col);
  name.instance = std::string(text);
  return name;
}

// Fields above 99 wrap, so interface number 105 is written as "05".
std::string busSocketFileName(const BusSocketName& name) {
  return "HID#VID_" + hex4(name.vendorId) + "&PID_" + hex4(name.productId) + "&MI_" + dec2(name.interfaceNumber % 100) +
         "&COL_" + dec2(name.collection % 100) + "#" + name.instance + std::string(kSocketSuffix);
}

// At least one character must sit between "BLE#" and ".sock". Such names do not parse as bus
// socket names, so enumerate skips them.
bool isBleSocketName(std::string_view fileName) {
  return fileName.starts_with("BLE#") && fileName.ends_with(kSocketSuffix) &&
         fileName.size() > 4 + kSocketSuffix.size() && fileName.find('/') == std::string_view::npos;
}

// A name without the suffix is prefixed unchanged.
std::string busInterfacePath(std::string_view socketFileName) {
  if (socketFileName.ends_with(kSocketSuffix)) socketFileName.remove_suffix(kSocketSuffix.size());
  return std::string(kBusPathPrefix) + std::string(socketFileName);
}

std::optional<InterfaceInfo> parseBusAttributes(std::string_view json, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<InterfaceInfo> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Parsing without exceptions turns malformed text into a non-object, which is then refused.
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  if (!doc.is_object()) return fail("not a JSON object");
  auto number = [&doc](const char* key) -> std::optional<std::uint16_t> {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<std::int64_t>();
    if (value < 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
  };
  InterfaceInfo info;
  const std::pair<const char*, std::uint16_t*> fields[] = {{"vid", &info.vendorId},
                                                           {"pid", &info.productId},
                                                           {"usage_page", &info.usagePage},
                                                           {"usage", &info.usage},
                                                           {"input_report_length", &info.inputReportLength},
                                                           {"feature_report_length", &info.featureReportLength}};
  // All six fields must be integers from 0 to 65535, so 1.5 or -1 fails; only the first bad key is
  // reported.
  for (const auto& [key, target] : fields) {
    const auto value = number(key);
    if (!value) return fail(std::string("\"") + key + "\" missing or not a number 0..65535");
    *target = *value;
  }
  const auto product = doc.find("product");
  if (product == doc.end() || !product->is_string()) return fail("\"product\" missing or not a string");
  info.product = toUtf16(product->get<std::string>());
  return info;
}

BusBackend::BusBackend(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code error;
  // A failure is only logged; a missing folder then simply lists nothing.
  std::filesystem::create_directories(folder_, error);
  if (error) debugLog("hid bus: cannot create folder " + folder_.string() + ": " + error.message());
}

std::vector<InterfaceInfo> BusBackend::enumerate() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    auto name = entry.path().filename().string();
    if (parseBusSocketName(name) && isSocket(entry.path())) names.push_back(std::move(name));
  }
  if (error) debugLog("hid bus: cannot list " + folder_.string() + ": " + error.message());
  // Sorting gives the listing a fixed name order, kept through probed, which is indexed by
  // position.
  std::sort(names.begin(), names.end());

  // A silent device holds its probe for the whole reply deadline. The probes run side
  // by side, so that a folder of silent sockets costs one deadline, not one each.
  std::vector<std::optional<InterfaceInfo>> probed(names.size());
  std::atomic<std::size_t> next = 0;
  // Each worker pulls the next index from the shared counter, so every name is probed once and
  // every probed slot has a single writer.
  const auto probeRest = [&] {
    for (std::size_t index; (index = next++) < names.size();) {
      auto probe = connectDevice(folder_ / names[index]);
      if (!probe) continue;
      probed[index] = readAttributes(*probe);
      if (probed[index]) probed[index]->path = busInterfacePath(names[index]);
    }
  };
  {
    std::vector<std::jthread> probers;
    // The caller probes too, so with 5 names four helpers start; with 100 names there are 31
    // helpers, 32 probes at once. The jthreads join at the closing brace, before probed is read.
    const std::size_t helpers = std::min(names.size(), kParallelProbes) - (names.empty() ? 0 : 1);
    for (std::size_t i = 0; i < helpers; ++i) probers.emplace_back(probeRest);
    probeRest();
  }
  std::vector<InterfaceInfo> found;
  for (auto& info : probed) {
    if (info) found.push_back(std::move(*info));
  }
  return found;
}

// The stem is upper-cased only for the check, so a path with lower-case hex, such as "vid_1a2b",
// is still owned.
bool BusBackend::owns(const std::string& path) const {
  if (!path.starts_with(kBusPathPrefix)) return false;
  // Interface paths compare without regard to case, as the platform's do.
  auto stem = path.substr(kBusPathPrefix.size());
  for (char& c : stem) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const auto name = stem + std::string(kSocketSuffix);
  return parseBusSocketName(name).has_value();
}

// The exact name is tried first, then a case-insensitive scan of the folder; the path's own
// spelling is kept when forming the name.
std::optional<std::filesystem::path> BusBackend::socketFor(const std::string& path) const {
  if (!owns(path)) return std::nullopt;
  const auto wanted = path.substr(kBusPathPrefix.size()) + std::string(kSocketSuffix);
  if (isSocket(folder_ / wanted)) return folder_ / wanted;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    if (equalsIgnoreCaseAscii(entry.path().filename().string(), wanted) && isSocket(entry.path())) return entry.path();
  }
  return std::nullopt;
}

std::unique_ptr<Handle> BusBackend::open(const std::string& path, Access access) {
  const auto socketPath = socketFor(path);
  if (!socketPath) {
    debugLog("hid bus: no device at " + path);
    return nullptr;
  }
  auto connection = connectDevice(*socketPath);
  if (!connection) return nullptr;
  // Attributes are read afresh from the device rather than taken from the listing, and the path is
  // rebuilt from the actual file name. A read handle whose listen fails is destroyed, which closes
  // it.
  auto info = readAttributes(*connection);
  if (!info) return nullptr;
  info->path = busInterfacePath(socketPath->filename().string());
  auto handle = std::make_unique<BusHandle>(std::move(*info), *socketPath, std::move(connection));
  if (access == Access::Read && !handle->listen()) return nullptr;
  return handle;
}

}  // namespace qel::hid
