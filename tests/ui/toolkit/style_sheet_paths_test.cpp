// A skin's style sheet names its pictures relative to the skin folder; only those
// paths change, every other url stays as written.

#include "ui/toolkit/style_sheet_paths.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

TEST(StyleSheetPathsTest, RelativePicturesAreTakenFromTheSkinFolder) {
  // Resolution works on the path text alone, so this folder does not need to exist.
  const QDir skin(QStringLiteral("/opt/qel/res/res_black"));
  const struct {
    const char* sheet;
    const char* resolved;
  } rows[] = {
      {"QCheckBox::indicator:checked { image: url(Controls/check.svg); }",
       "QCheckBox::indicator:checked { image: url(\"/opt/qel/res/res_black/Controls/check.svg\"); }"},
      {"a { image: url('Controls/a b.svg'); } b { image: URL( \"x.png\" ); }",
       "a { image: url(\"/opt/qel/res/res_black/Controls/a b.svg\"); } b { image: "
       "url(\"/opt/qel/res/res_black/x.png\"); }"},
      {"a { image: url(../res_default/x.svg); }", "a { image: url(\"/opt/qel/res/res_default/x.svg\"); }"},
      {"a { image: url(\"/usr/share/x.svg\"); }", "a { image: url(\"/usr/share/x.svg\"); }"},
      {"a { image: url(:/icons/x.svg); }", "a { image: url(:/icons/x.svg); }"},
      {"a { image: url(file:///tmp/x.svg); }", "a { image: url(file:///tmp/x.svg); }"},
      {"QLabel { color: #fff; }", "QLabel { color: #fff; }"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(resolveStyleSheetPaths(QString::fromUtf8(row.sheet), skin).toStdString(), row.resolved) << row.sheet;
  }
}

// The widget overload resolves the root's sheet and also the sheets of the widgets under it.
TEST(StyleSheetPathsTest, EveryWidgetInsideALayoutIsResolved) {
  QWidget root;
  root.setStyleSheet(QStringLiteral("QWidget { image: url(a.svg); }"));
  // The label is parented to root, so it is found as root's child and is destroyed with it.
  auto* inner = qtOwned<QLabel>(&root);
  inner->setStyleSheet(QStringLiteral("QLabel { image: url(b.svg); }"));
  resolveStyleSheetPaths(root, QDir(QStringLiteral("/skin")));
  EXPECT_EQ(root.styleSheet(), QStringLiteral("QWidget { image: url(\"/skin/a.svg\"); }"));
  EXPECT_EQ(inner->styleSheet(), QStringLiteral("QLabel { image: url(\"/skin/b.svg\"); }"));
}

}  // namespace
}  // namespace qel::ui
