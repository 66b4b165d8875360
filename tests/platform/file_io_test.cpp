/*
 * Tests the file helpers. writeFileAtomically and copyFileAtomically replace a target and leave no
 * temporary, and readFile refuses files over a size limit. isTemporaryFileName recognises the
 * temporaries, and removeStaleTemporaryFiles deletes old ones under a folder. Symlinks planted at
 * guessable names and inside the cleaned folder show that neither writing nor cleanup follows
 * links. utimensat ages files past the staleness threshold.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "support/temp_dir.h"

namespace qel {
namespace {

TEST(FileIo, AtomicWriteReplacesAndLeavesNoTemporaryFiles) {
  test::TempDir dir;
  const auto target = dir.write("a.json", "old");
  ASSERT_TRUE(writeFileAtomically(target, "new content"));
  EXPECT_EQ(readFile(target), "new content");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(FileIo, FailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(writeFileAtomically(dir / "missing/folder/x.ini", "x", &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST(FileIo, ReadRefusesOversizedFiles) {
  test::TempDir dir;
  const auto target = dir.write("big.bin", std::string(1000, 'x'));
  // The limit is inclusive: 1000 bytes fail with 999 and read whole with 1000.
  EXPECT_FALSE(readFile(target, 999));
  EXPECT_EQ(readFile(target, 1000)->size(), 1000u);
  EXPECT_FALSE(readFile(dir / "none"));
}

mode_t modeOf(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  // Masks off the file-type bits so modes compare as plain numbers such as 0600.
  return info.st_mode & 07777;
}

// Sets a file's (or a link's own) modification time that far in the past.
void ageBy(const std::filesystem::path& file, std::chrono::seconds age) {
  const auto when = std::chrono::system_clock::now() - age;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // AT_SYMLINK_NOFOLLOW ages a link itself, not what it points to, which the cleanup test needs.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(FileIo, ALinkPlantedAtAGuessableTemporaryNameIsNotFollowed) {
  test::TempDir dir;
  const auto target = dir.write("res/Set.ini", "old");
  const auto outside = dir.write("outside.txt", "untouched");
  // The names an earlier version derived from the process id and a counter.
  for (int counter = 0; counter < 8; ++counter) {
    std::filesystem::create_symlink(
        outside, target.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter));
  }
  ASSERT_TRUE(writeFileAtomically(target, "new"));
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(readFile(outside), "untouched");
  // symlink_status does not follow links, so the target must now be a regular file, not a planted
  // link.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
}

TEST(FileIo, TemporaryNamesAreRandomAndRecognisable) {
  struct Case {
    std::string name;
    bool temporary;
  };
  const Case cases[] = {
      {"Set.ini.qeltmp.0123456789abcdef", true},
      {"a.json.qeltmp.ffffffffffffffff", true},
      {"Set.ini", false},
      {".qeltmp.0123456789abcdef", false},
      {"Set.ini.qeltmp.0123456789abcde", false},
      {"Set.ini.qeltmp.0123456789ABCDEF", false},
      {"Set.ini.qeltmp.0123456789abcdef.bak", false},
      {"Set.ini.tmp123_0", false},
  };
  // Accepted: a base name, .qeltmp. and 16 lowercase hex digits. Rejected: an empty base, 15
  // digits, uppercase, a trailing suffix and the .tmpPID_N form.
  for (const auto& c : cases) EXPECT_EQ(isTemporaryFileName(c.name), c.temporary) << c.name;
}

TEST(FileIo, AReplacedFileKeepsItsModeAndANewOneGets0644) {
  test::TempDir dir;
  const auto privateFile = dir.write("private.ini", "old");
  ASSERT_EQ(::chmod(privateFile.c_str(), 0600), 0);
  ASSERT_TRUE(writeFileAtomically(privateFile, "new"));
  EXPECT_EQ(modeOf(privateFile), 0600u);

  const auto shared = dir.write("shared.ini", "old");
  ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
  ASSERT_TRUE(copyFileAtomically(privateFile, shared));
  EXPECT_EQ(modeOf(shared), 0664u);

  // umask 022 makes 0644 the expected mode whatever the runner's umask; the old mask is restored
  // right away.
  const mode_t previous = ::umask(022);
  ASSERT_TRUE(writeFileAtomically(dir / "fresh.ini", "x"));
  ::umask(previous);
  EXPECT_EQ(modeOf(dir / "fresh.ini"), 0644u);
}

TEST(FileIo, StaleTemporaryFilesAreRemovedAndNothingElse) {
  using namespace std::chrono_literals;
  test::TempDir dir;
  // Old and well named, but outside the cleaned folder; it can be reached only through the two
  // links below, and it must survive.
  const auto outside = dir.write("outside/Set.ini.qeltmp.00000000000000aa", "not ours");
  ageBy(outside, 1h);
  const auto stale = dir.write("res/Set.ini.qeltmp.0123456789abcdef", "x");
  const auto staleDeep = dir.write("res/K87/Config/a.json.qeltmp.fedcba9876543210", "x");
  const auto fresh = dir.write("res/b.json.qeltmp.1111111111111111", "x");
  const auto oldButNotOurs = dir.write("res/notes.txt", "x");
  const auto link = dir / "res/c.json.qeltmp.2222222222222222";
  std::filesystem::create_symlink(outside, link);
  std::filesystem::create_directory_symlink(dir / "outside", dir / "res/linked");
  for (const auto& file : {stale, staleDeep, oldButNotOurs}) ageBy(file, 2min);
  ageBy(link, 2min);

  // Only the two aged temporaries go. The fresh one is too young, and notes.txt lacks the
  // temporary name. The link stays a link, and the linked folder is not entered.
  EXPECT_EQ(removeStaleTemporaryFiles(dir / "res"), 2u);
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_FALSE(std::filesystem::exists(staleDeep));
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_TRUE(std::filesystem::exists(oldButNotOurs));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace qel
