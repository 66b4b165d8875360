/*
 * Tests MacroStore, which reads a JSON macro file into groups of macros, keeps the parsed tree so
 * members it does not model are written back, and saves with sorted keys and a four-space indent.
 * Each test builds a file with the shared fixture's helpers in a temporary folder and calls Load.
 * It then checks groups(), tree() and the bytes on disk after SaveFile, SyncAll, WriteMacro or
 * ResetAll. A damaged file is copied aside under an ".unreadable" name and reported once through a
 * notice, while whatever could be read stays usable. A second MacroStore loaded from the same
 * folder shows what really reached the file.
 */
#include "macro/macro_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "macro_fixture.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"

namespace qel::macro {
namespace {

using test::groupObject;
using test::macroFile;
using test::macroObject;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Joins gtest to the shared store fixture, which provides store, dir and the helpers that write
// and read the macro file.
class MacroStoreTest : public ::testing::Test, protected test::StoreFixture {};

// A missing file is not an error. Load reports that nothing was read and lists no problems, raises
// no notice and does not create the file.
TEST_F(MacroStoreTest, MissingFileGivesAnEmptyStoreAndWritesNothing) {
  const auto result = store.Load();
  EXPECT_FALSE(result.fileRead);
  EXPECT_TRUE(result.problems.empty());
  EXPECT_TRUE(store.groups().empty());
  EXPECT_FALSE(store.notice());
  EXPECT_FALSE(std::filesystem::exists(store.macroFile()));
}

TEST_F(MacroStoreTest, NamesInAnyScriptSurviveSaveAndLoadAsCodeUnits) {
  // CJK, an emoji (a surrogate pair), right-to-left text, and a lone surrogate that no
  // UTF-8 round trip would keep.
  const std::u16string names[] = {u"宏组 マクロ 매크로", u"Play \U0001F3AE\U0001F600", u"ماكرو שלום", u"x\xD800y"};
  writeMacroJson(macroFile({groupObject("G1", names[0], {macroObject("M1", names[1]), macroObject("M2", names[2])}),
                            groupObject("G2", names[3])}));
  // SyncAll writes the loaded groups back, so the reload shows whether the names came through the
  // file unchanged.
  ASSERT_TRUE(store.Load().problems.empty());
  ASSERT_TRUE(store.SyncAll());
  MacroStore reloaded(dir.path());
  ASSERT_TRUE(reloaded.Load().problems.empty());
  ASSERT_EQ(reloaded.groups().size(), 2u);
  EXPECT_EQ(reloaded.groups()[0].name, names[0]);
  EXPECT_EQ(reloaded.groups()[0].macros[0].name, names[1]);
  EXPECT_EQ(reloaded.groups()[0].macros[1].name, names[2]);
  EXPECT_EQ(reloaded.groups()[1].name, names[3]);
  // The emoji is stored as its two code units.
  const auto stored = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][0]["MacroName"];
  // MacroName is an array of code units. "Play " fills indexes 0 to 4, so the emoji's two
  // surrogates sit at 5 and 6.
  EXPECT_EQ(stored[5], 0xD83C);
  EXPECT_EQ(stored[6], 0xDFAE);
}

// The saved text must equal tree().dump(4), whose object keys come out sorted. Uppercase sorts
// before lowercase, so "ForbidView" opens the first group and "MacroGrpInfo" precedes "aUnknown".
// Unknown members at the top level and in groups come back as read.
TEST_F(MacroStoreTest, SaveWritesSortedKeysWithIndentFourAndKeepsUnknownKeys) {
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})});
  file["zUnknown"] = {{"b", 1}, {"a", 2}};
  file["aUnknown"] = "kept";
  file["MacroGrpInfo"][0]["bEncrypt"] = 0;
  writeMacroFile(file.dump());  // written compactly, read back formatted
  ASSERT_TRUE(store.Load().problems.empty());
  ASSERT_TRUE(store.SaveFile());
  const std::string text = macroFileText();
  EXPECT_EQ(text, store.tree().dump(4));
  // rfind from position 0 can only match at the start, so this checks that the file begins with
  // exactly this prefix.
  EXPECT_EQ(text.rfind("{\n    \"MacroGrpInfo\": [\n        {\n            \"ForbidView\"", 0), 0u)
      << text.substr(0, 120);
  EXPECT_LT(text.find("\"MacroGrpInfo\""), text.find("\"aUnknown\""));
  const Json saved = macroFileJson();
  EXPECT_EQ(saved["aUnknown"], "kept");
  EXPECT_EQ(saved["zUnknown"], file["zUnknown"]);
  EXPECT_EQ(saved["MacroGrpInfo"][0]["bEncrypt"], 0);
}

