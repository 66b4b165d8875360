/*
 * Tests the BLE name list. Its file is a 16-byte IV followed by AES-256-CBC cipher text of a JSON
 * object, and LoadBleNames joins that object's "bleString" strings with commas. Each test encrypts
 * JSON with encryptBleBytes under a fixed pass phrase and IV, writes it to kBleList in a temporary
 * folder and loads it. Every failure gives an empty string and leaves a reason in the debug log.
 * DecryptFile is tested for where it writes its plain text and for writing nothing when it fails.
 */
#include "knowledge/ble_names.h"

#include <gtest/gtest.h>

#include "knowledge/ble_cipher.h"
#include "knowledge/decrypt_file.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

// LoadBleNames uses this pass phrase when no options are given: the shipped file loads without
// options and decrypts with it.
constexpr const char* kPassPhrase = "Qa41OnE8kI7zMa7hFe0X";
// A fixed IV makes encryption deterministic, so the output can be compared byte for byte with a
// known cipher text.
constexpr BleIv kIv{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Turns each pair of hex digits into one byte; a trailing odd digit is dropped.
std::string fromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// Returns the whole file bytes, IV first, as the comparison with the built file shows.
std::string encrypted(std::string_view plain, std::string_view passPhrase = kPassPhrase) {
  return *encryptBleBytes(plain, passPhrase, kIv);
}

// Writes res/Home/Icons/ble.json below the folder.
void writeBleFile(const test::TempDir& dir, std::string_view bytes) { dir.write(kBleList, bytes); }

// The file is the IV followed by the cipher text; the test checks decryption of it and the
// reverse, that encryption reproduces it exactly.
TEST(BleCipher, DecryptsWhatTheOpenSslCommandLineMakes) {
  // openssl enc -aes-256-cbc -md sha256 -nosalt -pass pass:<phrase> -iv 000102...0f
  const std::string file = std::string(reinterpret_cast<const char*>(kIv.data()), kIv.size()) +
                           fromHex(
                               "bcd8d357c607303d8bca623cea3e99b3238df3bab9e276acb90a0e13ed981b32"
                               "b2dbcb4db633724e7dfe2e7447603373");
  // A correct pass phrase gives back the JSON text unchanged.
  EXPECT_EQ(decryptBleBytes(file, kPassPhrase), R"({"bleString":["Alpha","Beta","Gamma"]})");
  EXPECT_EQ(encrypted(R"({"bleString":["Alpha","Beta","Gamma"]})"), file);
}

// The shipped list must decrypt to the generator's JSON source exactly, and it must load to its
// two names in order.
TEST(BleNames, ShippedListIsTheGeneratorsOutput) {
  test::TempDir dir;
  const auto shipped = readFile(test::sourceDir() / kBleList);
  ASSERT_TRUE(shipped);
  EXPECT_EQ(decryptBleBytes(*shipped, kPassPhrase), readFile(test::sourceDir() / "tools/data/catalogue/ble.json"));
  writeBleFile(dir, *shipped);
  EXPECT_EQ(LoadBleNames(dir.path()), "QEL K87 BLE,QEL M7 BLE");
}

// Only strings in a "bleString" array count. A missing member, a member that is not an array or a
// top level that is not an object gives an empty list.
TEST(BleNames, JoinsTheNamesWithCommas) {
  const struct {
    const char* json;
    const char* names;
  } cases[] = {
      {R"({"bleString":["QEL K87 BLE","QEL M7 BLE","QEL K68 BLE"]})", "QEL K87 BLE,QEL M7 BLE,QEL K68 BLE"},
      {R"({"bleString":["Solo"]})", "Solo"},
      {R"({"bleString":[]})", ""},
      {R"({"other":1})", ""},
      {R"({"bleString":["A",7,"B",null]})", "A,B"},  // non-strings skipped
      {R"({"bleString":"A"})", ""},
      {R"(["A"])", ""},
  };
  // Each row gets its own folder, so no file is left over from the row before.
  for (const auto& c : cases) {
    test::TempDir dir;
    writeBleFile(dir, encrypted(c.json));
    EXPECT_EQ(LoadBleNames(dir.path()), c.names) << c.json;
  }
}

// Each unreadable file gives an empty list, and the debug log holds a reason that tells the
// failure kinds apart.
TEST(BleNames, UnreadableFilesGiveAnEmptyListWithTheReason) {
  const std::string good = encrypted(R"({"bleString":["A","B"]})");
  // A plain text of exactly one block is followed by a full block of padding
  // (16 × 0x10); changing the last byte of the block before it turns the final
  // padding byte into 0x11, which is invalid.
  std::string badPadding = encrypted("0123456789abcdef");
  // Bytes 0..15 are the IV, so index 31 is the last byte of the first cipher-text block; in CBC it
  // is XORed into the last plain byte of the next block.
  badPadding[31] = static_cast<char>(badPadding[31] ^ 0x01);
  const struct {
    const char* label;
    std::optional<std::string> file;  // nullopt: no file at all
    const char* diagnostic;
  } cases[] = {
      {"missing", std::nullopt, "cannot read"},
      {"shorter than the IV", good.substr(0, 10), "shorter than its 16-byte IV"},
      {"IV only", good.substr(0, 16), "无法完成解密"},
      {"cut inside a block", good.substr(0, good.size() - 5), "无法完成解密"},
      {"wrong pass phrase", encrypted(R"({"bleString":["A","B"]})", "another phrase"), "无法完成解密"},
      {"bad padding", badPadding, "无法完成解密"},
      {"not JSON inside", encrypted("bleString: A, B"), "not a JSON object"},
  };
  // The four decryption failures, IV only, a cut block, a wrong phrase and bad padding, share one
  // diagnostic. A missing file, a too-short file and text that is not JSON each have their own.
  for (const auto& c : cases) {
    test::TempDir dir;
    if (c.file) writeBleFile(dir, *c.file);
    // Collects the debug log written during this load only.
    DebugCapture debug;
    EXPECT_EQ(LoadBleNames(dir.path()), "") << c.label;
    EXPECT_TRUE(debug.contains(c.diagnostic)) << c.label << ": " << debug.text();
  }
}

// A stale .temp file holding plain text is neither read nor kept: the load returns the encrypted
// file's name and deletes the .temp file.
TEST(BleNames, PlainTextNeverLandsOnDiskAndAStaleTempFileIsIgnored) {
  test::TempDir dir;
  writeBleFile(dir, encrypted(R"({"bleString":["Real"]})"));
  const auto temp = dir.write(std::string(kBleList) + ".temp", R"({"bleString":["Stale"]})");
  CatalogueOptions options;
  EXPECT_EQ(LoadBleNames(dir.path(), options), "Real");
  EXPECT_FALSE(std::filesystem::exists(temp));
  int files = 0;
  // Counting the folder's entries proves that no other plain-text copy was left behind.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "res/Home/Icons")) ++files;
  EXPECT_EQ(files, 1);
}

// The pass phrase comes from the options when set; without options the default phrase is used, and
// it fails on this file.
TEST(BleNames, UsesThePassPhraseOfTheOptions) {
  test::TempDir dir;
  writeBleFile(dir, encrypted(R"({"bleString":["A"]})", "site phrase"));
  CatalogueOptions options;
  options.blePassPhrase = "site phrase";
  EXPECT_EQ(LoadBleNames(dir.path(), options), "A");
  EXPECT_EQ(LoadBleNames(dir.path()), "");
}

// When input and output are the same path, the plain text goes to the input path plus ".temp" and
// the encrypted input stays untouched.
TEST(DecryptFile, WritesThePlainTextBesideTheInputWhenBothPathsAreTheSame) {
  test::TempDir dir;
  const auto input = dir.write("ble.json", encrypted(R"({"bleString":["A"]})"));
  ASSERT_TRUE(DecryptFile(input, input, kPassPhrase));
  EXPECT_EQ(dir.read("ble.json.temp"), R"({"bleString":["A"]})");
  EXPECT_EQ(dir.read("ble.json"), encrypted(R"({"bleString":["A"]})"));

  // With a distinct output path, the plain text is written exactly there.
  ASSERT_TRUE(DecryptFile(input, dir / "plain.json", kPassPhrase));
  EXPECT_EQ(dir.read("plain.json"), R"({"bleString":["A"]})");
}

// A missing input, a wrong pass phrase or an output folder that does not exist each make
// DecryptFile return false.
TEST(DecryptFile, FailuresWriteNothing) {
  test::TempDir dir;
  const auto wrongKey = dir.write("wrong.json", encrypted("{}", "other"));
  const auto good = dir.write("good.json", encrypted("{}"));
  DebugCapture debug;
  EXPECT_FALSE(DecryptFile(dir / "missing.json", dir / "out.json", kPassPhrase));
  EXPECT_FALSE(DecryptFile(wrongKey, dir / "out.json", kPassPhrase));
  EXPECT_TRUE(debug.contains("无法完成解密"));
  // Neither of the first two failures created the output file.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.json"));
  EXPECT_FALSE(DecryptFile(good, dir / "no/such/folder/out.json", kPassPhrase));
  // A missing output folder is reported as a file that cannot be created.
  EXPECT_TRUE(debug.contains("cannot create"));
}

}  // namespace
}  // namespace qel
