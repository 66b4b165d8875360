// Import, matrix import, full reset and their undo against a virtual keyboard: a file
// that cannot be taken leaves every file of the user byte for byte and sends nothing;
// one that can is what the keyboard holds after a restart, too.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "keyboard/config_files.h"
#include "keyboard/keyboard_session.h"
#include "keyboard_fixture.h"
#include "macro/macro_store.h"
#include "messaging/messages.h"
#include "platform/file_io.h"
#include "platform/ini_profile.h"

namespace qel::keyboard {
namespace {

namespace fs = std::filesystem;
using test::KeyboardFolder;
using test::RecordingHub;
using test::VirtualKeyboard;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// A session on a folder (shared with a later "restart"), its own keyboard and macros.
struct Rig {
  explicit Rig(const KeyboardFolder& folder, fs::path instance = {},
               device::TransportTiming timing = device::TransportTiming::none())
      : folder(folder), keyboard(std::move(timing)) {
    if (instance.empty()) instance = folder.path("instance");
    fs::create_directories(instance / "res/MacroDock/MacroData");
    macros = std::make_unique<macro::MacroStore>(instance);
    macros->Load();
    start();
  }

  void start() {
    KeyboardSessionOptions options;
    options.deviceFolder = folder.folder();
    options.settingsFile = folder.settings();
    options.link = &keyboard.link();
    options.hub = &hub;
    options.mainWindow = 7;
    options.macros = macros.get();
    options.stampSeed = 31;
    session = std::make_unique<KeyboardSession>(options);
    session->fill();
  }

  ApplyResult apply() {
    auto result = session->applyAndWait();
    EXPECT_TRUE(result.has_value());
    return result.value_or(ApplyResult{});
  }

  // What the keyboard holds for profile 0: both key layers and the lighting.
  Bytes profile0() {
    auto bytes = keyboard.memory().read(0x04, 0, 0, 0, 640);
    const auto fn = keyboard.memory().read(0x04, 0, 1, 0, 640);
    const auto led = keyboard.memory().read(0x09, 0, 0, 0, 100);
    bytes.insert(bytes.end(), fn.begin(), fn.end());
    bytes.insert(bytes.end(), led.begin(), led.end());
    return bytes;
  }

  const KeyboardFolder& folder;
  VirtualKeyboard keyboard;
  RecordingHub hub;
  std::unique_ptr<macro::MacroStore> macros;
  std::unique_ptr<KeyboardSession> session;
};

// Every file below the folder (device folder, settings, macros), by path.
std::map<fs::path, std::string> filesOf(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path()] = readFile(entry.path()).value_or("?");
  }
  return files;
}

Json readJson(const fs::path& file) { return Json::parse(readFile(file).value()); }

std::string dumpOf(const Json& json) { return json.dump(4); }

// The two onboard profiles as the session shows them.
std::array<ProfileSettings, 2> onboard(const KeyboardSession& session) {
  return {session.model().working[0], session.model().working[1]};
}