// ForbidView maps to hidden: an absent value reads false and 1 reads true. Saving writes the value
// as a number, 0 or 1, even where the file had none.
TEST_F(MacroStoreTest, MissingForbidViewReadsFalseAndIsSavedAsNumberZero) {
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")}), groupObject("G2", u"B")});
  file["MacroGrpInfo"][0].erase("ForbidView");
  file["MacroGrpInfo"][0]["MacroInfo"][0].erase("ForbidView");
  file["MacroGrpInfo"][1]["ForbidView"] = 1;
  writeMacroJson(file);
  ASSERT_TRUE(store.Load().problems.empty());
  EXPECT_FALSE(store.groups()[0].hidden);
  EXPECT_FALSE(store.groups()[0].macros[0].hidden);
  EXPECT_TRUE(store.groups()[1].hidden);
  ASSERT_TRUE(store.SaveFile());
  const Json saved = macroFileJson();
  EXPECT_TRUE(saved["MacroGrpInfo"][0]["ForbidView"].is_number());
  EXPECT_EQ(saved["MacroGrpInfo"][0]["ForbidView"], 0);
  EXPECT_EQ(saved["MacroGrpInfo"][0]["MacroInfo"][0]["ForbidView"], 0);
  EXPECT_EQ(saved["MacroGrpInfo"][1]["ForbidView"], 1);
}

// Events come back from macData, but numXY, numWhl, numLed and YStep read as 0 whatever the file
// holds.
TEST_F(MacroStoreTest, CountersStartAtZeroAfterLoad) {
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m", {{3, code::kMove, {4, 5}, 10}})})});
  auto& data = file["MacroGrpInfo"][0]["MacroInfo"][0]["macData"];
  data["numXY"] = 1;
  data["numWhl"] = 7;
  data["numLed"] = 2;
  data["YStep"] = 9;
  writeMacroJson(file);
  ASSERT_TRUE(store.Load().problems.empty());
  const MacroData& loaded = store.groups()[0].macros[0].data;
  EXPECT_EQ(loaded.num, 1);
  EXPECT_EQ(loaded.event(0), (MacroEvent{3, code::kMove, {4, 5}, 10}));
  EXPECT_EQ(loaded.numXY, 0);
  EXPECT_EQ(loaded.numWhl, 0);
  EXPECT_EQ(loaded.numLed, 0);
  EXPECT_EQ(loaded.YStep, 0);
}

// WriteMacro writes the working copy into group 0, macro 0. Each of the four arrays is written at
// its full 500 entries even with no events, extVal entries are written as pairs of zeros, and
// macData ends up with 14 members.
TEST_F(MacroStoreTest, EmptyMacroStillWritesFourArraysOf500) {
  writeMacroJson(macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})}));
  ASSERT_TRUE(store.Load().problems.empty());
  store.workingCopy() = store.groups()[0].macros[0];
  ASSERT_TRUE(store.WriteMacro(0, 0));
  const Json data = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][0]["macData"];
  for (const char* key : {"macSta", "macVal", "macDly", "extVal"}) {
    ASSERT_EQ(data[key].size(), 500u) << key;
    const Json zero = key == std::string("extVal") ? Json{0, 0} : Json(0);
    for (const auto& entry : data[key]) EXPECT_EQ(entry, zero) << key;
  }
  EXPECT_EQ(data.size(), 14u);
}

