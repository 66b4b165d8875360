/*
 * Tests MacroEditor, which edits a fixture's MacroStore: adding, renaming and deleting groups and
 * macros, editing events, loop modes, import and export. Each edit returns an EditStatus, moves
 * the editor's selection and its working copy (current()) to follow the change, and writes the
 * store to the macro file. The tests read that file back through macroFileJson or macroFileText,
 * or reload it with expectFileMatchesStore. A slot-release callback and a bound-macro flag report
 * deletions and changes to macros that have key bindings. Free functions for loop-mode bytes,
 * device image sizes, event deletion and binding rows are tested alongside.
 */
#include "macro/macro_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "macro/macro_events.h"
#include "macro/macro_group_file.h"
#include "macro/macro_image.h"
#include "macro_fixture.h"
#include "platform/file_io.h"

namespace qel::macro {
namespace {

using test::groupObject;
using test::macroFile;
using test::macroObject;
using ::testing::ElementsAre;
using ::testing::Pair;

// The fixture supplies the temporary directory, the store and the helpers that write and read the
// macro file. As a base class it is built before editor, which holds a reference to its store.
class MacroEditorTest : public ::testing::Test, protected test::StoreFixture {
 protected:
  MacroEditor editor{store};

  std::vector<std::u16string> groupNames() const {
    std::vector<std::u16string> names;
    for (const auto& g : store.groups()) names.push_back(g.name);
    return names;
  }
  std::vector<std::u16string> macroNames(std::size_t group) const {
    std::vector<std::u16string> names;
    for (const auto& m : store.groups()[group].macros) names.push_back(m.name);
    return names;
  }
  // The file must always hold what the store holds.
  void expectFileMatchesStore() const {
    // A second store loaded from the same directory sees only what reached the disk. An empty
    // problem list means the written file is valid. Only the first event, the event count and the
    // two repeat fields of each macro are compared.
    MacroStore reloaded(dir.path());
    ASSERT_TRUE(reloaded.Load().problems.empty());
    EXPECT_EQ(reloaded.groups().size(), store.groups().size());
    // Bounded by both sizes so that a size mismatch, already reported on the line above, does not
    // index past the shorter list.
    for (std::size_t g = 0; g < store.groups().size() && g < reloaded.groups().size(); ++g) {
      const auto& mine = store.groups()[g];
      const auto& theirs = reloaded.groups()[g];
      EXPECT_EQ(theirs.name, mine.name);
      EXPECT_EQ(theirs.guid, mine.guid);
      ASSERT_EQ(theirs.macros.size(), mine.macros.size());
      for (std::size_t m = 0; m < mine.macros.size(); ++m) {
        EXPECT_EQ(theirs.macros[m].name, mine.macros[m].name);
        EXPECT_EQ(theirs.macros[m].data.event(0), mine.macros[m].data.event(0));
        EXPECT_EQ(theirs.macros[m].data.num, mine.macros[m].data.num);
        EXPECT_EQ(theirs.macros[m].data.rptType, mine.macros[m].data.rptType);
        EXPECT_EQ(theirs.macros[m].data.macRpt, mine.macros[m].data.macRpt);
      }
    }
  }
  // A store with one group holding the given macros, the first one selected.
  void loadOneGroup(std::vector<Json> macros) {
    // Writes the file and loads it before selecting, so the selection refers to loaded macros.
    // With no macros, nothing is selected.
    writeMacroJson(macroFile({groupObject("G1", u"Group", std::move(macros))}));
    ASSERT_TRUE(store.Load().problems.empty());
    if (!store.groups()[0].macros.empty()) {
      ASSERT_TRUE(editor.selectMacro(0, 0));
    }
  }
  void bindFirstMacro() {
    // Binds through the store and not through the editor, the way another page would. The binding
    // list and bindCount are set together so that both say one key, and SyncAll writes them out.
    MacroRecord* record = store.mutableMacro("G1", store.groups()[0].macros[0].guid);
    record->bindings[u"KB"].push_back(KeyBinding{"Profile1", "F1"});
    record->bindCount = 1;
    ASSERT_TRUE(store.SyncAll());
  }
};

TEST_F(MacroEditorTest, AddingGroupsNumbersTheirNamesAndInsertsAfterTheSelection) {
  // The first name carries no number. Later ones take suffixes from 0 upward, and each new group
  // becomes the selection, so the third ends at index 2.
  ASSERT_EQ(editor.AddGroup(), EditStatus::Done);
  ASSERT_EQ(editor.AddGroup(), EditStatus::Done);
  ASSERT_EQ(editor.AddGroup(), EditStatus::Done);
  EXPECT_THAT(groupNames(), ElementsAre(u"New Group", u"New Group0", u"New Group1"));
  EXPECT_EQ(editor.selection().group, 2);
  ASSERT_TRUE(editor.selectGroup(0));
  // With group 0 selected, the new group goes to index 1 and takes the next unused suffix, 2. The
  // selection becomes that group with -1 in the other two fields.
  ASSERT_EQ(editor.AddGroup(), EditStatus::Done);
  EXPECT_THAT(groupNames(), ElementsAre(u"New Group", u"New Group2", u"New Group0", u"New Group1"));
  EXPECT_EQ(editor.selection(), (MacroSelection{1, -1, -1}));
  const Json object = macroFileJson()["MacroGrpInfo"][1];
  EXPECT_EQ(object.size(), 3u) << object.dump();  // GrpName, GrpGuid, ForbidView only
  // A fresh GUID is written in its 36-character text form.
  EXPECT_EQ(object["GrpGuid"].get<std::string>().size(), 36u);
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, AddingAMacroWithoutGroupsCreatesBoth) {
  editor.setNewNames(u"新组", u"新宏");
  // With no group, the first AddMacro also creates the group under the name set by setNewNames.
  // The second macro gets the suffix 0 and becomes the selection.
  ASSERT_EQ(editor.AddMacro(), EditStatus::Done);
  ASSERT_EQ(editor.AddMacro(), EditStatus::Done);
  EXPECT_THAT(groupNames(), ElementsAre(u"新组"));
  EXPECT_THAT(macroNames(0), ElementsAre(u"新宏", u"新宏0"));
  EXPECT_EQ(editor.selection(), (MacroSelection{0, 1, -1}));
  EXPECT_EQ(editor.current().guid, store.groups()[0].macros[1].guid);
  const Json macro = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][1];
  // A new macro starts unbound, with one repeat, rptType 0 and a macSta array of 500 entries, one
  // per possible event.
  EXPECT_EQ(macro["BindKeys"], 0);
  EXPECT_EQ(macro["macData"]["macRpt"], 1);
  EXPECT_EQ(macro["macData"]["rptType"], 0);
  EXPECT_EQ(macro["macData"]["macSta"].size(), 500u);
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, NewMacroGoesAfterTheSelectedOneOrAtTheEnd) {
  loadOneGroup({macroObject("M1", u"a"), macroObject("M2", u"b")});
  // Macro 0 is selected, so the new macro goes to index 1. Once only the group is selected, the
  // next one is appended and takes suffix 0.
  ASSERT_EQ(editor.AddMacro(), EditStatus::Done);
  EXPECT_THAT(macroNames(0), ElementsAre(u"a", u"New Macro", u"b"));
  ASSERT_TRUE(editor.selectGroup(0));  // a group without a macro selected: append
  ASSERT_EQ(editor.AddMacro(), EditStatus::Done);
  EXPECT_THAT(macroNames(0), ElementsAre(u"a", u"New Macro", u"b", u"New Macro0"));
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, RenameMakesNamesUniqueAndIgnoresBlankText) {
  loadOneGroup({macroObject("M1", u"Fire"), macroObject("M2", u"Jump")});
  // "Fire" is already taken by macro 0, so macro 1 becomes "Fire0".
  EXPECT_EQ(editor.RenameMacro(0, 1, u"Fire"), EditStatus::Done);
  EXPECT_THAT(macroNames(0), ElementsAre(u"Fire", u"Fire0"));
  EXPECT_EQ(editor.RenameMacro(0, 1, u"   "), EditStatus::Unchanged);
  // Text made only of blank characters, including the no-break space U+00A0, counts as empty and
  // changes nothing.
  EXPECT_EQ(editor.RenameMacro(0, 1, u""), EditStatus::Unchanged);
  EXPECT_EQ(editor.RenameMacro(0, 1, u"\t\u00A0 "), EditStatus::Unchanged);
  // Renaming macro 0 to its own name "Fire" writes nothing and reports Unchanged.
  EXPECT_EQ(editor.RenameMacro(0, 0, u"Fire"), EditStatus::Unchanged);
  // A name equal to the macro's own is no collision.
  EXPECT_EQ(editor.RenameMacro(0, 1, u"Fire0"), EditStatus::Unchanged);
  EXPECT_EQ(editor.RenameMacro(0, 0, u"\u3000"), EditStatus::Done);  // ideographic space is above 255: a name
  EXPECT_EQ(editor.current().name, u"\u3000") << "the working copy follows the selected macro";
  EXPECT_EQ(editor.RenameGroup(0, u"Ω"), EditStatus::Done);
  EXPECT_THAT(groupNames(), ElementsAre(u"Ω"));
  // Only two macros exist, so index 5 is rejected before anything changes.
  EXPECT_EQ(editor.RenameMacro(0, 5, u"x"), EditStatus::BadIndex);
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, RenamingAnotherMacroLeavesTheWorkingCopyAlone) {
  // Macro 0, the selected one, holds one event and macro 1 none. Renaming macro 1 must not copy
  // the working copy's data into it.
  loadOneGroup({macroObject("M1", u"a", {{1, 4, {}, 20}}), macroObject("M2", u"b")});
  ASSERT_EQ(editor.RenameMacro(0, 1, u"c"), EditStatus::Done);
  EXPECT_EQ(editor.current().name, u"a");
  EXPECT_EQ(store.groups()[0].macros[1].data.num, 0) << "the working copy's events stay with their macro";
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, DeletingAGroupReleasesItsSlotsAndNotesBoundMacros) {
  // Three groups, the first holding two macros, of which bindFirstMacro binds M1.
  writeMacroJson(macroFile({groupObject("G1", u"A", {macroObject("M1", u"a"), macroObject("M2", u"b")}),
                            groupObject("G2", u"B"), groupObject("G3", u"C")}));
  ASSERT_TRUE(store.Load().problems.empty());
  bindFirstMacro();
  std::vector<std::pair<std::string, std::string>> released;
  // The callback receives the group GUID and the macro GUID, once for each macro of a deleted
  // group and in the group's order.
  editor.setSlotRelease([&](const std::string& g, const std::string& m) { released.emplace_back(g, m); });
  EXPECT_TRUE(editor.groupHasBindings(0));
  EXPECT_FALSE(editor.groupHasBindings(1));
  ASSERT_EQ(editor.DeleteGroup(0), EditStatus::Done);
  EXPECT_THAT(released, ElementsAre(Pair("G1", "M1"), Pair("G1", "M2")));
  // Set because a deleted macro had a binding; the macro deletions below leave it clear when no
  // bound macro goes.
  EXPECT_TRUE(editor.boundMacroChanged());
  EXPECT_THAT(groupNames(), ElementsAre(u"B", u"C"));
  // After group 0 goes, the selection stays at index 0, which now holds group B.
  EXPECT_EQ(editor.selection(), (MacroSelection{0, -1, -1}));
  ASSERT_EQ(editor.DeleteGroup(1), EditStatus::Done);
  EXPECT_EQ(editor.selection(), MacroSelection{}) << "no group at the same index";
  ASSERT_EQ(editor.DeleteGroup(0), EditStatus::Done);
  EXPECT_TRUE(store.groups().empty());
  // Deleting from an empty store reports BadIndex, and the file keeps an empty group array.
  EXPECT_EQ(editor.DeleteGroup(0), EditStatus::BadIndex);
  EXPECT_EQ(macroFileJson()["MacroGrpInfo"], Json::array());
}

TEST_F(MacroEditorTest, DeletingAMacroSelectsTheNextOne) {
  loadOneGroup({macroObject("M1", u"a"), macroObject("M2", u"b"), macroObject("M3", u"c")});
  std::vector<std::string> released;
  editor.setSlotRelease([&](const std::string&, const std::string& m) { released.push_back(m); });
  // The middle macro goes, and the one that slides into its index ("c") becomes the selection and
  // the working copy.
  ASSERT_EQ(editor.DeleteMacro(0, 1), EditStatus::Done);
  EXPECT_THAT(macroNames(0), ElementsAre(u"a", u"c"));
  EXPECT_EQ(editor.selection(), (MacroSelection{0, 1, -1}));
  EXPECT_EQ(editor.current().name, u"c");
  EXPECT_FALSE(editor.boundMacroChanged());
  // Index 1 was the last macro, so the selection falls back to the one before it ("a").
  ASSERT_EQ(editor.DeleteMacro(0, 1), EditStatus::Done);
  EXPECT_EQ(editor.current().name, u"a");
  ASSERT_EQ(editor.DeleteMacro(0, 0), EditStatus::Done);
  EXPECT_EQ(editor.selection(), (MacroSelection{0, -1, -1}));
  // EmptyGroup is checked before the index, so an empty group gives this status and not BadIndex.
  EXPECT_EQ(editor.DeleteMacro(0, 0), EditStatus::EmptyGroup);
  // Each deleted macro released its slot once, in deletion order.
  EXPECT_THAT(released, ElementsAre("M2", "M3", "M1"));
  EXPECT_EQ(macroFileJson()["MacroGrpInfo"][0]["MacroInfo"], Json::array());
}

TEST_F(MacroEditorTest, LoopModeEncoding) {
  struct Case {
    std::uint8_t before;
    LoopOption option;
    std::uint8_t after;
  };
  // Each case gives a byte before and after encoding. 0x32 with UntilRelease becomes 0x31: bit 1
  // is cleared, bit 0 is set and the upper bits stay. 0xFF shows which low bits each option
  // clears: UntilRelease yields 0xF9, UntilClick 0xFA and Times 0xF4.
  const Case cases[] = {
      {0x00, LoopOption::UntilRelease, 0x01}, {0x00, LoopOption::UntilClick, 0x02},
      {0xFF, LoopOption::UntilRelease, 0xF9}, {0xFF, LoopOption::UntilClick, 0xFA},
      {0xFF, LoopOption::Times, 0xF4},        {0x0A, LoopOption::Times, 0x00},
      {0x32, LoopOption::UntilRelease, 0x31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeLoopMode(c.before, c.option), c.after) << int(c.before) << " " << int(c.option);
  }
  EXPECT_EQ(loopOptionOf(0xF9), LoopOption::UntilRelease);
  EXPECT_EQ(loopOptionOf(0x06), LoopOption::UntilClick);
  EXPECT_EQ(loopOptionOf(0x03), LoopOption::Times);
  EXPECT_EQ(loopOptionFromControl("opt_Macro_CycleUntilClick"), LoopOption::UntilClick);
  EXPECT_EQ(loopOptionFromControl("opt_Macro_CycleTimes"), LoopOption::Times);
  // Empty text and "0" both give 1, leading blanks are skipped, and 70000 saturates at 65535.
  EXPECT_EQ(parseRepeatCount(""), 1);
  EXPECT_EQ(parseRepeatCount("0"), 1);
  EXPECT_EQ(parseRepeatCount(" 12"), 12);
  EXPECT_EQ(parseRepeatCount("70000"), 65535);
}

TEST_F(MacroEditorTest, SetLoopModeWritesTheSelectedMacro) {
  loadOneGroup({macroObject("M1", u"a")});
  // The option and the count reach both the file and the store: rptType 2, macRpt 5.
  EXPECT_EQ(editor.SetLoopMode(LoopOption::UntilClick, 5), EditStatus::Done);
  const Json data = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][0]["macData"];
  EXPECT_EQ(data["rptType"], 2);
  EXPECT_EQ(data["macRpt"], 5);
  EXPECT_EQ(store.groups()[0].macros[0].data.rptType, 2);
  ASSERT_TRUE(editor.selectGroup(0));
  // With only a group selected, there is no macro to write to.
  EXPECT_EQ(editor.SetLoopMode(LoopOption::Times, 1), EditStatus::NothingSelected);
}

