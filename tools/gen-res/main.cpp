// qel-gen-res: writes the shipped resource tree from its readable sources.
//   qel-gen-res <repository>                  tools/data/res -> res
//   qel-gen-res <source folder> <output folder>
// Every file below the source folder is written to the same place below the output
// folder: JSON documents as the program itself writes them (members in name order,
// indented by 4 spaces), everything else byte for byte. Files that already hold the
// right bytes are left alone; files the sources do not name are never touched.

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> shippedBytes(const fs::path& source, const std::string& bytes) {
  if (source.extension() != ".json") return bytes;
  try {
    return nlohmann::json::parse(bytes).dump(4) + "\n";
  } catch (const nlohmann::json::exception& e) {
    std::cerr << "qel-gen-res: " << source.string() << ": " << e.what() << "\n";
    return std::nullopt;
  }
}

std::vector<fs::path> sourceFiles(const fs::path& root, std::error_code& error) {
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: qel-gen-res <repository> | qel-gen-res <source folder> <output folder>\n";
    return 2;
  }
  const fs::path sourceRoot = argc == 2 ? fs::path(argv[1]) / "tools/data/res" : fs::path(argv[1]);
  const fs::path outputRoot = argc == 2 ? fs::path(argv[1]) / "res" : fs::path(argv[2]);
  std::error_code error;
  if (!fs::is_directory(sourceRoot, error)) {
    std::cerr << "qel-gen-res: no source folder " << sourceRoot.string() << "\n";
    return 1;
  }
  const auto files = sourceFiles(sourceRoot, error);
  if (error) {
    std::cerr << "qel-gen-res: cannot list " << sourceRoot.string() << ": " << error.message() << "\n";
    return 1;
  }
  int written = 0;
  int failed = 0;
  for (const auto& source : files) {
    const fs::path target = outputRoot / fs::relative(source, sourceRoot);
    const auto bytes = qel::readFile(source);
    const auto shipped = bytes ? shippedBytes(source, *bytes) : std::nullopt;
    if (!shipped) {
      if (!bytes) std::cerr << "qel-gen-res: cannot read " << source.string() << "\n";
      ++failed;
      continue;
    }
    if (qel::readFile(target) == shipped) continue;
    fs::create_directories(target.parent_path(), error);
    std::string reason;
    if (!qel::writeFileAtomically(target, *shipped, &reason)) {
      std::cerr << "qel-gen-res: cannot write " << target.string() << ": " << reason << "\n";
      ++failed;
      continue;
    }
    ++written;
  }
  std::cout << "qel-gen-res: " << files.size() << " files, " << written << " written, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
