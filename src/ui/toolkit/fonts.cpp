/*
 * Registers each font file named in the language font list with the application font database. It
 * keeps the ids it gets back and removes those ids again on unload or destruction.
 */
#include "ui/toolkit/fonts.h"

#include <QFontDatabase>
#include <QString>

#include "app/language_fonts.h"
#include "app/language_table.h"
#include "platform/debug_log.h"

namespace qel::ui {

PrivateFonts::~PrivateFonts() { unload(); }

int PrivateFonts::load(const std::filesystem::path& programFolder) {
  int loaded = 0;
  for (const auto& entry : readFontList(fontListPath(programFolder))) {
    const auto path = fontFilePath(programFolder, entry);
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(path.string()));
    // A negative id means the file was not registered, so it is neither kept nor counted.
    if (id < 0) {
      debugLog("fonts: cannot register " + path.string() + " (" + entry.faceName + ")");
      continue;
    }
    ids_.push_back(id);
    ++loaded;
  }
  return loaded;
}

void PrivateFonts::unload() {
  for (const int id : ids_) QFontDatabase::removeApplicationFont(id);
  ids_.clear();
}

QStringList PrivateFonts::families() const {
  QStringList all;
  for (const int id : ids_) all << QFontDatabase::applicationFontFamilies(id);
  return all;
}

}  // namespace qel::ui
