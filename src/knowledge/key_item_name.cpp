/*
 * Turns a function-list item's control name into the key code and label it stands for, and refuses
 * any other shape with a debug line. parseKeyItemName checks the pieces in order, hands off to
 * invalid at the first mismatch, and then swaps arrow words for arrow symbols.
 */
#include "knowledge/key_item_name.h"

#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel {
namespace {

constexpr std::string_view kItemPrefix = "ItemValue";
constexpr std::string_view kHexPrefix = "0x";
constexpr std::size_t kMaxHexDigits = 8;

struct ArrowLabel {
  std::string_view label;
  std::string_view arrow;
};
constexpr ArrowLabel kArrowLabels[] = {
    {.label = "Up", .arrow = "↑"},
    {.label = "Down", .arrow = "↓"},
    {.label = "Left", .arrow = "←"},
    {.label = "Right", .arrow = "→"},
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<KeyItemChoice> invalid(std::string_view controlName) {
  debugLog("key item name not understood: \"" + std::string(controlName) + "\"");
  return std::nullopt;
}

}  // namespace

std::optional<KeyItemChoice> parseKeyItemName(std::string_view controlName) {
  const std::size_t separator = controlName.find('_');
  if (separator == std::string_view::npos) return invalid(controlName);
  const std::string_view head = controlName.substr(0, separator);
  if (!head.starts_with(kItemPrefix)) return invalid(controlName);
  std::string_view digits = head.substr(kItemPrefix.size());
  if (!digits.starts_with(kHexPrefix)) return invalid(controlName);
  digits.remove_prefix(kHexPrefix.size());
  // Eight digits at most keeps the value within 32 bits before parseHex sees it. An empty digit
  // run, as in "ItemValue0x_Mute", is refused here.
  if (digits.empty() || digits.size() > kMaxHexDigits) return invalid(controlName);
  for (char c : digits)
    if (!isHexDigit(c)) return invalid(controlName);
  const auto code = parseHex(digits);
  if (!code) return invalid(controlName);

  KeyItemChoice choice{.code = *code, .label = std::string(controlName.substr(separator + 1))};
  // Only a whole label matches: "Up" becomes "↑", while "Upper" stays as it is.
  for (const auto& row : kArrowLabels)
    if (choice.label == row.label) choice.label = std::string(row.arrow);
  return choice;
}

}  // namespace qel
