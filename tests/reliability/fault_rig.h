#pragma once
// A program folder and a virtual device (qel-vdev, a process of its own) on a bus
// of their own, for the device fault tests: the device is driven through its control
// commands, its packets are read back from its log, and its memory from its dump.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/device_session.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"
#include "support/vdev_process.h"

namespace qel::reliability {

using Json = nlohmann::json;

// A run of packets of one command and bank in a write: one phase of it.
struct Phase {
  std::string name;   // "cmd 04 bank 01"
  std::size_t first;  // index of its first packet in the log
  std::size_t count;
};

// Packets are report texts in hexadecimal, report id first.
inline std::vector<Phase> phasesOf(const std::vector<std::string>& packets, std::size_t from = 0) {
  std::vector<Phase> phases;
  for (std::size_t i = from; i < packets.size(); ++i) {
    const std::string name = "cmd " + packets[i].substr(6, 2) + " bank " + packets[i].substr(10, 2);
    if (phases.empty() || phases.back().name != name) {
      phases.push_back({name, i, 0});
    }
    ++phases.back().count;
  }
  return phases;
}

// The configuration a device holds: every region of its dump except the stamps
// (command 2, bank 1), which every run draws anew.
inline Json configuration(const Json& dump) {
  Json regions = Json::array();
  for (const auto& region : dump["regions"]) {
    if (region["command"] == 2 && region["bank"] == 1) continue;
    regions.push_back(region);
  }
  return regions;
}

class VdevRig {
 public:
  explicit VdevRig(const std::string& kind)
      : log_(bus_.path().parent_path() / (bus_.path().filename().string() + ".log")),
        vdev_({"--bus", bus_.path().string(), "--kind", kind, "--instance", kind + "_faults", "--log", log_.string()}) {
    std::filesystem::copy(test::sourceDir() / "res", root_ / "res", std::filesystem::copy_options::recursive);
    plugged_ = test::waitForSockets(bus_.path(), kind + "_faults", 2);
  }
  ~VdevRig() {
    vdev_.stop();
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
  }

  bool plugged() const { return plugged_; }
  const std::filesystem::path& root() const { return root_.path(); }
  const std::filesystem::path& bus() const { return bus_.path(); }

  // The program's view of the folder and the bus, without waits between packets.
  DeviceSessionOptions sessionOptions() const {
    DeviceSessionOptions options;
    options.programFolder = root_.path();
    options.busFolder = bus_.path().string();
    options.realDevices = false;
    options.timing = device::TransportTiming::none();
    return options;
  }

  // A control command; its answer ("ok", "error: ...", or JSON).
  std::string ask(const std::string& line) { return vdev_.command(line).value_or("no answer"); }
  Json dump() { return Json::parse(ask("dump")); }
  std::size_t packetCount() { return dump()["packets"].get<std::size_t>(); }

  // Every packet the device took, in order.
  std::vector<std::string> packets() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Unplugs the device (if a fault did not already) and plugs it in again with its memory.
  bool replug() {
    ask("unplug");
    return ask("plug") == "ok";
  }

 private:
  test::TempDir root_;
  test::TempDir bus_;
  std::filesystem::path log_;
  test::VdevProcess vdev_;
  bool plugged_ = false;
};

}  // namespace qel::reliability
