#pragma once
// The link state shared by discovery, the transport and the main window. Reader
// threads, apply workers and the UI thread all touch it, so every word is atomic
// and the handles sit behind a lock.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace qel::hid {
class Handle;
}

namespace qel::device {

inline constexpr int kKindMouse = 1;
inline constexpr int kKindKeyboard = 2;

class LinkState {
 public:
  using HandlePtr = std::shared_ptr<hid::Handle>;

  std::array<std::atomic<int>, 16> buttonStates{};  // last known state of mouse buttons 0-15
  std::atomic<int> bluetoothMode{0};                // non-zero: traffic goes through the bridge
  std::atomic<int> online{0};
  std::atomic<int> deviceKind{0};        // 1 mouse, 2 keyboard
  std::atomic<int> connectionStatus{0};  // last status byte the device reported
  std::atomic<int> connected{1};         // 0 refuses all traffic; set by the direct open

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
  // the directly opened one for anything else.
  HandlePtr writeHandleFor(int kind) const;

 private:
  mutable std::mutex mutex_;
  HandlePtr openWriteHandle_;
  HandlePtr selectedWriteHandle_;
  HandlePtr openReadHandle_;
  HandlePtr probeHandle_;
};

}  // namespace qel::device
