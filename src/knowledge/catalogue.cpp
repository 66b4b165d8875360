#include "knowledge/catalogue.h"

#include <cerrno>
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

  void writeDiagnostics(const std::filesystem::path& file) {
    std::string error;
    if (!writeFileAtomically(file, diagnostics_, &error)) debugLog("LoadCatalogue: " + error);
  }

 private:
  Catalogue& catalogue_;
  std::string diagnostics_;
};

void extractAll(const ZipArchive& archive, const std::filesystem::path& programFolder, const CatalogueOptions& options,
                Catalogue& catalogue, LoadReport& report) {
  const auto folder = programFolder / kCatalogueFolder;
  const auto jsonFile = programFolder / kCatalogueJson;
  std::size_t budget = options.maxArchiveBytes;
  for (std::size_t index = 0; index < archive.count(); ++index) {
    // A stale copy from an earlier start must never be read in place of the archive's.
    std::error_code ignored;
    std::filesystem::remove(jsonFile, ignored);

    ZipFailure failure;
    errno = 0;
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
      report.problem("LoadCatalogue: cannot read " + jsonFile.string() + " after extracting \"" + archive.name(index) +
                     "\"");
      continue;
    }
    std::vector<std::string> problems;
    auto entries = parseCatalogueJson(*text, problems);
    for (const auto& line : problems) report.problem(line);
    for (auto& entry : entries) catalogue.entries.push_back(std::move(entry));
  }
}

}  // namespace

Catalogue LoadCatalogue(const std::filesystem::path& programFolder, PresenceScanner& scanner,
                        const CatalogueOptions& options) {
  Catalogue catalogue;
  LoadReport report(catalogue);
  ZipFailure failure;
  const auto archive = ZipArchive::open(programFolder / kCatalogueArchive, options.zipPassword, failure);
  if (!archive) {
    report.fileLine("[1] ERROR:" + std::to_string(failure.code));
    report.problem("Unzip failed!err=" + std::to_string(failure.code) + " (" + failure.reason + ")");
  } else {
    debugLog("Start Unzip...");
    extractAll(*archive, programFolder, options, catalogue, report);
  }
  report.writeDiagnostics(programFolder / kUnzipDiagnostics);

  for (auto& entry : catalogue.entries) entry.present = scanner.scan(entry);
  return catalogue;
}

std::filesystem::path deviceFolderPath(const std::filesystem::path& programFolder, const DeviceEntry& entry) {
  return programFolder / "res" / entry.devFolder;
}

}  // namespace qel
