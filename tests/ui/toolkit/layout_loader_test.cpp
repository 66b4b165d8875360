/*
 * Tests LayoutLoader, which maps a skin's layout names onto Qt Designer .ui files in a skin folder
 * and builds widget trees from them. Each test writes small .ui documents into a TempDir with the
 * ui_files helpers, loads one by its .xml layout name, and inspects the LoadedLayout: whether it
 * holds a result, its root and the widgets found in it by object name, or its error text. Options
 * passed to load decide the root's parent and who receives the top widget's style sheet.
 * registerControl adds creation callbacks for classes the loader does not know, and a
 * CustomContainer's source property pulls in further layouts, nested and across folders.
 */
#include "ui/toolkit/layout_loader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStackedWidget>
#include <fstream>
#include <string>
#include <vector>

#include "platform/debug_log.h"
#include "support/temp_dir.h"
#include "ui/support/ui_files.h"
#include "ui/toolkit/animated_tab_layout.h"
#include "ui/toolkit/busy_indicator.h"
#include "ui/toolkit/color_palette.h"
#include "ui/toolkit/combo_box.h"
#include "ui/toolkit/custom_container.h"

namespace qel::ui {
namespace {

using test::uiDocument;
using test::uiStringProperty;
using test::uiWidget;

// Turns a filesystem path into the QString form that the loader and its error texts use.
QString qs(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Only the extension changes to .ui, whatever its case (.XML), subfolders are kept, and a name
// without an extension gains one. pathFor joins the result onto the folder given to the
// constructor, which need not exist.
TEST(LayoutLoader, LayoutNamesMapOntoDesignerFilesInTheSkinFolder) {
  const struct {
    const char* layout;
    const char* file;
  } cases[] = {
      {"MainWnd.xml", "MainWnd.ui"},     {"KBKey.xml", "KBKey.ui"},
      {"tray_menu.XML", "tray_menu.ui"}, {"MouseDock/mousekey.xml", "MouseDock/mousekey.ui"},
      {"popcolor", "popcolor.ui"},
  };
  const LayoutLoader loader(QStringLiteral("/skins/dark"));
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutLoader::fileNameFor(QString::fromLatin1(c.layout)), QString::fromLatin1(c.file)) << c.layout;
    EXPECT_EQ(loader.pathFor(QString::fromLatin1(c.layout)),
              QStringLiteral("/skins/dark/") + QString::fromLatin1(c.file));
  }
}

TEST(LayoutLoader, BuildsStockAndProgramControlsFoundByName) {
  test::TempDir skin;
  // One root holds stock Qt classes, program classes and a plain QComboBox. The customwidgets
  // block is what Designer writes, and it must not stop the load.
  skin.write(
      "MainWnd.ui",
      uiDocument(uiWidget("QWidget", "main",
                          uiWidget("QPushButton", "btn_close") + uiWidget("QLabel", "battery_Text") +
                              uiWidget("AnimatedTabLayout", "tab_main",
                                       uiWidget("QWidget", "page_kb") + uiWidget("QWidget", "page_mouse")) +
                              uiWidget("BusyIndicator", "ring") + uiWidget("ColorPalette", "Pallet") +
                              uiWidget("QComboBox", "combo_lang")) +
                 // What Qt Designer writes for controls it does not know itself.
                 "<customwidgets><customwidget><class>AnimatedTabLayout</class><extends>QStackedWidget</extends>"
                 "<header>animated_tab_layout.h</header><container>1</container></customwidget>"
                 "<customwidget><class>BusyIndicator</class><extends>QWidget</extends><header>busy_indicator.h</header>"
                 "</customwidget></customwidgets><resources/><connections/>"));
  const LayoutLoader loader(qs(skin.path()));
  LoadedLayout loaded = loader.load(QStringLiteral("MainWnd.xml"));
  ASSERT_TRUE(loaded) << loaded.error.toStdString();
  QWidget& root = *loaded.root;
  EXPECT_EQ(root.objectName(), QStringLiteral("main"));
  EXPECT_NE(root.findChild<QPushButton*>(QStringLiteral("btn_close")), nullptr);
  EXPECT_NE(root.findChild<QLabel*>(QStringLiteral("battery_Text")), nullptr);
  EXPECT_NE(root.findChild<BusyIndicator*>(QStringLiteral("ring")), nullptr);
  EXPECT_NE(root.findChild<ColorPalette*>(QStringLiteral("Pallet")), nullptr);
  // Every combo box of a skin is the program's, so that it can tell about its list opening.
  EXPECT_NE(root.findChild<ComboBox*>(QStringLiteral("combo_lang")), nullptr);
  auto* tabs = root.findChild<AnimatedTabLayout*>(QStringLiteral("tab_main"));
  ASSERT_NE(tabs, nullptr);
  // The two inner widgets become the tab layout's pages in document order, so index 1 is
  // page_mouse.
  EXPECT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("page_mouse"));
}