TEST(KeyboardExchange, AFileThatCannotBeTakenChangesNoFileAndSendsNothing) {
  struct Case {
    const char* name;
    std::function<std::string(Json)> file;  // from an export of all profiles
    const char* named;                      // what the first problem names
  };
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  const Case cases[] = {
      {"empty object", [](Json) { return std::string("{}"); }, "KBconfig"},
      {"empty configuration", [](Json) { return std::string(R"({"KBconfig": {}})"); }, "KBconfig.KBKey"},
      {"one section only",
       [](Json all) {
         return dumpOf({{"KBconfig", {{"KBKey", all["KBconfig"]["KBKey"]}}}});
       },
       "KBconfig.FnKey"},
      {"empty key array",
       [](Json all) {
         all["KBconfig"]["KBKey"]["btn_KBKey_A"] = Json::array();
         return dumpOf(all);
       },
       "btn_KBKey_A"},
      {"short mode list",
       [](Json all) {
         all["KBconfig"]["KBled"][0].erase(3);
         return dumpOf(all);
       },
       "KBled[0]"},
      {"brightness out of range",
       [](Json all) {
         all["KBconfig"]["KBled"][1][2]["brightnessvalue"] = 100;
         return dumpOf(all);
       },
       "100"},
      {"key code out of range",
       [](Json all) {
         all["KBconfig"]["FnKey"]["btn_KBKey_A"][0] = 99999;
         return dumpOf(all);
       },
       "99999"},
      {"code of an unknown macro",
       [](Json all) {
         all["KBconfig"]["KBKey"]["btn_KBKey_A"][0] = 700;
         all["KBconfig"]["KBKeyMacro"]["btn_KBKey_A"] =
             Json::array({Json{{"grpGuid", "{X}"}, {"macGuid", "{Y}"}, {"MemMacId", 0}}});
         return dumpOf(all);
       },
       "{X}/{Y}"},
      {"keys of another model",
       [](Json all) {
         all["KBconfig"]["KBKey"]["btn_MouseKey_Left"] = Json::array({1, 1});
         return dumpOf(all);
       },
       "btn_MouseKey_Left"},
      {"not JSON", [](Json) { return std::string(R"({"KBconfig": )"); }, "JSON"},
      {"deeply nested", [deep](Json) { return R"({"KBconfig": {"KBKey": )" + deep + "}}"; }, "nested"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardFolder folder;
    Rig rig(folder);
    rig.apply();
    ASSERT_TRUE(rig.session->exportAll(folder.path("all.KB.Config")).ok);
    const auto file = folder.write("bad.KB.Config", c.file(readJson(folder.path("all.KB.Config"))));
    const auto before = filesOf(folder.path(""));
    const auto shown = onboard(*rig.session);
    const auto writes = rig.keyboard.writes().size();

    const auto result = rig.session->importFile(file);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messageId, "ImportErr");
    ASSERT_FALSE(result.problems.empty());
    EXPECT_NE(result.problems.front().find(c.named), std::string::npos) << result.problems.front();
    EXPECT_EQ(filesOf(folder.path("")), before);
    EXPECT_EQ(onboard(*rig.session), shown);
    EXPECT_FALSE(rig.session->canUndo(UndoKind::Import));
    rig.session->applyAndWait();
    EXPECT_EQ(rig.keyboard.writes().size(), writes);
  }
}

TEST(KeyboardExchange, AShortArrayChangesOnlyTheProfilesItHas) {
  KeyboardFolder folder;
  Rig rig(folder);
  ASSERT_TRUE(rig.session->exportAll(folder.path("all.KB.Config")).ok);
  auto all = readJson(folder.path("all.KB.Config"));
  const auto profile1 = rig.session->model().working[1];
  all["KBconfig"]["KBled"] = Json::array({all["KBconfig"]["KBled"][0]});
  all["KBconfig"]["KBled"][0][2]["brightnessvalue"] = 1;
  all["KBconfig"]["KBKey"] = {{"btn_KBKey_A", {5}}};
  all["KBconfig"]["FnKey"] = {{"btn_KBKey_A", {6}}};
  folder.write("short.KB.Config", dumpOf(all));

  ASSERT_TRUE(rig.session->importFile(folder.path("short.KB.Config")).ok);
  const auto& model = rig.session->model();
  EXPECT_EQ(model.working[1], profile1);
  EXPECT_EQ(model.working[0].lighting[2].brightness, 1);
  EXPECT_EQ(model.working[0].keys.at("btn_KBKey_A").normalCode, 5);
  EXPECT_EQ(model.working[0].keys.at("btn_KBKey_A").fnCode, 6);
  // Keys the file does not name keep their functions.
  EXPECT_EQ(model.working[0].keys.at("btn_KBKey_B"), profile1.keys.at("btn_KBKey_B"));
}

