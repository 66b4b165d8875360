#pragma once
// The home page: a card per catalogue device with its picture (normal, hover and
// pressed images from the catalogue), its name, whether it is connected, its
// connection picture and its battery. A card's button is named "dev_<index>" and
// notifies "click" like any control of the window; with several units of its model
// plugged in, the card's "dev_unit_<index>" list chooses the unit ("itemselect").

#include <QHash>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "app/language_file.h"
#include "app/shell_view.h"

class QWidget;
class QFrame;
class QLabel;
class QProgressBar;

namespace qel::ui {

class Window;
class LayoutLoader;

class HomePage {
 public:
  static constexpr const char* kLayoutName = "Home.xml";
  static constexpr const char* kButtonPrefix = "dev_";
  // With two or more units of a model plugged in, the card's choice of unit.
  static constexpr const char* kUnitPrefix = "dev_unit_";

  // resFolder: the folder catalogue images are relative to; programFolder: for
  // the program's own images ("res/Home/..."). texts: the window's current language,
  // which the cards' texts come from (kept by reference: it changes with the language).
  HomePage(Window& window, QString resFolder, QString programFolder, const LanguageTexts& texts);

  // Attaches to the loaded layout (its "device_list").
  void attach(QWidget* root);
  void showDevices(const std::vector<shell::DeviceListItem>& items);
  // A card's link: its image, "Connected" or "Offline", and the charging mark (unset:
  // left as it is), all as the core decided them for both cards.
  void showConnection(std::size_t index, const QString& image, bool online, std::optional<bool> charging);
  void showBattery(std::size_t index, int percent, bool low);
  // The cards' tool tips in the current language (their labels follow with the window's
  // texts, by their ids).
  void retranslate();

  // The catalogue index of a card's button name, or -1.
  static int indexOf(const QString& buttonName);
  // The catalogue index of a card's unit choice, or -1.
  static int unitIndexOf(const QString& choiceName);
  int cardCount() const { return static_cast<int>(cards_.size()); }

 private:
  struct Card {
    QPointer<QFrame> frame;
    QPointer<QLabel> connection;
    QPointer<QLabel> state;
    QPointer<QProgressBar> battery;
    QPointer<QLabel> batteryText;
    QString displayName;  // for the button's tool tip
  };

  // What a present device's card last showed: kept when the list is rebuilt, so that a
  // device change elsewhere does not wipe the battery and charging mark until the next poll.
  struct Shown {
    int percent = -1;
    bool low = false;
    bool charging = false;
  };
  void showBatteryText(std::size_t index);

  Window& window_;
  const LanguageTexts& texts_;
  QString resFolder_;
  QString programFolder_;
  QPointer<QWidget> list_;
  QHash<std::size_t, Card> cards_;
  QHash<std::size_t, Shown> shown_;
};

}  // namespace qel::ui
