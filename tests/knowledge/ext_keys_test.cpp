/*
 * Tests readExtKeys and keyDefaults. readExtKeys reads Config/ExtKeys.json below a device folder
 * into a map from key name to its number and map codes, kept in name order, where a later entry
 * with the same name wins. keyDefaults appends those keys after the fixed button records. A file
 * that is missing, malformed, wrongly typed, out of range or oversized yields an empty map and a
 * debug line naming ExtKeys.json and the reason.
 */
#include "knowledge/ext_keys.h"

#include <gtest/gtest.h>

#include "knowledge/key_button_table.h"
#include "knowledge/key_defaults.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

// Fixture folder shared by the first two tests; its three entries are the expected map of the
// first test.
const std::string kFixtureFolder = (test::sourceDir() / "tests/knowledge/data/ext_keys_device").string();

TEST(ExtKeys, ReadsNameNumberAndMapInNameOrder) {
  const ExtKeyMap keys = readExtKeys(kFixtureFolder);
  // ExtKeyMap compares as a whole, so an extra, missing or altered entry fails; name order puts
  // btn_KBKey_A before Dial and G5.
  const ExtKeyMap expected = {
      {"btn_KBKey_A", {.number = 5, .map = 6}},
      {"btn_KBKey_Dial", {.number = 304, .map = 305}},
      {"btn_KBKey_G5", {.number = 337, .map = 337}},
  };
  EXPECT_EQ(keys, expected);
}

TEST(ExtKeys, KeyNamedLikeAButtonLeavesTheButtonAlone) {
  // The fixture's btn_KBKey_A is a button's control name, so only two of its three entries are
  // added, and button A keeps 0x04 as both codes.
  const auto keys = keyDefaults(readExtKeys(kFixtureFolder));
  ASSERT_EQ(keys.size(), kKeyButtonCount + 2);
  EXPECT_EQ(keys[0].buttonName, "btn_KBKey_A");
  EXPECT_EQ(keys[0].defaultCode, 0x04u);
  EXPECT_EQ(keys[0].currentCode, 0x04u);
  // Extension keys follow the buttons, in name order, with their own two codes.
  EXPECT_EQ(keys[kKeyButtonCount].buttonName, "btn_KBKey_Dial");
  EXPECT_EQ(keys[kKeyButtonCount].defaultCode, 304u);
  EXPECT_EQ(keys[kKeyButtonCount].currentCode, 305u);
  EXPECT_EQ(keys[kKeyButtonCount + 1].buttonName, "btn_KBKey_G5");
}

TEST(ExtKeys, KeepsUtf8NamesAndLetsALaterEntryWin) {
  test::TempDir dir;
  dir.write("Config/ExtKeys.json", R"({"ExtKeys": [
      {"name": "btn_KBKey_Ä", "number": 1, "map": 2},
      {"name": "btn_KBKey_Ä", "number": 3, "map": 4}]})");
  // The expected name is written as escaped bytes, so the comparison shows the name is kept byte
  // for byte; the second entry's 3 and 4 replace 1 and 2.
  const ExtKeyMap expected = {{"btn_KBKey_\xC3\x84", {.number = 3, .map = 4}}};
  EXPECT_EQ(readExtKeys(dir.path().string()), expected);
}

TEST(ExtKeys, DocumentWithoutAnArrayAddsNothing) {
  // Each document parses but has no ExtKeys array (none, an object, a string, a top-level array)
  // or an empty one, and each gives an empty map.
  for (const char* document :
       {R"({})", R"({"ExtKeys": {}})", R"({"ExtKeys": "G5"})", R"([1, 2])", R"({"ExtKeys": []})"}) {
    SCOPED_TRACE(document);
    test::TempDir dir;
    dir.write("Config/ExtKeys.json", document);
    EXPECT_TRUE(readExtKeys(dir.path().string()).empty());
  }
}

TEST(ExtKeys, BadFilesGiveNoKeysAndSayWhy) {
  struct Case {
    const char* what;
    const char* document;  // nullptr: no file
    const char* logged;
  };
  // One bad entry empties the whole result, even after a good first entry; the log names the
  // zero-based index of that entry or the parse failure. 4294967296 is one past the largest 32-bit
  // unsigned value.
  const Case cases[] = {
      {"missing file", nullptr, "none"},
      {"malformed", R"({"ExtKeys": [{"name": "G5", "number": 1, "map": 2})", "not valid JSON"},
      {"empty file", "", "not valid JSON"},
      {"name not text", R"({"ExtKeys": [{"name": 5, "number": 1, "map": 2}]})", "entry 0"},
      {"number as text", R"({"ExtKeys": [{"name": "G5", "number": "1", "map": 2}]})", "entry 0"},
      {"map fractional", R"({"ExtKeys": [{"name": "G5", "number": 1, "map": 2.5}]})", "entry 0"},
      {"negative number", R"({"ExtKeys": [{"name": "G5", "number": -1, "map": 2}]})", "entry 0"},
      {"number too large", R"({"ExtKeys": [{"name": "G5", "number": 4294967296, "map": 2}]})", "entry 0"},
      {"map missing", R"({"ExtKeys": [{"name": "G5", "number": 1}]})", "entry 0"},
      {"entry not object", R"({"ExtKeys": [{"name": "G4", "number": 1, "map": 1}, 7]})", "entry 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    // A null document leaves the file absent, which is the missing-file case.
    if (c.document) dir.write("Config/ExtKeys.json", c.document);
    // The capture is created before the read so it collects the lines the read logs.
    DebugCapture log;
    EXPECT_TRUE(readExtKeys(dir.path().string()).empty());
    EXPECT_TRUE(log.contains(c.logged)) << log.text();
    EXPECT_TRUE(log.contains("ExtKeys.json")) << log.text();
  }
}

TEST(ExtKeys, RefusesAnOversizedFile) {
  test::TempDir dir;
  std::string document = R"({"ExtKeys": [{"name": "G5", "number": 1, "map": 2}]})";
  // Padding with spaces keeps the JSON valid, so the refusal comes only from the size limit, and
  // the log says cannot read rather than not valid JSON.
  document.resize(kMaxExtKeysFileBytes + 1, ' ');
  dir.write("Config/ExtKeys.json", document);
  DebugCapture log;
  EXPECT_TRUE(readExtKeys(dir.path().string()).empty());
  EXPECT_TRUE(log.contains("cannot read")) << log.text();
}

}  // namespace
}  // namespace qel
