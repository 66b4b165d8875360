/*
 * Checks parseLayoutDescription and readLayoutDescription on layout JSON: a Containerinfo object
 * with the picture's size and images, and a Controlinfo array whose elements become control
 * objects chosen by their type. One test pins down how each type, visible and pos is read; another
 * how a bad member ends the reading with a partial layout, a reason and a log line; the last two
 * cover reading from a device folder, a missing file, and a damaged file that gets a notice.
 */
#include "app/layout_description.h"

#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "platform/file_notices.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

const char* const kContainer =
    R"("Containerinfo": {"containname": "pic", "width": 400, "height": 300, "bkimage": "K87/kb.png",
       "normalimage": "n.png", "overimage": "o.png", "downimage": "d.png"})";

// Wraps the given control elements into a whole document with kContainer; "test" is the name the
// reader's log lines carry.
LayoutDescription parse(const std::string& controls) {
  return parseLayoutDescription("{" + std::string(kContainer) + R"(, "Controlinfo": [)" + controls + "]}", "test");
}

TEST(LayoutDescription, ReadsContainerAndRecordsInFileOrder) {
  const auto layout = parse(R"(
      {"type": "option", "ctrlname": "a", "visible": "true", "pos": [10, 20, 30, 40]},
      {"type": "button", "ctrlname": "b"},
      {"type": "edit", "ctrlname": "ignored", "pos": "not even read"},
      {"type": "optver", "ctrlname": "c", "visible": false},
      {"type": "label", "ctrlname": "d", "visible": "false"},
      {"type": "combo", "ctrlname": "e", "visible": "1"},
      {"type": "slider", "ctrlname": "f", "thumbimage": "thumb.png", "visible": "false", "pos": [1, 2, 3, 4]})");
  ASSERT_EQ(layout.status, LayoutReadStatus::complete) << layout.error;
  ASSERT_TRUE(layout.container);
  EXPECT_EQ(layout.container->containName, "pic");
  EXPECT_EQ(layout.container->width, 400);
  EXPECT_EQ(layout.container->bkImage, "K87/kb.png");
  EXPECT_EQ(layout.container->downImage, "d.png");
  // The edit element is left out while those after it are still read, so an unknown type is
  // dropped rather than ending the reading.
  EXPECT_EQ(layout.controlNames(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));

  const auto& a = *layout.controls[0];
  EXPECT_NE(dynamic_cast<const COptionAttributes*>(&a), nullptr);
  // pos is x, y, width, height: [10, 20, 30, 40] gives right 10 + 30 = 40 and bottom 20 + 40 = 60.
  EXPECT_EQ(a.position(), (ControlRect{10, 20, 40, 60}));
  EXPECT_EQ(a.visibility(), true);

  const auto& b = *layout.controls[1];
  // With no visible or pos member the fields hold the Unchanged markers, and both accessors give
  // nullopt.
  EXPECT_EQ(b.visible, kVisibleUnchanged);
  EXPECT_EQ(b.pos, kPositionUnchanged);
  EXPECT_EQ(b.visibility(), std::nullopt);
  EXPECT_EQ(b.position(), std::nullopt);

  EXPECT_NE(dynamic_cast<const VerExAuttributes*>(layout.controls[2].get()), nullptr);
  // visible is read from "true", "1", "false" or a JSON false; here only the JSON false and
  // "false" give false.
  EXPECT_EQ(layout.controls[2]->visibility(), false) << "a JSON false counts as its text";
  EXPECT_EQ(layout.controls[3]->visibility(), false);
  EXPECT_EQ(layout.controls[4]->visibility(), true);

  const auto* slider = dynamic_cast<const SliderAttributes*>(layout.controls[5].get());
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->thumbImage, "thumb.png");
  EXPECT_EQ(slider->visibility(), std::nullopt) << "a slider ignores \"visible\"";
  // The same arithmetic: [1, 2, 3, 4] gives {1, 2, 1 + 3, 2 + 4}.
  EXPECT_EQ(slider->position(), (ControlRect{1, 2, 4, 6}));
}

