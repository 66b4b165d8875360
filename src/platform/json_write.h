#pragma once
// JSON as the program writes its files: indented by 4 spaces like nlohmann's dump(4)
// down to a given depth, and on one line below it. A file that carries members the
// program does not know (kept as they were read) then grows by a bounded factor when
// it is written back: indentation alone would cost each nested value four more spaces
// per level, so deep unknown members would grow with the square of their depth.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

namespace qel {

// Invalid UTF-8 in strings is replaced (U+FFFD), never thrown on. sizeHint reserves.
std::string printJson(const nlohmann::json& value, int indentedLevels, std::size_t sizeHint = 0);

}  // namespace qel
