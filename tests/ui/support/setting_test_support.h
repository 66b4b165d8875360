#pragma once
// What the settings window and its popups need in a test: a program folder with the
// shipped language files and a settings file, the real skin, and a main window that
// records the messages it is sent.

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/language_file.h"
#include "support/temp_dir.h"
#include "ui/toolkit/layout_loader.h"
#include "ui/toolkit/qt_message_hub.h"

namespace qel::test {

struct Received {
  int id = 0;
  std::int64_t wParam = 0;
  std::int64_t lParam = 0;
  std::string text;
  bool operator==(const Received&) const = default;
};

inline void PrintTo(const Received& r, std::ostream* out) {
  *out << r.id << "(" << r.wParam << ", " << r.lParam << (r.text.empty() ? "" : ", " + r.text) << ")";
}

class RecordingMainWindow final : public MessageHandler {
 public:
  explicit RecordingMainWindow(ui::QtMessageHub& hub) : hub_(hub), id_(hub.attach(*this)) {}
  ~RecordingMainWindow() override { hub_.detach(id_); }
  WindowId id() const { return id_; }

  std::int64_t handleMessage(const WindowMessage& message) override {
    Received r{message.id, message.wParam, message.lParam, {}};
    if (const auto* text = std::any_cast<std::shared_ptr<const std::string>>(&message.payload)) r.text = **text;
    received.push_back(r);
    return 0;
  }
  void handleTimer(int) override {}

  // Everything received so far, posted messages included.
  std::vector<Received> take() {
    QCoreApplication::processEvents();
    return std::exchange(received, {});
  }

  std::vector<Received> received;

 private:
  ui::QtMessageHub& hub_;
  WindowId id_;
};

// A program folder: the shipped language files and the given settings.
inline void fillProgramFolder(const TempDir& dir, std::string_view settings) {
  dir.write("res/Set.ini", settings);
  std::filesystem::create_directories(dir / "res/Language");
  for (const char* code : {"lan_en", "lan_cn", "lan_de", "lan_fr", "lan_jp"}) {
    const std::string file = std::string("res/Language/") + code + ".ini";
    std::filesystem::copy_file(sourceDir() / file, dir / file, std::filesystem::copy_options::overwrite_existing);
  }
}

// A real click where a button takes it: on a check box or option that is the
// indicator (its text may end well before the middle of a wide box).
inline void clickButton(QAbstractButton* button) {
  const bool indicator = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
  QTest::mouseClick(button, Qt::LeftButton, {}, indicator ? QPoint(8, button->height() / 2) : button->rect().center());
}

inline ui::LayoutLoader skinLoader(std::string_view skin = "res_default") {
  return ui::LayoutLoader(QString::fromStdString((sourceDir() / "res" / skin).string()));
}

}  // namespace qel::test
