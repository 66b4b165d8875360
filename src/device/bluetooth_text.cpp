/*
 * Converts a 41-byte report to and from the bridge's hex text. reportText writes three characters
 * per byte into a fixed array, and textView shows that array without copying it. parseReportText
 * reads the text back pair by pair and refuses anything that is not exactly 41 bytes.
 */
#include "device/bluetooth_text.h"

#include "platform/text.h"

namespace qel::device {

ReportText reportText(const Report& report) {
  static constexpr char kDigits[] = "0123456789abcdef";
  ReportText text{};
  for (std::size_t i = 0; i < report.size(); ++i) {
    // Byte i fills characters 3i to 3i+2. For example, 0xA7 at index 2 gives 'a', '7' and ' ' at
    // positions 6, 7 and 8, so the text always ends with a blank.
    text[i * 3] = kDigits[report[i] >> 4];
    text[i * 3 + 1] = kDigits[report[i] & 0x0F];
    text[i * 3 + 2] = ' ';
  }
  return text;
}

std::string_view textView(const ReportText& text) { return {text.data(), text.size()}; }

std::optional<Report> parseReportText(std::string_view text, std::string* error) {
  const auto refuse = [error](std::string why) -> std::optional<Report> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  Report report{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return refuse("a lone hex digit at character " + std::to_string(i));
    // Checked before decoding, so a 42nd pair is refused even when it is valid hex.
    if (count == report.size()) return refuse("more than " + std::to_string(kReportSize) + " bytes");
    const int high = hexDigitValue(text[i]);
    const int low = hexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return refuse("not a hex byte at character " + std::to_string(i));
    // A pair such as "1F" gives 1*16+15 = 31.
    report[count++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  if (count != report.size()) {
    return refuse(std::to_string(count) + " bytes instead of " + std::to_string(kReportSize));
  }
  return report;
}

}  // namespace qel::device
