// One way a battery level reads: a level with its percent sign, and a dash pair for
// anything that is not a level.

#include "app/battery_text.h"

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

TEST(BatteryTextTest, ALevelReadsWithItsPercentSignAndAnythingElseAsUnknown) {
  const struct {
    int percent;
    const char* text;
  } rows[] = {
      {0, "0%"}, {5, "5%"}, {80, "80%"}, {100, "100%"}, {-1, "--"}, {101, "--"}, {255, "--"}, {-2147483647, "--"},
  };
  for (const auto& row : rows) EXPECT_EQ(batteryText(row.percent), row.text) << row.percent;
}

}  // namespace
}  // namespace qel::shell
