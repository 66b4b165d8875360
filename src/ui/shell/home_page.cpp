/*
 * Builds the home page's device cards inside the layout's "device_list" widget and keeps them
 * current. attach() picks the list widget and drops the cards. showDevices() rebuilds every card
 * in a three-column grid, naming each button and unit box after the device's catalogue index, so
 * indexOf() and unitIndexOf() can map a control's name back to it. cards_ holds the widgets per
 * index. shown_ holds the last battery percent, low flag and charging mark; showBattery() and
 * showConnection() update it, and showBatteryText() draws it. retranslate() re-applies the
 * tooltips built from language texts.
 */
#include "ui/shell/home_page.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/battery_text.h"
#include "ui/shell/main_window_images.h"
#include "ui/shell/shown_text.h"
#include "ui/toolkit/detach_widget.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_owned.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

constexpr int kColumns = 3;

// Maps devType to a text id; any value outside 1 to 3 falls back to KindDevice.
QString kindTextId(int devType) {
  switch (devType) {
    case 1:
      return QStringLiteral("KindMouse");
    case 2:
      return QStringLiteral("KindKeyboard");
    case 3:
      return QStringLiteral("KindPad");
    default:
      return QStringLiteral("KindDevice");
  }
}

// An absent device shows the absent text whatever online says; only a present device is split into
// connected or offline.
QString stateTextId(bool present, bool online) {
  return QString::fromLatin1(!present ? shell::state_text::kAbsent
                             : online ? shell::state_text::kConnected
                                      : shell::state_text::kOffline);
}

// Unpolishing then polishing makes the style sheet re-evaluate selectors on the "present"
// property; setting the property alone does not restyle the widget.
void setPresentProperty(QWidget* widget, bool present) {
  if (!widget) return;
  widget->setProperty("present", present);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace

HomePage::HomePage(Window& window, QString resFolder, QString programFolder, const LanguageTexts& texts)
    : window_(window), texts_(texts), resFolder_(std::move(resFolder)), programFolder_(std::move(programFolder)) {}

void HomePage::attach(QWidget* root) {
  cards_.clear();
  list_ = root ? root->findChild<QWidget*>(QStringLiteral("device_list")) : nullptr;
  // Without a device_list child, the root itself receives the cards.
  if (root && !list_) list_ = root;
}

namespace {

// Returns the number after the prefix, or -1 when the prefix is missing, the rest is not an
// integer, or it is negative. For example, with prefix "p": "p12" gives 12, while "p", "px" and
// "p-3" give -1.
int indexAfter(const QString& name, const char* prefix) {
  if (!name.startsWith(QLatin1String(prefix))) return -1;
  bool ok = false;
  const int index = name.mid(int(qstrlen(prefix))).toInt(&ok);
  return ok && index >= 0 ? index : -1;
}

}  // namespace

int HomePage::indexOf(const QString& buttonName) { return indexAfter(buttonName, kButtonPrefix); }

int HomePage::unitIndexOf(const QString& choiceName) { return indexAfter(choiceName, kUnitPrefix); }

void HomePage::showDevices(const std::vector<shell::DeviceListItem>& items) {
  if (!list_) return;
  // Rebuilt whole: a device change is rare and the list is short.
  for (QWidget* old : list_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) detachAndDeleteLater(*old);
  delete list_->layout();
  cards_.clear();
  auto* grid = qtOwned<QGridLayout>(list_.data());
  grid->setContentsMargins(0, 8, 0, 0);
  grid->setSpacing(16);
  grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  int position = 0;
  for (const auto& item : items) {
    auto* frame = qtOwned<QFrame>(list_.data());
    frame->setObjectName(QStringLiteral("device_card"));
    frame->setFixedSize(222, 236);
    auto* column = qtOwned<QVBoxLayout>(frame);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(6);

    auto* button = qtOwned<QToolButton>(frame);
    button->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kButtonPrefix)).arg(item.index));
    button->setCursor(Qt::PointingHandCursor);
    QIcon icon;
    // Each of the three images goes into its matching icon mode; an image whose path does not
    // resolve is left out of the icon.
    for (const auto& [path, mode] :
         {std::pair{item.normalImage, QIcon::Normal}, std::pair{item.hotImage, QIcon::Active},
          std::pair{item.pushedImage, QIcon::Selected}}) {
      const QString file = resolveImagePath(resFolder_, QString::fromStdString(path));
      if (!file.isEmpty()) icon.addFile(file, QSize(), mode);
    }
    button->setIcon(icon);
    button->setIconSize(QSize(190, 100));
    button->setFixedHeight(108);
    const QString displayName = QString::fromStdString(item.displayName);
    button->setToolTip(languageText(texts_, QStringLiteral("ConfigureDevice")).arg(displayName));
    column->addWidget(button, 0, Qt::AlignHCenter);

    auto* kind = qtOwned<QLabel>(frame);
    kind->setObjectName(QStringLiteral("device_kind"));
    showTextOf(*kind, texts_, kindTextId(item.devType));
    column->addWidget(kind);
    auto* name = qtOwned<QLabel>(displayName, frame);
    name->setObjectName(QStringLiteral("device_name"));
    column->addWidget(name);

    // A unit chooser appears only when the device has more than one unit, and the current unit is
    // selected by its text.
    if (item.units.size() > 1) {
      auto* units = qtOwned<QComboBox>(frame);
      units->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(kUnitPrefix)).arg(item.index));
      units->setToolTip(languageText(texts_, QStringLiteral("UnitInUse")));
      for (const auto& unit : item.units) units->addItem(QString::fromStdString(unit));
      units->setCurrentText(QString::fromStdString(item.unit));
      column->addWidget(units);
    }

    auto* row = qtOwned<QHBoxLayout>();
    auto* connection = qtOwned<QLabel>(frame);
    connection->setObjectName(QStringLiteral("device_connection"));
    connection->setFixedSize(24, 24);
    connection->setScaledContents(true);
    row->addWidget(connection);
    auto* state = qtOwned<QLabel>(frame);
    state->setObjectName(QStringLiteral("device_state"));
    showTextOf(*state, texts_, stateTextId(item.present, item.online));
    row->addWidget(state, 1);
    column->addLayout(row);

    auto* batteryRow = qtOwned<QHBoxLayout>();
    auto* battery = qtOwned<QProgressBar>(frame);
    battery->setObjectName(QStringLiteral("device_battery"));
    battery->setTextVisible(false);
    battery->setRange(0, 100);
    batteryRow->addWidget(battery, 1);
    auto* batteryText = qtOwned<QLabel>(QStringLiteral("--"), frame);
    batteryText->setObjectName(QStringLiteral("device_battery_text"));
    batteryRow->addWidget(batteryText);
    column->addLayout(batteryRow);
    // The battery and connection widgets are hidden for an absent device.
    battery->setVisible(item.present);
    batteryText->setVisible(item.present);
    connection->setVisible(item.present);

    setPresentProperty(frame, item.present);
    setPresentProperty(state, item.present);
    // Cards fill rows left to right: position 3, the fourth card, lands at row 1, column 0.
    grid->addWidget(frame, position / kColumns, position % kColumns);
    ++position;
    window_.adopt(*frame);
    cards_.insert(item.index, Card{frame, connection, state, battery, batteryText, displayName});
    // A present device's card shows any reading kept in shown_ from before the rebuild. An absent
    // device's reading is dropped so it does not reappear when the device returns.
    if (item.present) {
      showBatteryText(item.index);
    } else {
      shown_.remove(item.index);
    }
  }
}