// A window carrying its skin's style sheet takes the top widget's sheet before the
// controls are made: they are built under the window and styled by it from the start.
TEST(LayoutLoader, TheTopWidgetsStyleSheetIsHandedOverBeforeTheControlsAreBuilt) {
  // The sheet is written as it stands inside XML, with escaped entities. decoded is what the
  // callback must receive, so the loader has to hand over the parsed string, not the raw markup.
  const std::string sheet = "QLabel#title { color: #123456; } /* a &lt; b &amp;&amp; c */";
  const std::string decoded = "QLabel#title { color: #123456; } /* a < b && c */";
  const std::string childSheet = "color: #654321;";
  struct Case {
    const char* what;
    std::string layout;
    bool taken;
  };
  // Only a styleSheet property on the top widget, ahead of its first child, goes to
  // takeStyleSheet. A sheet on a control, whichever order the labels come in, stays on that
  // control.
  const Case cases[] = {
      {"the top widget's own sheet",
       uiWidget("QWidget", "main", uiStringProperty("styleSheet", sheet) + uiWidget("QLabel", "title")), true},
      {"only a control has one",
       uiWidget("QWidget", "main",
                uiWidget("QLabel", "title") + uiWidget("QLabel", "other", uiStringProperty("styleSheet", childSheet))),
       false},
      {"a sheet after the first control is that control's",
       uiWidget("QWidget", "main",
                uiWidget("QLabel", "other", uiStringProperty("styleSheet", childSheet)) + uiWidget("QLabel", "title")),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir skin;
    skin.write("MainWnd.ui", uiDocument(c.layout));
    const LayoutLoader loader(qs(skin.path()));
    QWidget window;
    std::vector<QString> handed;
    bool controlsExisted = false;
    LayoutLoadOptions options;
    options.parent = &window;
    // Records whether any label exists yet when the sheet arrives. Applying the sheet to window
    // lets the labels built under it be styled by it from the start.
    options.takeStyleSheet = [&](const QString& text) {
      controlsExisted = window.findChild<QLabel*>() != nullptr;
      handed.push_back(text);
      window.setStyleSheet(text);
    };
    LoadedLayout loaded = loader.load(QStringLiteral("MainWnd.xml"), options);
    ASSERT_TRUE(loaded) << loaded.error.toStdString();
    // options.parent makes the root a child of window, which is how window's sheet reaches the
    // built labels.
    EXPECT_EQ(loaded.root->parentWidget(), &window);
    EXPECT_FALSE(controlsExisted);
    auto* other = loaded.root->findChild<QLabel*>(QStringLiteral("other"));
    if (c.taken) {
      ASSERT_EQ(handed.size(), 1u);
      EXPECT_EQ(handed.front().toStdString(), decoded);
      // The root keeps no sheet of its own, so the title's colour can only come from window's
      // sheet. ensurePolished applies it to the palette, and #123456 reads as 0x12, 0x34, 0x56.
      EXPECT_TRUE(loaded.root->styleSheet().isEmpty());
      auto* title = loaded.root->findChild<QLabel*>(QStringLiteral("title"));
      ASSERT_NE(title, nullptr);
      title->ensurePolished();
      EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    } else {
      EXPECT_TRUE(handed.empty());
      ASSERT_NE(other, nullptr);
      EXPECT_EQ(other->styleSheet().toStdString(), childSheet);
    }
  }
  // Without the options the top widget keeps its sheet.
  test::TempDir skin;
  // The first case is loaded again with default options: there is no callback, so the decoded
  // sheet stays on the root.
  skin.write("MainWnd.ui", uiDocument(cases[0].layout));
  LoadedLayout plain = LayoutLoader(qs(skin.path())).load(QStringLiteral("MainWnd.xml"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain.root->styleSheet().toStdString(), decoded);
}

// Qt's designer plugins are never loaded (one of them brings QtQuick into every start),
// and Qt's own plugin paths are as they were.
TEST(LayoutLoader, LoadsNoDesignerPlugin) {
  test::TempDir skin;
  skin.write("MainWnd.ui", uiDocument(uiWidget("QWidget", "main", uiWidget("QLabel", "title"))));
  // The plugin search paths are saved before the load and compared afterwards, so any change the
  // load makes to them fails the test.
  const QStringList paths = QCoreApplication::libraryPaths();
  LoadedLayout loaded = LayoutLoader(qs(skin.path())).load(QStringLiteral("MainWnd.xml"));
  ASSERT_TRUE(loaded) << loaded.error.toStdString();
  EXPECT_EQ(QCoreApplication::libraryPaths(), paths);
  // /proc/self/maps lists every file mapped into this process on Linux. A designer plugin library
  // loaded at any point would show up as a line containing /designer/.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    EXPECT_EQ(line.find("/designer/"), std::string::npos) << line;
  }
}

TEST(LayoutLoader, CustomContainerIsFilledFromItsSourceLayoutAcrossFolders) {
  test::TempDir skin;
  // There are two levels of CustomContainer: MainWnd pulls in KeyboardDock/KBKey.xml, whose inner
  // container names tab_mac.xml. That file lies at the skin root, so a source resolves against the
  // skin folder, not the folder of the file that includes it.
  skin.write("MainWnd.ui", uiDocument(uiWidget("QWidget", "main",
                                               uiWidget("CustomContainer", "kb_page",
                                                        uiStringProperty("source", "KeyboardDock/KBKey.xml")))));
  skin.write("KeyboardDock/KBKey.ui",
             uiDocument(uiWidget("QWidget", "kbkey",
                                 uiWidget("QPushButton", "btn_KBKey_A") +
                                     uiWidget("CustomContainer", "inner", uiStringProperty("source", "tab_mac.xml")))));
  skin.write("tab_mac.ui", uiDocument(uiWidget("QWidget", "mac", uiWidget("QPushButton", "btn_Macro_Add"))));
  const LayoutLoader loader(qs(skin.path()));
  LoadedLayout loaded = loader.load(QStringLiteral("MainWnd.xml"));
  ASSERT_TRUE(loaded) << loaded.error.toStdString();
  auto* container = loaded.root->findChild<CustomContainer*>(QStringLiteral("kb_page"));
  ASSERT_NE(container, nullptr);
  ASSERT_NE(container->content(), nullptr);
  EXPECT_EQ(container->content()->objectName(), QStringLiteral("kbkey"));
  // Controls from both nested files are found from the outer root, so each content became part of
  // the one widget tree.
  EXPECT_NE(loaded.root->findChild<QPushButton*>(QStringLiteral("btn_KBKey_A")), nullptr);
  EXPECT_NE(loaded.root->findChild<QPushButton*>(QStringLiteral("btn_Macro_Add")), nullptr);
}

TEST(LayoutLoader, RegisteredControlsComeThroughTheCreationCallback) {
  test::TempDir skin;
  skin.write("KBKey.ui", uiDocument(uiWidget("QWidget", "kbkey", uiWidget("KeyCap", "btn_KBKey_Esc"))));
  LayoutLoader loader(qs(skin.path()));
  // KeyCap is neither a Qt class nor a program control, so the load fails until a callback is
  // registered; the same loader is then reused.
  EXPECT_FALSE(loader.load(QStringLiteral("KBKey.xml")));  // unknown until registered
  // The callback returns a fresh widget in a unique_ptr. The property set here marks the built
  // button as coming from this callback rather than from a stock QPushButton.
  loader.registerControl(QStringLiteral("KeyCap"), [] {
    auto cap = std::make_unique<QPushButton>();
    cap->setProperty("keyCap", true);
    return cap;
  });
  LoadedLayout loaded = loader.load(QStringLiteral("KBKey.xml"));
  ASSERT_TRUE(loaded) << loaded.error.toStdString();
  // The loader still gives the created widget the object name written in the layout.
  auto* cap = loaded.root->findChild<QPushButton*>(QStringLiteral("btn_KBKey_Esc"));
  ASSERT_NE(cap, nullptr);
  EXPECT_TRUE(cap->property("keyCap").toBool());
}

TEST(LayoutLoader, ABadLayoutGivesAnErrorNamingItsFileAndBuildsNothing) {
  // Each reason is a piece the error must contain: the read failure, the parser's position or
  // message, the missing <ui> element, or the unknown class in quotes.
  const struct {
    const char* what;
    const char* content;  // nullptr: no file at all
    const char* reason;   // part of the error text
  } cases[] = {
      {"missing file", nullptr, "cannot be read"},
      {"not markup", "this is not a layout", "line 1"},
      {"cut short", "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"main\"><widget class=\"QPushButton\"",
       "Premature end"},
      {"not a layout document", "<foo/>", "<ui>"},
      {"empty", "", "line 1"},
      {"unknown root class", "<ui version=\"4.0\"><widget class=\"Frob\" name=\"main\"/></ui>", "'Frob'"},
      {"unknown inner class",
       "<ui version=\"4.0\"><widget class=\"QWidget\" name=\"main\"><widget class=\"Frob\" name=\"f\"/></widget></ui>",
       "'Frob'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir skin;
    if (c.content) skin.write("KBKey.ui", c.content);
    const LayoutLoader loader(qs(skin.path()));
    // DebugCapture collects the debug log during the load, and every failure must also be logged
    // with the file's name.
    DebugCapture log;
    LoadedLayout loaded = loader.load(QStringLiteral("KBKey.xml"));
    EXPECT_FALSE(loaded);
    // The error holds the full path of the .ui file under the skin folder, not just the layout
    // name.
    EXPECT_TRUE(loaded.error.contains(qs(skin / "KBKey.ui"))) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.contains(QString::fromLatin1(c.reason))) << loaded.error.toStdString();
    EXPECT_TRUE(log.contains("KBKey.ui"));
  }
}

TEST(LayoutLoader, AFailingInnerLayoutFailsTheWholeLoadNamingBothFiles) {
  test::TempDir skin;
  skin.write("MainWnd.ui",
             uiDocument(uiWidget("QWidget", "main",
                                 uiWidget("CustomContainer", "page", uiStringProperty("source", "KBKey.xml")))));
  // KBKey.ui is cut short, so the inner load fails. The outer error must also name MainWnd.ui, the
  // layout that pulled it in.
  skin.write("KBKey.ui", "<ui version=\"4.0\"><widget");
  const LayoutLoader loader(qs(skin.path()));
  LoadedLayout loaded = loader.load(QStringLiteral("MainWnd.xml"));
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(loaded.error.contains(QStringLiteral("MainWnd.ui"))) << loaded.error.toStdString();
  EXPECT_TRUE(loaded.error.contains(QStringLiteral("KBKey.ui"))) << loaded.error.toStdString();
}

TEST(LayoutLoader, ALayoutThatContainsItselfStopsWithAnError) {
  test::TempDir skin;
  // loop.ui's root is itself a container whose source is loop.xml, so each load would start the
  // same one again. The loader must notice the nesting and fail with an error that mentions it,
  // rather than recurse without end.
  skin.write("loop.ui", uiDocument(uiWidget("CustomContainer", "again", uiStringProperty("source", "loop.xml"))));
  const LayoutLoader loader(qs(skin.path()));
  LoadedLayout loaded = loader.load(QStringLiteral("loop.xml"));
  EXPECT_FALSE(loaded);
  EXPECT_TRUE(loaded.error.contains(QStringLiteral("nest"))) << loaded.error.toStdString();
}

}  // namespace
}  // namespace qel::ui
