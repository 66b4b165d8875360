#pragma once
// Layout description files: small JSON files in a device's folders that say where the
// named controls of a page sit on the device picture, which of them show, and the
// picture itself. Format:
//   {"Containerinfo": {"containname": "<control>", "width": n, "height": n,
//                      "bkimage": "", "normalimage": "", "overimage": "", "downimage": ""},
//    "Controlinfo": [{"type": "option"|"button"|"optver"|"label"|"combo"|"slider",
//                     "ctrlname": "<control>", "visible": "true"|"false", "pos": [x, y, w, h],
//                     "thumbimage": "<slider thumb>"}]}
// Reading stops at the first member of a wrong type or missing where it is required;
// what was read before it is kept (a partial layout) and the reason is logged.

#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

inline constexpr std::string_view kHomeLayoutFile = "/Home/Home.json";
inline constexpr std::string_view kMouseKeySelLayoutFile = "/MouseDock/MouseKeySel.json";
inline constexpr std::string_view kVisibleUnchanged = "VisNoChange";
inline constexpr std::string_view kPositionUnchanged = "PosNotExist";
// What the home page shows when its layout file cannot be opened.
inline constexpr std::string_view kLayoutFileMissingText = "无法打开json文件";

struct ContainerInfo {
  std::string containName;
  int width = 0;
  int height = 0;
  std::string bkImage, normalImage, overImage, downImage;
};

struct ControlRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const ControlRect&) const = default;
};

// The attribute record of one control object. Each type reads "ctrlname", "visible" and
// "pos"; the slider reads "thumbimage" instead of "visible".
class CControlAttributes {
 public:
  virtual ~CControlAttributes() = default;
  // Throws nlohmann::json::exception for a missing "ctrlname" or a member of a wrong type.
  virtual void read(const nlohmann::json& object);

  std::string type;  // the "type" it was read for
  std::string ctrlName;
  ControlRect rect;
  std::string visible{kVisibleUnchanged};
  std::string pos{kPositionUnchanged};

  // Shown or hidden when "visible" says so ("true"/"false", "1"/"0", any case);
  // nullopt keeps the control as it is.
  std::optional<bool> visibility() const;
  // The rectangle when "pos" was given.
  std::optional<ControlRect> position() const;

 protected:
  void readName(const nlohmann::json& object);
  void readPosition(const nlohmann::json& object);
};

class COptionAttributes : public CControlAttributes {};
class CButtonAttributes : public CControlAttributes {};
class VerExAuttributes : public CControlAttributes {};
class CLabelAttributes : public CControlAttributes {};
class CComboAttributes : public CControlAttributes {};
class SliderAttributes : public CControlAttributes {
 public:
  void read(const nlohmann::json& object) override;
  std::string thumbImage;
};

// The record for a "type"; null for a type that has none (the object is skipped).
std::unique_ptr<CControlAttributes> makeControlAttributes(std::string_view type);

enum class LayoutReadStatus { complete, partial, missingFile };

struct LayoutDescription {
  LayoutReadStatus status = LayoutReadStatus::missingFile;
  std::optional<ContainerInfo> container;                     // set when "Containerinfo" was read whole
  std::vector<std::unique_ptr<CControlAttributes>> controls;  // in file order
  std::string error;                                          // why the reading stopped

  // The "ctrlname" values, in file order.
  std::vector<std::string> controlNames() const;
};

// Reads folder + fileName (the file name begins with "/", e.g. "/Position/KBKey.json").
LayoutDescription readLayoutDescription(const std::filesystem::path& folder, std::string_view fileName);
LayoutDescription parseLayoutDescription(std::string_view json, std::string_view origin);

}  // namespace qel