TEST(KeyboardExchange, ARestartAfterAnImportShowsAndWritesWhatTheUserSaw) {
  // With and without an added profile in the slot: the slots keep their settings in
  // different files.
  for (const bool addedProfiles : {true, false}) {
    SCOPED_TRACE(addedProfiles);
    KeyboardFolder folder;
    if (!addedProfiles) {
      ini::writeString(folder.config("DeviceFeature.ini"), "AddProfile", "ApplyProfile0", "");
      ini::writeString(folder.config("DeviceFeature.ini"), "AddProfile", "ApplyProfile1", "");
    }
    Bytes seen;
    std::array<ProfileSettings, 2> shown;
    {
      Rig rig(folder);
      rig.apply();
      ASSERT_TRUE(rig.session->exportAll(folder.path("all.KB.Config")).ok);
      auto all = readJson(folder.path("all.KB.Config"));
      all["KBconfig"]["KBKey"]["btn_KBKey_A"][0] = 0x05;
      all["KBconfig"]["FnKey"]["btn_KBKey_Q"][0] = 0x06;
      all["KBconfig"]["KBled"][0][2]["brightnessvalue"] = 1;
      folder.write("changed.KB.Config", dumpOf(all));
      ASSERT_TRUE(rig.session->importFile(folder.path("changed.KB.Config")).ok);
      EXPECT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
      seen = rig.profile0();
      shown = onboard(*rig.session);
    }
    Rig restarted(folder);  // a new keyboard: everything is written
    EXPECT_EQ(onboard(*restarted.session), shown);
    EXPECT_EQ(restarted.apply().outcome, ApplyOutcome::FullWrite);
    EXPECT_EQ(restarted.profile0(), seen);
  }
}

// The program killed during the write that follows an import (nothing after the cut
// runs, not even the page's taking of the result): at the next start the check writes
// the whole profile, and the keyboard then holds what the page shows.
TEST(KeyboardExchange, AWriteCutAnywhereIsRedoneInFullAtTheNextStart) {
  // Packets into the write: the check's reads, the first content packets, the middle,
  // and all but the last (only the new stamp missing).
  for (const int cut : {2, 3, 4, 12, 60, -1}) {
    SCOPED_TRACE(cut);
    KeyboardFolder folder;
    std::size_t cutAt = 0;  // packet count at which the run is stopped; 0 = never
    auto timing = device::TransportTiming::none();
    Rig* rigOf = nullptr;
    timing.wait = [&](std::chrono::milliseconds) {
      if (cutAt != 0 && rigOf->keyboard.memory().packetLog().size() >= cutAt) {
        cutAt = 0;
        rigOf->session->stopApply();
      }
    };
    Rig rig(folder, {}, timing);
    rigOf = &rig;
    const auto before = rig.keyboard.memory().packetLog().size();
    ASSERT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
    const auto writePackets = rig.keyboard.memory().packetLog().size() - before;
    ASSERT_TRUE(rig.session->exportAll(folder.path("all.KB.Config")).ok);
    auto all = readJson(folder.path("all.KB.Config"));
    all["KBconfig"]["KBKey"]["btn_KBKey_A"][0] = 0x05;
    all["KBconfig"]["KBled"][0][2]["brightnessvalue"] = 1;
    folder.write("changed.KB.Config", dumpOf(all));
    ASSERT_TRUE(rig.session->importFile(folder.path("changed.KB.Config")).ok);

    const auto finished = rig.hub.messages(msg::kApplyProgress, msg::progress::kFinished).size();
    cutAt = rig.keyboard.memory().packetLog().size() + (cut < 0 ? writePackets - 1 : static_cast<std::size_t>(cut));
    ASSERT_TRUE(rig.session->startApply());
    ASSERT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kFinished, finished + 1));
    rig.start();  // killed: the result is never taken; the program starts again

    const auto redone = rig.apply();
    EXPECT_EQ(redone.outcome, ApplyOutcome::FullWrite);
    const Bytes held = rig.profile0();
    rig.session->requestCheck();
    EXPECT_EQ(rig.apply().outcome, ApplyOutcome::Unchanged);
    Rig fresh(folder);  // a keyboard that never saw the cut
    fresh.apply();
    EXPECT_EQ(held, fresh.profile0());
    EXPECT_EQ(fresh.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 5, 0, 0}));
  }
}

