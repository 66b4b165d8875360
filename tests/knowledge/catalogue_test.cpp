/*
 * Tests loading the device catalogue. LoadCatalogue opens the password-protected ZIP at
 * kCatalogueArchive, extracts only kCatalogueJsonName to kCatalogueJson and parses its "NDevice"
 * array into DeviceEntry records with parseCatalogueJson. It then asks a PresenceScanner about
 * each entry. The tests build archives in memory with buildZip and write them into a temporary
 * program folder. Extraction writes status lines to kUnzipDiagnostics and reasons to
 * Catalogue::problems, and a failed extraction leaves no extracted JSON and no entries. The tests
 * also cover hex id parsing, per-member type errors, keeping paths below res/, entry-count and
 * size limits, and duplicate ids.
 */
#include "knowledge/catalogue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "knowledge/catalogue_json.h"
#include "knowledge/zip_writer.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

// Archives written with this password load under default options, so it is the password
// LoadCatalogue uses when none is given.
constexpr const char* kPassword = "Wd2LqY0lOj3CoA2hJ";

// A program folder whose archive holds the given items (by default one
// "Ndevice.json"), encrypted with the catalogue password unless told otherwise.
void writeArchive(const test::TempDir& dir, const std::vector<ZipWriteItem>& items,
                  const std::string& password = kPassword) {
  // An ASSERT in a void helper returns only from the helper, so the calling test goes on and fails
  // later on the missing file.
  const auto archive = buildZip(items, {ZipEncryption::TraditionalPkware, password, 1704067200});
  ASSERT_TRUE(archive);
  dir.write(kCatalogueArchive, *archive);
}

// An archive with a single entry, under the catalogue's own name.
void writeCatalogue(const test::TempDir& dir, const std::string& json) {
  writeArchive(dir, {{kCatalogueJsonName, json}});
}

// Wraps comma-separated device objects in the top-level "NDevice" array.
std::string list(const std::string& devices) { return R"({"NDevice":[)" + devices + "]}"; }

// Loads with a scanner that does nothing of interest, so these tests see only the parsed entries.
Catalogue load(const test::TempDir& dir, const CatalogueOptions& options = {}) {
  NullPresenceScanner scanner;
  return LoadCatalogue(dir.path(), scanner, options);
}

// Copies the shipped archive into an empty program folder, checks the devices it lists in order,
// and checks that the extraction leaves a success line and an exact copy of the generator's JSON.
TEST(Catalogue, ShippedCatalogueLoadsWithItsDevicesInOrder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / kCatalogueFolder);
  std::filesystem::copy_file(test::sourceDir() / kCatalogueArchive, dir / kCatalogueArchive);
  const auto catalogue = load(dir);
  EXPECT_EQ(catalogue.problems, std::vector<std::string>{});
  ASSERT_GE(catalogue.entries.size(), 3u);
  const auto& cable = catalogue.entries[0];
  const auto& receiver = catalogue.entries[1];
  EXPECT_EQ(cable.devType, 2);
  EXPECT_EQ(cable.pid, 0x4015u);
  EXPECT_EQ(receiver.devType, 2);
  EXPECT_EQ(receiver.pid, 0x4016u);
  EXPECT_EQ(receiver.vids, (std::vector<std::uint32_t>{0x3151, 0x3152}));
  // The cable and receiver entries point to the same device folder.
  EXPECT_EQ(receiver.devFolder, cable.devFolder);
  // deviceFolderPath places the entry's folder below res/ of the program folder.
  EXPECT_EQ(deviceFolderPath(dir.path(), cable), dir / "res/KeyboardDock/K87");
  const auto mouse = std::find_if(catalogue.entries.begin(), catalogue.entries.end(),
                                  [](const DeviceEntry& e) { return e.devType == 1; });
  ASSERT_NE(mouse, catalogue.entries.end());
  EXPECT_EQ(mouse->devFolder, "MouseDock/M7");
  EXPECT_EQ(duplicateDeviceIds(catalogue.entries), std::vector<std::string>{});
  // A successful extraction leaves exactly this one status line.
  EXPECT_EQ(dir.read(kUnzipDiagnostics), "[2.1]ERROR:GetLastError:0\n");
  // The shipped archive is what the generator makes of its source.
  EXPECT_EQ(dir.read(kCatalogueJson), readFile(test::sourceDir() / "tools/data/catalogue/Ndevice.json"));
}

