#include "platform/contained_path.h"

#include <algorithm>

namespace qel {

bool staysInsideFolder(std::string_view name) {
  if (!name.empty() && name.front() == '/') return false;
  // A backslash is a separator where the data files were made; NUL would cut the name.
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  int depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const auto part = name.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace qel