// Fills all 500 slots with values at the edges of each field. Codes are i % 256, so each of 0 to
// 255 appears; extVal wraps past 65535; delays reach 49,900,000, far above the recorder's 50,000
// cap. Each value must read back unchanged.
TEST_F(MacroStoreTest, FullMacroAndUnknownCodesSurviveARoundTrip) {
  std::vector<MacroEvent> events;
  for (std::size_t i = 0; i < kMaxEvents; ++i) {
    // Every code 0..255 appears, including codes without a kind (232..240, 252..255).
    events.push_back(MacroEvent{static_cast<std::uint8_t>(i % 7),
                                static_cast<std::uint8_t>(i % 256),
                                {static_cast<std::uint16_t>(i * 131), static_cast<std::uint16_t>(65535 - i)},
                                static_cast<std::uint32_t>(i * 100000)});
  }
  writeMacroJson(macroFile({groupObject("G1", u"A", {macroObject("M1", u"m", events)})}));
  ASSERT_TRUE(store.Load().problems.empty());
  ASSERT_TRUE(store.SyncAll());
  MacroStore reloaded(dir.path());
  ASSERT_TRUE(reloaded.Load().problems.empty());
  const MacroData& data = reloaded.groups()[0].macros[0].data;
  ASSERT_EQ(data.num, 500);
  for (std::size_t i = 0; i < kMaxEvents; ++i) ASSERT_EQ(data.event(i), events[i]) << i;
}

// Arrays shorter than num are padded with zero events, and a num above 500 reads as 500. Numbers
// of any JSON kind convert without a problem: 20.7 gives 20, true gives 1 and -1 wraps to
// 0xFFFFFFFF. An extVal pair missing its second value gets 0, and a third value is ignored.
TEST_F(MacroStoreTest, ShortArraysReadAsZerosAndNumAbove500IsClamped) {
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})});
  auto& data = file["MacroGrpInfo"][0]["MacroInfo"][0]["macData"];
  data["num"] = 9000;
  data["macSta"] = {1, 2};
  data["macVal"] = {4};
  data["macDly"] = {20.7, true, -1};  // floating, boolean and signed numbers are accepted
  data["extVal"] = {{3}, {1, 2, 99}};
  data.erase("macRpt");
  data["macRpt"] = 2;
  writeMacroJson(file);
  const auto result = store.Load();
  EXPECT_TRUE(result.problems.empty());
  EXPECT_FALSE(store.notice());
  const MacroData& loaded = store.groups()[0].macros[0].data;
  EXPECT_EQ(loaded.num, 500);
  EXPECT_EQ(loaded.event(0), (MacroEvent{1, 4, {3, 0}, 20}));
  EXPECT_EQ(loaded.event(1), (MacroEvent{2, 0, {1, 2}, 1}));
  EXPECT_EQ(loaded.macDly[2], 0xFFFFFFFFu);
  EXPECT_EQ(loaded.event(3), MacroEvent{});
  EXPECT_EQ(loaded.event(499), MacroEvent{});
}

// Content that cannot be read in full, and what of it must still load.
struct BrokenFileCase {
  const char* label;
  std::string text;
  std::size_t groupsLoaded;
  const char* problem;
};
// Lets gtest name a failing case by its label instead of printing its bytes.
void PrintTo(const BrokenFileCase& c, std::ostream* out) { *out << c.label; }

// An unknown member holding arrays nested depth levels deep.
Json nestedArrays(int depth) {
  Json value = Json::array();
  for (int i = 1; i < depth; ++i) value = Json::array({std::move(value)});
  return value;
}

// Builds a file of two groups, the first holding two macros, sets the member named by a JSON
// pointer and dumps the file with indent 4. The pointer may replace a whole group or macro as well
// as a leaf.
std::string withMember(const char* pointer, Json value) {
  Json file =
      macroFile({groupObject("G1", u"A", {macroObject("M1", u"m"), macroObject("M2", u"n")}), groupObject("G2", u"B")});
  file[Json::json_pointer(pointer)] = std::move(value);
  return file.dump(4);
}

class BrokenMacroFileTest : public MacroStoreTest, public ::testing::WithParamInterface<BrokenFileCase> {};

