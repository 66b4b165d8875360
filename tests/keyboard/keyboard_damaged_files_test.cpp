// Damaged keyboard working files: whatever state a file is found in, the user's
// original survives (untouched or kept aside) and what reaches the keyboard is in
// range, with the keys' factory functions where the file could not be trusted.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "keyboard/keyboard_session.h"
#include "keyboard_fixture.h"
#include "platform/file_notices.h"

namespace qel::keyboard {
namespace {

using test::KeyboardFolder;
using test::VirtualKeyboard;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// What the keyboard holds after the first run of a session on the folder.
struct Sent {
  Bytes keys;      // both layers of the key table
  Bytes scroll;    // both layers of the scroll entries
  Bytes lighting;  // the selected mode's settings area
};

struct Rig {
  explicit Rig(const KeyboardFolder& folder) {
    KeyboardSessionOptions options;
    options.deviceFolder = folder.folder();
    options.settingsFile = folder.settings();
    options.link = &keyboard.link();
    options.stampSeed = 11;
    session = std::make_unique<KeyboardSession>(options);
    session->fill();
  }

  Sent apply() {
    EXPECT_TRUE(session->applyAndWait().has_value());
    auto& memory = keyboard.memory();
    Sent sent;
    sent.keys = memory.read(0x04, 0, 0, 0, 640);
    const auto fn = memory.read(0x04, 0, 1, 0, 640);
    sent.keys.insert(sent.keys.end(), fn.begin(), fn.end());
    sent.scroll = memory.read(0x05, 0, 0, 0, 16);
    const auto fnScroll = memory.read(0x05, 0, 1, 0, 16);
    sent.scroll.insert(sent.scroll.end(), fnScroll.begin(), fnScroll.end());
    // Mode 2 (code 0x83) is selected in every case: its area starts at 2 x 25 + 25.
    sent.lighting = memory.read(0x09, 0, 0, 75, 25);
    return sent;
  }

  VirtualKeyboard keyboard;
  std::unique_ptr<KeyboardSession> session;
};

// The copies kept of a file beside it.
std::vector<fs::path> copiesOf(const fs::path& file) {
  std::vector<fs::path> copies;
  const std::string prefix = file.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && name.ends_with(".unreadable")) copies.push_back(entry.path());
  }
  return copies;
}

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string withMember(std::string text, std::string_view member) {
  const std::string anchor = "\"KBconfig\": {";
  const auto at = text.find(anchor);
  EXPECT_NE(at, std::string::npos);
  return text.insert(at + anchor.size(), std::string(member) + ",");
}

std::string edited(const std::string& text, const std::function<void(nlohmann::json& config)>& edit) {
  auto document = nlohmann::json::parse(text);
  edit(document["KBconfig"]);
  return document.dump(4);
}

void outOfRange(nlohmann::json& config) {
  config["KBled"][2]["brightnessvalue"] = 100;
  config["KBled"][2]["frequencyvalue"] = 999;
  config["KBled"][2]["directionsel"] = -1;
  config["KBKey"]["btn_KBKey_A"] = 99999;
  config["KBKey"]["btn_KBKey_B"] = -1;
  config["FnKey"]["btn_KBKey_1"] = 99999;
  config["KBKey"]["btn_KBKey_C"] = 700;  // and no macro bound to it
}

