/*
 * Each shipped macro file is copied into a temporary tree at the path MacroStore reads and then
 * loaded; any reported problem fails the test. Every group and macro is then checked for a
 * 36-character guid and a non-empty group name. Each macro must be found by findMacro, must repeat
 * at least once, and must keep its unused event slots empty. The store is then saved and the
 * written bytes are compared with the input.
 */
#include <gtest/gtest.h>

#include "macro/macro_store.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel::macro {
namespace {

// The shipped macro file and its factory copy load without a problem, and saving
// them unchanged reproduces their bytes (the program writes no final line feed).
class ShippedMacroFileTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedMacroFileTest, LoadsCleanlyAndSavesUnchanged) {
  const auto shipped = qel::test::sourceDir() / "res/MacroDock" / GetParam();
  const auto text = readFile(shipped);
  ASSERT_TRUE(text) << shipped;
  qel::test::TempDir dir;
  dir.write("res/MacroDock/MacroData/macroConfig.json", *text);
  MacroStore store(dir.path());
  const auto result = store.Load();
  ASSERT_TRUE(result.fileRead);
  for (const auto& problem : result.problems) ADD_FAILURE() << problem;
  EXPECT_FALSE(store.groups().empty());
  for (const auto& group : store.groups()) {
    EXPECT_EQ(group.guid.size(), 36u) << group.guid;
    EXPECT_FALSE(group.name.empty());
    for (const auto& macro : group.macros) {
      EXPECT_EQ(macro.guid.size(), 36u) << macro.guid;
      EXPECT_EQ(store.findMacro(group.guid, macro.guid).has_value(), true);
      EXPECT_GE(macro.data.macRpt, 1) << macro.guid;
      // Slots from num up to kMaxEvents must equal a default MacroEvent, so leftover events past
      // the used count fail here.
      for (std::size_t i = macro.data.num; i < kMaxEvents; ++i) {
        ASSERT_EQ(macro.data.event(i), MacroEvent{}) << macro.guid << " slot " << i << " beyond num";
      }
    }
  }
  ASSERT_TRUE(store.SaveFile());
  std::string_view original = *text;
  // Only one trailing line feed is dropped, so a file ending in two line feeds would still differ
  // after saving.
  if (original.ends_with('\n')) original.remove_suffix(1);
  EXPECT_TRUE(dir.read("res/MacroDock/MacroData/macroConfig.json") == original);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedMacroFileTest,
                         ::testing::Values("MacroData/macroConfig.json", "MacroDataReset/macroConfigReset.json"));

}  // namespace
}  // namespace qel::macro
