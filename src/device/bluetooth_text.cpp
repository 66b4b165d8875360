#include "device/bluetooth_text.h"

#include "platform/text.h"

namespace qel::device {

ReportText reportText(const Report& report) {
  static constexpr char kDigits[] = "0123456789abcdef";
  ReportText text{};
  for (std::size_t i = 0; i < report.size(); ++i) {
    text[i * 3] = kDigits[report[i] >> 4];
    text[i * 3 + 1] = kDigits[report[i] & 0x0F];
    text[i * 3 + 2] = ' ';
  }
  return text;
}

std::string_view textView(const ReportText& text) { return {text.data(), text.size()}; }

std::optional<Report> parseReportText(std::string_view text) {
  Report report{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || count == report.size()) return std::nullopt;
    const int high = hexDigitValue(text[i]);
    const int low = hexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    report[count++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return report;
}

}  // namespace qel::device
