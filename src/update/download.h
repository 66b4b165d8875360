#pragma once
// Downloads one file into a folder, named by the last segment of its address.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/http_get.h"

namespace qel::update {

// The file name an address downloads to: the text after its last "/", without a
// query or fragment. Empty when there is none or when the name could leave the
// target folder ("..", ".", a backslash).
std::string downloadFileName(std::string_view address);

// Fetches the address into folder/name (the folder is created when missing). The
// file appears only when the whole body arrived with HTTP 200; a failed download
// leaves an earlier file of that name as it was. Returns the saved path.
std::optional<std::filesystem::path> DownloadFile(const std::string& address, const std::filesystem::path& folder,
                                                  const HttpOptions& options = {});

}  // namespace qel::update