// In one Load, each case must report the problem and keep what could be read. It must copy the
// bytes aside once, leave the macro file untouched, and raise one notice that takeNotice clears. A
// later SaveFile must write a file the reader takes without problems, and it must leave the copy
// alone.
TEST_P(BrokenMacroFileTest, IsKeptAsideBeforeAnythingIsWrittenAndReportedOnce) {
  const auto& param = GetParam();
  writeMacroFile(param.text);
  DebugCapture debug;
  const auto result = store.Load();
  ASSERT_FALSE(result.problems.empty());
  EXPECT_THAT(result.problems.front(), HasSubstr(param.problem));
  EXPECT_TRUE(debug.contains(param.problem));
  EXPECT_EQ(store.groups().size(), param.groupsLoaded);

  // A dated copy with the original bytes exists before any write.
  const auto copies = test::filesWith(macroFolder(), ".unreadable");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(result.keptAside, copies[0]);
  // The copy holds exactly the bytes written, including the NUL byte of the Binary case.
  EXPECT_EQ(*readFile(copies[0]), param.text);
  EXPECT_EQ(macroFileText(), param.text) << "Load never writes the macro file";

  const auto notice = store.takeNotice();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->messageId, kFileKeptAsideMessage);
  EXPECT_EQ(notice->keptAside, copies[0]);
  EXPECT_FALSE(store.takeNotice());

  // The store stays usable: what was read is written back, in the shape the reader accepts.
  ASSERT_TRUE(store.SaveFile());
  EXPECT_EQ(*readFile(copies[0]), param.text);
  MacroStore reloaded(dir.path());
  EXPECT_TRUE(reloaded.Load().problems.empty());
  EXPECT_EQ(reloaded.groups(), store.groups());
}

// Failures of JSON syntax, nesting depth or top-level shape load no group. A group that is not an
// object loses only that group, leaving 1. A wrong member deeper down loses only that member,
// leaving both groups.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenMacroFileTest,
    ::testing::Values(
        BrokenFileCase{"Truncated", withMember("/MacroGrpInfo/0/GrpGuid", "G1").substr(0, 300), 0, "not valid JSON"},
        BrokenFileCase{"Empty", "", 0, "not valid JSON"},
        BrokenFileCase{"DeeplyNested", withMember("/MacroGrpInfo/0/extra", nestedArrays(100)), 0,
                       "nested deeper than 64 levels"},
        BrokenFileCase{"Binary", std::string("\xFF\xFE{\0\"", 5), 0, "not valid JSON"},
        BrokenFileCase{"TopLevelArray", "[1, 2]", 0, "expected a JSON object, found array"},
        BrokenFileCase{"GroupsNotArray", R"({"MacroGrpInfo": {"GrpName": [65]}})", 0,
                       "MacroGrpInfo: expected an array"},
        BrokenFileCase{"GroupNotObject", withMember("/MacroGrpInfo/0", 5), 1, "MacroGrpInfo[0]: expected an object"},
        BrokenFileCase{"GroupNameString", withMember("/MacroGrpInfo/1/GrpName", "B"), 2,
                       "MacroGrpInfo[1].GrpName: expected an array of UTF-16 code units, found string"},
        BrokenFileCase{"GroupNameMixed", withMember("/MacroGrpInfo/1/GrpName", Json{66, "x"}), 2,
                       "GrpName: expected an array of UTF-16 code units, found an array with other members"},
        BrokenFileCase{"GuidNumber", withMember("/MacroGrpInfo/0/MacroInfo/1/MacroGuid", 7), 2,
                       "MacroInfo[1].MacroGuid: expected a string, found number"},
        BrokenFileCase{"MacroInfoString", withMember("/MacroGrpInfo/0/MacroInfo", "x"), 2,
                       "MacroInfo: expected an array"},
        BrokenFileCase{"MacroNotObject", withMember("/MacroGrpInfo/0/MacroInfo/0", Json::array()), 2,
                       "MacroInfo[0]: expected an object, found array"},
        BrokenFileCase{"NumString", withMember("/MacroGrpInfo/0/MacroInfo/0/macData/num", "3"), 2,
                       "macData.num: expected a number, found string"},
        BrokenFileCase{"MacDataMissing", withMember("/MacroGrpInfo/0/MacroInfo/0/macData", nullptr), 2,
                       "macData: expected an object, found null"},
        BrokenFileCase{"ArrayEntryString", withMember("/MacroGrpInfo/0/MacroInfo/0/macData/macVal/3", "A"), 2,
                       "macVal[3]: expected a number, found string"},
        BrokenFileCase{"ExtValFlat", withMember("/MacroGrpInfo/0/MacroInfo/0/macData/extVal", Json{1, 2}), 2,
                       "extVal[0]: expected an array of two numbers, found number"},
        BrokenFileCase{"ForbidViewString", withMember("/MacroGrpInfo/0/ForbidView", "no"), 2,
                       "ForbidView: expected a boolean or a number, found string"},
        BrokenFileCase{"BindKeysString", withMember("/MacroGrpInfo/0/MacroInfo/0/BindKeys", "1"), 2,
                       "BindKeys: expected a number"},
        BrokenFileCase{"BindingsObject", withMember("/MacroGrpInfo/0/MacroInfo/0/BindKeysInfo", Json::object()), 2,
                       "BindKeysInfo: expected an array, found object"},
        BrokenFileCase{
            "BindingKeyNumber",
            withMember("/MacroGrpInfo/0/MacroInfo/0/BindKeysInfo",
                       Json::parse(R"([{"BindDeviceName": [75], "BindKeysData": [{"Config": 1, "KeyName": "A"}]}])")),
            2, "BindKeysData[0].Config: expected a string, found number"}),
    [](const auto& info) { return std::string(info.param.label); });