TEST_F(MacroEditorTest, InsertShiftsEventsAndCountsMoves) {
  loadOneGroup({macroObject("M1", u"a", {{1, 4, {}, 20}, {2, 4, {}, 30}})});
  // Trace: [press, release] becomes [press, move, release]. Inserting at index 3, equal to the
  // count, appends the scroll. Inserting at index 0 puts the delay first, giving the five events
  // checked below.
  ASSERT_EQ(editor.InsertEvent(1, MacroEvent{3, code::kMove, {10, 5}, 7}), EditStatus::Done);
  ASSERT_EQ(editor.InsertEvent(3, MacroEvent{1, code::kScroll, {3, 0}, 8}), EditStatus::Done);
  ASSERT_EQ(editor.InsertEvent(0, MacroEvent{0, code::kDelay, {}, 100}), EditStatus::Done);
  const MacroData& data = store.groups()[0].macros[0].data;
  ASSERT_EQ(data.num, 5);
  EXPECT_EQ(data.event(0), (MacroEvent{0, code::kDelay, {}, 100}));
  EXPECT_EQ(data.event(1), (MacroEvent{1, 4, {}, 20}));
  EXPECT_EQ(data.event(2), (MacroEvent{3, code::kMove, {10, 5}, 7}));
  EXPECT_EQ(data.event(3), (MacroEvent{2, 4, {}, 30}));
  EXPECT_EQ(data.event(4), (MacroEvent{1, code::kScroll, {3, 0}, 8}));
  // Only the move counts toward numXY; the scroll does not, although it has coordinates.
  EXPECT_EQ(data.numXY, 1);
  // An index up to the count is allowed, but 9 is past the five events.
  EXPECT_EQ(editor.InsertEvent(9, MacroEvent{1, 4, {}, 1}), EditStatus::BadIndex);
  EXPECT_EQ(editor.InsertEvent(0, MacroEvent{13, code::kLighting, {0, 0}, 1}), EditStatus::Unsupported);
  // The store and the working copy must hold the same data after each insert.
  EXPECT_EQ(store.groups()[0].macros[0].data, editor.current().data);
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, InsertIntoAFullMacroChangesNothing) {
  // kMaxEvents copies fill the macro to its 500-event capacity.
  std::vector<MacroEvent> events(kMaxEvents, MacroEvent{1, 4, {}, 20});
  loadOneGroup({macroObject("M1", u"a", events)});
  const std::string before = macroFileText();
  EXPECT_EQ(editor.InsertEvent(0, MacroEvent{1, 5, {}, 20}), EditStatus::MoreThanLimit);
  EXPECT_EQ(editor.current().data.num, 500);
  EXPECT_EQ(editor.current().data.macVal[0], 4);
  // A refused insert must leave the file byte for byte as it was.
  EXPECT_EQ(macroFileText(), before);
}

