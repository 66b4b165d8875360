#pragma once
// Golden packet transcripts: one report per line as the virtual device logged it
// (hex, without the report id), '#' lines are comments. A missing file is an error.

#include <filesystem>
#include <string>
#include <vector>

namespace qel::test {

// The packets of a transcript below the source tree (e.g. "tests/mouse/data/x.hex").
std::vector<std::string> readTranscript(const std::filesystem::path& relative);

}  // namespace qel::test
