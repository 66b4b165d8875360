// The record of what each bound key was last given: missing means nothing bound, a
// damaged file means nothing can be trusted, and a single key's entry can be updated
// without touching the others.

#include "macro/bound_macro_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qel::macro {
namespace {

MacroData twoEvents(std::uint8_t usage) {
  MacroData data;
  data.macRpt = 1;
  data.num = 2;
  data.setEvent(0, {status::kPress, usage, {}, 20});
  data.setEvent(1, {status::kRelease, usage, {}, 20});
  return data;
}

TEST(BoundMacroState, EntryNamesSlotAndImage) {
  const MacroData a = twoEvents(4);
  MacroData tooLong;
  tooLong.num = 128;
  for (std::size_t i = 0; i < 128; ++i) tooLong.setEvent(i, {status::kScrollDown, code::kScroll, {}, 10});
  EXPECT_EQ(boundMacroEntry(&a, 3), boundMacroEntry(&a, 3));
  EXPECT_NE(boundMacroEntry(&a, 3), boundMacroEntry(&a, 4));
  const MacroData b = twoEvents(5);
  EXPECT_NE(boundMacroEntry(&a, 3), boundMacroEntry(&b, 3));
  EXPECT_EQ(boundMacroEntry(nullptr, 3), kNoBoundMacro);
  EXPECT_EQ(boundMacroEntry(&tooLong, 3), kNoBoundMacro);
  EXPECT_EQ(boundMacroEntry(&a, 3).rfind("3:", 0), 0u);
}

TEST(BoundMacroState, RecordCompareAndUpdateOneKey) {
  test::TempDir dir;
  const auto file = dir / "BoundMacros.json";
  const MacroData a = twoEvents(4);
  const MacroData b = twoEvents(5);
  // No file: nothing is bound, so a profile without macro keys is in step.
  EXPECT_TRUE(boundMacrosInStep(file, 0, {}));
  const BoundMacroState first{{"btn_A", boundMacroEntry(&a, 0)}, {"btn_S", boundMacroEntry(&a, 0)}};
  EXPECT_FALSE(boundMacrosInStep(file, 0, first));
  ASSERT_TRUE(recordBoundMacros(file, 0, first));
  EXPECT_TRUE(boundMacrosInStep(file, 0, first));
  EXPECT_TRUE(boundMacrosInStep(file, 1, {}));  // other profiles keep their own record

  // One key written anew: the other key's entry stays as it was.
  BoundMacroState now = first;
  now["btn_A"] = boundMacroEntry(&b, 0);
  now["btn_S"] = boundMacroEntry(&b, 0);
  const std::vector<std::string> onlyA{"btn_A"};
  ASSERT_TRUE(recordBoundMacros(file, 0, now, onlyA));
  EXPECT_EQ(readBoundMacroState(file, 0),
            (BoundMacroState{{"btn_A", boundMacroEntry(&b, 0)}, {"btn_S", boundMacroEntry(&a, 0)}}));
  EXPECT_FALSE(boundMacrosInStep(file, 0, now));
  // A key that plays no macro any more leaves the record.
  now.erase("btn_A");
  ASSERT_TRUE(recordBoundMacros(file, 0, now, onlyA));
  EXPECT_EQ(readBoundMacroState(file, 0), (BoundMacroState{{"btn_S", boundMacroEntry(&a, 0)}}));
}

TEST(BoundMacroState, ADamagedFileIsNeverInStepAndIsKeptAsideBeforeItIsReplaced) {
  for (const std::string damaged : {"{not json", R"({"profiles": []})", R"({"profiles": {"0": {"btn_A": 7}}})"}) {
    test::TempDir dir;
    const auto file = dir.write("BoundMacros.json", damaged);
    EXPECT_EQ(readBoundMacroState(file, 0), std::nullopt) << damaged;
    EXPECT_FALSE(boundMacrosInStep(file, 0, {})) << damaged;
    ASSERT_TRUE(recordBoundMacros(file, 0, {{"btn_A", "none"}})) << damaged;
    EXPECT_EQ(readBoundMacroState(file, 0), (BoundMacroState{{"btn_A", "none"}})) << damaged;
    int keptAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().ends_with(".unreadable")) ++keptAside;
    }
    EXPECT_EQ(keptAside, 1) << damaged;
  }
}

}  // namespace
}  // namespace qel::macro