// Every known member is read into its field, and the unknown "Unknown" member is skipped without a
// problem.
TEST(Catalogue, EveryKeyFillsItsField) {
  test::TempDir dir;
  writeCatalogue(dir, list(R"({
      "DevType": 2, "Pid": "0x4a2F", "Vid": "0x3151,0x3a5c", "isUSB": 1,
      "DevName": "QEL K87 Keyboard,QEL K87", "UITextName": "DevK87",
      "NormalImage": "Home/Icons/n.png", "HotImage": "Home/Icons/h.png", "PushedImage": "Home/Icons/p.png",
      "DevFolder": "KeyboardDock/K87", "DevTypeString": "Keyboard", "Width": 220, "Height": 120,
      "Padding": [10, 0, 10, 0], "DevCmpStr": 0, "DevNO": 7, "Unknown": {"x": 1}})"));
  const auto catalogue = load(dir);
  EXPECT_EQ(catalogue.problems, std::vector<std::string>{});
  ASSERT_EQ(catalogue.entries.size(), 1u);
  const auto& e = catalogue.entries[0];
  EXPECT_EQ(e.devType, 2);
  // Hex digits are read in any case.
  EXPECT_EQ(e.pid, 0x4A2Fu);
  EXPECT_EQ(e.vids, (std::vector<std::uint32_t>{0x3151, 0x3A5C}));
  EXPECT_EQ(e.isUsb, 1);
  // DevName is split on commas into separate names.
  EXPECT_EQ(e.devNames, (std::vector<std::string>{"QEL K87 Keyboard", "QEL K87"}));
  EXPECT_EQ(e.uiTextName, "DevK87");
  EXPECT_EQ(e.normalImage, "Home/Icons/n.png");
  EXPECT_EQ(e.hotImage, "Home/Icons/h.png");
  EXPECT_EQ(e.pushedImage, "Home/Icons/p.png");
  EXPECT_EQ(e.devFolder, "KeyboardDock/K87");
  EXPECT_EQ(e.devTypeString, "Keyboard");
  EXPECT_EQ(e.width, 220);
  EXPECT_EQ(e.height, 120);
  EXPECT_EQ(e.padding, (std::array<std::int32_t, 4>{10, 0, 10, 0}));
  EXPECT_EQ(e.devCmpStr, 0);
  EXPECT_EQ(e.devNo, 7);
  // linkStatus and present are not in the JSON, so they keep their starting values of 255 and 0.
  EXPECT_EQ(e.linkStatus, 255);
  EXPECT_EQ(e.present, 0);
}

// Ids may have or omit the 0x/0X prefix in any case. Vid items may have spaces after the commas,
// keep their order and produce nothing for an empty item, so a trailing comma or an empty Vid adds
// no id.
TEST(Catalogue, IdsReadInAnyCaseWithOrWithoutPrefix) {
  const struct {
    const char* pid;
    const char* vid;
    std::uint32_t wantPid;
    std::vector<std::uint32_t> wantVids;
  } cases[] = {
      {"0x4015", "0x3151,0x3a5c", 0x4015, {0x3151, 0x3A5C}},
      {"4015", "3151, 3A5C", 0x4015, {0x3151, 0x3A5C}},
      {"0XaBcD", "0X3A5C,0x3151", 0xABCD, {0x3A5C, 0x3151}},
      {"0x4015", "0x3151,", 0x4015, {0x3151}},
      {"0x4015", "", 0x4015, {}},
  };
  // Each row is parsed straight from text, with no archive.
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    const auto entries =
        parseCatalogueJson(list(std::string(R"({"Pid":")") + c.pid + R"(","Vid":")" + c.vid + R"("})"), problems);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].pid, c.wantPid) << c.pid;
    EXPECT_EQ(entries[0].vids, c.wantVids) << c.vid;
    // None of these spellings is reported as a problem.
    EXPECT_EQ(problems, std::vector<std::string>{}) << c.vid;
  }
}

