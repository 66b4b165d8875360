// The apply worker's thread: what it tells the main window, how it ends when the
// keyboard goes away, and what happens to edits made while it runs.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "keyboard/apply_reporter.h"
#include "keyboard/keyboard_session.h"
#include "keyboard_fixture.h"
#include "platform/ini_profile.h"

namespace qel::keyboard {
namespace {

using test::KeyboardFolder;
using test::RecordingHub;
using test::VirtualKeyboard;
using Bytes = std::vector<std::uint8_t>;

// Holds the transport's waits until released, so a test can act while a run is under way.
class Gate {
 public:
  device::TransportTiming timing() {
    device::TransportTiming timing = device::TransportTiming::none();
    timing.wait = [this](std::chrono::milliseconds) {
      std::unique_lock lock(mutex_);
      ++waits_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return open_; });
    };
    return timing;
  }
  // Waits until a packet is held at the gate.
  bool waitHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waits_ > 0; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
    waits_ = 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
  int waits_ = 0;
};

struct Rig {
  explicit Rig(device::TransportTiming timing = device::TransportTiming::none()) : keyboard(std::move(timing)) {
    KeyboardSessionOptions options;
    options.deviceFolder = folder.folder();
    options.settingsFile = folder.settings();
    options.link = &keyboard.link();
    options.hub = &hub;
    options.mainWindow = 7;
    options.stampSeed = 99;
    session = std::make_unique<KeyboardSession>(options);
    session->fill();
  }

  // Starts a run as the main window does on 2068 and takes its result on 2059 / finished.
  std::optional<ApplyResult> runOnce() {
    const auto finished = hub.messages(msg::kApplyProgress, msg::progress::kFinished).size();
    if (!session->startApply()) return std::nullopt;
    if (!hub.waitFor(msg::kApplyProgress, msg::progress::kFinished, finished + 1)) return std::nullopt;
    return session->completeApply();
  }

  KeyboardFolder folder;
  VirtualKeyboard keyboard;
  RecordingHub hub;
  std::unique_ptr<KeyboardSession> session;
};

TEST(KeyboardWorker, TellsTheMainWindowAndRestartsTheStatusTimer) {
  Rig rig;
  rig.hub.clear();
  const auto result = rig.runOnce();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, ApplyOutcome::FullWrite);
  EXPECT_FALSE(rig.session->applyBusy());

  const auto messages = rig.hub.messages(msg::kApplyProgress);
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages.front().wParam, msg::progress::kShow);
  EXPECT_EQ(messages[messages.size() - 2].wParam, msg::progress::kHide);
  EXPECT_EQ(messages.back().wParam, msg::progress::kFinished);
  const auto progress = rig.hub.messages(msg::kApplyProgress, msg::progress::kValue);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back().lParam, 100);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1].lParam, progress[i].lParam);

  // Timer 3 stops when the run starts and starts again when it ends.
  const auto timers = rig.hub.timers();
  ASSERT_EQ(timers.size(), 2u);
  EXPECT_FALSE(timers[0].start);
  EXPECT_EQ(timers[0].id, timer::kKeyboardStatus);
  EXPECT_TRUE(timers[1].start);
  EXPECT_EQ(timers[1].id, timer::kKeyboardStatus);
}

TEST(KeyboardWorker, UnpluggedDuringAFullSendTheRunEnds) {
  Rig rig;
  const auto stampBefore = rig.session->model().description.stamps[0];
  rig.keyboard.memory().setFaults({.unplugAfterPackets = 20});
  rig.hub.clear();
  const auto result = rig.runOnce();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, ApplyOutcome::DeviceLost);
  EXPECT_FALSE(rig.session->applyBusy());
  EXPECT_EQ(rig.hub.messages(msg::kApplyProgress, msg::progress::kHide).size(), 1u);
  ASSERT_FALSE(rig.hub.timers().empty());
  EXPECT_TRUE(rig.hub.timers().back().start);
  // The run stopped at the first send that found no keyboard.
  EXPECT_EQ(rig.keyboard.memory().packetLog().size(), 20u);
  // A new stamp is kept on the program's side only (the keyboard has the old one from
  // the start of the send), so that the next check writes again.
  EXPECT_NE(rig.session->model().description.stamps[0], stampBefore);
  EXPECT_EQ(rig.keyboard.memory().stamp(0), stampBefore);
}

