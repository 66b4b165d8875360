/*
 * Tests ZIP reading and extraction against archives made by buildZip. It covers entry-name
 * screening, round trips in every encryption mode, wrong passwords, extraction that must stay
 * inside a target folder, the size cap and errors on opening. Each test builds an archive in
 * memory, writes it into a temporary directory, opens it with ZipArchive::open and checks the code
 * and reason left in a ZipFailure. Where one ZipFailure serves several calls, some tests reset it
 * so that a code left by an earlier call cannot pass for the next call's result.
 */
#include "knowledge/zip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

#include "knowledge/zip_writer.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

constexpr std::time_t kJan2024 = 1704067200;

// Builds the archive in memory and writes it as "a.zip", so a second call in the same directory
// replaces the first. The default options use traditional PKWARE encryption with the password
// "pw". A failed build is reported without stopping the test and writes an empty file, so a later
// open fails instead of dereferencing an empty optional.
std::filesystem::path writeArchive(const test::TempDir& dir, const std::vector<ZipWriteItem>& items,
                                   const ZipWriteOptions& options = {ZipEncryption::TraditionalPkware, "pw",
                                                                     kJan2024}) {
  const auto archive = buildZip(items, options);
  EXPECT_TRUE(archive);
  return dir.write("a.zip", archive.value_or(""));
}

// Every file below the folder, relative to it.
std::vector<std::string> filesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  // Only regular files are listed, so directory entries such as "empty/" never appear, and sorting
  // makes the comparison independent of iteration order.
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files.push_back(e.path().lexically_relative(folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(ZipEntryName, OnlyNamesThatStayInsideTheFolderAreSafe) {
  // ".." is refused only as a whole path component: "a..b/c" and "..hidden" pass, and so do a
  // directory entry ("sub/") and a leading "./".
  for (const char* safe : {"Ndevice.json", "sub/icon.png", "sub/", "a..b/c", "..hidden", "./x"})
    EXPECT_TRUE(isSafeZipEntryName(safe)) << safe;
  // Refused: the empty name, absolute paths, any step above the root, drive letters with or
  // without a slash, any backslash, and any colon, as in "x:stream".
  for (const char* unsafe :
       {"", "/etc/passwd", "../x", "a/../../x", "a/..", "..", "C:/x", "C:x", "a\\b", "..\\x", "x:stream"})
    EXPECT_FALSE(isSafeZipEntryName(unsafe)) << unsafe;
}

TEST(ZipWriter, WhatItWritesReadsBackWithThePasswordInEveryMode) {
  // The 70000-byte entry is read with a limit equal to its size, and "first" is read with a limit
  // of 100, so a limit above the size returns the whole content.
  for (const auto encryption : {ZipEncryption::None, ZipEncryption::TraditionalPkware, ZipEncryption::Aes256}) {
    test::TempDir dir;
    const auto file =
        writeArchive(dir, {{"a.txt", "first"}, {"sub/b.txt", std::string(70000, 'b')}}, {encryption, "pw", kJan2024});
    ZipFailure failure;
    const auto archive = ZipArchive::open(file, "pw", failure);
    ASSERT_TRUE(archive) << failure.reason;
    ASSERT_EQ(archive->count(), 2u);
    EXPECT_EQ(archive->name(1), "sub/b.txt");
    EXPECT_EQ(archive->read(0, 100, failure), "first") << failure.reason;
    EXPECT_EQ(archive->read(1, 70000, failure), std::string(70000, 'b')) << failure.reason;
  }
}

// Opening succeeds despite the wrong password; the failure only shows when an entry's bytes are
// read.
TEST(ZipArchive, WrongPasswordFailsToRead) {
  test::TempDir dir;
  const auto file = writeArchive(dir, {{"a.txt", std::string(1000, 'a')}});
  ZipFailure failure;
  const auto archive = ZipArchive::open(file, "not it", failure);
  ASSERT_TRUE(archive);
  EXPECT_FALSE(archive->read(0, 5000, failure));
  EXPECT_NE(failure.code, 0);
}

TEST(ZipArchive, ExtractionWritesSubfoldersAndRefusesWhatWouldLeaveTheFolder) {
  test::TempDir dir;
  const auto file = writeArchive(dir, {{"ok.txt", "1"},
                                       {"sub/deep.txt", "2"},
                                       {"../up.txt", "3"},
                                       {"/abs.txt", "4"},
                                       {"C:/drive.txt", "5"},
                                       {"back\\slash.txt", "6"},
                                       {"sub/../../up2.txt", "7"},
                                       {"empty/", ""}});
  const auto folder = dir / "out";
  std::filesystem::create_directories(folder);
  ZipFailure failure;
  const auto archive = ZipArchive::open(file, "pw", failure);
  ASSERT_TRUE(archive);
  std::vector<int> codes;
  for (std::size_t i = 0; i < archive->count(); ++i) {
    // Cleared on each pass so that a success records 0 and never the previous entry's code.
    failure = {};
    codes.push_back(extractZipEntry(*archive, i, folder, 1000, failure) ? 0 : failure.code);
  }
  // Codes follow the item order: the five names that escape the folder fail with kZipUnsafeName,
  // and the directory entry "empty/" succeeds.
  EXPECT_EQ(codes, (std::vector<int>{0, 0, kZipUnsafeName, kZipUnsafeName, kZipUnsafeName, kZipUnsafeName,
                                     kZipUnsafeName, 0}));
  // Listing from the temp root rather than from "out" proves that no refused entry was written
  // anywhere else, for example no up.txt beside a.zip.
  EXPECT_EQ(filesBelow(dir.path()), (std::vector<std::string>{"a.zip", "out/ok.txt", "out/sub/deep.txt"}));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "empty"));
}

