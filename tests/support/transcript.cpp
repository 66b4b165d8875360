/*
 * Reads a transcript from the source tree line by line, keeping each nonempty line that does not
 * start with '#' as one packet string, in file order.
 */
#include "support/transcript.h"

#include <fstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace qel::test {

std::vector<std::string> readTranscript(const std::filesystem::path& relative) {
  std::ifstream in(sourceDir() / relative);
  if (!in) throw std::runtime_error("missing transcript " + relative.string());
  std::vector<std::string> packets;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    packets.push_back(line);
  }
  return packets;
}

}  // namespace qel::test
