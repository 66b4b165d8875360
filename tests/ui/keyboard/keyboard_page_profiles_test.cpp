// The keyboard page's profiles against a virtual keyboard: adding, showing in the
// onboard slot, renaming and deleting added profiles, switching the onboard profile,
// export and import of both forms, reset, full reset, matrix import, and what bad input
// and cancelled dialogs leave behind.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "keyboard_page_fixture.h"

namespace qel::ui::test {
namespace {

// Index of "A" in the key entries that keyEntry reads. Its factory entry is {2, 4, 0, 0}, where 4
// is the code of "A". A remap to B gives {2, 5, 0, 0} and a remap to Mute gives {4, 0xE2, 0, 0}.
constexpr int kKeyA = 51;  // "A" sits at 6_3

class KeyboardProfilesTest : public KeyboardPageTest {
 protected:
  QListWidget* list() const { return control<QListWidget>(QStringLiteral("list_KBSet_ProfileVal")); }
  // The widget placed in a list row. It holds that profile's "ProfileName" label and its
  // "RenameProfile" and "DeleteProfile" controls, so tests reach a row's buttons through it.
  QWidget* element(int row) const { return list()->itemWidget(list()->item(row)); }
  QString profileName(int row) const { return element(row)->findChild<QLabel*>(QStringLiteral("ProfileName"))->text(); }
  // Reads a key from the INI description file that feature() names. A missing key yields "", so a
  // test fails on the value rather than throwing.
  std::string value(const char* section, const std::string& key) const {
    return ini::readString(feature(), section, key, "");
  }

  // The tab is clicked first when given, because items such as Mute only appear under their tab.
  // The closing waitIdle lets the write reach the virtual keyboard before anything is checked.
  void remapA(const QString& item, const QString& tab = {}) {
    KeyPopupWindow* popup = openKey(QStringLiteral("btn_KBKey_A"));
    ASSERT_NE(popup, nullptr);
    if (!tab.isEmpty()) clickIn(*popup, tab);
    clickIn(*popup, item);
    waitIdle();
  }

  // Picks an added profile for the current slot from the "PopSelProfile" popup.
  void showInSlot(int index) {
    click(QStringLiteral("btn_KBSet_SlotProfile"));
    QMenu* menu = nullptr;
    // More than one "PopSelProfile" menu can exist at once, so only a visible one counts; the last
    // visible one found wins.
    for (QMenu* each : window_->findChildren<QMenu*>(QStringLiteral("PopSelProfile"))) {
      if (each->isVisible()) menu = each;
    }
    ASSERT_NE(menu, nullptr);
    // Actions are named by the list index of the profile, so index 2 picks "PopSelProfile2".
    auto* action = menu->findChild<QAction*>(QStringLiteral("PopSelProfile%1").arg(index));
    ASSERT_NE(action, nullptr);
    action->trigger();
    menu->close();
    waitIdle();
  }

