#pragma once
// Which device the main window works on: the selected catalogue entry (the cable
// keyboard, else the receiver), whether a device is in use, the home page's list
// with the connection image of each card, and the page a click or a navigation
// button opens. Lives on the UI thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/shell_view.h"
#include "device/hid.h"
#include "device/link_state.h"

namespace qel {
class DeviceSession;
}

namespace qel::shell {

class DeviceSelection {
 public:
  explicit DeviceSelection(ShellView& view);

  // The session the selection reads (null: no devices at all); must outlive this.
  void attach(DeviceSession* session);
  DeviceSession* session() const { return session_; }
  device::LinkState& linkState() const;
  bool bluetoothMode() const;
  int online() const;

  int selectedEntry() const { return selectedEntry_; }
  bool deviceInUse() const { return deviceInUse_; }
  // Selects the cable entry when present, else the receiver's; true when the
  // selected entry number changed.
  bool select();

  // Points the link's handles at the current entries: the keyboard's at the selected
  // entry, the mouse's at the mouse in use. Called after every arrival, removal and
  // rescan, since each may have replaced or closed the handles the link held.
  void followEntries();
  // The mouse commands go to: the one whose page was opened while it is present,
  // else the first present mouse.
  std::optional<std::size_t> mouseInUse() const;
  // The window's status card follows the device whose page was opened last.
  bool mouseShown() const { return mouseShown_; }
  // The entry the page's commands go to once it has been opened: the selected keyboard,
  // the mouse in use (else the mouse last opened). nullopt before its first opening.
  std::optional<std::size_t> pageEntry(Page page) const;
  bool pagePresent(Page page) const;

  // The listing of the last presence scan: the list counts a model's units in it
  // rather than ask every device again each time it is shown.
  void setListing(std::vector<hid::InterfaceInfo> interfaces) { listing_ = std::move(interfaces); }
  std::vector<DeviceListItem> deviceList() const;
  // Whether the unit (as interfaceUnit names it) of the entry's model is plugged in.
  bool unitPlugged(std::size_t index, const std::string& unit) const;
  void showDeviceList() const;
  // "ClickDevice": opens the entry's page (the keyboard page for an unknown entry),
  // in front unless told otherwise.
  void click(std::size_t index, bool bringToFront = true);
  // The entry whose page was opened last (the first entry before any was).
  std::size_t shownEntry() const { return (mouseShown_ ? chosenMouse_ : keyboardPageEntry_).value_or(0); }
  // What opening the entry's page asks of the window.
  DevicePageRequest pageRequest(std::size_t index) const;
  // What the navigation buttons open: the selected keyboard entry, or the first
  // present mouse, else the first mouse of the catalogue (past the end when none).
  std::size_t navigationEntry(Page page) const;
  std::optional<std::size_t> firstPresentMouse() const;
  bool cablePresent() const;

 private:
  ShellView& view_;
  DeviceSession* session_ = nullptr;
  // Link state when there is no session.
  std::unique_ptr<device::LinkState> idleState_ = std::make_unique<device::LinkState>();
  int selectedEntry_ = 1;
  bool deviceInUse_ = false;
  std::optional<std::size_t> chosenMouse_;  // the mouse whose page was opened last
  bool mouseShown_ = false;
  std::optional<std::size_t> keyboardPageEntry_;
  std::vector<hid::InterfaceInfo> listing_;
};

}  // namespace qel::shell
