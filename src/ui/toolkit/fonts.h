#pragma once
// The languages' extra fonts ("res/Language/ExFont.json"), registered with the
// toolkit's font database for the life of the program and removed at exit. A font
// that cannot be registered is skipped with a debug line; the others still are.

#include <QList>
#include <QStringList>
#include <filesystem>

namespace qel::ui {

class PrivateFonts {
 public:
  PrivateFonts() = default;
  ~PrivateFonts();
  PrivateFonts(const PrivateFonts&) = delete;
  PrivateFonts& operator=(const PrivateFonts&) = delete;

  // Registers every font of the list below the program folder; returns how many were.
  int load(const std::filesystem::path& programFolder);
  // Removes every font registered here (also done by the destructor).
  void unload();

  int count() const { return static_cast<int>(ids_.size()); }
  // The families the registered files brought.
  QStringList families() const;

 private:
  QList<int> ids_;
};

}  // namespace qel::ui
