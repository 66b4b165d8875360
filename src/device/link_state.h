#pragma once
// The link state shared by discovery, the transport and the main window. Reader
// threads, apply workers and the UI thread all touch it, so every word is atomic
// and the handles sit behind a lock.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "device/device_kind.h"

namespace qel::hid {
class Handle;
}

namespace qel::device {

class LinkState {
 public:
  using HandlePtr = std::shared_ptr<hid::Handle>;

  std::array<std::atomic<bool>, 16> buttonStates{};  // last known pressed state of mouse buttons 0-15
  std::atomic<bool> bluetoothMode{false};            // traffic goes through the bridge
  std::atomic<int> online{0};                        // 0, 1, or the status byte the device reported
  // The catalogue's device type of the device the user works with (0 none, 1 mouse,
  // 2 keyboard, 3 pad); the transport's single-packet forms route by it.
  std::atomic<int> deviceType{0};
  std::atomic<int> connectionStatus{0};  // last status byte the device reported
  std::atomic<bool> connected{true};     // false refuses all traffic; set by the direct open

  // Command-interface handle of the device the user works with (copied from its entry).
  HandlePtr selectedWriteHandle() const;
  void setSelectedWriteHandle(HandlePtr handle);
  // Handles of the direct open.
  HandlePtr openWriteHandle() const;
  void setOpenWriteHandle(HandlePtr handle);
  HandlePtr openReadHandle() const;
  void setOpenReadHandle(HandlePtr handle);
  // No-access handle on the interface last accepted by the direct open.
  HandlePtr probeHandle() const;
  void setProbeHandle(HandlePtr handle);

  // The handle a command of this kind goes to: the selected one for a keyboard,
  // the directly opened one for a mouse.
  HandlePtr writeHandleFor(DeviceKind kind) const;

 private:
  mutable std::mutex mutex_;
  HandlePtr openWriteHandle_;
  HandlePtr selectedWriteHandle_;
  HandlePtr openReadHandle_;
  HandlePtr probeHandle_;
};

}  // namespace qel::device