// An empty object gives an entry holding only starting values: width and height 100, devCmpStr 1,
// linkStatus 255, and zero or empty elsewhere.
TEST(Catalogue, MissingKeysKeepTheStartingValues) {
  std::vector<std::string> problems;
  const auto entries = parseCatalogueJson(list("{}"), problems);
  ASSERT_EQ(entries.size(), 1u);
  const auto& e = entries[0];
  EXPECT_EQ(e.devType, 0);
  EXPECT_EQ(e.pid, 0u);
  EXPECT_TRUE(e.vids.empty());
  EXPECT_TRUE(e.devNames.empty());
  EXPECT_EQ(e.width, 100);
  EXPECT_EQ(e.height, 100);
  EXPECT_EQ(e.padding, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(e.devCmpStr, 1);
  EXPECT_EQ(e.devNo, 0);
  EXPECT_EQ(e.linkStatus, 255);
}

// A member of the wrong type keeps its default and adds exactly one problem that names the member;
// each problem is matched as a substring of the message.
TEST(Catalogue, WrongTypedMembersKeepTheirDefaultsAndAreReported) {
  const struct {
    const char* device;
    const char* problem;
  } cases[] = {
      {R"({"Width": "wide"})", "NDevice[0].Width is not a 32-bit integer"},
      {R"({"Height": 1e12})", "NDevice[0].Height is not a 32-bit integer"},
      {R"({"DevType": "2"})", "NDevice[0].DevType is not a 32-bit integer"},
      {R"({"Pid": 16405})", "NDevice[0].Pid is not a string"},
      {R"({"Pid": "xyz"})", "NDevice[0].Pid is not hexadecimal"},
      {R"({"Vid": 12625})", "NDevice[0].Vid is not a string"},
      {R"({"Vid": "0x3151,zz"})", "NDevice[0].Vid holds \"zz\""},
      {R"({"DevName": ["a"]})", "NDevice[0].DevName is not a string"},
      {R"({"Padding": [1, 2]})", "NDevice[0].Padding is not an array of 4 numbers"},
      {R"({"Padding": [1, 2, "3", 4]})", "NDevice[0].Padding is not an array of 4 numbers"},
      {R"({"DevFolder": null})", "NDevice[0].DevFolder is not a string"},
  };
  // Every field is checked against its default in every row, so a bad member never writes a
  // partial value into another field.
  for (const auto& c : cases) {
    std::vector<std::string> problems;
    const auto entries = parseCatalogueJson(list(c.device), problems);
    ASSERT_EQ(entries.size(), 1u) << c.device;
    const auto& e = entries[0];
    EXPECT_EQ(e.width, 100);
    EXPECT_EQ(e.height, 100);
    EXPECT_EQ(e.devType, 0);
    EXPECT_EQ(e.pid, 0u);
    EXPECT_EQ(e.padding, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(e.devNames.empty());
    EXPECT_TRUE(e.devFolder.empty());
    ASSERT_EQ(problems.size(), 1u) << c.device;
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
  }
  // The good members of the same entry still count; a bad Vid item loses only itself.
  std::vector<std::string> problems;
  // In one entry, Width "x" keeps its default, Height 90 is still taken, and only the "zz" item of
  // Vid is dropped.
  const auto entries = parseCatalogueJson(list(R"({"Vid": "0x3151,zz,0x3152", "Width": "x", "Height": 90})"), problems);
  EXPECT_EQ(entries[0].vids, (std::vector<std::uint32_t>{0x3151, 0x3152}));
  EXPECT_EQ(entries[0].height, 90);
}

// Text that is not JSON, or has no top-level "NDevice" array, gives no entries. Items of the array
// that are not objects are skipped one by one.
TEST(Catalogue, MalformedDocumentsGiveNoEntries) {
  const struct {
    const char* json;
    std::size_t entries;
    const char* problem;
  } cases[] = {
      {R"({"NDevice":[{"Pid":"0x1"})", 0, "not valid JSON"},
      {"", 0, "not valid JSON"},
      {R"([{"Pid":"0x1"}])", 0, "no \"NDevice\" array"},
      {R"({"NDevice":{"Pid":"0x1"}})", 0, "no \"NDevice\" array"},
      {R"({"Devices":[]})", 0, "no \"NDevice\" array"},
      {R"({"NDevice":[1,{"Pid":"0x1"},"x"]})", 1, "NDevice[0] is not an object"},
  };
  // In the last row, 1 and "x" are skipped and only the object counts; the first problem names
  // index 0.
  for (const auto& c : cases) {
    test::TempDir dir;
    writeCatalogue(dir, c.json);
    const auto catalogue = load(dir);
    EXPECT_EQ(catalogue.entries.size(), c.entries) << c.json;
    ASSERT_FALSE(catalogue.problems.empty()) << c.json;
    EXPECT_NE(catalogue.problems[0].find(c.problem), std::string::npos) << catalogue.problems[0];
  }
}

// Each broken archive gives no entries, a problem, no extracted JSON, a known start in
// kUnzipDiagnostics and a reason in the debug log.
TEST(Catalogue, UnreadableArchivesGiveAnEmptyCatalogueWithTheReason) {
  const std::string json = list(R"({"Pid":"0x4015","Vid":"0x3151"})");
  const struct {
    const char* label;
    std::function<void(const test::TempDir&)> prepare;
    const char* fileLines;  // start of "res/file_error.txt"
    const char* debug;
  } cases[] = {
      {"missing", [](const test::TempDir& d) { std::filesystem::create_directories(d / "res"); }, "[1] ERROR:9\n",
       "Unzip failed!err=9"},
      {"corrupt", [](const test::TempDir& d) { d.write(kCatalogueArchive, "PK\x03\x04 but nothing else"); },
       "[1] ERROR:19\n", "Unzip failed!err=19"},
      {"wrong password",
       [&](const test::TempDir& d) {
         // The archive is valid, but its entry is encrypted with another password.
         writeArchive(d, {{kCatalogueJsonName, json}}, "guess");
       },
       "[2.1]ERROR:GetLastError:0\n[2.2] ERROR:zrt:", "Unzip: entry 0 \"Ndevice.json\""},
      {"not encrypted but damaged",
       [&](const test::TempDir& d) {
         // An archive with no encryption, so the damage below hits the compressed data directly.
         auto bytes = *buildZip({{kCatalogueJsonName, json}}, {ZipEncryption::None, "", 0});
         // The local header (30 bytes) and the name (12) come first; then the deflated data.
         for (std::size_t i = 44; i < 52; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
         d.write(kCatalogueArchive, bytes);
       },
       "[2.1]ERROR:GetLastError:0\n[2.2] ERROR:zrt:", "Unzip: entry 0"},
  };
  // Each row gets its own folder.
  for (const auto& c : cases) {
    test::TempDir dir;
    c.prepare(dir);
    DebugCapture debug;
    const auto catalogue = load(dir);
    EXPECT_TRUE(catalogue.entries.empty()) << c.label;
    // Only the start is compared, because the [2.2] line goes on with a code that differs from
    // case to case.
    EXPECT_TRUE(dir.read(kUnzipDiagnostics).starts_with(c.fileLines)) << c.label << ": " << dir.read(kUnzipDiagnostics);
    EXPECT_TRUE(debug.contains(c.debug)) << c.label << ": " << debug.text();
    EXPECT_FALSE(catalogue.problems.empty()) << c.label;
    // No extracted catalogue is left behind after any failure.
    EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueJson)) << c.label;
  }
}

// A JSON file left by an earlier start is overwritten when extraction succeeds: the entry has the
// archive's 0x4015, not the stale 0x9999.
TEST(Catalogue, AStaleExtractedCatalogueIsNeverRead) {
  const std::string stale = list(R"({"Pid":"0x9999"})");
  test::TempDir dir;
  writeCatalogue(dir, list(R"({"Pid":"0x4015"})"));
  dir.write(kCatalogueJson, stale);
  auto catalogue = load(dir);
  ASSERT_EQ(catalogue.entries.size(), 1u);
  EXPECT_EQ(catalogue.entries[0].pid, 0x4015u);

  // When this start's extraction fails, the copy of an earlier start is removed, not used.
  writeArchive(dir, {{kCatalogueJsonName, list(R"({"Pid":"0x4016"})")}}, "other password");
  dir.write(kCatalogueJson, stale);
  catalogue = load(dir);
  EXPECT_TRUE(catalogue.entries.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueJson));
}

