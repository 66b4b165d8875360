// A process killed at any moment while it saves leaves every file it writes
// readable, holding either what it held before or what the save wrote.
//
// A forked child saves every file in turn, over and over, through the program's
// own save functions, and reports on a pipe which save it starts and which it
// finished. The parent lets it run for a random number of saves plus a random
// spin, kills it with SIGKILL, waits for it, and checks each file: it must read
// through the program's reader and hold byte for byte the content of the last
// finished save or of the one under way. Then the next child carries on.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "app/settings.h"
#include "keyboard/added_profiles.h"
#include "keyboard/config_files.h"
#include "keyboard/keyboard_config_json.h"
#include "keyboard/keyboard_model.h"
#include "knowledge/device_stamps.h"
#include "macro/macro_store.h"
#include "mouse/colour_file.h"
#include "mouse/mouse_config_file.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using test::sourceDir;
using test::TempDir;

enum FileId : std::uint8_t {
  kMacroFile,
  kAddedProfile,
  kSettings,
  kDeviceFeature,
  kMouseConfig,
  kKeyboardConfig,
  kColours,
  kFileCount
};
constexpr const char* kFileNames[kFileCount] = {"macro file",       "added profile", "settings",    "DeviceFeature.ini",
                                                "MouseConfig.json", "KBConfig.json", "PopColor.ini"};

std::uint16_t stampOf(std::uint32_t version) { return static_cast<std::uint16_t>(1 + version % 65535); }

// The files of one program folder, and the save of each through the program's own
// functions with a version number in its content.
class Saver {
 public:
  explicit Saver(fs::path root) : root_(std::move(root)), macros_(root_) {
    for (const char* part : {"res/Set.ini", "res/MacroDock", "res/KeyboardDock/K87", "res/MouseDock/M7"}) {
      fs::create_directories((root_ / part).parent_path());
      fs::copy(sourceDir() / part, root_ / part, fs::copy_options::recursive);
    }
    macros_.Load();
    keyboard_ = keyboard::loadKeyboardModel(keyboardFolder());
    profiles_ = std::make_unique<keyboard::AddedProfiles>(keyboardFolder());
    profiles_->load(keyboard::forProfile(keyboard_.factory[0], 0), keyboard::profileLimits(keyboard_, {}));
    mouse_.description = readMouseDescription(mouseFolder());
    mouse::loadMouseConfig(mouseFolder(), mouse_);
  }

  fs::path keyboardFolder() const { return root_ / "res/KeyboardDock/K87"; }
  fs::path mouseFolder() const { return root_ / "res/MouseDock/M7"; }

  fs::path file(FileId id) const {
    switch (id) {
      case kMacroFile:
        return macros_.macroFile();
      case kAddedProfile:
        return keyboard::addedProfileFile(keyboardFolder(), 0);
      case kSettings:
        return settingsFilePath(root_);
      case kDeviceFeature:
        return deviceFeaturePath(keyboardFolder());
      case kMouseConfig:
        return mouse::mouseConfigPath(mouseFolder());
      case kKeyboardConfig:
        return keyboard::configFile(keyboardFolder(), keyboard::kWorkingConfigFile);
      case kColours:
      case kFileCount:
        break;
    }
    return mouse::colourFilePath(root_, mouse::kKeyboardColourMode);
  }

  bool save(FileId id, std::uint32_t version) {
    const int value = static_cast<int>(version);
    switch (id) {
      case kMacroFile:
        return macros_.renameGroup(0, u"Group " + toUtf16(std::to_string(version))) && macros_.SaveFile();
      case kAddedProfile: {
        auto settings = keyboard_.working[0];
        settings.keys.begin()->second.normalCode = value;
        return profiles_->save(0, settings, 0);
      }
      case kSettings:
        return AppSettings(file(kSettings)).setSleepTime(value);
      case kDeviceFeature:
        return writeStamp(keyboardFolder(), 0, stampOf(version));
      case kMouseConfig:
        mouse_.profiles[0].fireValue = value;
        return mouse::saveMouseConfig(mouseFolder(), mouse_);
      case kKeyboardConfig:
        return keyboard::writeConfigDocument(file(kKeyboardConfig),
                                             keyboard::allProfilesDocument(keyboard_.working, value, 0));
      case kColours: {
        mouse::ColourSlots user{};
        user[0] = version;
        return mouse::writeUserColours(file(kColours), user);
      }
      case kFileCount:
        break;
    }
    return false;
  }

  // The file read back the way the program reads it: nullopt when it does not read
  // in full, else the value the save put in.
  std::optional<std::int64_t> readBack(FileId id) const {
    switch (id) {
      case kMacroFile: {
        macro::MacroStore store(root_);
        const auto result = store.Load();
        if (!result.fileRead || !result.problems.empty() || store.groups().empty()) return std::nullopt;
        const auto name = toUtf8(store.groups()[0].name);
        if (name.rfind("Group ", 0) != 0) return std::nullopt;
        return std::stoll(name.substr(6));
      }
      case kAddedProfile:
      case kKeyboardConfig: {
        keyboard::ConfigProblems problems;
        const auto document = keyboard::loadConfigDocument(file(id), problems);
        if (!document) return std::nullopt;
        auto profiles = keyboard_.working;
        if (id == kAddedProfile) {
          keyboard::readOneProfile(*document, profiles[0], 0, problems);
          if (!problems.empty()) return std::nullopt;
          return profiles[0].keys.begin()->second.normalCode;
        }
        keyboard::ConfigHeader header;
        keyboard::readAllProfiles(*document, profiles, header, problems);
        if (!problems.empty() || !header.version) return std::nullopt;
        return *header.version;
      }
      case kSettings:
        return AppSettings(file(kSettings)).sleepTime();
      case kDeviceFeature:
        return readStamps(keyboardFolder())[0];
      case kMouseConfig: {
        mouse::MouseModel model = mouse_;
        if (!mouse::loadMouseConfig(mouseFolder(), model)) return std::nullopt;
        return model.profiles[0].fireValue;
      }
      case kColours:
        return mouse::readColourFile(file(kColours)).user[0];
      case kFileCount:
        break;
    }
    return std::nullopt;
  }

