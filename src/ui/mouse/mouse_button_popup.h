#pragma once
// The mouse page's button popup (layout "PopMouseKey.xml", window "PopMouseKeyWnd"):
// on the left the mouse's buttons ("ver_mousekeysel", options "opt_MouseKeySel_Click%d",
// shown as the device's "/MouseDock/MouseKeySel.json" says), on the right the function
// lists ("opt_MouseFnList%d" and "opt_MouseFnListMacro") with their items
// ("ItemMouse_<value>", made from the function table) and the macros of the macro
// store ("tre_MouseFnMacro"). "popok" hands the chosen function of the selected
// button to the page; "btn_MouseFnDefault" chooses the button's default function;
// "popcancel", "btn_close" and Escape close without a choice.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/language_file.h"
#include "mouse/mouse_model.h"
#include "ui/toolkit/window.h"

namespace qel::macro {
class MacroStore;
}

namespace qel::ui {

struct MouseButtonChoice {
  int button = 0;  // page button index
  int value = 0;
  std::string groupId;  // the macro's, for values of 120 and above
  std::string macroId;

  bool operator==(const MouseButtonChoice&) const = default;
};

struct MouseButtonPopupSetup {
  const mouse::MouseModel* model = nullptr;  // must outlive the popup
  int profile = 0;
  int button = 0;
  const macro::MacroStore* macros = nullptr;  // null: no macro list
  std::filesystem::path deviceFolder;         // for the button list's layout description
  const LanguageTexts* texts = nullptr;
};

// What a button shows for its binding: the language's name of the function (the
// English name without one), or the macro's name the model keeps ("M:..." ).
QString mouseFunctionText(const LanguageTexts* texts, const mouse::MouseButtonBinding& binding);

class MouseButtonPopup : public Window {
  Q_OBJECT

 public:
  static constexpr const char* kLayoutName = "PopMouseKey.xml";
  static constexpr const char* kWindowName = "PopMouseKeyWnd";
  // The item of a function value in the lists.
  static QString itemName(int value) { return QStringLiteral("ItemMouse_%1").arg(value); }

  explicit MouseButtonPopup(MouseButtonPopupSetup setup, QWidget* parent = nullptr);

  bool open(const LayoutLoader& loader, QString* error = nullptr);

  // Called with the choice when "popok" is clicked with one.
  void setOnChosen(std::function<void(const MouseButtonChoice&)> onChosen) { onChosen_ = std::move(onChosen); }
  // Called once when the popup closes.
  void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

  int button() const { return button_; }
  const std::optional<MouseButtonChoice>& pending() const { return pending_; }
  bool finished() const { return finished_; }

  void notify(const Notification& notification) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString text(std::string_view id, std::string_view fallback) const;
  void buildItems();
  void buildMacroTree();
  void showButtons();
  void selectButton(int button);
  void showChoice(int value, const std::string& groupId, const std::string& macroId);
  void selectList(int list);
  void choose(int value, std::string groupId = {}, std::string macroId = {});
  const mouse::MouseButtonBinding* binding(int button) const;
  void finish(bool accepted);

  MouseButtonPopupSetup setup_;
  int button_ = 0;
  std::optional<MouseButtonChoice> pending_;
  std::function<void(const MouseButtonChoice&)> onChosen_;
  std::function<void()> onFinished_;
  bool finished_ = false;
  int updating_ = 0;
};

}  // namespace qel::ui