// Only the catalogue entry is extracted. Each other entry, including names that point outside the
// folder, adds a problem and writes nothing.
TEST(Catalogue, OnlyTheCatalogueIsExtractedWhateverElseTheArchiveHolds) {
  test::TempDir dir;
  const std::string json = list(R"({"Pid":"0x4015"})");
  writeArchive(dir, {{"../../escaped.json", "x"},
                     {"/tmp/absolute.json", "x"},
                     {"C:/drive.json", "x"},
                     {"..\\back.json", "x"},
                     {"icons/a.png", "a"},
                     {kCatalogueJsonName, json},
                     {"b.png", "b"}});
  const auto catalogue = load(dir);
  ASSERT_EQ(catalogue.entries.size(), 1u);
  EXPECT_EQ(catalogue.entries[0].pid, 0x4015u);
  EXPECT_EQ(dir.read(kUnzipDiagnostics), "[2.1]ERROR:GetLastError:0\n");
  // One problem for each of the six other entries. Entries 0..4 all come before the catalogue at
  // index 5, so problems[4] belongs to entry 4.
  ASSERT_EQ(catalogue.problems.size(), 6u);
  EXPECT_EQ(catalogue.problems[4], "Unzip: entry 4 \"icons/a.png\" is not the catalogue; not extracted");
  EXPECT_FALSE(std::filesystem::exists(dir / "escaped.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / "res/escaped.json"));
  // An absolute name must not be written at its absolute place either.
  EXPECT_FALSE(std::filesystem::exists("/tmp/absolute.json"));
  EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueFolder / "icons"));
  EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueFolder / "b.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / kCatalogueJson));
}