  // Reads the whole file as raw bytes, so tests can compare a file byte for byte before and after
  // an action. A file that cannot be opened reads as an empty string.
  std::string read(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(KeyboardProfilesTest, AddShowInTheSlotRenameAndDelete) {
  start();
  ASSERT_EQ(list()->count(), 2);
  // Profile 0 is remapped before the add, so the new profile's factory "A" can be told apart from
  // the edited one.
  remapA(QStringLiteral("ItemValue0x12F_Mute"), QStringLiteral("opt_KeyPop_Media"));

  click(QStringLiteral("Btn_AddProfile"));
  ASSERT_EQ(list()->count(), 3);
  EXPECT_EQ(profileName(2), QStringLiteral("Profile2"));
  EXPECT_EQ(value("AddProfile", "ProfileNum"), "3");
  EXPECT_TRUE(fs::exists(config("Profile2.json")));
  // Profiles an onboard slot shows cannot be deleted.
  EXPECT_FALSE(element(0)->findChild<QWidget*>(QStringLiteral("DeleteProfile"))->isVisible());
  EXPECT_TRUE(element(2)->findChild<QWidget*>(QStringLiteral("DeleteProfile"))->isVisible());

  // The new profile holds the factory settings: in the slot, "A" is "A" again.
  showInSlot(2);
  EXPECT_EQ(value("AddProfile", "ApplyProfile0"), "Profile2");
  // The slot now shows Profile2 and gets its factory entry, while Profile0.json keeps the Mute
  // code. That file stores the key as a single value, not per slot.
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  EXPECT_EQ(readJson(config("Profile0.json"))["KBconfig"]["KBKey"]["btn_KBKey_A"], 0x12F);
  EXPECT_TRUE(
      control<QPushButton>(QStringLiteral("btn_KBSet_SlotProfile"))->text().startsWith(QLatin1String("Profile2")));

  // Renamed in place: the edit opens over the name; Return confirms.
  clickIn(*element(0), QStringLiteral("RenameProfile"));
  auto* edit = element(0)->findChild<QLineEdit*>(QStringLiteral("RenameAddProfileEdit"));
  ASSERT_TRUE(edit && edit->isVisible());
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("Gaming"));
  QTest::keyClick(edit, Qt::Key_Return);
  waitIdle();
  EXPECT_EQ(value("AddProfile", "Profile0"), "Gaming");
  EXPECT_EQ(profileName(0), QStringLiteral("Gaming"));

  // Deleting the first moves the later ones down, slots included.
  clickIn(*element(0), QStringLiteral("DeleteProfile"));
  waitIdle();
  ASSERT_EQ(list()->count(), 2);
  EXPECT_EQ(value("AddProfile", "ProfileNum"), "2");
  EXPECT_EQ(value("AddProfile", "ApplyProfile0"), "Profile1");
  EXPECT_EQ(value("AddProfile", "ApplyProfile1"), "Profile0");
  EXPECT_FALSE(fs::exists(config("Profile2.json")));
  EXPECT_EQ(profileName(1), QStringLiteral("Profile2"));
}

// Clearing the edit and confirming must not store an empty name: both the INI entry and the label
// keep "Profile1".
TEST_F(KeyboardProfilesTest, AnEmptyNameKeepsTheOldOne) {
  start();
  clickIn(*element(1), QStringLiteral("RenameProfile"));
  auto* edit = element(1)->findChild<QLineEdit*>(QStringLiteral("RenameAddProfileEdit"));
  ASSERT_NE(edit, nullptr);
  edit->clear();
  QTest::keyClick(edit, Qt::Key_Return);
  waitIdle();
  EXPECT_EQ(value("AddProfile", "Profile1"), "Profile1");
  EXPECT_EQ(profileName(1), QStringLiteral("Profile1"));
}

// "A" is remapped only in onboard profile 0. The "remapped" flag therefore goes away in profile 1
// and comes back when switching to 0, which shows each onboard profile keeps its own keys.
TEST_F(KeyboardProfilesTest, SwitchingTheOnboardProfile) {
  start();
  remapA(QStringLiteral("ItemValue0x05_B"));
  click(QStringLiteral("DefaultProfile1"));
  waitIdle();
  EXPECT_EQ(memory().currentProfile(), 1);
  EXPECT_EQ(page()->currentProfile(), 1);
  EXPECT_EQ(value("AddProfile", "CurProfile"), "1");
  EXPECT_FALSE(control<QPushButton>(QStringLiteral("btn_KBKey_A"))->property("remapped").toBool());
  click(QStringLiteral("DefaultProfile0"));
  waitIdle();
  EXPECT_EQ(memory().currentProfile(), 0);
  EXPECT_TRUE(control<QPushButton>(QStringLiteral("btn_KBKey_A"))->property("remapped").toBool());
}

TEST_F(KeyboardProfilesTest, ExportResetAndImportBothForms) {
  start();
  remapA(QStringLiteral("ItemValue0x12F_Mute"), QStringLiteral("opt_KeyPop_Media"));
  const fs::path all = tempFile("all.KB.Config");
  const fs::path current = tempFile("current.KB.Config");
  // The file dialogs take answers_ in order: the first export gets all, the second gets current.
  answers_ = {all, current};
  menuCommand(QStringLiteral("Export"));
  menuCommand(QStringLiteral("ExportCur"));
  EXPECT_EQ(dialogs_, (std::vector{KeyboardFileDialog::ExportConfig, KeyboardFileDialog::ExportConfig}));
  const auto allDocument = readJson(all);
  const auto currentDocument = readJson(current);
  // The two forms differ. The whole export has SingleProfile 0 and each key as an array indexed by
  // profile, so the remap sits at [0]. The current-profile export has SingleProfile 1 and a single
  // value.
  EXPECT_EQ(allDocument["SingleProfile"], 0);
  EXPECT_EQ(allDocument["KBconfig"]["KBKey"]["btn_KBKey_A"][0], 0x12F);
  EXPECT_EQ(currentDocument["SingleProfile"], 1);
  EXPECT_EQ(currentDocument["KBconfig"]["KBKey"]["btn_KBKey_A"], 0x12F);

  menuCommand(QStringLiteral("Reset"));
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  EXPECT_EQ(readJson(config("Profile0.json"))["KBconfig"]["KBKey"]["btn_KBKey_A"], 4);

  // Each import follows its own Reset, so the Mute entry can only have come from the file. Current
  // is imported first and all second.
  for (const fs::path& file : {current, all}) {
    SCOPED_TRACE(file.filename().string());
    menuCommand(QStringLiteral("Reset"));
    answers_ = {file};
    menuCommand(QStringLiteral("Import"));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(keyEntry(kKeyA), (Bytes{4, 0xE2, 0, 0}));
    EXPECT_TRUE(control<QPushButton>(QStringLiteral("btn_KBKey_A"))->property("remapped").toBool());
  }
}

// Each row gives a file the import must refuse and the part the message has to name. It covers
// text that is not JSON, a JSON array, a key given as a string, and an empty KBconfig.
TEST_F(KeyboardProfilesTest, ABadImportSaysSoAndChangesNothing) {
  start();
  const struct {
    const char* name;
    const char* content;
    const char* named;  // what the message names below the general text
  } files[] = {
      {"garbage.KB.Config", "this is not a configuration", "JSON"},
      {"array.KB.Config", "[1, 2, 3]", "KBconfig"},
      {"wrong.KB.Config", R"({"SingleProfile": 1, "KBconfig": {"KBKey": {"btn_KBKey_A": "Mute"}}})", "KBconfig.FnKey"},
      {"empty.KB.Config", R"({"KBconfig": {}})", "KBconfig.KBKey"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    const fs::path path = dir_.write(file.name, file.content);
    // Snapshots taken per row. The refused import must leave the profile file, the description,
    // the packet count and the key entry exactly as they were.
    const std::string profile = read(config("Profile0.json"));
    const std::string description = read(feature());
    const auto packets = memory().packetCount();
    messages_.clear();
    messageTexts_.clear();
    answers_ = {path};
    menuCommand(QStringLiteral("Import"));
    EXPECT_EQ(messages_, (std::vector<QString>{QStringLiteral("ImportErr")}));
    ASSERT_EQ(messageTexts_.size(), 1u);
    EXPECT_TRUE(messageTexts_[0].startsWith(QStringLiteral("The file cannot be imported")));
    EXPECT_TRUE(messageTexts_[0].contains(QLatin1String(file.named))) << messageTexts_[0].toStdString();
    EXPECT_EQ(read(config("Profile0.json")), profile);
    EXPECT_EQ(read(feature()), description);
    EXPECT_EQ(memory().packetCount(), packets);
    EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  }
}

TEST_F(KeyboardProfilesTest, CancelledDialogsDoNothing) {
  start();
  const std::string profile = read(config("Profile0.json"));
  const std::string description = read(feature());
  const auto packets = memory().packetCount();
  // answers_ is empty, so every dialog comes back with nothing. dialogs_ still records each
  // dialog's kind, in the order the commands ran.
  for (const char* command : {"Import", "Export", "ExportCur", "ImportMatrix"}) menuCommand(QLatin1String(command));
  EXPECT_EQ(dialogs_, (std::vector{KeyboardFileDialog::ImportConfig, KeyboardFileDialog::ExportConfig,
                                   KeyboardFileDialog::ExportConfig, KeyboardFileDialog::ImportMatrix}));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(read(config("Profile0.json")), profile);
  EXPECT_EQ(read(feature()), description);
  // A cancelled matrix import must not even create the backup file that a real one writes.
  EXPECT_FALSE(fs::exists(config("KBConfig_back.ini")));
  EXPECT_EQ(memory().packetCount(), packets);
}

TEST_F(KeyboardProfilesTest, AnExportThatCannotBeWrittenSaysSo) {
  start();
  // The target path is a directory, so writing the export fails. The test also checks the
  // directory is left in place.
  answers_ = {dir_.path()};  // a folder, not a file
  menuCommand(QStringLiteral("Export"));
  EXPECT_EQ(messages_, (std::vector<QString>{QStringLiteral("ExportErr")}));
  EXPECT_TRUE(fs::is_directory(dir_.path()));
}

TEST_F(KeyboardProfilesTest, FullResetRestoresTheFactoryFileAndWritesTheKeyboard) {
  start();
  remapA(QStringLiteral("ItemValue0x05_B"));
  click(QStringLiteral("btn_Reset"));
  waitIdle();
  EXPECT_EQ(read(config("KBConfig.json")), read(config("ResetKBconfig.json")));
  // The reset's stamps (255) made the check write the keyboard at once, with fresh stamps.
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  EXPECT_EQ(memory().stamp(0), std::stoi(value("RANDOM", "Profile0")));
  // The factory sleep time (10 minutes) reached the keyboard too.
  EXPECT_EQ(memory().read(0x02, -1, 3, 0, 2), (Bytes{0x58, 0x02}));
}

TEST_F(KeyboardProfilesTest, AnImportedKeyMatrixIsWrittenWhole) {
  start();
  // A matrix that puts "A" (code 4) at 0_1 instead of 6_3.
  std::string matrix = read(config("KBconfig.ini"));
  // Six characters, the newline plus "6_3=4", become "\n6_3=0", which empties A's old position.
  const auto at = matrix.find("\n6_3=4");
  ASSERT_NE(at, std::string::npos);
  matrix.replace(at, 6, "\n6_3=0");
  const auto first = matrix.find("\n0_1=");
  ASSERT_NE(first, std::string::npos);
  // The replaced length runs from the newline before "0_1=" up to the next newline, so the whole
  // old line becomes "\n0_1=4" whatever code it held.
  matrix.replace(first, matrix.find('\n', first + 1) - first, "\n0_1=4");
  // F1 (code 58), which sat at 0_1, moves to a free position: every key keeps one.
  const auto free = matrix.find("\n18_0=0");
  ASSERT_NE(free, std::string::npos);
  // Seven characters, "\n18_0=0", become "\n18_0=58", which gives the displaced F1 a free
  // position.
  matrix.replace(free, 7, "\n18_0=58");
  const fs::path file = dir_.write("matrix.ini", matrix);
  // menuEntry leaves the menu open, so each check of an entry is followed by closeMenu. Undo is
  // disabled before any matrix import.
  EXPECT_FALSE(menuEntry(QStringLiteral("UndoMatrix"))->isEnabled());
  closeMenu();
  answers_ = {file};
  menuCommand(QStringLiteral("ImportMatrix"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(fs::exists(config("KBConfig_back.ini")));
  // The key entry index fits row times eight plus column: 0_1 gives 1, and 6_3 gives 6*8+3 = 51.
  EXPECT_EQ(keyEntry(1), (Bytes{2, 4, 0, 0}));

  // Undo brings "A" back to 6_3 and disables itself again, so only one undo is possible.
  menuCommand(QStringLiteral("UndoMatrix"));
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  EXPECT_FALSE(menuEntry(QStringLiteral("UndoMatrix"))->isEnabled());
  closeMenu();
}

TEST_F(KeyboardProfilesTest, ASettingsFileIsNoKeyMatrix) {
  start();
  const std::string matrix = read(config("KBconfig.ini"));
  const auto packets = memory().packetCount();
  answers_ = {settingsFile()};
  menuCommand(QStringLiteral("ImportMatrix"));
  EXPECT_EQ(messages_, (std::vector<QString>{QStringLiteral("ImportErr")}));
  // A settings file read as a matrix is refused. The message names the [KBconfig] section, and
  // neither the matrix file nor the keyboard changes.
  EXPECT_TRUE(messageTexts_.front().contains(QStringLiteral("[KBconfig]"))) << messageTexts_.front().toStdString();
  EXPECT_EQ(read(config("KBconfig.ini")), matrix);
  EXPECT_EQ(memory().packetCount(), packets);
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
}

TEST_F(KeyboardProfilesTest, AnImportSaysWhatItReplacesAndCanBeUndone) {
  start();
  const fs::path all = tempFile("all.KB.Config");
  answers_ = {all};
  menuCommand(QStringLiteral("Export"));
  auto document = readJson(all);
  // Only profile 0's "A" changes, to 0x05 (B), so after a confirmed import the entry reads {2, 5,
  // 0, 0}.
  document["KBconfig"]["KBKey"]["btn_KBKey_A"][0] = 0x05;
  dir_.write("changed.KB.Config", document.dump(4));
  const std::string profile = read(config("Profile0.json"));
  const std::string working = read(config("KBConfig.json"));
  const QAction* undo = menuEntry(QStringLiteral("UndoImport"));
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->text(), QStringLiteral("Undo import"));
  closeMenu();

  // Declined: nothing changes.
  confirmAnswer_ = false;
  answers_ = {tempFile("changed.KB.Config")};
  menuCommand(QStringLiteral("Import"));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_TRUE(questions_[0].contains(QStringLiteral("Keys, Fn layer, Lighting of onboard profile 1, 2")))
      << questions_[0].toStdString();
  EXPECT_EQ(read(config("Profile0.json")), profile);
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));

  confirmAnswer_ = true;
  answers_ = {tempFile("changed.KB.Config")};
  menuCommand(QStringLiteral("Import"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 5, 0, 0}));

  // Undo puts both Profile0.json and KBConfig.json back byte for byte and rewrites the keyboard.
  // It then disables itself.
  menuCommand(QStringLiteral("UndoImport"));
  EXPECT_EQ(read(config("Profile0.json")), profile);
  EXPECT_EQ(read(config("KBConfig.json")), working);
  EXPECT_EQ(keyEntry(kKeyA), (Bytes{2, 4, 0, 0}));
  EXPECT_FALSE(menuEntry(QStringLiteral("UndoImport"))->isEnabled());
  closeMenu();
}

}  // namespace
}  // namespace qel::ui::test
