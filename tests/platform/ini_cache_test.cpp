// A kept parse must never hide a change on disk: every way a file can change (rewritten
// in place with the same size, replaced by another file, only its time touched, written
// by the program itself) is read as the file now is.

#include "platform/ini_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel::ini {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets the file's modification time that far in the past: old enough to be kept.
void setAge(const fs::path& file, std::chrono::seconds age) {
  const auto when = std::chrono::system_clock::now() - age;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Rewrites the bytes of the same file (same inode), as an editor saving in place does.
void rewriteInPlace(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(IniCache, EveryKindOfChangeOnDiskIsSeen) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"same size rewritten in place, time moves on", [](const fs::path& file) { rewriteInPlace(file, "[S]\nK=2\n"); }},
      {"same size rewritten in place, given another old time",
       [](const fs::path& file) {
         rewriteInPlace(file, "[S]\nK=2\n");
         setAge(file, 2h);
       }},
      {"replaced by another file with the same old time",
       [](const fs::path& file) {
         const auto other = file.string() + ".new";
         std::ofstream(other, std::ios::binary) << "[S]\nK=2\n";
         setAge(other, 1h);
         fs::rename(other, file);
       }},
      {"written by the program", [](const fs::path& file) { ASSERT_TRUE(writeString(file, "S", "K", "2")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const auto file = dir.write("DeviceFeature.ini", "[S]\nK=1\n");
    setAge(file, 1h);
    ASSERT_EQ(readString(file, "S", "K"), "1");
    ASSERT_EQ(readString(file, "S", "K"), "1");
    c.change(file);
    EXPECT_EQ(readString(file, "S", "K"), "2");
    EXPECT_EQ(readInt(file, "S", "K"), 2);
  }
}

TEST(IniCache, AKeptParseIsSharedUntilTheFileChanges) {
  test::TempDir dir;
  const auto file = dir.write("DeviceFeature.ini", "[S]\nK=1\n");
  setAge(file, 1h);
  const auto first = loadProfile(file);
  const auto second = loadProfile(file);
  ASSERT_EQ(first.state, FileState::Loaded);
  EXPECT_EQ(first.document, second.document);

  rewriteInPlace(file, "[S]\nK=3\n");
  setAge(file, 1h);
  const auto third = loadProfile(file);
  EXPECT_NE(third.document, first.document);
  const auto* section = third.document->findSection(u"S");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(third.document->findEntry(*section, u"k")->value, u"3");
}

TEST(IniCache, AFileWrittenMomentsAgoIsNotKept) {
  // Its times may not move on a second write within the same tick.
  test::TempDir dir;
  const auto file = dir.write("Set.ini", "[S]\nK=1\n");
  EXPECT_NE(loadProfile(file).document, loadProfile(file).document);
}

TEST(IniCache, AFileThatVanishesOrBecomesAFolderReadsAsSuch) {
  test::TempDir dir;
  const auto file = dir.write("a.ini", "[S]\nK=1\n");
  setAge(file, 1h);
  ASSERT_EQ(readString(file, "S", "K"), "1");
  fs::remove(file);
  EXPECT_EQ(readString(file, "S", "K", "gone"), "gone");
  fs::create_directory(file);
  EXPECT_EQ(loadProfile(file).state, FileState::Unavailable);
}

}  // namespace
}  // namespace qel::ini