// The entry count is checked before any extraction: the catalogue plus maxArchiveEntries - 1
// fillers is exactly at the limit and loads, and one more is refused outright.
TEST(Catalogue, AnArchiveOfTooManyEntriesIsRefusedBeforeAnythingIsExtracted) {
  test::TempDir dir;
  CatalogueOptions options;
  std::vector<ZipWriteItem> items{{kCatalogueJsonName, list(R"({"Pid":"0x4015"})")}};
  for (std::size_t i = 1; i < options.maxArchiveEntries; ++i) items.push_back({"e" + std::to_string(i), ""});
  writeArchive(dir, items);
  ASSERT_EQ(load(dir, options).entries.size(), 1u);  // at the limit

  items.push_back({"one-too-many", ""});
  writeArchive(dir, items);
  const auto catalogue = load(dir, options);
  EXPECT_TRUE(catalogue.entries.empty());
  ASSERT_EQ(catalogue.problems.size(), 1u);
  // The message shows the default limit: 65 entries against 64.
  EXPECT_EQ(catalogue.problems[0], "Unzip failed: the archive holds 65 entries, more than 64; nothing extracted");
  // A refused archive writes the -3 status line and not the extraction lines.
  EXPECT_EQ(dir.read(kUnzipDiagnostics), "[1] ERROR:-3\n");
  EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueJson));
}

// DevFolder and the three image members must stay below res/ after "." and ".." are resolved, with
// backslashes treated as separators. An empty folder and a ".." path that stays inside are
// allowed. A bad value drops only its own entry.
TEST(Catalogue, AnEntryWhoseFolderOrPicturesLeaveResIsNotUsed) {
  const struct {
    const char* member;
    const char* value;
    bool used;
  } cases[] = {
      {"DevFolder", "KeyboardDock/K87", true},
      {"DevFolder", "KeyboardDock/./K87/", true},
      {"DevFolder", "KeyboardDock/../MouseDock/M7", true},
      {"DevFolder", "", true},
      {"DevFolder", "/etc/K87", false},
      {"DevFolder", "../../outside/K87", false},
      {"DevFolder", "..", false},
      {"DevFolder", "a/../../b", false},
      {"DevFolder", "KeyboardDock/K87/../../../outside", false},
      {"DevFolder", "..\\..\\outside", false},
      {"NormalImage", "Home/Icons/k87_normal.png", true},
      {"NormalImage", "../../outside.png", false},
      {"HotImage", "/tmp/hot.png", false},
      {"PushedImage", "Home/../../pushed.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " = " + c.value);
    test::TempDir dir;
    // nlohmann::json escapes the value, so backslashes and quotes reach the parser as written.
    const nlohmann::json hostile = {{"Pid", "0x4016"}, {c.member, c.value}};
    // A good entry comes first, so the skipped hostile entry is always index 1 and the good one
    // stays at index 0.
    writeCatalogue(dir, list(R"({"Pid":"0x4015","DevFolder":"KeyboardDock/K87"},)" + hostile.dump()));
    const auto catalogue = load(dir);
    ASSERT_EQ(catalogue.entries.size(), c.used ? 2u : 1u);
    EXPECT_EQ(catalogue.entries[0].pid, 0x4015u);
    if (c.used) {
      EXPECT_EQ(catalogue.problems, std::vector<std::string>{});
    } else {
      // The problem names the file, the entry index, the member and the value.
      EXPECT_EQ(catalogue.problems, std::vector<std::string>{"Ndevice.json: NDevice[1]." + std::string(c.member) +
                                                             " \"" + c.value + "\" leaves res/; entry skipped"});
    }
  }
}

// 5 MiB of spaces is over the default limit of four megabytes, yet compresses to a small archive,
// so the limit must apply while inflating.
TEST(Catalogue, TheDefaultLimitStopsAnEntryThatInflatesPastFourMegabytes) {
  test::TempDir dir;
  // Compresses to a few kilobytes.
  writeCatalogue(dir, list(R"({"Pid":"0x4015"})") + std::string(5 * 1024 * 1024, ' '));
  const auto catalogue = load(dir);
  EXPECT_TRUE(catalogue.entries.empty());
  // A stopped inflation is logged as a [2.2] line with code -2.
  EXPECT_EQ(dir.read(kUnzipDiagnostics), "[2.1]ERROR:GetLastError:0\n[2.2] ERROR:zrt:-2\n");
  EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueJson));
}

