#pragma once
// The item editor of the macro page (`CPopMacroSetWnd`, window "MacroMotifyWnd",
// layout "popmacroset.xml"): one event of a macro, to insert or to edit. Its kinds
// are a key ("KeyboardValue", caught from the keyboard while "chk_Modify_KeyboardValue"
// is on), a mouse button ("MouseType"), a pointer move ("XYType"), a scroll
// ("ScrollType") and a pure delay ("DelayType"); each has the delay that follows it.
//
// "btn_Motify_Apply" (or Enter in the delay) keeps the event and tells the main
// window with message 2027, which the page hears as "macsetclose" and then reads
// result(); "btn_Motify_Cancel" and closing tell it with 2035 ("macsetcancel").

#include <cstdint>
#include <optional>

#include "app/language_file.h"
#include "knowledge/key_translator.h"
#include "macro/macro_data.h"
#include "ui/macro/macro_record_capture.h"
#include "ui/toolkit/window.h"

namespace qel::ui {

class PopMacroSetWindow : public Window {
 public:
  static constexpr const char* kLayoutName = "popmacroset.xml";

  enum class Mode { Insert, Edit };
  enum class Kind { None, Keyboard, Mouse, Move, Scroll, Delay };

  // keys names the captured keys and must outlive the popup.
  PopMacroSetWindow(const MacVkAndText& keys, WindowId mainWindow, QtMessageHub* hub, QWidget* parent = nullptr);
  ~PopMacroSetWindow() override;

  // Loads the layout and shows event (edit), or an empty event of kind (insert).
  bool open(const LayoutLoader& loader, const LanguageTexts& texts, Mode mode, Kind kind,
            const std::optional<macro::MacroEvent>& event, QString* error = nullptr);

  // The kind an event is edited as; None for events the editor has no kind for (DPI steps).
  static Kind kindOf(const macro::MacroEvent& event);

  Mode mode() const { return mode_; }
  Kind kind() const { return kind_; }
  // The event the controls describe now; nullopt while they describe none (no kind,
  // or no key caught yet).
  std::optional<macro::MacroEvent> event() const;
  // What "btn_Motify_Apply" kept; nullopt before, or after a cancel.
  const std::optional<macro::MacroEvent>& result() const { return result_; }
  bool finished() const { return finished_; }
  // The widget that grabs the keyboard while a key is caught.
  bool capturing() const { return capture_.running(); }

  void notify(const Notification& notification) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void showItem(const macro::MacroEvent& event);
  void selectKind(Kind kind);
  void showKeyName();
  void keyCaught(const KeyStroke& stroke);
  void setCapturing(bool on);
  void limitEdit(const QString& name, std::uint32_t limit);
  void directionsFromList();
  void listFromDirections();
  void updateApply();
  void apply();
  void finish(int messageId);

  const MacVkAndText& keys_;
  WindowId mainWindow_;
  MacroRecordCapture capture_;
  Mode mode_ = Mode::Insert;
  Kind kind_ = Kind::Keyboard;
  std::uint8_t keyUsage_ = 0;  // 0: no key yet
  std::optional<macro::MacroEvent> result_;
  bool finished_ = false;
  int updating_ = 0;
};

}  // namespace qel::ui