// A write cut while the program goes on (the run stopped, or the keyboard lost half-way):
// the page takes the result, and its next check still writes the whole profile, since
// the keyboard holds part of a configuration under its old stamp.
TEST(KeyboardExchange, AWriteCutWhileTheProgramGoesOnIsRedoneInFull) {
  for (const int cut : {3, 12, 60}) {
    SCOPED_TRACE(cut);
    KeyboardFolder folder;
    std::size_t cutAt = 0;
    auto timing = device::TransportTiming::none();
    Rig* rigOf = nullptr;
    timing.wait = [&](std::chrono::milliseconds) {
      if (cutAt != 0 && rigOf->keyboard.memory().packetLog().size() >= cutAt) {
        cutAt = 0;
        rigOf->session->stopApply();
      }
    };
    Rig rig(folder, {}, timing);
    rigOf = &rig;
    ASSERT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
    ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_A", 0x05));
    rig.session->requestFullWrite();
    cutAt = rig.keyboard.memory().packetLog().size() + static_cast<std::size_t>(cut);
    EXPECT_EQ(rig.apply().outcome, ApplyOutcome::Stopped);

    rig.session->requestCheck();
    EXPECT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
    EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 5, 0, 0}));
    rig.session->requestCheck();
    EXPECT_EQ(rig.apply().outcome, ApplyOutcome::Unchanged);
  }
}

// The program killed during an import, after the profile files and before the rest:
// a child process runs the import with a file size limit just below the new working
// file, so the system ends it there (SIGXFSZ). The next start writes the whole
// profile, and the keyboard holds what the files now give.
TEST(KeyboardExchange, AnImportKilledBetweenItsFilesIsWrittenInFullAtTheNextStart) {
  KeyboardFolder folder;
  Rig rig(folder);
  ASSERT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
  ASSERT_TRUE(rig.session->exportAll(folder.path("all.KB.Config")).ok);
  // Once through the program, so that the working file has the program's layout.
  ASSERT_TRUE(rig.session->importFile(folder.path("all.KB.Config")).ok);
  ASSERT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
  auto all = readJson(folder.path("all.KB.Config"));
  all["KBconfig"]["KBKey"]["btn_KBKey_A"][0] = 0x29;  // one digit longer than 4
  folder.write("changed.KB.Config", dumpOf(all));
  const auto working = configFile(folder.folder(), kWorkingConfigFile);
  const auto limit = static_cast<rlim_t>(fs::file_size(working));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit noCore{0, 0};
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &size);
    rig.session->importFile(folder.path("changed.KB.Config"));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

  rig.start();
  EXPECT_EQ(rig.apply().outcome, ApplyOutcome::FullWrite);
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 0x29, 0, 0}));
  rig.session->requestCheck();
  EXPECT_EQ(rig.apply().outcome, ApplyOutcome::Unchanged);
}

TEST(KeyboardExchange, ARestartAfterAFullResetShowsAndWritesTheFactoryValues) {
  KeyboardFolder folder;
  ini::writeString(folder.settings(), "Set", "SleepTime", "33");
  ini::writeString(folder.settings(), "Set", "PDTime", "45");
  Bytes factory;
  {
    Rig rig(folder);
    rig.apply();
    ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_Q", 0x2C));
    rig.apply();
    ASSERT_TRUE(rig.session->fullReset());
    EXPECT_EQ(rig.session->model().working[0], rig.session->model().factory[0]);
    rig.apply();
    // The factory times reached the keyboard: 10 and 30 minutes in seconds, low byte first.
    EXPECT_EQ(rig.keyboard.memory().read(0x02, -1, 3, 0, 2), (Bytes{0x58, 0x02}));
    EXPECT_EQ(rig.keyboard.memory().read(0x02, -1, 4, 0, 2), (Bytes{0x08, 0x07}));
    factory = rig.profile0();
  }
  Rig restarted(folder);
  EXPECT_EQ(restarted.session->model().working[0], restarted.session->model().factory[0]);
  EXPECT_EQ(restarted.session->model().working[1], restarted.session->model().factory[1]);
  EXPECT_EQ(restarted.session->sleepMinutes(), 10);
  EXPECT_EQ(restarted.session->powerDownMinutes(), 30);
  restarted.apply();
  EXPECT_EQ(restarted.profile0(), factory);
}