  static std::int64_t valueOf(FileId id, std::uint32_t version) {
    return id == kDeviceFeature ? stampOf(version) : static_cast<std::int64_t>(version);
  }

 private:
  fs::path root_;
  macro::MacroStore macros_;
  keyboard::KeyboardModel keyboard_;
  std::unique_ptr<keyboard::AddedProfiles> profiles_;
  mouse::MouseModel mouse_;
};

// What the child says on the pipe before and after each save.
struct SaveEvent {
  std::uint8_t file = 0;
  std::uint8_t finished = 0;
  std::uint32_t version = 0;
};

[[noreturn]] void saveForever(Saver& saver, int pipe, std::uint32_t firstVersion) {
  // Bounded: the parent kills the child long before.
  for (std::uint32_t version = firstVersion; version < firstVersion + 100000; ++version) {
    for (std::uint8_t id = 0; id < kFileCount; ++id) {
      SaveEvent event{id, 0, version};
      if (::write(pipe, &event, sizeof event) != sizeof event) ::_exit(4);
      if (!saver.save(static_cast<FileId>(id), version)) ::_exit(3);
      event.finished = 1;
      if (::write(pipe, &event, sizeof event) != sizeof event) ::_exit(4);
    }
  }
  ::_exit(0);
}

bool readEvent(int pipe, SaveEvent& event) {
  auto* bytes = reinterpret_cast<char*>(&event);
  std::size_t got = 0;
  while (got < sizeof event) {
    const ssize_t n = ::read(pipe, bytes + got, sizeof event - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::size_t countStrayTempFiles(const fs::path& root) {
  std::size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) ++count;
  }
  return count;
}

TEST(CrashSafety, EveryFileReadsAsBeforeOrAfterTheSaveAKillInterrupted) {
  DebugCapture quiet;  // the readers log every file they take apart
  TempDir dir;
  TempDir referenceDir;
  Saver saver(dir.path());
  // The same saves in a folder of their own give the bytes each version must have.
  Saver reference(referenceDir.path());
  std::map<std::pair<int, std::uint32_t>, std::string> expectedBytes;
  const auto expected = [&](FileId id, std::uint32_t version) -> const std::string& {
    auto& bytes = expectedBytes[{id, version}];
    if (bytes.empty()) {
      EXPECT_TRUE(reference.save(id, version)) << kFileNames[id];
      bytes = readFile(reference.file(id)).value_or("");
    }
    return bytes;
  };

  // Version 0 of every file, saved before any child runs.
  std::array<std::uint32_t, kFileCount> committed{};
  for (std::uint8_t id = 0; id < kFileCount; ++id) ASSERT_TRUE(saver.save(static_cast<FileId>(id), 0));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kRounds = 40;
  std::size_t killsDuringSave = 0;
  for (int round = 1; round <= kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::uint32_t firstVersion = static_cast<std::uint32_t>(round) * 1000000u;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      saveForever(saver, fds[1], firstVersion);
    }
    ::close(fds[1]);

    // Let it get through a random number of saves (sometimes none), then to a
    // random point after that.
    std::array<std::optional<std::uint32_t>, kFileCount> started{}, finished{};
    // An odd count stops after the start of a save, an even one after the end of one.
    const int events = std::uniform_int_distribution<int>(0, 6 * kFileCount)(random);
    SaveEvent event;
    for (int seen = 0; seen < events && readEvent(fds[0], event); ++seen) {
      (event.finished ? finished : started)[event.file] = event.version;
    }
    const int spin = std::uniform_int_distribution<int>(0, 1 << 20)(random);
    [[maybe_unused]] volatile int spun = 0;
    for (int i = 0; i < spin; ++i) spun = i;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
    while (readEvent(fds[0], event)) (event.finished ? finished : started)[event.file] = event.version;
    ::close(fds[0]);

    for (std::uint8_t i = 0; i < kFileCount; ++i) {
      const auto id = static_cast<FileId>(i);
      const std::uint32_t before = finished[i].value_or(committed[i]);
      const bool underWay = started[i] && started[i] != finished[i];
      const auto bytes = readFile(saver.file(id));
      ASSERT_TRUE(bytes) << kFileNames[i] << " is missing after round " << round;
      const auto value = saver.readBack(id);
      ASSERT_TRUE(value) << kFileNames[i] << " does not read after round " << round;
      if (*bytes == expected(id, before)) {
        EXPECT_EQ(*value, Saver::valueOf(id, before)) << kFileNames[i];
        committed[i] = before;
      } else {
        ASSERT_TRUE(underWay) << kFileNames[i] << " holds neither version " << before << " nor a save under way";
        ASSERT_EQ(*bytes, expected(id, *started[i]))
            << kFileNames[i] << " holds neither version " << before << " nor " << *started[i];
        EXPECT_EQ(*value, Saver::valueOf(id, *started[i])) << kFileNames[i];
        committed[i] = *started[i];
      }
      if (underWay) ++killsDuringSave;
    }
  }
  // Every kill lands in some save, except one before the child's first.
  EXPECT_GT(killsDuringSave, 0u);
  std::cout << "[ crash safety ] " << kRounds << " kills, " << killsDuringSave << " during a save, "
            << countStrayTempFiles(dir.path()) << " temporary files left behind\n";
}

}  // namespace
}  // namespace qel
