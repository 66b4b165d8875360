#pragma once
// The shipped M7 mouse folder copied into a fresh folder with a settings file, and
// a virtual M7 mouse reached through the real discovery and device link.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/find_dev.h"
#include "knowledge/device_entry.h"
#include "mouse/mouse_model.h"
#include "mouse/mouse_page_fill.h"
#include "sim/memory_backend.h"
#include "support/temp_dir.h"

namespace qel::mouse::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::string_view kModelName = "QEL M7 Mouse";

// A device folder (a copy of the shipped M7 folder) and a settings file.
struct MouseFolder {
  qel::test::TempDir dir;
  std::filesystem::path folder = dir / "res/MouseDock/M7";
  std::filesystem::path settings = dir / "res/Set.ini";

  MouseFolder() {
    std::filesystem::create_directories(folder);
    std::filesystem::copy(qel::test::sourceDir() / "res/MouseDock/M7", folder,
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(qel::test::sourceDir() / "tools/data/res/Set.ini", settings);
  }

  std::filesystem::path config() const { return folder / "Config/MouseConfig.json"; }
  std::filesystem::path feature() const { return folder / "Config/DeviceFeature.ini"; }
  std::string configText() const { return dir.read("res/MouseDock/M7/Config/MouseConfig.json"); }

  // The model as the page fills it (stamps drawn from a fixed seed).
  MouseModel filled() const {
    MouseModel model;
    StampGenerator generator(7);
    fillMouseModel(folder, settings, model, generator);
    return model;
  }
};

// A virtual M7 mouse found by the real discovery; the link's mouse commands go to it.
struct VirtualMouse {
  std::shared_ptr<sim::MemoryBackend> backend = std::make_shared<sim::MemoryBackend>();
  sim::MemoryBackend::Device device;
  hid::System system;
  DeviceEntry entry;
  std::unique_ptr<device::DeviceLink> link;

  explicit VirtualMouse(device::TransportTiming timing = device::TransportTiming::none()) {
    device = backend->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "m7");
    system.addBackend(backend);
    entry.devType = 1;
    entry.pid = 0x5023;
    entry.vids = {0x3151};
    entry.devNames = {"QEL M7 Mouse"};
    device::FindDev finder(system);
    finder.scan(entry);
    link = std::make_unique<device::DeviceLink>(system, std::move(timing));
    link->linkState().deviceType = device::deviceTypeOf(device::DeviceKind::Mouse);
    link->linkState().setOpenWriteHandle(entry.writeHandle);
  }

  sim::DeviceMemory& memory() { return *device.memory; }
  Bytes read(std::uint8_t command, int profile, std::uint8_t bank, std::uint16_t address, std::size_t length) {
    return device.memory->read(command, profile, bank, address, length);
  }
  // Command byte of every packet (the third packet byte) from index first on.
  std::vector<std::string> commands(std::size_t first = 0) const {
    std::vector<std::string> out;
    const auto log = device.memory->packetLog();
    for (std::size_t i = first; i < log.size(); ++i) {
      // command, bank: packet bytes 2 and 4 as hex text
      out.push_back(log[i].substr(4, 2) + "/" + log[i].substr(8, 2));
    }
    return out;
  }
};

}  // namespace qel::mouse::test