TEST_F(MacroEditorTest, InsertNearTheDeviceLimitWarnsAndKeepsTheEvent) {
  // 4 + 2 * 228 = 460 bytes: one more two-byte event crosses the warning size.
  std::vector<MacroEvent> events(228, MacroEvent{1, 4, {}, 20});
  loadOneGroup({macroObject("M1", u"a", events)});
  // 228 events put the image exactly at kImageWarnSize. One more event crosses it: the insert
  // still happens and only the status warns.
  EXPECT_EQ(imageSizeOfEvents(editor.current().data, 228), kImageWarnSize);
  EXPECT_EQ(editor.InsertEvent(228, MacroEvent{2, 4, {}, 20}), EditStatus::DoneSizeWarning);
  EXPECT_EQ(store.groups()[0].macros[0].data.num, 229);
  // Replacing an event with an identical one still warns, because the image stays past the warning
  // size.
  EXPECT_EQ(editor.EditEvent(0, MacroEvent{1, 4, {}, 20}), EditStatus::DoneSizeWarning);
}

TEST_F(MacroEditorTest, ScrollsThatOverflowTheDeviceAreWarnedAbout) {
  // Each scroll is a four-byte record: 127 of them fit (512 bytes), the 128th does not.
  std::vector<MacroEvent> events(127, MacroEvent{status::kScrollDown, code::kScroll, {}, 10});
  loadOneGroup({macroObject("M1", u"a", events)});
  // 4 + 4 × 127 = 512, which is exactly kMaxImageSize.
  EXPECT_EQ(imageSizeOfEvents(editor.current().data, 127), kMaxImageSize);
  EXPECT_EQ(editor.InsertEvent(127, MacroEvent{status::kScrollDown, code::kScroll, {}, 10}),
            EditStatus::DoneSizeWarning);
  const MacroData& stored = store.groups()[0].macros[0].data;
  // 512 + 4 = 516 is over the device limit. The editor keeps the event with a warning, but
  // BuildDeviceImage refuses the data.
  EXPECT_EQ(imageSizeOfEvents(stored, stored.num), 516u);
  EXPECT_EQ(imageSizeLevel(516), ImageSizeLevel::Over);
  EXPECT_FALSE(BuildDeviceImage(stored).ok());
}