// A macro whose MacroName is a string keeps its guid and its place beside the other macro, and it
// reads with an empty name. The tree replaces the bad member with an empty array so a save writes
// a readable name, and the unknown group member stays.
TEST_F(MacroStoreTest, WrongTypedMemberLosesNothingElse) {
  Json file =
      macroFile({groupObject("G1", u"A", {macroObject("M1", u"m", {{1, 4, {}, 20}}), macroObject("M2", u"n")})});
  file["MacroGrpInfo"][0]["MacroInfo"][1]["MacroName"] = "n";
  file["MacroGrpInfo"][0]["extra"] = "kept";
  writeMacroJson(file);
  ASSERT_FALSE(store.Load().problems.empty());
  ASSERT_EQ(store.groups()[0].macros.size(), 2u);
  EXPECT_EQ(store.groups()[0].macros[0].data.event(0), (MacroEvent{1, 4, {}, 20}));
  EXPECT_EQ(store.groups()[0].macros[1].guid, "M2");
  EXPECT_EQ(store.groups()[0].macros[1].name, u"");
  EXPECT_EQ(store.tree()["MacroGrpInfo"][0]["extra"], "kept");
  EXPECT_EQ(store.tree()["MacroGrpInfo"][0]["MacroInfo"][1]["MacroName"], Json::array());
}

// 1000 macros with their 500 event slots make a file of about 114 MB: a file well past
// the 10 MB a size cap once allowed is read whole.
TEST_F(MacroStoreTest, AFileLargerThanTenMegabytesIsRead) {
  // Drops the final "}" of the dump, inserts 11 << 20 = 11,534,336 spaces and closes the object
  // again. The result is valid JSON just past 11 MB.
  const auto text = macroFile({groupObject("G1", u"Big", {macroObject("M1", u"m")})}).dump(4);
  const std::size_t padding = 11u << 20;
  std::string padded;
  padded.reserve(text.size() + padding);
  padded.append(text.substr(0, text.size() - 1)).append(padding, ' ').append("}");
  writeMacroFile(padded);
  const auto result = store.Load();
  EXPECT_TRUE(result.fileRead);
  EXPECT_TRUE(result.problems.empty());
  ASSERT_EQ(store.groups().size(), 1u);
  EXPECT_EQ(store.groups()[0].macros[0].guid, "M1");
}

