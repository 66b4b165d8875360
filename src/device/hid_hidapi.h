#pragma once
// Real devices through hidapi's hidraw backend. Interface paths are the hidraw
// nodes ("/dev/hidrawN"). One node is one USB interface; when it holds several
// top-level collections, enumerate() lists the node once per collection (with
// that collection's usage), and every open of the node serves all of them.

#include <filesystem>

#include "device/hid.h"

namespace qel::hid {

class HidapiBackend : public Backend {
 public:
  // sysfsRoot: where the hidraw class folder lives (report descriptors are read there).
  explicit HidapiBackend(std::filesystem::path sysfsRoot = "/sys/class/hidraw");

  std::vector<InterfaceInfo> enumerate() override;
  bool owns(const std::string& path) const override;
  // Access::None gives a handle that only describes the interface (no permission
  // is needed); Read and Write open the node. The handle's info() is the node's
  // first collection.
  std::unique_ptr<Handle> open(const std::string& path, Access access) override;

  // When the descriptor cannot be read: the lengths this device family uses.
  static constexpr std::uint16_t kDefaultInputReportLength = 64;
  static constexpr std::uint16_t kDefaultFeatureReportLength = 41;

 private:
  void fillReportLengths(InterfaceInfo& info) const;

  std::filesystem::path sysfsRoot_;
};

}  // namespace qel::hid
