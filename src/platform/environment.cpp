/*
 * Reads an environment variable and keeps it only when it is an absolute path.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace qel {

std::optional<std::filesystem::path> absolutePathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace qel
