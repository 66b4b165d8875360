/*
 * Fills and runs the key popup. open loads the layout, sets the title and current-function labels,
 * and builds one button grid per function tab and the grouped macro list. It then shows the tab
 * that holds the key's current function. notify turns tab option changes, macro row clicks and
 * button clicks into tab switches or a KeyPopupChoice. choose and finish close the popup and call
 * the owner at most once, however it ends. updating_ mutes notify while open fills the widgets.
 */
#include "ui/keyboard/key_popup_window.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

#include "knowledge/key_item_name.h"
#include "platform/debug_log.h"
#include "ui/toolkit/header_drag.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

constexpr int kColumns = 6;
// The containers the function buttons go into, one per function tab.
constexpr const char* kGrids[kKeyPopupFunctionTabs] = {"grid_KeyPop_Keys", "grid_KeyPop_Media", "grid_KeyPop_Light",
                                                       "grid_KeyPop_Func"};

// Re-polishing makes the style pick up the dynamic properties just set on the button, such as
// longLabel and current.
void repolish(QWidget& widget) {
  widget.style()->unpolish(&widget);
  widget.style()->polish(&widget);
}

}  // namespace

KeyPopupWindow::KeyPopupWindow(QtMessageHub* hub, QWidget* parent) : Window(hub, parent) {
  makeFramelessDraggable(*this);
  setWindowModality(Qt::ApplicationModal);
}

bool KeyPopupWindow::open(const LayoutLoader& loader, const LanguageTexts& texts, const KeyPopupContent& content,
                          QString* error) {
  if (!loadLayout(loader, QString::fromLatin1(kLayoutName), error)) return false;
  // Held above zero while filling, so notify ignores notifications raised by these widget changes.
  ++updating_;
  applyLanguageTexts(*this, texts);
  applyControlAdjustments(*this, texts);
  if (auto* key = findChild<QLabel*>(QStringLiteral("lab_KeyPop_Key"))) {
    key->setText(content.layerName.isEmpty() ? content.keyName
                                             : content.keyName + QStringLiteral("  ·  ") + content.layerName);
  }
  if (auto* current = findChild<QLabel*>(QStringLiteral("lab_KeyPop_Current"))) {
    const QString prefix = languageText(texts, QStringLiteral("KeyCurrent"));
    current->setText(prefix.isEmpty() ? content.currentText : prefix + QLatin1Char(' ') + content.currentText);
  }
  fillFunctions(texts, content);
  fillMacros(texts, content);
  // Open on the tab that holds what the key does now.
  int tab = 0;
  if (!content.currentGroupId.empty() || !content.currentMacroId.empty()) {
    tab = kMacroTab;
  } else {
    for (int i = 0; i < kKeyPopupFunctionTabs; ++i) {
      for (const auto& item : content.lists[i]) {
        // The loop does not break, so the last tab listing the code wins. A code found in no list
        // leaves tab 0 (Keys).
        if (item.code == content.currentCode) tab = i;
      }
    }
  }
  selectTab(tab);
  --updating_;
  return true;
}

void KeyPopupWindow::fillFunctions(const LanguageTexts& texts, const KeyPopupContent& content) {
  for (int tab = 0; tab < kKeyPopupFunctionTabs; ++tab) {
    auto* grid = findChild<QWidget*>(QLatin1String(kGrids[tab]));
    if (!grid) {
      debugLog(std::string("key popup: the layout has no ") + kGrids[tab]);
      continue;
    }
    delete grid->layout();
    auto* layout = qtOwned<QGridLayout>(grid);
    layout->setContentsMargins(0, 0, 12, 0);  // clear of the scroll bar
    layout->setSpacing(6);
    int index = 0;
    for (const auto& item : content.lists[tab]) {
      auto* button = qtOwned<QPushButton>(grid);
      button->setObjectName(QString::fromStdString(item.itemName));
      // Function names read better in the current language where it has them.
      const QString label = QString::fromStdString(item.label);
      // The lookup key is "Key_" plus the display name; an empty translation keeps the display
      // name.
      const QString translated = languageText(texts, QStringLiteral("Key_") + label);
      button->setText(translated.isEmpty() ? label : translated);
      button->setToolTip(button->text());
      button->setFocusPolicy(Qt::NoFocus);
      button->setCursor(Qt::PointingHandCursor);
      button->setProperty("keyItem", true);
      // The skin sets long names in a smaller type.
      button->setProperty("longLabel", button->text().size() > 11);
      // A function button is marked current only when the key plays no macro.
      button->setProperty("current", item.code == content.currentCode && content.currentGroupId.empty() &&
                                         content.currentMacroId.empty());
      repolish(*button);
      // For example, index 7 goes to row 1, column 1.
      layout->addWidget(button, index / kColumns, index % kColumns);
      ++index;
    }
    for (int column = 0; column < kColumns; ++column) layout->setColumnStretch(column, 1);
    // Stretching the row after the last one keeps the buttons at the top. For example, 13 items
    // fill rows 0 to 2, and row 3 stretches.
    layout->setRowStretch(index / kColumns + 1, 1);
    adopt(*grid);
  }
}