// The extracted text is 30 + 600 = 630 bytes. It is refused under a 500-byte limit and taken under
// a 1000-byte limit.
TEST(Catalogue, TheCatalogueStaysWithinTheArchiveLimit) {
  test::TempDir dir;
  writeCatalogue(dir, list(R"({"Pid":"0x4015"})") + std::string(600, ' '));
  CatalogueOptions options;
  options.maxArchiveBytes = 500;
  EXPECT_TRUE(load(dir, options).entries.empty());
  // A refused entry leaves no extracted JSON.
  EXPECT_FALSE(std::filesystem::exists(dir / kCatalogueJson));
  options.maxArchiveBytes = 1000;
  EXPECT_EQ(load(dir, options).entries.size(), 1u);
}

// The scanner is called once for each entry, in catalogue order, and each return value is stored
// as that entry's present.
TEST(Catalogue, ThePresenceScanRunsOnceForEveryEntryInOrder) {
  class Recorder : public PresenceScanner {
   public:
    int scan(DeviceEntry& entry) override {
      seen.push_back(entry.pid);
      // Only 0x4016 is reported present, so the order of the stored values can be checked.
      return entry.pid == 0x4016 ? 1 : 0;
    }
    std::vector<std::uint32_t> seen;
  };
  test::TempDir dir;
  writeCatalogue(dir, list(R"({"Pid":"0x4015"},{"Pid":"0x4016"},{"Pid":"0x5023"})"));
  Recorder scanner;
  const auto catalogue = LoadCatalogue(dir.path(), scanner);
  EXPECT_EQ(scanner.seen, (std::vector<std::uint32_t>{0x4015, 0x4016, 0x5023}));
  ASSERT_EQ(catalogue.entries.size(), 3u);
  EXPECT_EQ(catalogue.entries[0].present, 0);
  EXPECT_EQ(catalogue.entries[1].present, 1);
  EXPECT_EQ(catalogue.entries[2].present, 0);
}

// A duplicate is a vendor and product pair shared by two entries. Entry 2's vendor list holds
// 0x3151 with product 0x4015, as in entry 0. Entry 1 shares only the vendor, and 0x3152 with
// 0x4015 is unique, so neither counts.
TEST(Catalogue, DuplicateIdsAreNamed) {
  std::vector<std::string> problems;
  const auto entries = parseCatalogueJson(
      list(R"({"Pid":"0x4015","Vid":"0x3151"},{"Pid":"0x4016","Vid":"0x3151"},{"Pid":"0x4015","Vid":"0x3152,0x3151"})"),
      problems);
  EXPECT_EQ(duplicateDeviceIds(entries), std::vector<std::string>{"vendor 0x3151 product 0x4015 in entries 0 and 2"});
}

}  // namespace
}  // namespace qel