TEST_F(MacroEditorTest, SizeIsTheImageBuildersSize) {
  struct Case {
    std::vector<MacroEvent> events;
    std::size_t size;
  };
  // The empty image is the 4-byte base. A key event with a delay of 127 adds 2 bytes, and 128
  // switches to a 6-byte form. DPI and move events grow in the same way past 255. The joined key
  // event's delay is at least 200, above 127, so it takes the long form: 4 + 6 = 10.
  const Case cases[] = {
      {{}, 4},
      {{{1, 4, {}, 127}}, 6},
      {{{1, 4, {}, 128}}, 10},
      {{{0, code::kDpi, {}, 255}}, 8},
      {{{0, code::kDpi, {}, 256}}, 12},
      {{{3, code::kMove, {}, 255}}, 10},
      {{{3, code::kMove, {}, 256}}, 14},
      {{{1, code::kMouseLeft, {}, 9999}}, 10},
      {{{status::kScrollUp, code::kScroll, {}, 10}}, 8},
      // A pure delay joins the event before it; one without an event before is dropped.
      {{{0, code::kDelay, {}, 50}, {1, 4, {}, 20}, {0, code::kDelay, {}, 200}}, 10},
  };
  for (const auto& c : cases) {
    MacroData data;
    for (std::size_t i = 0; i < c.events.size(); ++i) data.setEvent(i, c.events[i]);
    data.num = static_cast<std::uint16_t>(c.events.size());
    EXPECT_EQ(imageSizeOfEvents(data, c.events.size()), c.size) << c.events.size();
    // The size estimate must always equal what the builder produces, so the two have to change
    // together.
    EXPECT_EQ(imageSizeOfEvents(data, c.events.size()), BuildDeviceImage(data).size);
  }
}