void KeyPopupWindow::fillMacros(const LanguageTexts& texts, const KeyPopupContent& content) {
  auto* list = findChild<QListWidget*>(QLatin1String(kMacroList));
  if (!list) return;
  list->clear();
  macroRows_.clear();
  std::string lastGroup;
  bool first = true;
  // Each run of macros from one group starts with a bold header row. macroRows_ gets one entry per
  // list row, so a clicked row index maps straight to its macro, or to nullopt for header rows.
  for (const auto& macro : content.macros) {
    if (first || macro.groupId != lastGroup) {
      auto* header = qtOwned<QListWidgetItem>(macro.groupName, list);
      header->setFlags(Qt::NoItemFlags);
      QFont font = header->font();
      font.setBold(true);
      header->setFont(font);
      macroRows_.push_back(std::nullopt);
      lastGroup = macro.groupId;
      first = false;
    }
    auto* item = qtOwned<QListWidgetItem>(QStringLiteral("    ") + macro.macroName, list);
    if (macro.groupId == content.currentGroupId && macro.macroId == content.currentMacroId) {
      list->setCurrentItem(item);
    }
    macroRows_.push_back(macro);
  }
  // The placeholder row is not selectable and maps to nullopt, so clicking it chooses nothing.
  if (content.macros.empty()) {
    auto* none = qtOwned<QListWidgetItem>(languageText(texts, QStringLiteral("NoMacros")), list);
    none->setFlags(Qt::NoItemFlags);
    macroRows_.push_back(std::nullopt);
  }
}

void KeyPopupWindow::selectTab(int tab) {
  if (tab < 0 || tab > kMacroTab) return;
  if (auto* option = findChild<QAbstractButton*>(QLatin1String(kTabOptions[tab]))) option->setChecked(true);
  if (auto* pages = findChild<QStackedWidget*>(QStringLiteral("tab_KeyPop"))) pages->setCurrentIndex(tab);
}

int KeyPopupWindow::currentTab() const {
  const auto* pages = findChild<QStackedWidget*>(QStringLiteral("tab_KeyPop"));
  return pages ? pages->currentIndex() : -1;
}

void KeyPopupWindow::notify(const Notification& n) {
  if (updating_ > 0 || finished_) return;
  const QString& name = n.senderName;
  // Only a selectChanged with a nonzero wParam switches pages.
  if (n.type == notify::selectChanged && n.wParam != 0) {
    for (int tab = 0; tab <= kMacroTab; ++tab) {
      if (name == QLatin1String(kTabOptions[tab])) selectTab(tab);
    }
    return;
  }
  if (n.type == notify::itemClick && name == QLatin1String(kMacroList)) {
    // The row index arrives in wParam. Header, placeholder and out-of-range rows choose nothing.
    const auto row = static_cast<std::size_t>(n.wParam);
    if (row < macroRows_.size() && macroRows_[row]) {
      KeyPopupChoice choice;
      choice.kind = KeyPopupChoice::Kind::Macro;
      choice.groupId = macroRows_[row]->groupId;
      choice.macroId = macroRows_[row]->macroId;
      choose(choice);
    }
    return;
  }
  if (n.type != notify::click) return;
  if (name == QLatin1String("btn_close")) return finish();
  if (name == QLatin1String(kDefaultButton)) return choose({KeyPopupChoice::Kind::Default, 0, {}, {}, {}});
  // A function button is recognised by its item name; a name that parseKeyItemName rejects does
  // nothing.
  if (name.contains(QLatin1String("ItemValue0x"))) {
    if (const auto item = parseKeyItemName(name.toStdString())) {
      choose({KeyPopupChoice::Kind::Function, item->code, item->label, {}, {}});
    }
  }
}

void KeyPopupWindow::choose(const KeyPopupChoice& choice) {
  if (finished_) return;
  // Closed first: the owner may open the next popup from the choice.
  auto onChoice = onChoice_;
  finish();
  if (onChoice) onChoice(choice);
}

// Closing from the window frame also goes through finish, so onClosed_ still runs.
void KeyPopupWindow::closeEvent(QCloseEvent* event) {
  finish();
  event->accept();
}

void KeyPopupWindow::finish() {
  // The guard lets onClosed_ run only once, whether the popup closes by the close button, the
  // window frame or a choice.
  if (finished_) return;
  finished_ = true;
  hide();
  if (onClosed_) onClosed_();
}

}  // namespace qel::ui
