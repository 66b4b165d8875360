#pragma once
// The virtual device bus, program side: every listening socket
// "HID#VID_vvvv&PID_pppp&MI_ii&COL_cc#INSTANCE.sock" in the bus folder is one HID
// interface, named "\\?\" + the file name without ".sock".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "device/hid.h"

namespace qel::hid {

struct BusSocketName {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  int interfaceNumber = 0;  // MI, 0..99
  int collection = 0;       // COL, 0..99
  std::string instance;     // letters, digits, '-' and '_'
};

// nullopt for any file name that does not follow the pattern exactly.
std::optional<BusSocketName> parseBusSocketName(std::string_view fileName);
std::string busSocketFileName(const BusSocketName& name);
// "BLE#NAME.sock" (NAME not empty): the Bluetooth bridge peer.
bool isBleSocketName(std::string_view fileName);

inline constexpr std::string_view kBusPathPrefix = "\\\\?\\";
// "\\?\" + file name without ".sock".
std::string busInterfacePath(std::string_view socketFileName);

// The attributes object of an `I` reply. nullopt (and `error`) when it is not a
// JSON object or lacks a member the program needs; unknown members are ignored.
std::optional<InterfaceInfo> parseBusAttributes(std::string_view json, std::string* error = nullptr);

class BusBackend : public Backend {
 public:
  // Creates the folder when it is missing.
  explicit BusBackend(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  std::vector<InterfaceInfo> enumerate() override;
  bool owns(const std::string& path) const override;
  // Access::Read also starts listening for input reports; every open reads the
  // attributes first, so info() is filled.
  std::unique_ptr<Handle> open(const std::string& path, Access access) override;

 private:
  std::optional<std::filesystem::path> socketFor(const std::string& path) const;

  std::filesystem::path folder_;
};

}  // namespace qel::hid