TEST(ZipArchive, SizeLimitHoldsAgainstTheHeaderAndAgainstTheRealBytes) {
  test::TempDir dir;
  const auto folder = dir / "out";
  std::filesystem::create_directories(folder);
  ZipFailure failure;

  const auto honest = writeArchive(dir, {{"big.txt", std::string(5000, 'x')}});
  auto archive = ZipArchive::open(honest, "pw", failure);
  ASSERT_TRUE(archive);
  // The limit is inclusive. With 4999 the 5000-byte entry is refused by its declared size. The
  // call on the next line, with a limit of 5000, extracts it and returns the byte count.
  EXPECT_FALSE(extractZipEntry(*archive, 0, folder, 4999, failure));
  EXPECT_EQ(failure.code, kZipTooLarge);
  EXPECT_EQ(extractZipEntry(*archive, 0, folder, 5000, failure), 5000u);
  // Removed so that the later check on big.txt can only see a file left by the lying archive.
  std::filesystem::remove(folder / "big.txt");

  // The same entry, unencrypted, with both size fields claiming 10 bytes.
  auto bytes = *buildZip({{"big.txt", std::string(100000, 'x')}}, {ZipEncryption::None, "", kJan2024});
  // Finds the first occurrence of the four-byte signature and overwrites the four bytes at the
  // given offset after it with the little-endian value 10.
  const auto patch = [&](const char* signature, std::size_t sizeOffset) {
    const auto at = bytes.find(signature, 0, 4);
    ASSERT_NE(at, std::string::npos);
    const char claimed[4] = {10, 0, 0, 0};
    std::memcpy(bytes.data() + at + sizeOffset, claimed, 4);
  };
  patch("PK\x03\x04", 22);
  patch("PK\x01\x02", 24);
  const auto lying = dir.write("lying.zip", bytes);
  archive = ZipArchive::open(lying, "", failure);
  ASSERT_TRUE(archive) << failure.reason;
  failure = {};
  // Both headers claim 10 bytes, well under the limit of 1000, so only counting the 100000 bytes
  // actually inflated can trigger kZipTooLarge. The next check shows that no partial file is left
  // behind.
  EXPECT_FALSE(extractZipEntry(*archive, 0, folder, 1000, failure));
  EXPECT_EQ(failure.code, kZipTooLarge) << failure.reason;
  EXPECT_FALSE(std::filesystem::exists(folder / "big.txt"));
}

TEST(ZipArchive, OpenReportsMissingAndCorruptArchives) {
  test::TempDir dir;
  ZipFailure failure;
  EXPECT_FALSE(ZipArchive::open(dir / "none.zip", "pw", failure));
  // The codes are libzip's own error constants, passed through unchanged.
  EXPECT_EQ(failure.code, ZIP_ER_NOENT);
  EXPECT_FALSE(ZipArchive::open(dir.write("junk.zip", "this is not an archive at all"), "pw", failure));
  EXPECT_EQ(failure.code, ZIP_ER_NOZIP);
}

}  // namespace
}  // namespace qel