TEST_F(MacroEditorTest, EditEventReplacesAndKeepsCountersRight) {
  loadOneGroup({macroObject("M1", u"a", {{1, 4, {}, 20}, {2, 4, {}, 20}})});
  // Replacing the release with a move raises numXY to 1. Replacing the move with a DPI event
  // lowers it again and raises numCpi, so a replacement updates the counters for both the old and
  // the new event.
  ASSERT_EQ(editor.EditEvent(1, MacroEvent{6, code::kMove, {1, 2}, 5}), EditStatus::Done);
  EXPECT_EQ(editor.current().data.numXY, 1);
  ASSERT_EQ(editor.EditEvent(1, MacroEvent{2, code::kDpi, {}, 5}), EditStatus::Done);
  EXPECT_EQ(editor.current().data.numXY, 0);
  EXPECT_EQ(editor.current().data.numCpi, 1);
  EXPECT_EQ(store.groups()[0].macros[0].data.event(1), (MacroEvent{2, code::kDpi, {}, 5}));
  // Unlike InsertEvent, an index equal to the count does not name an event here.
  EXPECT_EQ(editor.EditEvent(2, MacroEvent{1, 4, {}, 1}), EditStatus::BadIndex);
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, DeleteEventShiftsDownAndClearsTheFreedSlot) {
  loadOneGroup({macroObject("M1", u"a", {{1, 4, {}, 20}, {3, code::kMove, {4, 4}, 5}, {2, 4, {}, 30}})});
  // The move at index 1 goes, the later event shifts down, and slot 2 returns to a default
  // MacroEvent.
  ASSERT_EQ(editor.DeleteEvent(1), EditStatus::Done);
  const MacroData& data = store.groups()[0].macros[0].data;
  EXPECT_EQ(data.num, 2);
  EXPECT_EQ(data.event(1), (MacroEvent{2, 4, {}, 30}));
  EXPECT_EQ(data.event(2), MacroEvent{});
  EXPECT_EQ(data.numXY, 0) << "counters start at 0 after a load and must not wrap";
  EXPECT_EQ(editor.DeleteEvent(2), EditStatus::BadIndex);
  ASSERT_EQ(editor.DeleteEvent(0), EditStatus::Done);
  ASSERT_EQ(editor.DeleteEvent(0), EditStatus::Done);
  EXPECT_EQ(editor.DeleteEvent(0), EditStatus::Done) << "an empty macro is only written";
  // With every event gone, only macRpt 1 is left differing from a default MacroData.
  EXPECT_EQ(store.groups()[0].macros[0].data, MacroData{.macRpt = 1});
  expectFileMatchesStore();
}