// When the second Load cannot parse the file, the groups from the first Load are kept rather than
// cleared.
TEST_F(MacroStoreTest, ParseFailureKeepsThePreviousTree) {
  writeMacroJson(macroFile({groupObject("G1", u"A")}));
  ASSERT_TRUE(store.Load().problems.empty());
  writeMacroFile("{ broken");
  EXPECT_FALSE(store.Load().problems.empty());
  ASSERT_EQ(store.groups().size(), 1u);
  EXPECT_EQ(store.groups()[0].guid, "G1");
}

// Three stores opened on the same damaged file each report it, yet only one ".unreadable" copy
// exists afterwards.
TEST_F(MacroStoreTest, TheSameDamageMetAtEveryStartIsKeptAsideOnce) {
  writeMacroFile("{\"MacroGrpInfo\": [");
  for (int start = 0; start < 3; ++start) {
    MacroStore again(dir.path());
    EXPECT_FALSE(again.Load().problems.empty());
  }
  EXPECT_EQ(test::filesWith(macroFolder(), ".unreadable").size(), 1u);
}

// Unknown members are kept as read; written back, a deeply nested one must not grow
// with the square of its depth (a 28 KB import once made a 100 MB file).
TEST_F(MacroStoreTest, DeepUnknownMembersAreWrittenBackWithinASmallMultipleOfTheirSize) {
  // Builds 200 unknown members, each 60 arrays deep. nested holds their compact text only to
  // measure its size.
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})});
  std::string nested;
  for (int copy = 0; copy < 200; ++copy) nested += nestedArrays(60).dump();
  file["MacroGrpInfo"][0]["extra"] = Json::array();
  for (int copy = 0; copy < 200; ++copy) file["MacroGrpInfo"][0]["extra"].push_back(nestedArrays(60));
  const std::string plain = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})}).dump(4);
  writeMacroFile(file.dump(4));
  ASSERT_TRUE(store.Load().problems.empty());
  ASSERT_TRUE(store.SaveFile());
  const auto written = macroFileText().size();
  // An indent of four per level puts up to 240 spaces before the inner brackets of a 60-deep
  // member. The written file must still stay below the plain file plus four times the compact
  // nested text, and it must reload to the same tree.
  EXPECT_LT(written, plain.size() + 4 * nested.size())
      << "written " << written << " bytes for " << nested.size() << " bytes of nested members";
  MacroStore reloaded(dir.path());
  ASSERT_TRUE(reloaded.Load().problems.empty());
  EXPECT_EQ(reloaded.tree(), store.tree());
}

// With a folder at the macro file's path, Load fails and no copy can be made, so the notice names
// none. SaveFile then refuses to write, and the folder stays in place.
TEST_F(MacroStoreTest, UnreadableFileIsNotOverwrittenWhenItCannotBeKeptAside) {
  // A folder in place of the file: it exists, cannot be read, and cannot be copied.
  std::filesystem::create_directories(store.macroFile());
  EXPECT_FALSE(store.Load().problems.empty());
  ASSERT_TRUE(store.notice());
  EXPECT_TRUE(store.notice()->keptAside.empty());
  EXPECT_FALSE(store.SaveFile());
  EXPECT_TRUE(std::filesystem::is_directory(store.macroFile()));
}

