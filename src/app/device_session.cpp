/*
 * Builds the device stack from the options and the settings file. The constructor adds the
 * backends and creates the link with its waits. loadCatalogue fills the catalogue, and
 * firstPresent and select then choose an entry and point the link at it.
 */
#include "app/device_session.h"

#include "device/hid_bus.h"
#include "device/hid_hidapi.h"
#include "platform/debug_log.h"

namespace qel {

DeviceSession::DeviceSession(DeviceSessionOptions options)
    : options_(std::move(options)), settings_(settingsFilePath(options_.programFolder)), finder_(system_) {
  if (options_.realDevices) system_.addBackend(std::make_shared<hid::HidapiBackend>());
  // An explicit busFolder, even an empty one, overrides the settings. An empty result adds no bus
  // backend and leaves busFolder_ empty.
  const std::string bus = options_.busFolder ? *options_.busFolder : settings_.virtualBusFolder();
  if (!bus.empty()) {
    // A relative bus folder such as "bus" resolves below the program folder.
    busFolder_ = std::filesystem::path(bus).is_absolute() ? std::filesystem::path(bus) : options_.programFolder / bus;
    system_.addBackend(std::make_shared<hid::BusBackend>(busFolder_));
  }
  device::TransportTiming timing;
  if (options_.timing) {
    timing = *options_.timing;
  } else {
    timing.sendDelay = std::chrono::milliseconds(settings_.sendDelayMs());
    timing.pollDelay = std::chrono::milliseconds(settings_.pollDelayMs());
  }
  link_ = std::make_unique<device::DeviceLink>(system_, timing);
}

void DeviceSession::loadCatalogue(CatalogueScan scan) {
  CatalogueOptions options;
  options.zipPassword = settings_.zipPassword();
  options.blePassPhrase = settings_.blePassPhrase();
  NullPresenceScanner unscanned;
  // With Later the scan goes to the NullPresenceScanner instead of the finder.
  PresenceScanner& scanner = scan == CatalogueScan::Now ? static_cast<PresenceScanner&>(finder_) : unscanned;
  catalogue_ = LoadCatalogue(options_.programFolder, scanner, options);
}

std::optional<std::size_t> DeviceSession::firstPresent(device::DeviceKind kind) const {
  for (std::size_t i = 0; i < catalogue_.entries.size(); ++i) {
    const auto& entry = catalogue_.entries[i];
    // Matches on the entry's device type, so the kind is mapped through deviceTypeOf first.
    if (entry.devType == device::deviceTypeOf(kind) && entry.present) return i;
  }
  return std::nullopt;
}

bool DeviceSession::select(std::size_t index) {
  if (index >= catalogue_.entries.size() || !catalogue_.entries[index].present) return false;
  const auto& entry = catalogue_.entries[index];
  auto& state = link_->linkState();
  state.deviceType = entry.devType;
  // Keyboards take the handle as the selected write handle, and every other kind as the open one.
  if (device::linkKindOf(entry.devType) == device::DeviceKind::Keyboard) {
    state.setSelectedWriteHandle(entry.writeHandle);
  } else {
    state.setOpenWriteHandle(entry.writeHandle);
  }
  state.online = 1;
  return true;
}

std::filesystem::path DeviceSession::deviceFolder(std::size_t index) const {
  // An index past the end gives an empty path rather than failing.
  if (index >= catalogue_.entries.size()) return {};
  return deviceFolderPath(options_.programFolder, catalogue_.entries[index]);
}

}  // namespace qel