// A bad member stops the reading: what came before stays, the reason is logged.
TEST(LayoutDescription, MalformedFilesGiveAPartialLayout) {
  struct Case {
    const char* name;
    std::string json;
    bool container;
    std::vector<std::string> names;
  };
  // Each case starts with a good control "ok", which must survive whatever failure follows it.
  const std::string head = "{" + std::string(kContainer) + R"(, "Controlinfo": [{"type": "button", "ctrlname": "ok"},)";
  // A bad pos ends the reading, so "after" is never read. Text that does not parse as JSON (cut
  // short, empty) keeps nothing, not even the container; a missing or non-array Controlinfo keeps
  // the container but no controls; a broken container keeps no container.
  const Case cases[] = {
      {"pos of text",
       head +
           R"({"type": "button", "ctrlname": "bad", "pos": ["1", 2, 3, 4]}, {"type": "button", "ctrlname": "after"}]})",
       true,
       {"ok"}},
      {"short pos", head + R"({"type": "label", "ctrlname": "bad", "pos": [1, 2]}]})", true, {"ok"}},
      {"no ctrlname", head + R"({"type": "label"}]})", true, {"ok"}},
      {"name of number", head + R"({"type": "label", "ctrlname": 5}]})", true, {"ok"}},
      {"no type", head + R"({"ctrlname": "x"}]})", true, {"ok"}},
      {"thumb of number", head + R"({"type": "slider", "ctrlname": "s", "thumbimage": 1}]})", true, {"ok"}},
      {"element not object", head + R"(17]})", true, {"ok"}},
      {"cut short", head + R"({"type": "label", "ctrlname")", false, {}},
      {"no Controlinfo", "{" + std::string(kContainer) + "}", true, {}},
      {"Controlinfo object", "{" + std::string(kContainer) + R"(, "Controlinfo": {"type": "label"}})", true, {}},
      {"container member missing", R"({"Containerinfo": {"containname": "pic"}, "Controlinfo": []})", false, {}},
      {"container width text",
       R"({"Containerinfo": {"containname": "p", "width": "4"}, "Controlinfo": []})",
       false,
       {}},
      {"not an object", "[1, 2]", false, {}},
      {"empty", "", false, {}},
  };
  for (const auto& c : cases) {
    DebugCapture log;
    const auto layout = parseLayoutDescription(c.json, "broken.json");
    EXPECT_EQ(layout.status, LayoutReadStatus::partial) << c.name;
    EXPECT_EQ(layout.container.has_value(), c.container) << c.name;
    EXPECT_EQ(layout.controlNames(), c.names) << c.name;
    EXPECT_FALSE(layout.error.empty()) << c.name;
    // Each failure is logged with the "layout: <name>: " prefix.
    EXPECT_TRUE(log.contains("layout: broken.json: ")) << c.name;
  }
}

TEST(LayoutDescription, ReadsFromTheFolderAndReportsAMissingFile) {
  test::TempDir dir;
  dir.write("K87/Position/KBKey.json", "{" + std::string(kContainer) + R"(, "Controlinfo": []})");
  // The file is named with a leading '/' under the device folder.
  EXPECT_EQ(readLayoutDescription(dir / "K87", "/Position/KBKey.json").status, LayoutReadStatus::complete);
  DebugCapture log;
  const auto missing = readLayoutDescription(dir / "K87", "/Position/KBlight.json");
  // A missing file has its own status, distinct from partial, and leaves no container.
  EXPECT_EQ(missing.status, LayoutReadStatus::missingFile);
  EXPECT_FALSE(missing.container);
  EXPECT_TRUE(log.contains("KBlight.json"));
}

TEST(LayoutDescription, ADamagedFileIsReportedAndKeptAside) {
  for (const std::string& text :
       {std::string("{\"Containerinfo\": "), std::string(5000, '[') + std::string(5000, ']')}) {
    // The shared notice list is cleared so that only this case's notice is counted.
    FileNotices::instance().clear();
    test::TempDir dir;
    dir.write("K87/Position/KBKey.json", text);
    const auto layout = readLayoutDescription(dir / "K87", "/Position/KBKey.json");
    EXPECT_EQ(layout.status, LayoutReadStatus::partial);
    EXPECT_FALSE(layout.error.empty());
    const auto notices = FileNotices::instance().take();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].file, dir / "K87/Position/KBKey.json");
    EXPECT_FALSE(notices[0].keptAside.empty());
  }
}

}  // namespace
}  // namespace qel
