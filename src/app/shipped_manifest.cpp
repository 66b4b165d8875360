/*
 * Reads and writes a JSON manifest that maps relative paths to SHA-256 digests, with version 1 and
 * an optional install text. Reading gives a default result for a missing file, a damaged state
 * with its reason for the first fault found, or the read manifest. Writing replaces the file
 * atomically.
 */
#include "app/shipped_manifest.h"

#include <string_view>
#include <system_error>

#include "platform/file_hash.h"
#include "platform/file_io.h"
#include "platform/json_read.h"
#include "platform/json_write.h"

namespace qel {
namespace {

constexpr int kVersion = 1;
constexpr int kIndentedLevels = 2;

// A relative path of plain names: nothing that could point outside the copy.
bool insideTree(std::string_view path) {
  // Rejects an empty path, one starting with '/', and one with an embedded NUL.
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto name = path.substr(0, slash);
    // Every slash-separated name must be a real name: "a//b", "./a" and "a/../b" all fail here.
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
    // A trailing slash, as in "a/", leaves an empty last name and fails.
    if (path.empty()) return false;
  }
  return true;
}

ManifestRead damaged(std::string why) { return {ManifestState::damaged, {}, std::move(why)}; }

}  // namespace

ManifestRead readShippedManifest(const std::filesystem::path& file) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link counts as present and goes on to
  // be read rather than counted as absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return {};
  std::string error;
  const auto document = readJsonFile(file, &error);
  if (!document) return damaged(error);
  if (!document->is_object()) return damaged("not a JSON object");
  const auto version = document->find("version");
  if (version == document->end() || *version != kVersion) return damaged("\"version\" is not 1");
  ManifestRead result{ManifestState::read, {}, {}};
  // A missing "install" keeps the default text; a present one must be a string.
  if (const auto install = document->find("install"); install != document->end()) {
    if (!install->is_string()) return damaged("\"install\" is not a text");
    result.manifest.install = install->get<std::string>();
  }
  const auto files = document->find("files");
  if (files == document->end() || !files->is_object()) return damaged("\"files\" is missing or not an object");
  // A single bad entry makes the whole manifest damaged, and the reason names that path.
  for (const auto& [path, digest] : files->items()) {
    if (!insideTree(path)) return damaged("the path \"" + path + "\" leaves the copy");
    if (!digest.is_string() || !isSha256Hex(digest.get<std::string>())) {
      return damaged("the entry of \"" + path + "\" is not a SHA-256 digest");
    }
    result.manifest.files.emplace(path, digest.get<std::string>());
  }
  return result;
}

bool writeShippedManifest(const std::filesystem::path& file, const ShippedManifest& manifest, std::string* error) {
  nlohmann::json files = nlohmann::json::object();
  for (const auto& [path, digest] : manifest.files) files[path] = digest;
  // "install" is always written, even when it is empty.
  const nlohmann::json document = {{"version", kVersion}, {"install", manifest.install}, {"files", files}};
  return writeFileAtomically(file, printJson(document, kIndentedLevels) + "\n", error);
}

}  // namespace qel