TEST(KeyboardDamagedFiles, TheSlotsProfileFile) {
  const KeyboardFolder shipped;
  const std::string original = readBytes(shipped.config("Profile0.json"));
  const Sent factory = Rig(shipped).apply();

  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 151 + 7) & 0xFF));
  const std::string deep = std::string(100, '[') + std::string(100, ']');

  struct Case {
    const char* what;
    std::optional<std::string> content;  // nullopt: no file
    bool damaged;                        // kept aside with a notice, the factory values used
    bool corrected;                      // read, with values brought into range
  };
  const Case cases[] = {
      {"missing", std::nullopt, false, false},
      {"empty", "", true, false},
      {"truncated after one byte", original.substr(0, 1), true, false},
      {"truncated at a third", original.substr(0, original.size() / 3), true, false},
      {"truncated at half", original.substr(0, original.size() / 2), true, false},
      {"truncated before the last brace", original.substr(0, original.rfind('}')), true, false},
      {"binary garbage", garbage, true, false},
      {"a key of the wrong type", edited(original, [](auto& config) { config["FnKey"]["btn_KBKey_A"] = "4"; }), true,
       false},
      {"a lighting value of the wrong type",
       edited(original, [](auto& config) { config["KBled"][2]["brightnessvalue"] = 1.5; }), true, false},
      {"deeply nested unknown member", withMember(original, "\"Unknown\": " + deep), true, false},
      {"over-size", original + std::string(9u * 1024u * 1024u, ' '), true, false},
      {"out-of-range values", edited(original, outOfRange), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileNotices::instance().clear();
    KeyboardFolder folder;
    const fs::path file = folder.config("Profile0.json");
    if (c.content) {
      folder.writeConfig("Profile0.json", *c.content);
    } else {
      fs::remove(file);
    }
    Rig rig(folder);
    const Sent sent = rig.apply();

    // The user's original is kept beside the file before anything is saved over it.
    const auto copies = copiesOf(file);
    if (c.damaged || c.corrected) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_TRUE(readBytes(copies[0]) == *c.content);
    } else {
      EXPECT_TRUE(copies.empty());
    }
    const auto notices = FileNotices::instance().take();
    if (c.damaged || c.corrected) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].file, file);
      EXPECT_EQ(notices[0].keptAside, copies[0]);
      EXPECT_EQ(notices[0].messageId, c.damaged ? "FileKeptAside" : "FileValuesCorrected");
    } else {
      EXPECT_TRUE(notices.empty());
    }

    // The keys keep their factory functions on both layers.
    EXPECT_TRUE(sent.keys == factory.keys);
    EXPECT_TRUE(sent.scroll == factory.scroll);
    const auto& keys = rig.session->model().current().keys;
    EXPECT_EQ(keys.at("btn_KBKey_A").normalCode, 4);
    EXPECT_EQ(keys.at("btn_KBKey_1").fnCode, 313);
    // Speed 0...5, direction 0...3, brightness sent as 6 - 0...5.
    ASSERT_EQ(sent.lighting.size(), 25u);
    EXPECT_LE(sent.lighting[0], 5);
    EXPECT_LE(sent.lighting[1], 3);
    EXPECT_GE(sent.lighting[2], 1);
    EXPECT_LE(sent.lighting[2], 6);
    if (!c.corrected) {
      EXPECT_TRUE(sent.lighting == factory.lighting);
    }
  }
}

// The all-profiles file and the factory file it falls back to, both damaged: the
// built-in defaults, and each file kept aside and reported.
TEST(KeyboardDamagedFiles, TheConfigurationAndTheFactoryFile) {
  FileNotices::instance().clear();
  const KeyboardFolder folder;
  const std::string working = "{\"KBconfig\": {\"KBKey\": ";
  const std::string factory =
      "\x7F"
      "ELF";
  folder.writeConfig("KBConfig.json", working);
  folder.writeConfig("ResetKBconfig.json", factory);
  LoadReport report;
  const KeyboardModel model = loadKeyboardModel(folder.folder(), &report);
  EXPECT_EQ(report.workingLoad, FileLoad::Replaced);
  EXPECT_EQ(report.factoryLoad, FileLoad::Replaced);
  const ProfileSettings defaults = newProfileSettings(model.matrix, model.extKeys, 0);
  EXPECT_EQ(model.factory[0], defaults);
  EXPECT_EQ(model.working, model.factory);
  for (const auto& [name, content] : {std::pair{"KBConfig.json", working}, std::pair{"ResetKBconfig.json", factory}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readBytes(folder.config(name)), content);  // not rewritten by the load
    const auto copies = copiesOf(folder.config(name));
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(readBytes(copies[0]), content);
  }
  EXPECT_EQ(FileNotices::instance().take().size(), 2u);
}

// A damaged file that cannot even be copied (here a folder where the file should be):
// the session neither writes over it nor sends anything to the keyboard.
TEST(KeyboardDamagedFiles, AFileThatCannotBeKeptAsideBlocksSavingAndSending) {
  FileNotices::instance().clear();
  const KeyboardFolder folder;
  const fs::path file = folder.config("Profile0.json");
  fs::remove(file);
  fs::create_directory(file);
  folder.write("K87/Config/Profile0.json/inside", "the user's");
  Rig rig(folder);
  EXPECT_TRUE(rig.session->writesBlocked());
  EXPECT_FALSE(rig.session->applyAndWait().has_value());
  EXPECT_EQ(rig.keyboard.memory().packetCount(), 0u);
  EXPECT_FALSE(rig.session->saveCurrentSlot());
  EXPECT_EQ(folder.read("K87/Config/Profile0.json/inside"), "the user's");
  const auto notices = FileNotices::instance().take();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].file, file);
  EXPECT_TRUE(notices[0].keptAside.empty());
}

}  // namespace
}  // namespace qel::keyboard
