#pragma once
// A device session on in-process virtual devices only: no hidapi, no bus folder and no
// transport waits, so a test drives the program's own code against memory it can read.

#include <filesystem>
#include <memory>
#include <string>

#include "app/device_session.h"
#include "sim/memory_backend.h"

namespace qel::test {

inline std::unique_ptr<DeviceSession> inProcessSession(const std::filesystem::path& programFolder,
                                                       std::shared_ptr<sim::MemoryBackend> backend) {
  DeviceSessionOptions options;
  options.programFolder = programFolder;
  options.busFolder = std::string();
  options.realDevices = false;
  options.timing = device::TransportTiming::none();
  auto session = std::make_unique<DeviceSession>(options);
  session->system().addBackend(std::move(backend));
  return session;
}

}  // namespace qel::test
