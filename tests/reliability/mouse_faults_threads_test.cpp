// A mouse that fails during a write, end to end: the program (device session, mouse
// page core and its apply worker) against qel-vdev in a process of its own. The
// write returns, the busy flag clears, and the next write after a replug leaves the
// mouse with the whole profile, because the stamps tell the program to write it all.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/device_session.h"
#include "app/settings.h"
#include "fault_rig.h"
#include "knowledge/device_stamps.h"
#include "macro/macro_store.h"
#include "macro/macro_transfer.h"
#include "mouse/mouse_session.h"

namespace qel::reliability {
namespace {

using mouse::MouseApplyResult;

class MouseProgram {
 public:
  explicit MouseProgram(VdevRig& rig) : device_(rig.sessionOptions()), macros_(rig.root()) {
    macros_.Load();
    if (!connect()) return;
    const DeviceEntry& entry = device_.entries()[index_];
    mouse::MouseSessionOptions options;
    options.deviceFolder = folder_;
    options.settingsFile = settingsFilePath(rig.root());
    options.modelName = entry.devNames.empty() ? std::string() : entry.devNames.front();
    options.macroLookup = macro::lookupIn(macros_);
    session_ = std::make_unique<mouse::MouseSession>(device_.link(), std::move(options));
    session_->fill();
  }

  bool ready() const { return session_ != nullptr; }
  mouse::MouseSession& session() { return *session_; }

  // What the main window does when the mouse (re)appears.
  bool connect() {
    device_.loadCatalogue();
    const auto index = device_.firstPresent(device::DeviceKind::Mouse);
    if (!index || !device_.select(*index)) return false;
    index_ = *index;
    folder_ = device_.deviceFolder(*index);
    return true;
  }

  // A write of the current profile that compares the stamps first, as the page asks for one.
  std::optional<MouseApplyResult> apply() {
    if (!session_->requestApply(0, session_->currentProfile(), true)) return std::nullopt;
    return session_->waitForApply();
  }
  std::uint16_t fileStamp(int profile) const { return readStamps(folder_)[static_cast<std::size_t>(profile)]; }

 private:
  DeviceSession device_;
  macro::MacroStore macros_;
  std::size_t index_ = 0;
  std::filesystem::path folder_;
  std::unique_ptr<mouse::MouseSession> session_;
};

struct CleanWrite {
  Json configuration;
  std::vector<Phase> phases;
};

const CleanWrite& cleanWrite() {
  static const CleanWrite clean = [] {
    CleanWrite result;
    VdevRig rig("mouse");
    MouseProgram program(rig);
    EXPECT_TRUE(rig.plugged() && program.ready());
    const std::size_t before = rig.packetCount();
    const auto run = program.apply();
    EXPECT_TRUE(run && run->fullWrite && run->commandsFailed == 0);
    result.configuration = configuration(rig.dump());
    result.phases = phasesOf(rig.packets(), before);
    for (auto& phase : result.phases) phase.first -= before;
    return result;
  }();
  return clean;
}

void expectWholeConfiguration(VdevRig& rig, MouseProgram& program, int profile) {
  const Json dump = rig.dump();
  EXPECT_EQ(configuration(dump), cleanWrite().configuration);
  EXPECT_EQ(dump["stamps"][profile].get<int>(), program.fileStamp(profile));
}

TEST(MouseFaults, AnUnplugInAnyPhaseOfAFullWriteIsMadeGoodByTheNextWriteAfterTheReplug) {
  DebugCapture quiet;
  const CleanWrite& clean = cleanWrite();
  ASSERT_FALSE(clean.phases.empty());
  for (const Phase& phase : clean.phases) {
    const std::size_t taken = phase.first + phase.count / 2 + 1;
    SCOPED_TRACE(phase.name + ", unplugged after packet " + std::to_string(taken));
    VdevRig rig("mouse");
    MouseProgram program(rig);
    ASSERT_TRUE(rig.plugged() && program.ready());

    ASSERT_EQ(rig.ask("unplug-after " + std::to_string(taken)), "ok");
    const auto broken = program.apply();
    ASSERT_TRUE(broken);
    EXPECT_FALSE(program.session().running());

    ASSERT_TRUE(rig.replug());
    ASSERT_TRUE(program.connect());
    const auto restored = program.apply();
    ASSERT_TRUE(restored);
    EXPECT_FALSE(program.session().running());
    EXPECT_EQ(restored->commandsFailed, 0);
    // The new stamp goes last: a mouse that lost the profile on the way lacks it.
    if (&phase != &clean.phases.back()) {
      EXPECT_GT(broken->commandsFailed, 0);
      EXPECT_TRUE(restored->fullWrite);
    }
    expectWholeConfiguration(rig, program, restored->profile);
  }
}

TEST(MouseFaults, RepliesDroppedEmptyOrGarbledStillEndInTheWholeProfile) {
  DebugCapture quiet;
  cleanWrite();
  for (const char* fault : {"drop 3", "drop 12", "zero-length on", "garbage on", "slow 300 12"}) {
    SCOPED_TRACE(fault);
    VdevRig rig("mouse");
    MouseProgram program(rig);
    ASSERT_TRUE(rig.plugged() && program.ready());
    ASSERT_EQ(rig.ask(fault), "ok");
    const auto faulty = program.apply();
    ASSERT_TRUE(faulty);
    EXPECT_FALSE(program.session().running());
    EXPECT_TRUE(faulty->fullWrite);
    EXPECT_EQ(faulty->commandsFailed, 0);
    expectWholeConfiguration(rig, program, faulty->profile);

    ASSERT_EQ(rig.ask("drop 0"), "ok");
    const auto next = program.apply();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->stampsMatched);
    expectWholeConfiguration(rig, program, next->profile);
  }
}

// A mouse that answers its first request later than the bus allows: the stamp read
// fails, the next call connects again, and the write of the whole profile goes
// through; the write after it finds the stamps.
TEST(MouseFaults, AReplyPastTheDeadlineCostsOneCallAndTheWriteGoesOn) {
  DebugCapture log;
  cleanWrite();
  VdevRig rig("mouse");
  MouseProgram program(rig);
  ASSERT_TRUE(rig.plugged() && program.ready());
  ASSERT_EQ(rig.ask("slow 1500 1"), "ok");
  const auto first = program.apply();
  ASSERT_TRUE(first);
  EXPECT_FALSE(program.session().running());
  EXPECT_TRUE(first->fullWrite);
  EXPECT_EQ(first->commandsFailed, 0);
  expectWholeConfiguration(rig, program, first->profile);
  EXPECT_TRUE(log.contains("connected again after a missed reply")) << log.text();

  const auto next = program.apply();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->stampsMatched);
}

}  // namespace
}  // namespace qel::reliability
