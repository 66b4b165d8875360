// The UI side of languages, fonts and layout description files.

#include <gtest/gtest.h>

#include <QAction>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/layout_description.h"
#include "platform/debug_log.h"
#include "support/temp_dir.h"
#include "ui/toolkit/fonts.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/layout_description_apply.h"

namespace qel::ui {
namespace {

namespace fs = std::filesystem;

// Needs a real font from the system. The list names one file that is not a font, one file that
// does not exist and one valid copy.
TEST(PrivateFonts, RegistersListedFontsSkipsBadOnesAndRemovesThemAll) {
  const fs::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(fs::exists(system)) << "the font package of scripts/setup is missing";
  test::TempDir dir;
  fs::create_directories(dir / "res/Font");
  fs::copy_file(system, dir / "res/Font/Extra.ttf");
  dir.write("res/Font/broken.ttf", "not a font");
  dir.write("res/Language/ExFont.json",
            R"({"Font": [{"FontName": "Broken", "FontPath": "broken.ttf"}, {"FontName": "Gone", "FontPath": "gone.ttf"},
                         {"FontName": "DejaVu Sans", "FontPath": "Extra.ttf"}]})");
  DebugCapture log;
  PrivateFonts fonts;
  // Of the three entries, only the valid copy registers, so load returns 1.
  EXPECT_EQ(fonts.load(dir.path()), 1);
  EXPECT_TRUE(fonts.families().contains(QStringLiteral("DejaVu Sans")));
  EXPECT_TRUE(log.contains("broken.ttf"));
  // Unloading removes every registered font, leaving no count and no families.
  fonts.unload();
  EXPECT_EQ(fonts.count(), 0);
  EXPECT_TRUE(fonts.families().isEmpty());
}

TEST(LanguageTexts, ControlsWithATextIdTakeTheirTextAndAdjustments) {
  QWidget root;
  root.setProperty(kTextIdProperty, QStringLiteral("Setting"));
  auto* label = new QLabel(&root);  // owned by root
  label->setObjectName(QStringLiteral("lab"));
  label->setProperty(kTextIdProperty, QStringLiteral("Missing"));
  auto* action = new QAction(&root);
  action->setProperty(kTextIdProperty, QStringLiteral("Setting"));
  auto* button = new QPushButton(QStringLiteral("kept"), &root);
  button->setObjectName(QStringLiteral("opt_routine"));
  // The text keys are lower case while the controls carry capitalized ids, so the lookup this test
  // expects ignores case. The French file has no "missing" text, so the label falls back to the
  // English one.
  LanguageFile english;
  english.texts["setting"] = "Settings";
  english.texts["missing"] = "Only English";
  LanguageFile french;
  french.texts["setting"] = "Paramètres";
  french.controls = {{"opt_routine", 3}, {"nothing", 1}};
  // Three targets carry a text id (root, label, action), giving 3. The button has no id and keeps
  // its own text.
  EXPECT_EQ(applyLanguageTexts(root, LanguageTexts::fromFiles(french, english, 2)), 3);
  applyControlAdjustments(root, LanguageTexts::fromFiles(french, english, 2));
  EXPECT_EQ(root.windowTitle(), "Paramètres");
  EXPECT_EQ(label->text(), "Only English");
  EXPECT_EQ(action->text(), "Paramètres");
  EXPECT_EQ(button->text(), "kept");
  // The controls entry sets this button's font index. The "nothing" entry matches no widget and
  // has no effect.
  EXPECT_EQ(button->property(kFontIndexProperty).toInt(), 3);
}

TEST(LayoutDescriptionApply, PlacesShowsAndDecoratesNamedControls) {
  QWidget page;
  page.setObjectName(QStringLiteral("page"));
  auto* picture = new QWidget(&page);  // Qt children of page from here on
  picture->setObjectName(QStringLiteral("pic"));
  auto* column = new QVBoxLayout(picture);
  auto* inLayout = new QPushButton(picture);
  inLayout->setObjectName(QStringLiteral("btn_in_layout"));
  column->addWidget(inLayout);
  auto* kept = new QPushButton(picture);
  kept->setObjectName(QStringLiteral("btn_kept"));
  kept->setGeometry(1, 2, 3, 4);
  auto* slider = new QSlider(picture);
  slider->setObjectName(QStringLiteral("slider_x"));

  // Lists four controls. The last one names a widget that does not exist on the page.
  const auto layout = parseLayoutDescription(R"({
      "Containerinfo": {"containname": "pic", "width": 300, "height": 200, "bkimage": "kb.png",
                        "normalimage": "", "overimage": "", "downimage": ""},
      "Controlinfo": [
        {"type": "button", "ctrlname": "btn_in_layout", "visible": "true", "pos": [10, 20, 30, 40]},
        {"type": "button", "ctrlname": "btn_kept", "visible": "false"},
        {"type": "slider", "ctrlname": "slider_x", "thumbimage": "thumb.png", "visible": "false"},
        {"type": "label", "ctrlname": "no_such_control", "pos": [0, 0, 1, 1]}]})",
                                             "test");
  ASSERT_EQ(layout.status, LayoutReadStatus::complete);
  page.show();
  // Four controls are listed but the result is 3, because the entry whose widget is missing is
  // left out.
  EXPECT_EQ(applyLayoutDescription(page, layout, QStringLiteral("/skin")), 3);
  EXPECT_EQ(inLayout->geometry(), QRect(10, 20, 30, 40));
  // A placed control is taken out of its layout so the layout cannot override the given geometry.
  EXPECT_EQ(column->indexOf(inLayout), -1) << "a placed control floats";
  EXPECT_FALSE(kept->isVisible());
  // With no pos, the geometry stays as it was set, and visible "false" still hides the control.
  EXPECT_EQ(kept->geometry(), QRect(1, 2, 3, 4));
  EXPECT_TRUE(slider->isVisible()) << "a slider ignores visible";
  // Image names are joined to the skin folder passed in.
  EXPECT_TRUE(slider->styleSheet().contains(QStringLiteral("/skin/thumb.png")));
  EXPECT_TRUE(picture->styleSheet().contains(QStringLiteral("/skin/kb.png")));
  // The container's width and height become its minimum size.
  EXPECT_EQ(picture->minimumSize(), QSize(300, 200));

  DebugCapture log;
  auto missing = parseLayoutDescription(R"({"Containerinfo": {"containname": "gone", "width": 1, "height": 1,
      "bkimage": "", "normalimage": "", "overimage": "", "downimage": ""}, "Controlinfo": []})",
                                        "test");
  // When the container cannot be found, nothing is applied and the warning checked below is
  // logged.
  EXPECT_EQ(applyLayoutDescription(page, missing, QStringLiteral("/skin")), 0);
  EXPECT_TRUE(log.contains("背景图片设置异常 未找到控件"));
}

}  // namespace
}  // namespace qel::ui
