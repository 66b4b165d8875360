/*
 * Tracks which catalogue entry the main window's commands go to, and points the link state's write
 * handles at it. select() picks the keyboard entry, cable before receiver, and followEntries()
 * re-aims both handles after presence changes. click() records the keyboard or mouse whose page
 * was opened, and pageEntry(), mouseInUse() and shownEntry() read that record. Without a session,
 * queries fall back to an empty list, no entry, or a private idle link state.
 */
#include "app/shell_device_selection.h"

#include <set>
#include <string>

#include "app/device_session.h"
#include "app/shell_status.h"
#include "device/interface_name.h"
#include "device/interface_walk.h"

namespace qel::shell {
namespace {

// Catalogue positions are 0-based while selectedEntry_ is 1-based, so position 0 is selected entry
// 1.
constexpr std::size_t kCableEntry = 0;     // selected entry 1
constexpr std::size_t kReceiverEntry = 1;  // selected entry 2

}  // namespace

DeviceSelection::DeviceSelection(ShellView& view) : view_(view) {}

void DeviceSelection::attach(DeviceSession* session) { session_ = session; }

device::LinkState& DeviceSelection::linkState() const {
  if (session_) return session_->link().linkState();
  // Without a session, the writes of select() and click() land in this private state and reach no
  // device.
  return *idleState_;
}

bool DeviceSelection::bluetoothMode() const { return session_ && linkState().bluetoothMode != 0; }

int DeviceSelection::online() const { return session_ ? linkState().online.load() : 0; }

bool DeviceSelection::cablePresent() const {
  return session_ && !session_->entries().empty() && session_->entries()[kCableEntry].present;
}

bool DeviceSelection::select() {
  const int before = selectedEntry_;
  auto& state = linkState();
  const auto* entries = session_ ? &session_->entries() : nullptr;
  const auto present = [&](std::size_t index) {
    return entries && index < entries->size() && (*entries)[index].present != 0;
  };
  if (present(kCableEntry)) {
    selectedEntry_ = 1;
    // Only the cable marks the link online here; when the receiver is chosen, the online flag is
    // left unchanged.
    state.online = 1;
    state.setSelectedWriteHandle((*entries)[kCableEntry].writeHandle);
    deviceInUse_ = true;
  } else if (present(kReceiverEntry)) {
    selectedEntry_ = 2;
    state.setSelectedWriteHandle((*entries)[kReceiverEntry].writeHandle);
    deviceInUse_ = true;
  } else {
    state.online = 0;
    selectedEntry_ = 1;
    deviceInUse_ = false;
    // Commands to a keyboard that is gone fail on no handle rather than on a closed one.
    state.setSelectedWriteHandle(nullptr);
  }
  // Example: the cable is unplugged while the receiver stays, so selectedEntry_ goes from 1 to 2
  // and the call returns true.
  return before != selectedEntry_;
}

void DeviceSelection::followEntries() {
  if (!session_) return;
  const auto& entries = session_->entries();
  auto& state = linkState();
  // An entry number past the catalogue counts as absent and leaves a null keyboard handle.
  const auto keyboard = static_cast<std::size_t>(selectedEntry_ - 1);
  const bool keyboardPresent = keyboard < entries.size() && entries[keyboard].present;
  state.setSelectedWriteHandle(keyboardPresent ? entries[keyboard].writeHandle : nullptr);
  const auto mouse = mouseInUse();
  // The mouse handle follows mouseInUse(), and is null when that finds no mouse.
  state.setOpenWriteHandle(mouse ? entries[*mouse].writeHandle : nullptr);
}

std::optional<std::size_t> DeviceSelection::pageEntry(Page page) const {
  if (page == Page::Mouse) {
    if (const auto mouse = mouseInUse()) return mouse;
    // With no present mouse, the page keeps the mouse last opened even when it is gone, so
    // pagePresent() then reports false.
    return chosenMouse_;
  }
  // Whichever keyboard page is open, its commands go to the selected entry.
  if (!keyboardPageEntry_) return std::nullopt;
  // Opening a keyboard page only gates this result; the entry returned is the selected one, not
  // keyboardPageEntry_.
  return static_cast<std::size_t>(selectedEntry_ - 1);
}

bool DeviceSelection::pagePresent(Page page) const {
  const auto entry = pageEntry(page);
  return session_ && entry && *entry < session_->entries().size() && session_->entries()[*entry].present;
}

std::optional<std::size_t> DeviceSelection::mouseInUse() const {
  if (!session_) return std::nullopt;
  const auto& entries = session_->entries();
  if (chosenMouse_ && *chosenMouse_ < entries.size() && entries[*chosenMouse_].present) return chosenMouse_;
  return firstPresentMouse();
}

namespace {

// The units of the entry's model plugged in now, by their command interfaces.
std::set<std::string> unitsPlugged(const std::vector<hid::InterfaceInfo>& listing, const DeviceEntry& entry) {
  std::set<std::string> units;
  for (const hid::InterfaceInfo& info : listing) {
    // Several interfaces of one unit collapse into one set element, so the set's size counts
    // units, not interfaces.
    if (device::matchesEntry(entry, info) && device::isCommandInterface(info))
      units.insert(device::interfaceUnit(info.path));
  }
  return units;
}

}  // namespace

std::vector<DeviceListItem> DeviceSelection::deviceList() const {
  std::vector<DeviceListItem> items;
  if (!session_) return items;
  const auto& entries = session_->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DeviceEntry& entry = entries[i];
    DeviceListItem item{i,
                        entry.devType,
                        entry.uiTextName,
                        entry.devNames.empty() ? entry.uiTextName : entry.devNames.front(),
                        entry.normalImage,
                        entry.hotImage,
                        entry.pushedImage,
                        entry.present != 0,
                        static_cast<int>(i) + 1 == selectedEntry_ && entry.devType == 2,
                        {}};
    if (item.present) {
      // The link state knows only the selected keyboard's reachability; a mouse's card
      // learns its own from the mouse's poll.
      const LinkKind kind =
          item.selected ? keyboardLinkKind(selectedEntry_, bluetoothMode()) : usbLinkKind(entry.isUsb != 0);
      // Cards other than the selected one are always shown online, and only the selected
      // keyboard's card depends on the link's online flag.
      item.online = !item.selected || linkShown(kind, online(), 0).online;
      item.connectionImage = linkImage(kind, item.online);
    }
    if (item.present) {
      // The unit suffix is added only when more than one unit of the model shows in listing_. A
      // single unit, or an empty listing before setListing() has run, leaves the name unchanged.
      if (const auto units = unitsPlugged(listing_, entry); units.size() > 1) {
        item.unit = device::interfaceUnit(entry.devicePath);
        item.displayName += " (" + item.unit + ")";
        item.units.assign(units.begin(), units.end());
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool DeviceSelection::unitPlugged(std::size_t index, const std::string& unit) const {
  // An empty unit name never matches.
  if (!session_ || index >= session_->entries().size() || unit.empty()) return false;
  return unitsPlugged(listing_, session_->entries()[index]).count(unit) != 0;
}

void DeviceSelection::showDeviceList() const { view_.showDevices(deviceList()); }

void DeviceSelection::click(std::size_t index, bool bringToFront) {
  DevicePageRequest request = pageRequest(index);
  request.bringToFront = bringToFront;
  // An unknown index opens the keyboard page with no device folder, and leaves the recorded mouse
  // and keyboard entries as they were.
  if (!session_ || index >= session_->entries().size()) {
    mouseShown_ = false;
    view_.openDevicePage(request);
    return;
  }
  const DeviceEntry& entry = session_->entries()[index];
  const bool mouse = entry.devType == device::deviceTypeOf(device::DeviceKind::Mouse);
  linkState().deviceType = device::deviceTypeOf(mouse ? device::DeviceKind::Mouse : device::DeviceKind::Keyboard);
  if (mouse) {
    chosenMouse_ = index;
  } else {
    keyboardPageEntry_ = index;
  }
  mouseShown_ = mouse;
  // Clicking an absent entry still records it, but leaves deviceInUse_ and the link's handles as
  // they are.
  if (entry.present) {
    deviceInUse_ = true;
    if (mouse) linkState().setOpenWriteHandle(entry.writeHandle);
  }
  view_.openDevicePage(request);
}

DevicePageRequest DeviceSelection::pageRequest(std::size_t index) const {
  if (!session_ || index >= session_->entries().size()) {
    return {index, device::deviceTypeOf(device::DeviceKind::Keyboard), "/KeyboardDock/", {}};
  }
  const DeviceEntry& entry = session_->entries()[index];
  const bool mouse = entry.devType == device::deviceTypeOf(device::DeviceKind::Mouse);
  return {index, entry.devType, mouse ? "/MouseDock/" : "/KeyboardDock/",
          std::filesystem::path("./res") / entry.devFolder};
}

std::optional<std::size_t> DeviceSelection::firstPresentMouse() const {
  if (!session_) return std::nullopt;
  return session_->firstPresent(device::DeviceKind::Mouse);
}

std::size_t DeviceSelection::navigationEntry(Page page) const {
  // Every page other than the mouse page navigates to the selected keyboard's 0-based position.
  if (page != Page::Mouse) return static_cast<std::size_t>(selectedEntry_ - 1);
  if (!session_) return 0;
  if (const auto mouse = mouseInUse()) return *mouse;
  const auto& entries = session_->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].devType == device::deviceTypeOf(device::DeviceKind::Mouse)) return i;
  }
  // A result equal to the catalogue's size means it has no mouse, so callers must check it before
  // indexing.
  return entries.size();
}

}  // namespace qel::shell
