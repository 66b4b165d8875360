// Inputs the fuzzers found that the application's readers once mishandled, kept in
// data/fuzz/ and read the way the program reads them. Under the sanitizers
// (scripts/test --sanitize) these also show the undefined behaviour is gone.

#include <gtest/gtest.h>

#include <string>

#include "app/layout_description.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

// A shipped mouse layout whose third button has a width of 2.8e23: converting it to
// int was undefined. Reading stops there, as at a member of a wrong type, and keeps
// the two buttons before it.
TEST(LayoutFuzzFindings, APositionBeyondIntStopsTheReadingLikeAWrongType) {
  const auto file = test::sourceDir() / "tests/app/data/fuzz/layout_position_beyond_int.json";
  const auto text = readFile(file);
  ASSERT_TRUE(text);
  DebugCapture quiet;
  const auto layout = parseLayoutDescription(*text, "fuzz.json");
  EXPECT_EQ(layout.status, LayoutReadStatus::partial);
  EXPECT_EQ(layout.controlNames(), (std::vector<std::string>{"btn_MouseKey_Click0", "btn_MouseKey_Click1"}));
  EXPECT_NE(layout.error.find("out of range"), std::string::npos) << layout.error;
}

TEST(LayoutFuzzFindings, PositionsAndSizesMustFitAnInt) {
  const std::string container =
      R"("containname": "c", "bkimage": "", "normalimage": "", "overimage": "", "downimage": "")";
  struct Case {
    const char* name;
    std::string size;  // "width" and "height" of the container
    std::string pos;   // of the one control
    bool complete;
    ControlRect rect;
  };
  const Case cases[] = {
      {"a fraction is cut", R"("width": 300.9, "height": 2)", "[76.5, 60, 56.9, -70]", true, {76, 60, 132, -10}},
      {"the largest int",
       R"("width": 2147483647, "height": -2147483648)",
       "[0, -2147483648, 2147483647, 0]",
       true,
       {0, -2147483648, 2147483647, -2147483648}},
      {"a container width beyond int", R"("width": 2147483648, "height": 2)", "[0, 0, 1, 1]", false, {}},
      {"a negative size beyond int", R"("width": 1, "height": -1e300)", "[0, 0, 1, 1]", false, {}},
      {"a position beyond int", R"("width": 1, "height": 1)", "[0, 0, 1e19, 1]", false, {}},
      {"x + width beyond int", R"("width": 1, "height": 1)", "[2147483000, 0, 1000, 1]", false, {}},
      {"y + height below int", R"("width": 1, "height": 1)", "[0, -2147483000, 1, -1000]", false, {}},
  };
  DebugCapture quiet;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto layout =
        parseLayoutDescription(R"({"Containerinfo": {)" + container + ", " + c.size +
                                   R"(}, "Controlinfo": [{"type": "button", "ctrlname": "b", "pos": )" + c.pos + "}]}",
                               "cases.json");
    EXPECT_EQ(layout.status == LayoutReadStatus::complete, c.complete) << layout.error;
    if (c.complete) {
      ASSERT_EQ(layout.controls.size(), 1u);
      EXPECT_EQ(layout.controls[0]->position(), c.rect);
    }
  }
}

}  // namespace
}  // namespace qel