TEST(MacroEvents, DeletingALightingEventShiftsTheStepRecords) {
  MacroData data;
  for (std::uint16_t i = 0; i < 3; ++i) {
    // Each lighting event stores the index of its step record as its first coordinate, read back
    // as extVal[i][0]. Each record is tagged 0xA0 + i.
    data.setEvent(i, MacroEvent{static_cast<std::uint8_t>(status::kLighting0 + i), code::kLighting, {i, 0}, 10});
    data.lightingSteps[i].bytes[0] = static_cast<std::uint8_t>(0xA0 + i);
  }
  data.num = 3;
  data.numLed = 3;
  // Deleting event 1 removes step record 1 as well. Record 2 moves down to index 1, the remaining
  // event's index is rewritten to match, numLed falls to 2, and the freed record is cleared.
  ASSERT_EQ(deleteEvent(data, 1), EventChange::Done);
  EXPECT_EQ(data.num, 2);
  EXPECT_EQ(data.numLed, 2);
  EXPECT_EQ(data.extVal[0][0], 0);
  EXPECT_EQ(data.extVal[1][0], 1) << "the third event now points at the record below";
  EXPECT_EQ(data.lightingSteps[0].bytes[0], 0xA0);
  EXPECT_EQ(data.lightingSteps[1].bytes[0], 0xA2);
  EXPECT_EQ(data.lightingSteps[2], LightingStep{});
  // replaceEvent refuses to replace a lighting event.
  EXPECT_EQ(replaceEvent(data, 0, MacroEvent{1, 4, {}, 1}), EventChange::Unsupported);
}

