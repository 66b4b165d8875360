#pragma once
// The text form of a report for the Bluetooth bridge: every byte as two
// lower-case hexadecimal digits and a blank (41 bytes give 123 characters).

#include <array>
#include <optional>
#include <string_view>

#include "device/report_format.h"

namespace qel::device {

inline constexpr std::size_t kReportTextSize = kReportSize * 3;  // 123

using ReportText = std::array<char, kReportTextSize>;

ReportText reportText(const Report& report);
std::string_view textView(const ReportText& text);
// The bytes of a text in the same form (blanks optional, either case); nullopt when
// it holds anything else or more than 41 bytes. Missing bytes stay zero.
std::optional<Report> parseReportText(std::string_view text);

}  // namespace qel::device
