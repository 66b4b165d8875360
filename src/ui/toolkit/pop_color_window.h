#pragma once
// The colour popup (`CPopColorWnd`, layout "PopColor.xml", window "PopColorWnd"): a
// palette, eight fixed and eight user colours from the mode's colour file, and the
// colour typed as hexadecimal or as red, green and blue. "popok" keeps the user
// colours and posts message 2025 to the owner (wParam the mode, lParam the colour
// 0xAARRGGBB); the main window hands it to the page in front as "popcolor_ok".
// "popcancel", "btn_close" and Escape close it without a result.
//
// Pages open it with openColourPopup(); mode 2 is the keyboard page's, any other
// mode the mouse page's (each keeps its own colour file).

#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/language_file.h"
#include "mouse/colour_picker.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

class ColorPalette;

class CPopColorWnd : public Window {
  Q_OBJECT

 public:
  static constexpr const char* kLayoutName = "PopColor.xml";
  static constexpr const char* kWindowName = "PopColorWnd";

  // programFolder holds res/ (where the colour files are); owner gets the result.
  CPopColorWnd(const std::filesystem::path& programFolder, int mode, std::uint32_t initialColour, WindowId owner,
               QtMessageHub* hub, QWidget* parent = nullptr);

  bool open(const LayoutLoader& loader, const LanguageTexts* texts, QString* error = nullptr);

  const mouse::ColourPicker& picker() const { return picker_; }
  bool finished() const { return finished_; }
  bool accepted() const { return accepted_; }
  // Called once when the popup closes (true after "popok").
  void setOnFinished(std::function<void(bool)> onFinished) { onFinished_ = std::move(onFinished); }

  void notify(const Notification& notification) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  void showSlots();
  void showEdits();
  void typedHex();
  void typedRgb();
  void accept();
  void finish(bool accepted);

  mouse::ColourPicker picker_;
  WindowId owner_;
  std::function<void(bool)> onFinished_;
  bool finished_ = false;
  bool accepted_ = false;
};

// Opens the popup over owner (the main window: the result goes to it), application
// modal; Qt deletes it when it closes. Null when its layout cannot be loaded.
CPopColorWnd* openColourPopup(Window& owner, const LayoutLoader& loader, const LanguageTexts* texts,
                              const std::filesystem::path& programFolder, int mode, std::uint32_t colour);

}  // namespace qel::ui
