#pragma once
// The key popup of the keyboard page (layout "KBKeyPopup.xml"): the functions a key
// can take, on tabs (keys, media, lighting, other functions, macros), plus "disable"
// ("ItemValue0xFF_NoFunction") and "restore default". A function's button is named
// by its item name ("ItemValue0x12F_Mute"); a click yields its code and label. The
// popup tells its owner the choice once and closes.

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/language_file.h"
#include "ui/keyboard/key_popup_items.h"
#include "ui/toolkit/window.h"

class QListWidget;

namespace qel::ui {

struct KeyPopupMacro {
  std::string groupId;
  std::string macroId;
  QString groupName;
  QString macroName;
};

// What the popup shows.
struct KeyPopupContent {
  QString keyName;    // the key, as the title shows it
  QString layerName;  // the edited layer
  QString currentText;
  KeyCode currentCode = 0;
  std::string currentGroupId;  // the bound macro, when the key plays one
  std::string currentMacroId;
  KeyPopupLists lists;
  std::vector<KeyPopupMacro> macros;  // in the store's order, grouped
};

struct KeyPopupChoice {
  enum class Kind { Function, Macro, Default };
  Kind kind = Kind::Function;
  KeyCode code = 0;     // Function
  std::string label;    // Function
  std::string groupId;  // Macro
  std::string macroId;  // Macro
};

class KeyPopupWindow : public Window {
 public:
  static constexpr const char* kLayoutName = "KBKeyPopup.xml";
  static constexpr const char* kDefaultButton = "btn_KeyPop_Default";
  static constexpr const char* kMacroList = "list_KeyPop_Macro";
  // The tab options, in the order of the stacked pages of "tab_KeyPop".
  static constexpr const char* kTabOptions[] = {"opt_KeyPop_Keys", "opt_KeyPop_Media", "opt_KeyPop_Light",
                                                "opt_KeyPop_Func", "opt_KeyPop_Macro"};
  static constexpr int kMacroTab = 4;

  explicit KeyPopupWindow(QtMessageHub* hub = nullptr, QWidget* parent = nullptr);

  bool open(const LayoutLoader& loader, const LanguageTexts& texts, const KeyPopupContent& content,
            QString* error = nullptr);
  void setOnChoice(std::function<void(const KeyPopupChoice&)> onChoice) { onChoice_ = std::move(onChoice); }
  // Called once when the popup closes, chosen or not.
  void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

  void selectTab(int tab);
  int currentTab() const;

  void notify(const Notification& notification) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void fillFunctions(const LanguageTexts& texts, const KeyPopupContent& content);
  void fillMacros(const LanguageTexts& texts, const KeyPopupContent& content);
  void choose(const KeyPopupChoice& choice);
  void finish();

  std::function<void(const KeyPopupChoice&)> onChoice_;
  std::function<void()> onClosed_;
  std::vector<std::optional<KeyPopupMacro>> macroRows_;  // per row of the macro list; group rows hold none
  bool finished_ = false;
  int updating_ = 0;
};

}  // namespace qel::ui