void HomePage::showConnection(std::size_t index, const QString& image, bool online, std::optional<bool> charging) {
  const auto it = cards_.find(index);
  // Indexes without a card are ignored. Showing a connection always shows the device as present; a
  // given charging value is stored and redrawn.
  if (it == cards_.end() || !it->connection) return;
  it->connection->setPixmap(loadPixmap(programFolder_, image, QSize(48, 48)));
  if (it->state) showTextOf(*it->state, texts_, stateTextId(true, online));
  if (charging) {
    // operator[] creates a default entry if none exists, so a charging value alone can start a
    // stored reading.
    shown_[index].charging = *charging;
    showBatteryText(index);
  }
}

void HomePage::retranslate() {
  const QString configure = languageText(texts_, QStringLiteral("ConfigureDevice"));
  for (auto it = cards_.cbegin(); it != cards_.cend(); ++it) {
    if (!it->frame) continue;
    const QString buttonName = QStringLiteral("%1%2").arg(QLatin1String(kButtonPrefix)).arg(it.key());
    if (auto* button = it->frame->findChild<QToolButton*>(buttonName))
      button->setToolTip(configure.arg(it->displayName));
    // Any combo box in the card is the unit chooser, the only one showDevices() adds.
    if (auto* units = it->frame->findChild<QComboBox*>()) {
      units->setToolTip(languageText(texts_, QStringLiteral("UnitInUse")));
    }
  }
}

void HomePage::showBattery(std::size_t index, int percent, bool low) {
  if (!cards_.contains(index)) return;
  // Readings are only kept for indexes that have a card.
  Shown& shown = shown_[index];
  shown.percent = percent;
  shown.low = low;
  showBatteryText(index);
}

void HomePage::showBatteryText(std::size_t index) {
  const auto it = cards_.find(index);
  const auto shown = shown_.constFind(index);
  // Nothing is drawn until both a card with its battery widgets and a stored reading exist.
  if (it == cards_.end() || !it->battery || !it->batteryText || shown == shown_.cend()) return;
  const QString mark = shown->charging ? QStringLiteral(" ⚡") : QString();
  const QString reading = QString::fromStdString(shell::batteryText(shown->percent));
  // A negative percent updates only the text; the bar's value and colour keep their previous
  // state.
  if (shown->percent < 0) {
    it->batteryText->setText(reading + mark);
    return;
  }
  it->battery->setValue(shown->percent);
  // A low reading turns the bar's chunk red; an empty style sheet restores the default look.
  it->battery->setStyleSheet(shown->low ? QStringLiteral("QProgressBar::chunk { background: #ff4d5e; }") : QString());
  it->batteryText->setText(reading + mark);
}

}  // namespace qel::ui
