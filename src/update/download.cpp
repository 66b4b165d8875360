#include "update/download.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/debug_log.h"

namespace qel::update {

std::string downloadFileName(std::string_view address) {
  const auto end = address.find_first_of("?#");
  if (end != std::string_view::npos) address = address.substr(0, end);
  const auto slash = address.rfind('/');
  if (slash == std::string_view::npos) return {};
  std::string name(address.substr(slash + 1));
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return {};
  }
  return name;
}

std::optional<std::filesystem::path> DownloadFile(const std::string& address, const std::filesystem::path& folder,
                                                  const HttpOptions& options) {
  const auto name = downloadFileName(address);
  if (name.empty()) {
    debugLog("download: no usable file name in " + address);
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const auto target = folder / name;
  const auto partial = folder / ("." + name + ".part");
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(partial.c_str(), "wb"), &std::fclose);
  if (!file) {
    debugLog("download: cannot create " + partial.string());
    return std::nullopt;
  }
  // Blocks arrive as the server sends them; each is written whole or the download ends.
  const auto result = httpGetTo(address, options, [&file](const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, file.get()) == size;
  });
  const bool flushed = std::fflush(file.get()) == 0;
  file.reset();
  if (!result.transferred || result.status != 200 || !flushed) {
    debugLog("download: " + address + " failed (HTTP " + std::to_string(result.status) + ") " + result.error);
    std::filesystem::remove(partial, ec);
    return std::nullopt;
  }
  std::filesystem::rename(partial, target, ec);
  if (ec) {
    debugLog("download: cannot replace " + target.string() + ": " + ec.message());
    std::filesystem::remove(partial, ec);
    return std::nullopt;
  }
  return target;
}

}  // namespace qel::update
