/*
 * Gives each fuzzing process one scratch folder, made with mkdtemp on the first call of scratchDir
 * and removed at exit by the function-local static's destructor. writeScratch and copyShipped both
 * place files below it and create parent folders first, so parsers that read files get a real
 * path. silenceDebugLog swaps the debug sink for one that drops every line.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/debug_log.h"

namespace qel::fuzz {
namespace {

struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-fuzz-XXXXXX").string();
    // mkdtemp fills in the six X's in place, so pattern becomes the created folder's name; a
    // failure throws out of the first scratchDir call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
    owner = ::getpid();
  }
  ~ScratchFolder() {
    // A forked child never removes its parent's folder.
    if (::getpid() != owner) return;
    std::error_code ignored;
    // Removal errors are swallowed so that the destructor never throws.
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
  pid_t owner = 0;
};

}  // namespace

const std::filesystem::path& scratchDir() {
  static ScratchFolder folder;
  return folder.path;
}

std::filesystem::path writeScratch(std::string_view relative, std::string_view bytes) {
  const auto target = scratchDir() / relative;
  std::filesystem::create_directories(target.parent_path());
  // Truncation discards any longer earlier input, so the file holds exactly these bytes.
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return target;
}

void silenceDebugLog() {
  setDebugSink([](std::string_view) {});
}

std::filesystem::path sourceDir() { return QEL_SOURCE_DIR; }

std::filesystem::path copyShipped(std::string_view relative) {
  const auto target = scratchDir() / relative;
  std::filesystem::create_directories(target.parent_path());
  // Overwriting existing files lets the same shipped folder be copied again without failing.
  std::filesystem::copy(sourceDir() / relative, target,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  return target;
}

}  // namespace qel::fuzz
