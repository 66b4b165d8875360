#pragma once
// What the keyboard page asks of the user outside its own controls: a file to import
// or export, a colour, a message to read, and a yes or no before replacing settings. Each is a function the page may be
// given, so tests can answer in place of the user; by default the files come from Qt's own (non-native) file dialog,
// the colour from the program's colour popup, and a message from a message box.

#include <QRgb>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "messaging/message_hub.h"

class QWidget;

namespace qel {
class LanguageTexts;
}

namespace qel::ui {

enum class KeyboardFileDialog {
  ImportConfig,  // open "*.KB.Config"
  ExportConfig,  // save "*.KB.Config" (default extension "Config")
  ImportMatrix,  // open "*.ini"
};

// The chosen file, or nullopt when the user cancelled.
using KeyboardFileChooser =
    std::function<std::optional<std::filesystem::path>(KeyboardFileDialog kind, QWidget* parent)>;

// Opens the colour picker for a colour; the chosen colour comes back to the main
// window as message 2025 (wParam = mode, lParam = 0xAARRGGBB), which hands it to the
// page as "popcolor_ok". Nothing comes back when the user cancels.
using KeyboardColourPicker =
    std::function<void(QWidget* parent, QRgb initial, int mode, MessageHub* hub, WindowId mainWindow)>;

// Shows the language text of an id to the user.
using KeyboardMessageSink = std::function<void(QWidget* parent, const QString& textId, const QString& text)>;

// Asks the user whether to go on with what the text says; true to go on.
using KeyboardConfirmation = std::function<bool(QWidget* parent, const QString& text)>;

inline constexpr int kKeyboardColourMode = 2;  // the colour picker's mode for the keyboard page

KeyboardFileChooser defaultKeyboardFileChooser();
KeyboardMessageSink defaultKeyboardMessageSink();
KeyboardConfirmation defaultKeyboardConfirmation();

}  // namespace qel::ui
