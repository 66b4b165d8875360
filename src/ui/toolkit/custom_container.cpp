#include "ui/toolkit/custom_container.h"

#include <QVBoxLayout>

#include "ui/toolkit/detach_widget.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {

CustomContainer::CustomContainer(QWidget* parent) : QFrame(parent) {}

void CustomContainer::setContent(std::unique_ptr<QWidget> content) {
  if (content_) {
    if (layout()) layout()->removeWidget(content_);
    detachAndDeleteLater(*content_);
  }
  content_ = content.get();
  if (!content) return;
  // The layout comes with the first content: a skin may give the container a layout of its own.
  if (!layout()) {
    auto* fill = qtOwned<QVBoxLayout>(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
  }
  layout()->addWidget(content.release());
}

}  // namespace qel::ui
