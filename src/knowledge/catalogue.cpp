#include "knowledge/catalogue.h"

#include <algorithm>
#include <system_error>

#include "knowledge/catalogue_json.h"
#include "knowledge/zip_archive.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel {
namespace {

// Collects what went wrong: the debug output, the result's problems and, for the
// extraction steps, the lines of "res/file_error.txt".
class LoadReport {
 public:
  explicit LoadReport(Catalogue& catalogue) : catalogue_(catalogue) {}

  void problem(const std::string& line) {
    debugLog(line);
    catalogue_.problems.push_back(line);
  }
  void fileLine(const std::string& line) { diagnostics_ += line + "\n"; }

  // Rewritten only when its text changes: most starts write nothing.
  void writeDiagnostics(const std::filesystem::path& file) {
    if (readFile(file, diagnostics_.size()) == diagnostics_) return;
    std::string error;
    if (!writeFileAtomically(file, diagnostics_, &error)) debugLog("LoadCatalogue: " + error);
  }

 private:
  Catalogue& catalogue_;
  std::string diagnostics_;
};

// Extracts the item named "Ndevice.json", the catalogue; any other item is left in the
// archive, so the archive decides nothing about which files exist below "res/".
// Returns true when this start's catalogue file was extracted.
bool extractAll(const ZipArchive& archive, const std::filesystem::path& programFolder, const CatalogueOptions& options,
                Catalogue& catalogue, LoadReport& report) {
  const auto folder = programFolder / kCatalogueFolder;
  const auto jsonFile = programFolder / kCatalogueJson;
  bool extracted = false;
  std::size_t budget = options.maxArchiveBytes;
  for (std::size_t index = 0; index < archive.count(); ++index) {
    if (archive.name(index) != kCatalogueJsonName) {
      report.problem("Unzip: entry " + std::to_string(index) + " \"" + archive.name(index) +
                     "\" is not the catalogue; not extracted");
      continue;
    }
    ZipFailure failure;
    const auto written = extractZipEntry(archive, index, folder, std::min(options.maxEntryBytes, budget), failure);
    report.fileLine("[2.1]ERROR:GetLastError:" + std::to_string(written ? 0 : failure.systemError));
    if (!written) {
      report.fileLine("[2.2] ERROR:zrt:" + std::to_string(failure.code));
      report.problem("Unzip: " + failure.reason);
      continue;
    }
    budget -= *written;

    const auto text = readFile(jsonFile, options.maxEntryBytes);
    if (!text) {
      report.fileLine("[3] ERROR");
      report.problem("LoadCatalogue: cannot read " + jsonFile.string());
      continue;
    }
    extracted = true;
    std::vector<std::string> problems;
    auto entries = parseCatalogueJson(*text, problems);
    for (const auto& line : problems) report.problem(line);
    for (auto& entry : entries) catalogue.entries.push_back(std::move(entry));
  }
  return extracted;
}

}  // namespace

Catalogue LoadCatalogue(const std::filesystem::path& programFolder, PresenceScanner& scanner,
                        const CatalogueOptions& options) {
  Catalogue catalogue;
  LoadReport report(catalogue);
  ZipFailure failure;
  bool extracted = false;
  const auto archive = ZipArchive::open(programFolder / kCatalogueArchive, options.zipPassword, failure);
  if (!archive) {
    report.fileLine("[1] ERROR:" + std::to_string(failure.code));
    report.problem("Unzip failed!err=" + std::to_string(failure.code) + " (" + failure.reason + ")");
  } else if (archive->count() > options.maxArchiveEntries) {
    report.fileLine("[1] ERROR:" + std::to_string(kZipTooManyEntries));
    report.problem("Unzip failed: the archive holds " + std::to_string(archive->count()) + " entries, more than " +
                   std::to_string(options.maxArchiveEntries) + "; nothing extracted");
  } else {
    debugLog("Start Unzip...");
    extracted = extractAll(*archive, programFolder, options, catalogue, report);
  }
  // A copy from an earlier start must not outlive a start that could not extract it.
  if (!extracted) {
    std::error_code ignored;
    std::filesystem::remove(programFolder / kCatalogueJson, ignored);
  }
  report.writeDiagnostics(programFolder / kUnzipDiagnostics);

  scanner.scanAll(catalogue.entries);
  return catalogue;
}

std::filesystem::path deviceFolderPath(const std::filesystem::path& programFolder, const DeviceEntry& entry) {
  return programFolder / "res" / entry.devFolder;
}

}  // namespace qel
