/*
 * Lock-guarded accessors for the link's four shared handles; each getter returns a copy of the
 * shared pointer taken under the mutex, so the caller keeps that handle alive even if another
 * thread replaces it afterwards.
 */
#include "device/link_state.h"

#include "device/hid.h"

namespace qel::device {

LinkState::HandlePtr LinkState::selectedWriteHandle() const {
  std::lock_guard lock(mutex_);
  return selectedWriteHandle_;
}

void LinkState::setSelectedWriteHandle(HandlePtr handle) {
  std::lock_guard lock(mutex_);
  selectedWriteHandle_ = std::move(handle);
}

LinkState::HandlePtr LinkState::openWriteHandle() const {
  std::lock_guard lock(mutex_);
  return openWriteHandle_;
}

void LinkState::setOpenWriteHandle(HandlePtr handle) {
  std::lock_guard lock(mutex_);
  openWriteHandle_ = std::move(handle);
}

LinkState::HandlePtr LinkState::openReadHandle() const {
  std::lock_guard lock(mutex_);
  return openReadHandle_;
}

void LinkState::setOpenReadHandle(HandlePtr handle) {
  std::lock_guard lock(mutex_);
  openReadHandle_ = std::move(handle);
}

LinkState::HandlePtr LinkState::probeHandle() const {
  std::lock_guard lock(mutex_);
  return probeHandle_;
}

void LinkState::setProbeHandle(HandlePtr handle) {
  std::lock_guard lock(mutex_);
  probeHandle_ = std::move(handle);
}

LinkState::HandlePtr LinkState::writeHandleFor(DeviceKind kind) const {
  std::lock_guard lock(mutex_);
  // Any kind other than Keyboard, not only Mouse, gets the directly opened write handle; the
  // result is null when the chosen handle was never set.
  return kind == DeviceKind::Keyboard ? selectedWriteHandle_ : openWriteHandle_;
}

}  // namespace qel::device
