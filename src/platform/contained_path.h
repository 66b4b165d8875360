#pragma once
// Names read from data files and joined to a folder ("DevFolder", image and font names):
// such a name must lead to a place inside that folder, never above it or elsewhere.

#include <string_view>

namespace qel {

// True when the name, joined to a folder, stays inside it: relative (no leading "/"),
// no backslash or NUL, and never above the folder while its "." and ".." parts are
// resolved from left to right ("a/../b" stays, "a/../../b" leaves). An empty name is the
// folder itself.
bool staysInsideFolder(std::string_view name);

}  // namespace qel
