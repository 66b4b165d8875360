/*
 * Fans out over the registered backends. enumerate() concatenates the lists of all backends in
 * registration order, and open() hands the path to the first backend whose owns() accepts it.
 */
#include "device/hid.h"
#include "platform/debug_log.h"

namespace qel::hid {

void System::addBackend(std::shared_ptr<Backend> backend) { backends_.push_back(std::move(backend)); }

std::vector<InterfaceInfo> System::enumerate() {
  std::vector<InterfaceInfo> all;
  for (const auto& backend : backends_) {
    auto found = backend->enumerate();
    all.insert(all.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return all;
}

std::unique_ptr<Handle> System::open(const std::string& path, Access access) {
  for (const auto& backend : backends_) {
    // The first owner decides: if its open fails, no later backend is tried.
    if (backend->owns(path)) return backend->open(path, access);
  }
  debugLog("hid: no backend for " + path);
  return nullptr;
}

}  // namespace qel::hid
