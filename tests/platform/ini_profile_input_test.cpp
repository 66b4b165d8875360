// Bad files and the UTF-8 helpers the program calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel::ini {
namespace {

namespace fs = std::filesystem;

// Deterministic noise rich in the characters the parser cares about.
std::string garbage(std::size_t size, std::uint32_t seed) {
  static const char kSpecial[] = {'\0', '\r', '\n', '[', ']', '=', ';', '"', '\'', ' ', '\t', '\xFF', '\xFE', '\xEF'};
  std::string bytes(size, '\0');
  std::uint32_t state = seed;
  for (auto& b : bytes) {
    state = state * 1664525u + 1013904223u;
    const auto r = state >> 24;
    // The top byte of the state decides: if its low bit is set, a special character is used,
    // otherwise the byte itself. About half the bytes are therefore delimiters, line ends or
    // byte-order-mark bytes, and a seed always gives the same bytes.
    b = (r & 1) ? kSpecial[(r >> 1) % sizeof kSpecial] : static_cast<char>(r);
  }
  return bytes;
}

void readEverything(const fs::path& file) {
  for (const std::uint32_t size : {0u, 1u, 2u, 3u, 7u, 260u, 4096u}) {
    // Each buffer has one unit more than the size passed, filled with 0xFFFF, so any write past
    // that size shows; with size 0, nothing may be written at all.
    std::vector<char16_t> buffer(size + 1, 0xFFFF);
    getPrivateProfileString(nullptr, nullptr, u"d", buffer.data(), size, file);
    getPrivateProfileString(u"s", nullptr, u"d", buffer.data(), size, file);
    getPrivateProfileString(u"", u"", u"d", buffer.data(), size, file);
    getPrivateProfileSection(u"", buffer.data(), size, file);
    getPrivateProfileSectionNames(buffer.data(), size, file);
    EXPECT_EQ(buffer[size], 0xFFFF) << "wrote past a buffer of " << size;
  }
  getPrivateProfileInt(u"s", u"k", 1, file);
  readSection(file, "s");
}

TEST(IniBadInput, MissingAndEmptyFilesReadAsDefaults) {
  test::TempDir dir;
  const auto empty = dir.write("empty.ini", "");
  for (const auto& file : {dir / "missing.ini", empty}) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(readString(file, "s", "k", "fallback"), "fallback");
    EXPECT_EQ(readInt(file, "s", "k", 5), 5);
    // readNumber takes no default and gives 0 when nothing is found.
    EXPECT_EQ(readNumber(file, "s", "k"), 0);
    EXPECT_TRUE(readSection(file, "s").empty());
    readEverything(file);
  }
  // Reading never creates the file.
  EXPECT_FALSE(fs::exists(dir / "missing.ini"));
}

TEST(IniBadInput, BinaryGarbageIsReadHarmlesslyAndKeptOnWrite) {
  test::TempDir dir;
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    auto bytes = garbage(64 * 1024, seed);
    bytes[0] = 'x';  // no byte-order mark: read as UTF-8
    const auto file = dir.write("garbage.ini", bytes);
    readEverything(file);
    ASSERT_TRUE(writeString(file, "QelSection", "key", "value"));
    EXPECT_EQ(readString(file, "QelSection", "key"), "value");
    const auto after = readFile(file);
    ASSERT_TRUE(after);
    // The new section is appended; every original byte must come first unchanged, however
    // unparseable the file was.
    EXPECT_EQ(after->substr(0, bytes.size()), bytes);
  }
}

TEST(IniBadInput, Utf16GarbageWithOddLengthIsHarmless) {
  test::TempDir dir;
  // 4097 bytes after the FF FE mark end in half a UTF-16 unit.
  const auto file = dir.write("utf16.ini", "\xFF\xFE" + garbage(4097, 9));
  readEverything(file);
  ASSERT_TRUE(writeString(file, "QelSection", "key", "value"));
  EXPECT_EQ(readString(file, "QelSection", "key"), "value");
}

TEST(IniBadInput, OversizedFileReadsAsMissingAndIsNeverWritten) {
  test::TempDir dir;
  std::string bytes = "[s]\r\nk=v\r\n";
  // One byte over kMaxFileBytes, with a valid section in front, so only the size can cause the
  // refusal.
  bytes.resize(kMaxFileBytes + 1, ' ');
  const auto file = dir.write("big.ini", bytes);
  DebugCapture log;
  EXPECT_EQ(readString(file, "s", "k", "fallback"), "fallback");
  EXPECT_TRUE(readSection(file, "s").empty());
  EXPECT_FALSE(writeString(file, "s", "k", "changed"));
  EXPECT_FALSE(deleteSection(file, "s"));
  // The refusal is logged with the file name, and the unchanged size and leading bytes show no
  // write reached the file.
  EXPECT_TRUE(log.contains("big.ini"));
  EXPECT_EQ(fs::file_size(file), bytes.size());
  EXPECT_EQ(readFile(file, bytes.size())->substr(0, 10), "[s]\r\nk=v\r\n");
}

