// Inputs the fuzzers found that the catalogue readers once mishandled, each kept in
// data/fuzz/ and read here the way the program reads it. Run under the sanitizers
// (scripts/test --sanitize) these also show that nothing leaks.

#include <gtest/gtest.h>
#include <zip.h>

#include "knowledge/catalogue.h"
#include "knowledge/zip_archive.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

std::filesystem::path finding(const char* name) { return test::sourceDir() / "tests/knowledge/data/fuzz" / name; }

// An entry flagged with an encryption method libzip cannot undo: libzip leaked what it
// had set up for the entry when asked to open it.
TEST(CatalogueFuzzFindings, AnEntryWithAnUnknownEncryptionMethodIsRefusedBeforeItIsOpened) {
  const auto archiveFile = finding("unknown_encryption_method.zip");
  ASSERT_TRUE(std::filesystem::exists(archiveFile));
  ZipFailure failure;
  const auto archive = ZipArchive::open(archiveFile, CatalogueOptions{}.zipPassword, failure);
  ASSERT_TRUE(archive) << failure.reason;
  ASSERT_EQ(archive->count(), 1u);
  EXPECT_FALSE(archive->read(0, 1u << 20, failure));
  EXPECT_EQ(failure.code, ZIP_ER_ENCRNOTSUPP) << failure.reason;

  // The program's start with it: no catalogue, a problem line, nothing extracted.
  DebugCapture quiet;
  test::TempDir program;
  std::filesystem::create_directories(program / "res/Home/Icons");
  std::filesystem::copy_file(archiveFile, program / kCatalogueArchive);
  NullPresenceScanner scanner;
  const auto catalogue = LoadCatalogue(program.path(), scanner);
  EXPECT_TRUE(catalogue.entries.empty());
  EXPECT_FALSE(catalogue.problems.empty());
  EXPECT_FALSE(std::filesystem::exists(program / kCatalogueJson));
}

}  // namespace
}  // namespace qel
