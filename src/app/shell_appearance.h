#pragma once
// The main window's language and skin: the language chosen at start and by the
// settings window, the shared light table, and the switch between the two skin
// folders the settings name.

#include <map>
#include <string>

#include "app/settings.h"
#include "app/shell_view.h"

namespace qel::shell {

// The message shown when the other skin's layout cannot be loaded.
inline constexpr const char* kSkinFailedTextId = "SkinFailed";

class ShellAppearance {
 public:
  ShellAppearance(AppSettings& settings, ShellView& view);

  // Creation: the settings' language and light table.
  void create();
  // "windowinit": the two skin folders to switch between.
  void loadSkins();
  // msg::kChangeLanguage: the language with this code; unknown codes are ignored.
  void changeLanguage(const std::string& code);
  // The other skin folder; false (nothing changed) when there is none to switch to.
  bool switchSkin(int deviceType);

  int language() const { return language_; }
  int pendingLanguage() const { return pendingLanguage_; }
  const std::string& resourceFolder() const { return resourceFolder_; }
  const std::map<std::string, int>& lightTable() const { return lightTable_; }

 private:
  AppSettings& settings_;
  ShellView& view_;
  int language_ = 0;
  int pendingLanguage_ = 0;
  std::string resourceFolder_;
  std::string skinFolder1_, skinFolder2_;
  std::map<std::string, int> lightTable_;
};

}  // namespace qel::shell
