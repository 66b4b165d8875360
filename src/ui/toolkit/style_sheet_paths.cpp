/*
 * Rewrites each relative url(...) in a style sheet as a quoted absolute path under base and copies
 * the text between matches unchanged; the widget overload does this for a widget and all its
 * descendants.
 */
#include "ui/toolkit/style_sheet_paths.h"

#include <QRegularExpression>
#include <QWidget>

namespace qel::ui {

QString resolveStyleSheetPaths(const QString& sheet, const QDir& base) {
  if (!sheet.contains(QLatin1String("url("), Qt::CaseInsensitive)) return sheet;
  // Group 1 is an optional quote that \1 must repeat; group 2 is the path. For example, url(
  // 'img/a.png' ) with base /skins/x becomes url("/skins/x/img/a.png").
  static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(["']?)([^"')]+)\1\s*\))re"),
                                      QRegularExpression::CaseInsensitiveOption);
  // Two or more characters must precede the colon, so a one-letter drive prefix does not count as
  // a scheme.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  QString result;
  qsizetype done = 0;
  for (auto it = url.globalMatch(sheet); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    const QString path = match.captured(2).trimmed();
    result += sheet.mid(done, match.capturedStart() - done);
    if (path.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(path) || scheme.match(path).hasMatch()) {
      result += match.captured(0);
    } else {
      result += QStringLiteral("url(\"%1\")").arg(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    done = match.capturedEnd();
  }
  return result + sheet.mid(done);
}

void resolveStyleSheetPaths(QWidget& widget, const QDir& base) {
  QList<QWidget*> widgets = widget.findChildren<QWidget*>();
  widgets.prepend(&widget);
  for (QWidget* each : widgets) {
    const QString sheet = each->styleSheet();
    if (sheet.isEmpty()) continue;
    const QString resolved = resolveStyleSheetPaths(sheet, base);
    // Only a changed sheet is set, since setting one makes Qt re-polish the widget.
    if (resolved != sheet) each->setStyleSheet(resolved);
  }
}

}  // namespace qel::ui
