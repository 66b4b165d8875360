#pragma once
// The text form of a report for the Bluetooth bridge: every byte as two
// lower-case hexadecimal digits and a blank (41 bytes give 123 characters).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "device/report_format.h"

namespace qel::device {

inline constexpr std::size_t kReportTextSize = kReportSize * 3;  // 123

using ReportText = std::array<char, kReportTextSize>;

ReportText reportText(const Report& report);
std::string_view textView(const ReportText& text);
// The bytes of a text in the same form (blanks optional, either case); nullopt, with
// the reason in `error`, when it holds anything else or not exactly 41 bytes. A short
// text is refused rather than zero-filled: its missing length and data bytes would
// read as a valid answer.
std::optional<Report> parseReportText(std::string_view text, std::string* error = nullptr);

}  // namespace qel::device
