// Mouse configuration files with numbers no conversion can take, found with the
// fuzzer's build (UndefinedBehaviorSanitizer): converting them was undefined. They are
// refused like a member of the wrong type, and the model stays as it was.

#include <gtest/gtest.h>

#include "mouse/mouse_config_file.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"

namespace qel::mouse {
namespace {

TEST(MouseFuzzFindings, NumbersBeyondTheirTypeAreRefusedAndTheModelStays) {
  const auto shipped = test::sourceDir() / "res/MouseDock/M7";
  MouseModel before;
  ASSERT_TRUE(loadMouseConfig(shipped, before));
  DebugCapture quiet;
  for (const char* name : {"fire_value_beyond_int.json", "dpi_colour_beyond_int64.json"}) {
    SCOPED_TRACE(name);
    Json document;
    ASSERT_TRUE(parseConfigFile(test::sourceDir() / "tests/mouse/data/fuzz" / name, document));
    MouseModel model = before;
    const auto result = readMouseConfig(document, model);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("out of range"), std::string::npos) << result.error;
    EXPECT_EQ(mouseConfigDocument(model), mouseConfigDocument(before));
  }
}

TEST(MouseFuzzFindings, FractionsWithinRangeAreCutAsBefore) {
  Json document = mouseConfigDocument(MouseModel{});
  document["mouseconfig"]["mouseadv"][0]["firevalue"] = 3.7;
  document["mouseconfig"]["mouseadv"][0]["ctrl_MouseAdv_Dpi0"] = {1, 2.9, 4294967295.0};
  MouseModel model;
  ASSERT_TRUE(readMouseConfig(document, model));
  EXPECT_EQ(model.profiles[0].fireValue, 3);
  ASSERT_FALSE(model.profiles[0].dpiLevels.empty());
  EXPECT_EQ(model.profiles[0].dpiLevels[0].step, 2);
  EXPECT_EQ(model.profiles[0].dpiLevels[0].colour, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qel::mouse