TEST(IniBadInput, MissingFolderOrFolderInsteadOfFileFailsWrites) {
  test::TempDir dir;
  const auto inMissingFolder = dir / "none" / "x.ini";
  EXPECT_FALSE(writeString(inMissingFolder, "s", "k", "v"));
  EXPECT_FALSE(deleteKey(inMissingFolder, "s", "k"));
  EXPECT_FALSE(fs::exists(dir / "none"));
  // Failed writes create no folder, and reads fall back to the default.
  EXPECT_EQ(readString(inMissingFolder, "s", "k", "d"), "d");

  fs::create_directory(dir / "folder.ini");
  EXPECT_FALSE(writeString(dir / "folder.ini", "s", "k", "v"));
  EXPECT_EQ(readString(dir / "folder.ini", "s", "k", "d"), "d");
  // A folder at the file's path reads as the default and survives the failed write.
  EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
}

TEST(IniHelpers, NumbersAreReadAsDecimalTextOrByProfileIntRules) {
  test::TempDir dir;
  const auto file =
      dir.write("n.ini", "[n]\r\nplain=12abc\r\nneg= -3\r\nhex=0x10\r\nword=abc\r\nquoted=\"42\"\r\nempty=\r\n");
  // readNumber takes the leading decimal digits with their sign, even inside quotes: 12abc gives
  // 12, "42" gives 42, and hex or words give 0. readInt reads 0x10 as 16 and a word as 0, and
  // falls back to its default only for an empty or missing value.
  EXPECT_EQ(readNumber(file, "n", "plain"), 12);
  EXPECT_EQ(readNumber(file, "n", "neg"), -3);
  EXPECT_EQ(readNumber(file, "n", "hex"), 0);
  EXPECT_EQ(readNumber(file, "n", "word"), 0);
  EXPECT_EQ(readNumber(file, "n", "quoted"), 42);
  EXPECT_EQ(readNumber(file, "n", "missing"), 0);
  EXPECT_EQ(readInt(file, "n", "hex", 7), 16);
  EXPECT_EQ(readInt(file, "n", "word", 7), 0);
  EXPECT_EQ(readInt(file, "n", "empty", 7), 7);
  EXPECT_EQ(readInt(file, "n", "missing", -1), -1);
}

TEST(IniHelpers, TextsAreCutInUtf16UnitsWithoutHalfCharacters) {
  test::TempDir dir;
  std::string chinese;
  std::string emoji;
  for (int i = 0; i < 300; ++i) chinese += "\xE4\xB8\xAD";    // U+4E2D, one unit
  for (int i = 0; i < 200; ++i) emoji += "\xF0\x9F\x98\x80";  // U+1F600, two units
  const auto file = dir.path() / "t.ini";
  ASSERT_TRUE(writeString(file, "t", "zh", chinese));
  ASSERT_TRUE(writeString(file, "t", "emoji", emoji));
  EXPECT_EQ(readString(file, "t", "zh"), chinese.substr(0, 259 * 3));
  // 259 units hold 129 pairs; the lone half of the 130th is dropped, not shown as U+FFFD.
  EXPECT_EQ(readString(file, "t", "emoji"), emoji.substr(0, 129 * 4));
  // With no size given, 259 units come back; an explicit size of 4 gives 3 characters, one unit
  // going to the terminator.
  EXPECT_EQ(readString(file, "t", "zh", "", 4), chinese.substr(0, 9));
}

TEST(IniHelpers, WritersRoundTrip) {
  test::TempDir dir;
  const auto file = dir.path() / "w.ini";
  ASSERT_TRUE(writeInt(file, "Set", "SleepTime", -15));
  ASSERT_TRUE(writeString(file, "Set", "Name", "Größe"));
  ASSERT_TRUE(writeString(file, "Other", "x", "1"));
  EXPECT_EQ(readNumber(file, "set", "sleeptime"), -15);
  // Names match without regard to case, and readSection lists key=value lines in the order
  // written.
  EXPECT_EQ(readSection(file, "Set"), (std::vector<std::string>{"SleepTime=-15", "Name=Größe"}));
  ASSERT_TRUE(deleteKey(file, "Set", "Name"));
  EXPECT_EQ(readString(file, "Set", "Name", "gone"), "gone");
  ASSERT_TRUE(deleteSection(file, "Set"));
  // After deleteSection only [Other] is left, with CRLF line ends in a file the helpers created.
  EXPECT_EQ(readFile(file), "[Other]\r\nx=1\r\n");
}

TEST(IniHelpers, ConcurrentWritersDoNotLoseEachOthersKeys) {
  test::TempDir dir;
  const auto file = dir.path() / "c.ini";
  constexpr int kKeys = 20;
  // If either writer's update rested on a copy read before the other's write, keys would be lost;
  // all 40 must be present at the end.
  auto writer = [&](const std::string& prefix) {
    for (int i = 0; i < kKeys; ++i) writeInt(file, "c", prefix + std::to_string(i), i);
  };
  std::thread a(writer, "a");
  std::thread b(writer, "b");
  a.join();
  b.join();
  for (int i = 0; i < kKeys; ++i) {
    EXPECT_EQ(readInt(file, "c", "a" + std::to_string(i), -1), i);
    EXPECT_EQ(readInt(file, "c", "b" + std::to_string(i), -1), i);
  }
}

}  // namespace
}  // namespace qel::ini
