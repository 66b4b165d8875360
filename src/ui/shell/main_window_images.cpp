/*
 * Locates an image from a base folder and a relative or absolute name, then builds an icon or a
 * pixmap from it; each comes back null when nothing is found.
 */
#include "ui/shell/main_window_images.h"

#include <QDir>
#include <QFileInfo>

namespace qel::ui {

QString resolveImagePath(const QString& base, const QString& path) {
  if (path.isEmpty()) return {};
  const QString full = QFileInfo(path).isAbsolute() ? path : QDir(base).filePath(path);
  if (QFileInfo::exists(full)) return full;
  if (full.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
    // chopped(4) drops ".png", so a missing "res/Home/Logo.png" is tried again as
    // "res/Home/Logo.svg".
    const QString svg = full.chopped(4) + QLatin1String(".svg");
    if (QFileInfo::exists(svg)) return svg;
  }
  return {};
}

QIcon loadIcon(const QString& base, const QString& path) {
  const QString found = resolveImagePath(base, path);
  return found.isEmpty() ? QIcon() : QIcon(found);
}

QPixmap loadPixmap(const QString& base, const QString& path, const QSize& size) {
  const QIcon icon = loadIcon(base, path);
  return icon.isNull() ? QPixmap() : icon.pixmap(size);
}

}  // namespace qel::ui