// WriteMacro takes the name, hidden flag and macro data from the working copy. It keeps BindKeys,
// BindKeysInfo and unknown members from the tree, even though the working copy cleared its
// bindings.
TEST_F(MacroStoreTest, WriteMacroUpdatesTheMacroAndLeavesBindings) {
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})});
  auto& macro = file["MacroGrpInfo"][0]["MacroInfo"][0];
  macro["BindKeys"] = 2;
  macro["BindKeysInfo"] =
      Json::parse(R"([{"BindDeviceName": [75, 66], "BindKeysData": [{"Config": "c", "KeyName": "A"}]}])");
  macro["custom"] = true;
  writeMacroJson(file);
  ASSERT_TRUE(store.Load().problems.empty());
  store.workingCopy() = store.groups()[0].macros[0];
  store.workingCopy().name = u"renamed";
  store.workingCopy().hidden = true;
  store.workingCopy().bindCount = 0;
  store.workingCopy().bindings.clear();
  store.workingCopy().data.num = 1;
  store.workingCopy().data.setEvent(0, MacroEvent{1, 4, {}, 33});
  ASSERT_TRUE(store.WriteMacro(0, 0));
  const Json saved = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][0];
  EXPECT_EQ(saved["MacroName"], nameToJson(u"renamed"));
  EXPECT_EQ(saved["ForbidView"], true);
  EXPECT_EQ(saved["macData"]["num"], 1);
  EXPECT_EQ(saved["macData"]["macDly"][0], 33);
  EXPECT_EQ(saved["BindKeys"], 2);
  EXPECT_EQ(saved["BindKeysInfo"], macro["BindKeysInfo"]);
  EXPECT_EQ(saved["custom"], true);
}

// Each index pair names a macro that does not exist: G1 has one macro, G2 has none, and there is
// no third group. WriteMacro fails, and neither the tree nor the file changes.
TEST_F(MacroStoreTest, WriteMacroAtAMissingIndexChangesNothing) {
  writeMacroJson(macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")}), groupObject("G2", u"B")}));
  ASSERT_TRUE(store.Load().problems.empty());
  const std::string before = macroFileText();
  const Json tree = store.tree();
  EXPECT_FALSE(store.WriteMacro(0, 1));
  EXPECT_FALSE(store.WriteMacro(1, 0));
  EXPECT_FALSE(store.WriteMacro(2, 0));
  EXPECT_EQ(store.tree(), tree);
  EXPECT_EQ(macroFileText(), before);
}

// Bindings load into a map keyed by device name, so the two entries for device Z merge in file
// order. SyncAll writes one BindKeysInfo entry per device in map order: A, then Z, then the added
// name. It also writes bindCount as BindKeys.
TEST_F(MacroStoreTest, SyncAllWritesBindingsInMapOrderAndMergesDevices) {
  Json file = macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")})});
  file["MacroGrpInfo"][0]["MacroInfo"][0]["BindKeysInfo"] = Json::parse(R"([
      {"BindDeviceName": [90], "BindKeysData": [{"Config": "p1", "KeyName": "F1"}]},
      {"BindDeviceName": [65], "BindKeysData": [{"Config": "p2", "KeyName": "F2"}]},
      {"BindDeviceName": [90], "BindKeysData": [{"Config": "p3", "KeyName": "F3"}]}])");
  writeMacroJson(file);
  ASSERT_TRUE(store.Load().problems.empty());
  const auto& bindings = store.groups()[0].macros[0].bindings;
  EXPECT_THAT(bindings.at(u"Z"), ElementsAre(KeyBinding{"p1", "F1"}, KeyBinding{"p3", "F3"}));

  MacroRecord* record = store.mutableMacro("G1", "M1");
  ASSERT_NE(record, nullptr);
  record->bindings[u"鍵盤"].push_back(KeyBinding{"Profile1", "Esc"});
  record->bindCount = 4;
  ASSERT_TRUE(store.SyncAll());
  const Json saved = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][0];
  EXPECT_EQ(saved["BindKeys"], 4);
  ASSERT_EQ(saved["BindKeysInfo"].size(), 3u);
  EXPECT_EQ(saved["BindKeysInfo"][0]["BindDeviceName"], nameToJson(u"A"));
  EXPECT_EQ(saved["BindKeysInfo"][1]["BindDeviceName"], nameToJson(u"Z"));
  EXPECT_EQ(saved["BindKeysInfo"][1]["BindKeysData"].size(), 2u);
  EXPECT_EQ(saved["BindKeysInfo"][2]["BindKeysData"][0], (Json{{"Config", "Profile1"}, {"KeyName", "Esc"}}));
}

