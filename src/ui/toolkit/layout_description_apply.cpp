/*
 * Applies a parsed layout description to a widget tree that is already built. The optional
 * container entry adds a stretched background image and a minimum size to one widget. Each control
 * record is then looked up by object name, and the matching widget may be shown or hidden, moved
 * to a rectangle outside its parent's layout, or, for slider records, given a handle image.
 */
#include "ui/toolkit/layout_description_apply.h"

#include <QDir>
#include <QLayout>
#include <QSlider>
#include <QWidget>

#include "platform/debug_log.h"

namespace qel::ui {
namespace {

QString imagePath(const QString& folder, const std::string& name) {
  return QDir(folder).filePath(QString::fromStdString(name));
}

// Root is checked first because findChild searches only descendants, so a record naming the top
// widget would otherwise never match.
QWidget* find(QWidget& root, const QString& name) {
  if (root.objectName() == name) return &root;
  return root.findChild<QWidget*>(name);
}

void applyContainer(QWidget& root, const ContainerInfo& info, const QString& imageFolder) {
  QWidget* container = find(root, QString::fromStdString(info.containName));
  if (!container) {
    debugLog("背景图片设置异常 未找到控件");
    debugLog("layout: no container \"" + info.containName + "\"");
    return;
  }
  if (info.bkImage.empty()) return;
  // The rule is scoped to the container's own object name so the border-image does not cascade to
  // its children, and it is appended so earlier rules stay in force.
  const QString selector = QStringLiteral("#") + container->objectName();
  container->setStyleSheet(container->styleSheet() +
                           QStringLiteral("\n%1 { border-image: url(\"%2\") 0 0 0 0 stretch stretch; }")
                               .arg(selector, imagePath(imageFolder, info.bkImage)));
  // Both sides must be positive; a description with either side at zero leaves the minimum size
  // unchanged.
  if (info.width > 0 && info.height > 0) container->setMinimumSize(info.width, info.height);
}

// The control is removed only when its parent's layout manages it; a control already outside the
// layout needs only setGeometry.
void floatControl(QWidget& control) {
  QWidget* parent = control.parentWidget();
  if (parent && parent->layout() && parent->layout()->indexOf(&control) >= 0) parent->layout()->removeWidget(&control);
}

}  // namespace

int applyLayoutDescription(QWidget& root, const LayoutDescription& layout, const QString& imageFolder) {
  if (layout.container) applyContainer(root, *layout.container, imageFolder);
  int applied = 0;
  for (const auto& record : layout.controls) {
    QWidget* control = find(root, QString::fromStdString(record->ctrlName));
    if (!control) continue;
    if (const auto visible = record->visibility()) control->setVisible(*visible);
    if (const auto rect = record->position()) {
      floatControl(*control);
      // Rectangles are stored as edges: left 10, top 20, right 110, bottom 70 give a 100 x 50
      // control at (10, 20), and without floatControl the layout would move it back.
      control->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    }
    if (const auto* slider = dynamic_cast<const SliderAttributes*>(record.get());
        slider && !slider->thumbImage.empty()) {
      control->setStyleSheet(
          control->styleSheet() +
          QStringLiteral("\nQSlider::handle { image: url(\"%1\"); }").arg(imagePath(imageFolder, slider->thumbImage)));
    }
    // Every control that was found is counted, even when its record changed nothing.
    ++applied;
  }
  return applied;
}

}  // namespace qel::ui