TEST_F(MacroEditorTest, EditingABoundMacroSetsTheFlagAndKeepsItsBindings) {
  loadOneGroup({macroObject("M1", u"a", {{1, 4, {}, 20}})});
  // The keyboard page binds the macro while it is open in the editor.
  bindFirstMacro();
  // The binding was made after the macro was opened, so the working copy lacks it.
  EXPECT_FALSE(editor.current().hasBindings());
  // Editing must not write the working copy's missing bindings over the store's: the saved macro
  // still shows BindKeys 1 and F1, next to the new event count.
  ASSERT_EQ(editor.InsertEvent(1, MacroEvent{2, 4, {}, 20}), EditStatus::Done);
  EXPECT_TRUE(editor.boundMacroChanged());
  ASSERT_TRUE(store.SyncAll());
  const Json saved = macroFileJson()["MacroGrpInfo"][0]["MacroInfo"][0];
  EXPECT_EQ(saved["BindKeys"], 1);
  EXPECT_EQ(saved["BindKeysInfo"][0]["BindKeysData"][0]["KeyName"], "F1");
  EXPECT_EQ(saved["macData"]["num"], 2);
  // The flag stays set until it is cleared here. Deleting the bound macro sets it again.
  editor.clearBoundMacroChanged();
  ASSERT_EQ(editor.DeleteMacro(0, 0), EditStatus::Done);
  EXPECT_TRUE(editor.boundMacroChanged());
}

TEST_F(MacroEditorTest, ImportPutsEveryFileAtTheSamePosition) {
  writeMacroJson(macroFile({groupObject("G1", u"Game"), groupObject("G2", u"Work")}));
  ASSERT_TRUE(store.Load().problems.empty());
  // The first file has no ForbidView on the group or on its macro. The second is marked as
  // encrypted.
  Json first = groupObject("X1", u"Game", {macroObject("M1", u"a", {{1, 4, {}, 20}})});
  first["MacroInfo"][0].erase("ForbidView");
  first.erase("ForbidView");
  Json second = groupObject("X2", u"Game");
  second["bEncrypt"] = 1;
  const auto a = dir.write("a.Macro.Config", first.dump(4));
  const auto b = dir.write("b.Macro.Config", second.dump(4));
  ASSERT_TRUE(editor.selectGroup(0));
  // Each file is inserted right after the selected group, so the later file lands ahead of the
  // earlier one. The first file becomes "Game0" at index 2, the second "Game1" at index 1, and the
  // selection moves to index 1.
  ASSERT_EQ(editor.ImportGroups({a, b}), EditStatus::Done);
  EXPECT_THAT(groupNames(), ElementsAre(u"Game", u"Game1", u"Game0", u"Work"));
  EXPECT_EQ(editor.selection(), (MacroSelection{1, -1, -1}));
  const Json groups = macroFileJson()["MacroGrpInfo"];
  // Imported groups get fresh 36-character GUIDs instead of the ones in their files, and bEncrypt
  // is written as 0.
  for (int g : {1, 2}) {
    EXPECT_NE(groups[g]["GrpGuid"], "X1");
    EXPECT_NE(groups[g]["GrpGuid"], "X2");
    EXPECT_EQ(groups[g]["GrpGuid"].get<std::string>().size(), 36u);
    EXPECT_EQ(groups[g]["bEncrypt"], 0);
  }
  // The group that had no ForbidView is written with 0.
  EXPECT_EQ(groups[2]["ForbidView"], 0);
  // A macro without the flag gets it when the file is loaded, and written with the next save.
  EXPECT_EQ(store.tree()["MacroGrpInfo"][2]["MacroInfo"][0]["ForbidView"], 0);
  EXPECT_EQ(store.groups()[2].macros[0].data.event(0), (MacroEvent{1, 4, {}, 20}));
  expectFileMatchesStore();
}

