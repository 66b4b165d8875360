// qel-gen-catalogue: builds the shipped catalogue files from their readable sources.
//
//   qel-gen-catalogue [options] [ROOT]      (ROOT: the repository, default ".")
//     --iv HEX32              IV of ble.json (default: tools/data/catalogue/ble.iv)
//     --zip-password TEXT     password of Ndevice.zip (default: the program's)
//     --ble-pass-phrase TEXT  pass phrase of ble.json (default: the program's)
//
// Reads tools/data/catalogue/{Ndevice.json,ble.json,ble.iv}; writes
// res/Home/Icons/Ndevice.zip and res/Home/Icons/ble.json. A file whose content would
// not change is left untouched, so regenerating keeps the tree byte-identical.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/ble_cipher.h"
#include "knowledge/ble_names.h"
#include "knowledge/catalogue_json.h"
#include "knowledge/catalogue_options.h"
#include "knowledge/zip_archive.h"
#include "knowledge/zip_writer.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Relative to the repository root given on the command line.
constexpr const char* kSourceFolder = "tools/data/catalogue";
// 2024-01-01 00:00:00 UTC: a fixed time for the archive entry.
constexpr std::time_t kEntryTime = 1704067200;

// ivHex stays empty unless --iv is given, in which case ble.iv is not read. secrets start from
// CatalogueOptions' defaults and change only through their flags.
struct Options {
  fs::path root = ".";
  std::string ivHex;
  qel::CatalogueOptions secrets;
};

// Returns 1 so callers can write return fail(...). It is also called just to print, with the
// result ignored.
int fail(const std::string& message) {
  std::fprintf(stderr, "qel-gen-catalogue: %s\n", message.c_str());
  return 1;
}

// A flag given as the last argument has no value and falls through to the error branch, as do a
// second positional argument and any unknown argument starting with a dash. A repeated flag keeps
// its last value.
std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  bool rootGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--iv" && hasValue)
      options.ivHex = argv[++i];
    else if (arg == "--zip-password" && hasValue)
      options.secrets.zipPassword = argv[++i];
    else if (arg == "--ble-pass-phrase" && hasValue)
      options.secrets.blePassPhrase = argv[++i];
    else if (!arg.starts_with("-") && !rootGiven) {
      options.root = arg;
      rootGiven = true;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Whitespace anywhere is dropped first, so a ble.iv file ending in a newline still parses. The
// text must then have exactly two hex digits per IV byte, and each pair is checked before parseHex
// so its result can be dereferenced.
std::optional<qel::BleIv> parseIv(std::string_view written) {
  std::string text;
  for (const char c : written)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text.push_back(c);
  qel::BleIv iv{};
  if (text.size() != iv.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < iv.size(); ++i) {
    const std::string pair = text.substr(i * 2, 2);
    if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    iv[i] = static_cast<std::uint8_t>(*qel::parseHex(pair));
  }
  return iv;
}

// True when the archive already holds exactly one entry "Ndevice.json" with this text.
bool archiveHolds(const fs::path& archiveFile, const std::string& password, const std::string& json) {
  // A missing archive, a wrong password or an unreadable file all give false, so the archive is
  // rebuilt.
  qel::ZipFailure failure;
  const auto archive = qel::ZipArchive::open(archiveFile, password, failure);
  if (!archive || archive->count() != 1 || archive->name(0) != qel::kCatalogueJsonName) return false;
  // At most json.size() bytes are read from the single entry and compared with the source text.
  const auto stored = archive->read(0, json.size(), failure);
  return stored && *stored == json;
}

bool writeIfChanged(const fs::path& file, const std::string& bytes) {
  // A missing target reads as nullopt, never equal to bytes, so it is written. Both the unchanged
  // and the written case return true.
  if (qel::readFile(file) == bytes) {
    std::printf("unchanged %s\n", file.string().c_str());
    return true;
  }
  std::string error;
  if (!qel::writeFileAtomically(file, bytes, &error)) {
    fail(error);
    return false;
  }
  std::printf("wrote %s\n", file.string().c_str());
  return true;
}

// The source is validated fully before anything is written. Parse problems, duplicate device ids
// and an empty list are gathered and all printed, then the step returns 1 without touching the
// archive.
int packCatalogue(const Options& options) {
  const auto source = options.root / kSourceFolder / qel::kCatalogueJsonName;
  const auto json = qel::readFile(source);
  if (!json) return fail("cannot read " + source.string());
  std::vector<std::string> problems;
  const auto entries = qel::parseCatalogueJson(*json, problems);
  for (const auto& line : qel::duplicateDeviceIds(entries)) problems.push_back("duplicate " + line);
  if (entries.empty()) problems.push_back("no device entries");
  if (!problems.empty()) {
    for (const auto& line : problems) fail(source.string() + ": " + line);
    return 1;
  }

  const auto target = options.root / qel::kCatalogueArchive;
  // The decrypted entry is compared, not the archive bytes, so an unchanged catalogue leaves the
  // archive file alone.
  if (archiveHolds(target, options.secrets.zipPassword, *json)) {
    std::printf("unchanged %s\n", target.string().c_str());
    return 0;
  }
  // The entry time is stored as local DOS time: fix the zone so every machine agrees.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  std::string error;
  // One entry with the fixed kEntryTime, encrypted with the zip password.
  const auto archive =
      qel::buildZip({{qel::kCatalogueJsonName, *json}},
                    {qel::ZipEncryption::TraditionalPkware, options.secrets.zipPassword, kEntryTime}, &error);
  if (!archive) return fail(error);
  // Parent folders are created before the atomic write.
  fs::create_directories(target.parent_path());
  return writeIfChanged(target, *archive) ? 0 : 1;
}

// Checks ble.json with joinBleNames first. Both a false result and a non-empty problem stop the
// step before the IV is read.
int encryptBleList(const Options& options) {
  const auto folder = options.root / kSourceFolder;
  const auto source = folder / "ble.json";
  const auto plain = qel::readFile(source);
  if (!plain) return fail("cannot read " + source.string());
  std::string problem;
  if (!qel::joinBleNames(*plain, &problem) || !problem.empty()) return fail(source.string() + ": " + problem);

  // --iv takes precedence; ble.iv is read only when no IV was given.
  std::string ivText = options.ivHex;
  if (ivText.empty()) {
    const auto stored = qel::readFile(folder / "ble.iv");
    if (!stored) return fail("cannot read " + (folder / "ble.iv").string());
    ivText = *stored;
  }
  const auto iv = parseIv(ivText);
  if (!iv) return fail("the IV must be 32 hexadecimal digits");

  // Encrypts the plain text as read, not the joined names.
  const auto encrypted = qel::encryptBleBytes(*plain, options.secrets.blePassPhrase, *iv);
  if (!encrypted) return fail("encryption failed");
  const auto target = options.root / qel::kBleList;
  fs::create_directories(target.parent_path());
  return writeIfChanged(target, *encrypted) ? 0 : 1;
}

}  // namespace

// Bad arguments exit with 2 after the usage line. Otherwise both steps always run, even when
// packing fails, and the status is 1 if either one failed.
int main(int argc, char** argv) {
  const auto options = parseArguments(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: qel-gen-catalogue [--iv HEX32] [--zip-password TEXT] [--ble-pass-phrase TEXT] [ROOT]\n");
    return 2;
  }
  int status = packCatalogue(*options);
  if (encryptBleList(*options) != 0) status = 1;
  return status;
}