TEST(KeyboardExchange, UndoPutsBackEveryFileAndRewritesTheKeyboard) {
  const std::pair<UndoKind, const char*> operations[] = {
      {UndoKind::Import, "import"}, {UndoKind::Reset, "full reset"}, {UndoKind::Reset, "reset of the current profile"}};
  for (const auto& [kind, operation] : operations) {
    SCOPED_TRACE(operation);
    KeyboardFolder folder;
    Rig rig(folder);
    ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_Q", 0x2C));
    rig.apply();
    ASSERT_TRUE(rig.session->exportAll(folder.path("all.KB.Config")).ok);
    auto all = readJson(folder.path("all.KB.Config"));
    all["KBconfig"]["KBKey"]["btn_KBKey_Q"][0] = 0x05;
    folder.write("changed.KB.Config", dumpOf(all));
    const auto before = filesOf(folder.path(""));
    const auto shown = onboard(*rig.session);
    const auto seen = rig.profile0();
    EXPECT_FALSE(rig.session->canUndo(kind));

    if (kind == UndoKind::Import) {
      ASSERT_TRUE(rig.session->importFile(folder.path("changed.KB.Config")).ok);
    } else if (std::string_view(operation) == "full reset") {
      ASSERT_TRUE(rig.session->fullReset());
    } else {
      ASSERT_TRUE(rig.session->resetCurrent());
    }
    rig.apply();
    EXPECT_NE(rig.profile0(), seen);
    ASSERT_TRUE(rig.session->canUndo(kind));
    ASSERT_TRUE(rig.session->undo(kind));

    EXPECT_FALSE(rig.session->canUndo(kind));
    auto after = filesOf(folder.path(""));
    std::erase_if(after, [](const auto& file) { return file.first.string().find("Undo") != std::string::npos; });
    EXPECT_EQ(after, before);
    EXPECT_EQ(onboard(*rig.session), shown);
    rig.apply();
    EXPECT_EQ(rig.profile0(), seen);
  }
}

