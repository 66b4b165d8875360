#pragma once
// Where an image named by the program or a layout really is. The program names its
// pictures as ".png" files ("res/Home/UsbConnect.png"); the shipped pictures are
// drawn as SVG under the same stem, so a ".png" that does not exist is looked for
// as ".svg". A skin may still ship real PNG files, which then win.

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qel::ui {

// path is absolute or relative to base (the program folder, or "res/" for catalogue images).
QString resolveImagePath(const QString& base, const QString& path);
QIcon loadIcon(const QString& base, const QString& path);
// Rendered at the given size (SVG stays sharp); a null pixmap when missing.
QPixmap loadPixmap(const QString& base, const QString& path, const QSize& size);

}  // namespace qel::ui
