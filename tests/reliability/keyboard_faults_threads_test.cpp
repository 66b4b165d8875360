// A keyboard that fails during an apply, end to end: the program (device session,
// keyboard page core and its apply worker) against qel-vdev in a process of its
// own. Whatever the keyboard does, the apply returns, the busy flag clears, and the
// next apply, after a replug where the keyboard went away, leaves the keyboard with
// the whole configuration: the stamps tell the program that it must write it again.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/device_session.h"
#include "app/settings.h"
#include "fault_rig.h"
#include "keyboard/keyboard_session.h"
#include "knowledge/device_stamps.h"
#include "macro/macro_data.h"
#include "macro/macro_store.h"

namespace qel::reliability {
namespace {

using keyboard::ApplyOutcome;
using keyboard::ApplyResult;

// A macro of 60 key events: its image takes four packets, so that an unplug can fall
// inside the macro transfer.
macro::MacroRecord longMacro() {
  macro::MacroRecord record;
  record.guid = "5A0C9E41-7D2B-4F86-9C13-E8B47A2D6F05";
  record.name = u"Sixty events";
  record.data.num = 60;
  for (std::size_t i = 0; i < record.data.num; ++i) {
    record.data.setEvent(i, {.status = static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 2),
                             .code = static_cast<std::uint8_t>(4 + i / 2 % 26),
                             .delay = 20});
  }
  return record;
}

// What the program runs for a keyboard: the main window's device session and the
// keyboard page's core, with a long macro on a key so that a full write carries a
// macro transfer too.
class KeyboardProgram {
 public:
  explicit KeyboardProgram(VdevRig& rig) : device_(rig.sessionOptions()), macros_(rig.root()) {
    macros_.Load();
    macros_.insertMacro(0, 0, longMacro());
    macros_.SaveFile();
    if (!connect()) return;
    keyboard::KeyboardSessionOptions options;
    options.deviceFolder = folder_;
    options.settingsFile = settingsFilePath(rig.root());
    options.link = &device_.link();
    options.macros = &macros_;
    session_ = std::make_unique<keyboard::KeyboardSession>(options);
    session_->fill();
    const auto& group = macros_.groups().at(0);
    session_->assignMacro("btn_KBKey_A", group.guid, group.macros.at(0).guid);
  }

  bool ready() const { return session_ != nullptr; }
  keyboard::KeyboardSession& session() { return *session_; }

  // What the main window does when the keyboard (re)appears: a fresh scan, and the
  // keyboard as the device commands go to.
  bool connect() {
    device_.loadCatalogue();
    const auto index = device_.firstPresent(device::DeviceKind::Keyboard);
    if (!index || !device_.select(*index)) return false;
    folder_ = device_.deviceFolder(*index);
    return true;
  }

  std::optional<ApplyResult> apply() { return session_->applyAndWait(); }
  std::uint16_t fileStamp(int profile) const { return readStamps(folder_)[static_cast<std::size_t>(profile)]; }

