#pragma once
// A skin's style sheets name their pictures relative to the skin folder, as the
// layouts do, so a skin can be copied or renamed whole. Qt would read such a path
// against the working folder; the loader makes it absolute first.

#include <QDir>
#include <QString>

class QWidget;

namespace qel::ui {

// The sheet with every relative url(...) made absolute against base; absolute
// paths, Qt resources (":/...") and addresses with a scheme stay as they are.
QString resolveStyleSheetPaths(const QString& sheet, const QDir& base);

// The same for the style sheet of widget and of every widget inside it.
void resolveStyleSheetPaths(QWidget& widget, const QDir& base);

}  // namespace qel::ui