TEST_F(MacroEditorTest, BadImportFileStopsTheImportAndWritesNothing) {
  writeMacroJson(macroFile({groupObject("G1", u"Game")}));
  ASSERT_TRUE(store.Load().problems.empty());
  const auto good = dir.write("good.Macro.Config", groupObject("X1", u"Fine").dump(4));
  Json noName = groupObject("X2", u"x");
  noName.erase("GrpName");
  Json wrongTyped = groupObject("X3", u"x", {macroObject("M1", u"a")});
  wrongTyped["MacroInfo"][0]["macData"]["macVal"] = "AAAA";
  // Failure cases: a group without GrpName, truncated JSON, a top-level array, a group given only
  // as name and GUID strings, and a macVal given as a string.
  const std::pair<const char*, std::string> bad[] = {
      {"noName", noName.dump(4)},
      {"notJson", "{\"GrpName\": [65"},
      {"array", "[]"},
      {"nameString", R"({"GrpName": "Game", "GrpGuid": "X"})"},
      {"wrongTyped", wrongTyped.dump(4)},
  };
  const std::string before = macroFileText();
  for (const auto& [label, text] : bad) {
    const auto file = dir.write(std::string(label) + ".Macro.Config", text);
    std::filesystem::path failed;
    // The good file before and after the bad one shows that the import is all or nothing: the
    // failing path is reported, and neither the file, the group list nor the store's JSON tree
    // takes any of the imported groups.
    EXPECT_EQ(editor.ImportGroups({good, file, good}, &failed), EditStatus::ImportError) << label;
    EXPECT_EQ(failed, file) << label;
    EXPECT_EQ(macroFileText(), before) << label;
    EXPECT_THAT(groupNames(), ElementsAre(u"Game")) << label;
    EXPECT_EQ(store.tree()["MacroGrpInfo"].size(), 1u) << label;
  }
  EXPECT_EQ(editor.ImportGroups({dir / "missing.Macro.Config"}), EditStatus::ImportError);
  // An empty list is Unchanged and not an error.
  EXPECT_EQ(editor.ImportGroups({}), EditStatus::Unchanged);
}

TEST_F(MacroEditorTest, ExportDropsBindingsAndImportsBack) {
  writeMacroJson(macroFile({groupObject("G1", u"导出", {macroObject("M1", u"a", {{1, 4, {}, 20}})})}));
  ASSERT_TRUE(store.Load().problems.empty());
  bindFirstMacro();
  const auto file = dir / "out.Macro.Config";
  // An export file is the group's JSON indented by 4 with its bindings stripped: BindKeys 0 and no
  // BindKeysInfo. The group keeps its own GUID, "G1".
  ASSERT_EQ(editor.ExportGroup(0, file), EditStatus::Done);
  const Json exported = Json::parse(*readFile(file));
  EXPECT_EQ(*readFile(file), exported.dump(4));
  EXPECT_EQ(exported["MacroInfo"][0]["BindKeys"], 0);
  EXPECT_FALSE(exported["MacroInfo"][0].contains("BindKeysInfo"));
  EXPECT_EQ(exported["GrpGuid"], "G1");
  EXPECT_TRUE(store.groups()[0].macros[0].hasBindings()) << "the store keeps its bindings";
  // There is only one group, so index 1 is out of range.
  EXPECT_EQ(editor.ExportGroup(1, file), EditStatus::BadIndex);

  // Without a selected group the import goes first.
  ASSERT_EQ(editor.ImportGroups({file}), EditStatus::Done);
  // The imported copy goes to index 0 under the free name "导出0". It has the same event data and no
  // bindings.
  EXPECT_THAT(groupNames(), ElementsAre(u"导出0", u"导出"));
  EXPECT_EQ(store.groups()[0].macros[0].data, store.groups()[1].macros[0].data);
  EXPECT_FALSE(store.groups()[0].macros[0].hasBindings());
}

TEST_F(MacroEditorTest, ResetAllClearsTheSelectionAndNotesBoundMacros) {
  loadOneGroup({macroObject("M1", u"a")});
  // Clears every group and the selection. Here the flag is set even though no macro in the store
  // was bound.
  ASSERT_EQ(editor.ResetAll(), EditStatus::Done);
  EXPECT_TRUE(store.groups().empty());
  EXPECT_EQ(editor.selection(), MacroSelection{});
  EXPECT_TRUE(editor.boundMacroChanged());
  EXPECT_EQ(editor.AddMacro(), EditStatus::Done) << "the store stays usable";
  expectFileMatchesStore();
}

TEST(MacroBindings, RowsPerDeviceAndKey) {
  MacroRecord record;
  // Three bindings across two devices, each binding giving one row.
  record.bindings[u"Mouse"] = {KeyBinding{"c1", "Left"}};
  record.bindings[u"KB"] = {KeyBinding{"p1", "A"}, KeyBinding{"p2", "B"}};
  const auto rows = bindingRows(record);
  ASSERT_EQ(rows.size(), 3u);
  // The rows list KB before Mouse, and within KB they keep the order "A", then "B".
  EXPECT_EQ(rows[0].device, u"KB");
  EXPECT_EQ(rows[1].keyName, "B");
  EXPECT_EQ(rows[2].config, "c1");
}

}  // namespace
}  // namespace qel::macro