 private:
  DeviceSession device_;
  macro::MacroStore macros_;
  std::filesystem::path folder_;
  std::unique_ptr<keyboard::KeyboardSession> session_;
};

// The configuration and packets of a clean full write, from a keyboard that holds nothing yet.
struct CleanWrite {
  Json configuration;
  std::vector<Phase> phases;  // of the apply, numbered from its first packet
};

const CleanWrite& cleanWrite() {
  static const CleanWrite clean = [] {
    CleanWrite result;
    VdevRig rig("keyboard");
    KeyboardProgram program(rig);
    EXPECT_TRUE(rig.plugged() && program.ready());
    const std::size_t before = rig.packetCount();
    const auto run = program.apply();
    EXPECT_TRUE(run && run->outcome == ApplyOutcome::FullWrite);
    result.configuration = configuration(rig.dump());
    result.phases = phasesOf(rig.packets(), before);
    for (auto& phase : result.phases) phase.first -= before;
    return result;
  }();
  return clean;
}

// After a fault: the keyboard holds the clean write's configuration and the stamp the
// program keeps for the profile.
void expectWholeConfiguration(VdevRig& rig, KeyboardProgram& program, int profile) {
  const Json dump = rig.dump();
  EXPECT_EQ(configuration(dump), cleanWrite().configuration);
  EXPECT_EQ(dump["stamps"][profile].get<int>(), program.fileStamp(profile));
}

TEST(KeyboardFaults, AnUnplugInAnyPhaseOfAFullWriteIsMadeGoodByTheNextApplyAfterTheReplug) {
  DebugCapture quiet;
  const CleanWrite& clean = cleanWrite();
  ASSERT_FALSE(clean.phases.empty());
  const auto isMacroTransfer = [](const Phase& phase) { return phase.name.starts_with("cmd 08"); };
  const auto transfer = std::find_if(clean.phases.begin(), clean.phases.end(), isMacroTransfer);
  ASSERT_NE(transfer, clean.phases.end()) << "the full write carries no macro image";
  EXPECT_EQ(transfer->count, 8u);  // four packets, written twice ("WriteTimes" 2)

  // The device takes the packets up to the middle of each phase, then goes away;
  // inside the macro transfer after each of its packets.
  std::vector<std::pair<std::string, std::size_t>> cuts;
  for (const Phase& phase : clean.phases) {
    if (isMacroTransfer(phase)) {
      for (std::size_t i = 0; i < phase.count; ++i) cuts.emplace_back(phase.name, phase.first + i + 1);
    } else {
      cuts.emplace_back(phase.name, phase.first + phase.count / 2 + 1);
    }
  }
  for (const auto& [name, taken] : cuts) {
    SCOPED_TRACE(name + ", unplugged after packet " + std::to_string(taken));
    VdevRig rig("keyboard");
    KeyboardProgram program(rig);
    ASSERT_TRUE(rig.plugged() && program.ready());

    ASSERT_EQ(rig.ask("unplug-after " + std::to_string(taken)), "ok");
    const auto broken = program.apply();
    ASSERT_TRUE(broken);
    EXPECT_FALSE(program.session().applyBusy());

    ASSERT_TRUE(rig.replug());
    ASSERT_TRUE(program.connect());
    program.session().requestCheck();
    const auto restored = program.apply();
    ASSERT_TRUE(restored);
    EXPECT_FALSE(program.session().applyBusy());
    // Only a keyboard that took the whole configuration holds the program's stamp.
    if (broken->outcome == ApplyOutcome::DeviceLost) {
      EXPECT_EQ(restored->outcome, ApplyOutcome::FullWrite);
    }
    expectWholeConfiguration(rig, program, restored->profile);
  }
}

// Faults of the replies: the writes go through, but the stamps cannot be read (or
// read wrong), so the program writes the whole profile; once the keyboard answers
// properly again, it finds its stamp there and writes nothing.
TEST(KeyboardFaults, RepliesDroppedEmptyOrGarbledStillEndInTheWholeConfiguration) {
  DebugCapture quiet;
  cleanWrite();
  for (const char* fault : {"drop 3", "drop 12", "zero-length on", "garbage on", "slow 300 12"}) {
    SCOPED_TRACE(fault);
    VdevRig rig("keyboard");
    KeyboardProgram program(rig);
    ASSERT_TRUE(rig.plugged() && program.ready());
    ASSERT_EQ(rig.ask(fault), "ok");
    const auto faulty = program.apply();
    ASSERT_TRUE(faulty);
    EXPECT_FALSE(program.session().applyBusy());
    EXPECT_EQ(faulty->outcome, ApplyOutcome::FullWrite);
    expectWholeConfiguration(rig, program, faulty->profile);

    ASSERT_EQ(rig.ask("drop 0"), "ok");  // ends every fault
    program.session().requestCheck();
    const auto next = program.apply();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->outcome, ApplyOutcome::Unchanged);
    expectWholeConfiguration(rig, program, next->profile);
  }
}

// A keyboard that answers its first request later than the bus allows: that call
// fails (the stamps cannot be read) and the connection closes, but the keyboard is
// still there, so the next call connects again and the apply writes the whole
// profile; the apply after it finds the stamp. (Once, a missed reply left the
// program with a closed connection until the keyboard was replugged.)
TEST(KeyboardFaults, AReplyPastTheDeadlineCostsOneCallAndTheApplyGoesOn) {
  DebugCapture log;
  cleanWrite();
  VdevRig rig("keyboard");
  KeyboardProgram program(rig);
  ASSERT_TRUE(rig.plugged() && program.ready());
  ASSERT_EQ(rig.ask("slow 1500 1"), "ok");
  const auto first = program.apply();
  ASSERT_TRUE(first);
  EXPECT_FALSE(program.session().applyBusy());
  EXPECT_EQ(first->outcome, ApplyOutcome::FullWrite);
  expectWholeConfiguration(rig, program, first->profile);
  EXPECT_TRUE(log.contains("connected again after a missed reply")) << log.text();

  program.session().requestCheck();
  const auto next = program.apply();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->outcome, ApplyOutcome::Unchanged);
}

}  // namespace
}  // namespace qel::reliability
