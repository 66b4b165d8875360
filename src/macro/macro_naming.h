#pragma once
// The naming rule that keeps group names, and macro names within a group, unique.

#include <string>
#include <string_view>
#include <vector>

namespace qel::macro {

// base when no name equals base; otherwise base followed by the lowest number n >= 0
// such that base+n is not taken. Only names that are base followed by decimal digits
// count as numbered.
std::u16string uniqueName(const std::vector<std::u16string_view>& taken, std::u16string_view base);

// Empty, or white space only (every unit below 255 and a space character).
bool isBlankName(std::u16string_view text);

}  // namespace qel::macro