TEST(KeyboardExchange, AnExportsMacrosComeAlongToAMachineThatLacksThem) {
  KeyboardFolder source;
  Rig exporter(source);
  macro::MacroRecord record;
  record.guid = "{M1}";
  record.name = u"Hello";
  record.data.rptType = 1;
  record.data.macRpt = 1;
  record.data.num = 2;
  record.data.setEvent(0, {.status = 1, .code = 0x04, .delay = 20});
  record.data.setEvent(1, {.status = 2, .code = 0x04, .delay = 20});
  macro::MacroGroup group;
  group.guid = "{G1}";
  group.name = u"Mine";
  group.macros.push_back(record);
  ASSERT_TRUE(exporter.macros->insertGroup(0, group));
  ASSERT_TRUE(exporter.session->assignMacro("btn_KBKey_W", "{G1}", "{M1}"));
  ASSERT_TRUE(exporter.session->assignMacro("btn_KBKey_A", "{G1}", "{M1}"));
  // Saved without the suffix: the export adds it.
  const auto exported = exporter.session->exportAll(source.path("mine"));
  ASSERT_TRUE(exported.ok);
  EXPECT_EQ(exported.file, source.path("mine.KB.Config"));

  KeyboardFolder target;
  Rig importer(target);
  // A group of that name exists already: the new one gets a name of its own.
  macro::MacroGroup other;
  other.guid = "{G9}";
  other.name = u"mine";
  ASSERT_TRUE(importer.macros->insertGroup(0, other));
  ASSERT_TRUE(importer.macros->SaveFile());
  ASSERT_TRUE(importer.session->importFile(exported.file).ok);

  ASSERT_EQ(importer.macros->groups().size(), 2u);
  const auto& added = importer.macros->groups()[1];
  EXPECT_NE(added.name, u"mine");
  EXPECT_EQ(added.name.substr(0, 4), u"mine");
  EXPECT_NE(added.guid, "{G1}");
  ASSERT_EQ(added.macros.size(), 1u);
  EXPECT_EQ(added.macros[0].data, record.data);
  const auto& key = importer.session->model().working[0].keys.at("btn_KBKey_W");
  EXPECT_EQ(key.normalCode, 700);
  EXPECT_EQ(key.normalMacro.groupId, added.guid);
  EXPECT_EQ(key.normalMacro.macroId, added.macros[0].guid);
  EXPECT_EQ(importer.session->model().working[0].keys.at("btn_KBKey_A").normalMacro.macroId, added.macros[0].guid);
  // The macro file on disk holds it too, and the keyboard gets the key and its image.
  macro::MacroStore reread(target.path("instance"));
  reread.Load();
  EXPECT_TRUE(reread.macro(added.guid, added.macros[0].guid));
  importer.apply();
  // "A" sits at key index 51; both keys share the macro's slot 0.
  EXPECT_EQ(importer.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{0x0A, 1, 0, 0}));
}

TEST(KeyboardExchange, AMatrixImportTakesOnlyAMatrixThatPlacesEveryKey) {
  KeyboardFolder shipped;
  const std::string matrix = shipped.read("K87/Config/KBconfig.ini");
  std::string withoutA = matrix;
  withoutA.replace(withoutA.find("\n6_3=4"), 6, "\n6_3=0");
  const std::pair<const char*, std::string> refused[] = {
      {"a settings file", shipped.read("Set.ini")},
      {"an empty section", "[KBconfig]\n"},
      {"a key without a position", withoutA},
  };
  for (const auto& [name, text] : refused) {
    SCOPED_TRACE(name);
    KeyboardFolder folder;
    Rig rig(folder);
    rig.apply();
    const auto file = folder.write("chosen.ini", text);
    const auto before = filesOf(folder.path(""));
    const auto writes = rig.keyboard.writes().size();
    const auto result = rig.session->importMatrix(file);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.problems.empty());
    EXPECT_EQ(filesOf(folder.path("")), before);
    EXPECT_FALSE(rig.session->canUndo(UndoKind::Matrix));
    rig.session->applyAndWait();
    EXPECT_EQ(rig.keyboard.writes().size(), writes);
  }

  // A matrix that places every key is taken, and the previous one can be restored.
  KeyboardFolder folder;
  Rig rig(folder);
  rig.apply();
  std::string moved = matrix;
  moved.replace(moved.find("\n6_3=4"), 6, "\n6_3=0");
  moved.replace(moved.find("\n18_0=0"), 7, "\n18_0=4");
  const auto file = folder.write("moved.ini", moved);
  const auto result = rig.session->importMatrix(file);
  ASSERT_TRUE(result.ok) << (result.problems.empty() ? "" : result.problems.front());
  EXPECT_EQ(rig.session->model().working[0].keys.at("btn_KBKey_A").position, "18_0");
  rig.apply();
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 18 * 8 * 4, 4), (Bytes{2, 4, 0, 0}));
  ASSERT_TRUE(rig.session->canUndo(UndoKind::Matrix));
  ASSERT_TRUE(rig.session->undo(UndoKind::Matrix));
  EXPECT_EQ(folder.read("K87/Config/KBconfig.ini"), matrix);
  EXPECT_EQ(rig.session->model().working[0].keys.at("btn_KBKey_A").position, "6_3");
  rig.apply();
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 4, 0, 0}));
}

}  // namespace
}  // namespace qel::keyboard
