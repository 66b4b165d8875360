#pragma once
// One record of the device catalogue. The catalogue fills the fields read from
// its file; discovery keeps the runtime fields (presence, path, handles, caps).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel {

namespace hid {
class Handle;
}

enum class DeviceKind : int { Mouse = 1, Keyboard = 2, Pad = 3 };

// What discovery learns about the input interface (the parts the program uses).
struct InputCapabilities {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint16_t inputReportLength = 0;
  std::uint16_t featureReportLength = 0;
};

struct DeviceEntry {
  // From the catalogue file.
  std::int32_t devType = 0;  // 1 mouse, 2 keyboard, 3 pad
  std::uint32_t pid = 0;
  std::uint32_t reserved = 0;  // kept for the record layout; loading leaves it alone
  std::vector<std::uint32_t> vids;
  std::int32_t isUsb = 0;
  std::vector<std::string> devNames;  // UTF-8
  std::string uiTextName;
  std::string normalImage, hotImage, pushedImage;  // relative to "res/"
  std::string devFolder;                           // relative to "res/", see deviceFolderPath()
  std::string devTypeString;
  std::int32_t width = 100;
  std::int32_t height = 100;
  std::array<std::int32_t, 4> padding{0, 0, 0, 0};  // left, top, right, bottom
  std::int32_t devCmpStr = 1;                       // 1 = compare product names
  std::int32_t devNo = 0;

  // Runtime, kept by discovery.
  std::int32_t linkStatus = 255;
  std::string devicePath;
  std::int32_t present = 0;
  std::shared_ptr<hid::Handle> writeHandle;
  std::shared_ptr<hid::Handle> readHandle;
  InputCapabilities inputCaps;
  // With several units of the model plugged in, the one the user chose (upper case,
  // as interfaceUnit gives it): scans try it first. Empty: the first unit found.
  std::string preferredUnit;
};

}  // namespace qel
