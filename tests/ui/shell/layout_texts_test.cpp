// Every layout of both skins, loaded by the program's own loader: a control that shows
// a word (text, title, placeholder or tool tip) takes it from the language files, or
// the words would stay in the language the layout was written in. Symbols, numbers
// and the controls the pages fill with data are let through by name. Then texts a
// popup writes itself.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>

#include "app/language_file.h"
#include "knowledge/key_translator.h"
#include "support/temp_dir.h"
#include "ui/macro/pop_macro_set_window.h"
#include "ui/toolkit/language_texts.h"
#include "ui/toolkit/layout_loader.h"
#include "ui/toolkit/qt_owned.h"

namespace qel::ui {
namespace {

// Controls whose layout text is a stand-in or is no word of any language.
const QSet<QString> kDataControls = {
    QStringLiteral("MainWnd"),               // its title is the language file's window name
    QStringLiteral("logo"),                  // the maker's mark
    QStringLiteral("app_title"),             // the product's name
    QStringLiteral("lab_about_name"),        // the product's name
    QStringLiteral("ProfileName"),           // a profile's name
    QStringLiteral("lab_MouseName"),         // the device's name
    QStringLiteral("lab_MouseDpiUnit"),      // a unit
    QStringLiteral("lab_Motify_DelayUnit"),  // a unit
    QStringLiteral("lab_Motify_Xvalue"),     // an axis
    QStringLiteral("lab_Motify_Yvalue"),     // an axis
    QStringLiteral("lab_colorHex"),          // colour notation
    QStringLiteral("lab_colorR"),            // colour channels
    QStringLiteral("lab_colorG"),
    QStringLiteral("lab_colorB"),
};
// The mouse's buttons and report rates: the page writes the buttons' functions and the
// rates are numbers with their unit.
const QStringList kDataPrefixes = {QStringLiteral("btn_MouseKeyFunc"), QStringLiteral("opt_MouseKeySel_Click"),
                                   QStringLiteral("opt_MouseUsbRate")};
// Lists whose column headings their page writes from the language files.
const QSet<QString> kPageHeadings = {QStringLiteral("list_Macro_KeyDisplay")};

bool isWord(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

bool isData(const QString& name) {
  return kDataControls.contains(name) ||
         std::any_of(kDataPrefixes.begin(), kDataPrefixes.end(), [&](const QString& p) { return name.startsWith(p); });
}

bool hasId(const QObject& control, const char* property) {
  const QVariant id = control.property(property);
  return id.isValid() && !id.toString().isEmpty();
}

QString shownText(QWidget& control) {
  if (auto* label = qobject_cast<QLabel*>(&control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(&control)) return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(&control)) return edit->placeholderText();
  return {};
}

// "<layout> <control>: <what> '<text>'" for every word without an id.
QStringList wordsWithoutId(QWidget& root) {
  QStringList found;
  QList<QWidget*> controls = root.findChildren<QWidget*>();
  controls.prepend(&root);
  for (QWidget* control : controls) {
    const QString name = control->objectName();
    if (isData(name)) continue;
    const bool textId = hasId(*control, kTextIdProperty);
    if (const QString text = shownText(*control); isWord(text) && !textId) {
      found << QStringLiteral("%1: text '%2'").arg(name, text);
    }
    if (control == &root && isWord(control->windowTitle()) && !textId) {
      found << QStringLiteral("%1: title '%2'").arg(name, control->windowTitle());
    }
    if (isWord(control->toolTip()) && !hasId(*control, kToolTipIdProperty)) {
      found << QStringLiteral("%1: tool tip '%2'").arg(name, control->toolTip());
    }
    // A heading shows unless the list hides its header; the layout has no id for it.
    if (auto* list = qobject_cast<QTreeWidget*>(control);
        list && !list->isHeaderHidden() && !kPageHeadings.contains(name)) {
      for (int column = 0; column < list->columnCount(); ++column) {
        if (const QString heading = list->headerItem()->text(column); isWord(heading)) {
          found << QStringLiteral("%1: heading '%2'").arg(name, heading);
        }
      }
    }
  }
  for (QAction* action : root.findChildren<QAction*>()) {
    if (isWord(action->text()) && !hasId(*action, kTextIdProperty) && !isData(action->objectName())) {
      found << QStringLiteral("%1: text '%2'").arg(action->objectName(), action->text());
    }
  }
  return found;
}

TEST(LayoutTexts, EveryWordOfEveryLayoutHasATextId) {
  for (const char* skin : {"res_default", "res_black"}) {
    const QString folder = QString::fromStdString((test::sourceDir() / "res" / skin).string());
    const LayoutLoader loader(folder);
    int layouts = 0;
    for (QDirIterator it(folder, {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
      const QString layout =
          QDir(folder).relativeFilePath(it.next()).replace(QStringLiteral(".ui"), QStringLiteral(".xml"));
      SCOPED_TRACE((QLatin1String(skin) + QLatin1Char('/') + layout).toStdString());
      LoadedLayout loaded = loader.load(layout);
      ASSERT_TRUE(loaded) << loaded.error.toStdString();
      ++layouts;
      EXPECT_EQ(wordsWithoutId(*loaded.root).join(QLatin1Char('\n')).toStdString(), "");
    }
    EXPECT_GT(layouts, 10) << skin;  // the skin's layouts were found at all
  }
}

// The check itself: a word without an id is found, one with an id, a symbol or a
// data control is not.
TEST(LayoutTexts, TheCheckTellsWordsFromSymbolsIdsAndData) {
  QWidget root;
  root.setObjectName(QStringLiteral("root"));
  auto add = [&](const char* name, const QString& text, const char* id = nullptr) {
    auto* label = qtOwned<QLabel>(text, &root);
    label->setObjectName(QLatin1String(name));
    if (id) label->setProperty(kTextIdProperty, QString::fromLatin1(id));
    return label;
  };
  add("plain", QStringLiteral("Waiting"));
  add("named", QStringLiteral("Waiting"), "WaitingDevice");
  add("symbol", QStringLiteral("◐ — ⚡ -- 42 %"));
  add("lab_MouseName", QStringLiteral("Gaming Mouse"));
  add("tipped", QStringLiteral("✕"))->setToolTip(QStringLiteral("Close"));
  auto* withTipId = add("tipId", QStringLiteral("✕"));
  withTipId->setToolTip(QStringLiteral("Close"));
  withTipId->setProperty(kToolTipIdProperty, QStringLiteral("Close"));
  auto* shownHeadings = qtOwned<QTreeWidget>(&root);
  shownHeadings->setObjectName(QStringLiteral("events"));
  shownHeadings->setHeaderLabels({QStringLiteral("#"), QStringLiteral("Delay")});
  auto* hiddenHeadings = qtOwned<QTreeWidget>(&root);
  hiddenHeadings->setObjectName(QStringLiteral("groups"));
  hiddenHeadings->setHeaderLabels({QStringLiteral("Groups")});
  hiddenHeadings->setHeaderHidden(true);
  EXPECT_EQ(wordsWithoutId(root).join(QLatin1Char('\n')).toStdString(),
            "plain: text 'Waiting'\ntipped: tool tip 'Close'\nevents: heading 'Delay'");
}

// Texts the popups write themselves: the macro item editor's mouse buttons.
TEST(LayoutTexts, TheMacroItemEditorNamesTheMouseButtonsInTheLanguage) {
  const struct {
    int index;
    const char* first;
  } rows[] = {{4, "Linksklick"}, {0, "左键"}, {1, "Left Click"}};
  const MacVkAndText keys(nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    PopMacroSetWindow popup(keys, kNoWindow, nullptr);
    QString error;
    ASSERT_TRUE(popup.open(LayoutLoader(QString::fromStdString((test::sourceDir() / "res" / "res_default").string())),
                           LanguageTexts::load(test::sourceDir(), row.index), PopMacroSetWindow::Mode::Insert,
                           PopMacroSetWindow::Kind::Mouse, std::nullopt, &error))
        << error.toStdString();
    auto* buttons = popup.findChild<QComboBox*>(QStringLiteral("btn_Modify_MouseType"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->itemText(0), QString::fromUtf8(row.first));
    popup.close();
  }
}

}  // namespace
}  // namespace qel::ui