// Macro guids are looked up within a group, so M1 exists in both groups while M2 is not found
// under G1.
TEST_F(MacroStoreTest, FindsMacrosByTheirGuids) {
  writeMacroJson(macroFile({groupObject("G1", u"A", {macroObject("M1", u"m")}),
                            groupObject("G2", u"B", {macroObject("M1", u"x"), macroObject("M2", u"y")})}));
  ASSERT_TRUE(store.Load().problems.empty());
  EXPECT_EQ(store.findMacro("G2", "M2"), (MacroLocation{1, 1}));
  ASSERT_NE(store.macro("G2", "M1"), nullptr);
  EXPECT_EQ(store.macro("G2", "M1")->name, u"x");
  EXPECT_EQ(store.findGroup("G2"), 1u);
  EXPECT_FALSE(store.findMacro("G1", "M2"));
  EXPECT_EQ(store.macro("G3", "M1"), nullptr);
}

// ResetAll copies the current file to the backup, replaces the file with the factory file and
// reloads the groups from it.
TEST_F(MacroStoreTest, ResetWithFactoryFileKeepsABackup) {
  writeMacroJson(macroFile({groupObject("G1", u"Mine")}));
  const std::string mine = macroFileText();
  const std::string factory = macroFile({groupObject("F1", u"Factory")}).dump(4);
  dir.write(test::kFactoryPath, factory);
  ASSERT_TRUE(store.Load().problems.empty());
  ASSERT_TRUE(store.ResetAll());
  EXPECT_EQ(*readFile(store.backupFile()), mine);
  EXPECT_EQ(macroFileText(), factory);
  ASSERT_EQ(store.groups().size(), 1u);
  EXPECT_EQ(store.groups()[0].name, u"Factory");
}

// With no factory file, the backup holds the tree dumped with indent 4. The saved file drops
// MacroGrpInfo but keeps the other members.
TEST_F(MacroStoreTest, ResetWithoutFactoryFileRemovesTheGroups) {
  Json file = macroFile({groupObject("G1", u"Mine")});
  file["other"] = 1;
  writeMacroJson(file);
  ASSERT_TRUE(store.Load().problems.empty());
  const std::string previous = store.tree().dump(4);
  ASSERT_TRUE(store.ResetAll());
  EXPECT_EQ(*readFile(store.backupFile()), previous);
  const Json saved = macroFileJson();
  EXPECT_FALSE(saved.contains("MacroGrpInfo"));
  EXPECT_EQ(saved["other"], 1);
  EXPECT_TRUE(store.groups().empty());
}

// A folder at the backup path makes the backup fail. ResetAll then returns false without changing
// the macro file or the loaded groups.
TEST_F(MacroStoreTest, ResetStopsWhenTheBackupCannotBeWritten) {
  writeMacroJson(macroFile({groupObject("G1", u"Mine")}));
  const std::string mine = macroFileText();
  dir.write(test::kFactoryPath, macroFile({}).dump());
  std::filesystem::create_directories(store.backupFile());  // a folder where the backup goes
  ASSERT_TRUE(store.Load().problems.empty());
  EXPECT_FALSE(store.ResetAll());
  EXPECT_EQ(macroFileText(), mine);
  EXPECT_EQ(store.groups().size(), 1u);
}

// Names must be unique within their own list. "Game" and "Game0" are taken, so the next free name
// is "Game1". Passing index 0, the group already called "Game", gives the name back unchanged.
// Macro names are checked only within the given group, so group 1 can take "Fire".
TEST_F(MacroStoreTest, UniqueNamesPerList) {
  writeMacroJson(macroFile({groupObject("G1", u"Game", {macroObject("M1", u"Fire"), macroObject("M2", u"Fire0")}),
                            groupObject("G2", u"Game0")}));
  ASSERT_TRUE(store.Load().problems.empty());
  EXPECT_EQ(store.UniqueGroupName(u"Game"), u"Game1");
  EXPECT_EQ(store.UniqueGroupName(u"Game", 0), u"Game");
  EXPECT_EQ(store.UniqueMacroName(0, u"Fire"), u"Fire1");
  EXPECT_EQ(store.UniqueMacroName(1, u"Fire"), u"Fire");
}

}  // namespace
}  // namespace qel::macro
