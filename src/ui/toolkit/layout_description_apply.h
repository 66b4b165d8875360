#pragma once
// Places a page's controls after its layout description file: the container gets its
// background picture, each named control its visibility, its rectangle and (a slider)
// its thumb picture. A positioned control floats: it leaves its parent's layout and
// sits at the rectangle within its parent. Names without a control are skipped.

#include <QString>

#include "app/layout_description.h"

class QWidget;

namespace qel::ui {

// imageFolder: what the description's image names are relative to. Returns how many
// controls were found and updated.
int applyLayoutDescription(QWidget& root, const LayoutDescription& layout, const QString& imageFolder);

}  // namespace qel::ui
