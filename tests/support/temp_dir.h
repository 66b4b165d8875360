#pragma once
// A fresh folder per test, removed afterwards, and helpers to fill it.

#include <filesystem>
#include <string>
#include <string_view>

namespace qel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }
  // Writes a file below the folder, creating its parent folders.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;
  std::string read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// The source tree's root (the repository), for shipped data and fixtures.
std::filesystem::path sourceDir();
// The build tree's root (for programs such as build/bin/qel-vdev).
std::filesystem::path binaryDir();

}  // namespace qel::test