TEST(KeyboardWorker, EditsMadeDuringARunAreWrittenAfterIt) {
  Gate gate;
  Rig rig(gate.timing());
  gate.close();
  ASSERT_TRUE(rig.session->startApply());
  ASSERT_TRUE(gate.waitHeld());
  EXPECT_TRUE(rig.session->applyBusy());

  // The page edits a key while the connection's run is under way.
  ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_A", 0x05));
  EXPECT_FALSE(rig.session->startApply());  // busy: the edit waits
  EXPECT_TRUE(rig.session->hasPendingApply());
  gate.open();

  ASSERT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kFinished, 1));
  const auto first = rig.session->completeApply();  // takes the result and starts the waiting edit
  ASSERT_TRUE(first);
  ASSERT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kFinished, 2));
  const auto second = rig.session->completeApply();
  ASSERT_TRUE(second);
  EXPECT_FALSE(rig.session->hasPendingApply());
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 5, 0, 0}));
  EXPECT_EQ(rig.keyboard.memory().stamp(0), rig.session->model().description.stamps[0]);
}

// A job handed to the worker while a run is under way is kept and runs after it.
TEST(KeyboardWorker, AJobGivenDuringARunRunsAfterIt) {
  Gate gate;
  Rig rig(gate.timing());
  ASSERT_TRUE(rig.session->applyAndWait());  // the connection's check
  KeyboardApplyWorker worker(rig.keyboard.link(), ApplyReporter());
  ApplyJob check;
  check.model = rig.session->model();
  check.flags.fullCheck = true;
  check.flags.forceFullWrite = true;
  check.freshStamps = {11, 12, 13};
  gate.close();
  worker.start(check);
  ASSERT_TRUE(gate.waitHeld());

  ASSERT_TRUE(rig.session->assignFunction("btn_KBKey_A", 0x05));
  ApplyJob edit;
  edit.model = rig.session->model();
  edit.commandClass = kClassKey;
  edit.editedButton = "btn_KBKey_A";
  edit.freshStamps = {21, 22, 23};
  worker.start(edit);
  gate.open();

  const auto last = worker.wait();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->outcome, ApplyOutcome::PlainWrite);
  EXPECT_EQ(rig.keyboard.memory().read(0x04, 0, 0, 204, 4), (Bytes{2, 5, 0, 0}));
  EXPECT_EQ(rig.keyboard.memory().stamp(0), 21);
}

TEST(KeyboardWorker, ClosingDuringARunStopsItBetweenTwoCommands) {
  Gate gate;
  Rig rig(gate.timing());
  gate.close();
  ASSERT_TRUE(rig.session->startApply());
  ASSERT_TRUE(gate.waitHeld());  // the first read request is out
  rig.session->stopApply();
  gate.open();
  ASSERT_TRUE(rig.hub.waitFor(msg::kApplyProgress, msg::progress::kFinished));
  const auto result = rig.session->completeApply();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->outcome, ApplyOutcome::Stopped);
  // The check's reads ran; the first write was the last packet.
  const auto log = rig.keyboard.memory().packetLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].substr(4, 2), "02");
  // The keyboard got a part of the profile: its stamp must differ from the program's now.
  EXPECT_NE(rig.keyboard.memory().stamp(0), rig.session->model().description.stamps[0]);
  rig.session.reset();  // nothing left to wait for
}

TEST(KeyboardWorker, WithoutALinkNothingStarts) {
  KeyboardFolder folder;
  KeyboardSessionOptions options;
  options.deviceFolder = folder.folder();
  options.settingsFile = folder.settings();
  KeyboardSession session(options);
  session.fill();
  EXPECT_FALSE(session.startApply());
  EXPECT_FALSE(session.applyAndWait());
  EXPECT_TRUE(session.hasPendingApply());
}

}  // namespace
}  // namespace qel::keyboard
