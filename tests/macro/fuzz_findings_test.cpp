// A macro file whose "BindKeys" is a float beyond int64, found by the fuzzer
// (UndefinedBehaviorSanitizer): the clamp to the largest int64 rounded up to 2^63 as a
// double, and converting that back was undefined. Floats now saturate at the int64
// limits before the cast; the number keeps the bits a cast of that limit keeps.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "macro/macro_json.h"
#include "support/temp_dir.h"

namespace qel::macro {
namespace {

TEST(MacroFuzzFindings, TheFoundFileReadsWithASaturatedCount) {
  std::ifstream in(test::sourceDir() / "tests/macro/data/fuzz/bind_count_beyond_int64.json");
  std::stringstream text;
  text << in.rdbuf();
  auto tree = Json::parse(text.str());
  ReadProblems problems;
  const auto group = readGroup(tree["MacroGrpInfo"][0], "MacroGrpInfo[0]", problems);
  ASSERT_EQ(group.macros.size(), 1u);
  EXPECT_EQ(group.macros[0].bindCount, -1);  // the low 32 bits of the largest int64
}

TEST(MacroFuzzFindings, FloatCountsAtAndAroundTheInt64Limits) {
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {
      {9223372036854775808.0, -1},  // 2^63: just beyond int64
      {1e300, -1},                  // far beyond
      {-9223372036854775808.0, 0},  // -2^63 is the smallest int64 itself
      {-1e300, 0},                  // below it: the smallest int64, whose low bits are 0
      {4294967297.0, 1},            // within int64: the low bits, as before
      {3.9, 3},                     // fractions are cut toward zero
      {-2.5, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Json object = {{"BindKeys", c.value}};
    ReadProblems problems;
    EXPECT_EQ(readMacro(object, "m", problems).bindCount, c.expected);
  }
}

}  // namespace
}  // namespace qel::macro
