// The main window's status polls against a faulty device (qel-vdev, a process of its
// own): every poll's answer comes back, and the poll's busy flag is clear afterwards,
// so the next poll and the next apply can run.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "app/device_session.h"
#include "app/shell_core.h"
#include "app/shell_test_support.h"
#include "fault_rig.h"
#include "messaging/messages.h"

namespace qel::reliability {
namespace {

using shell::test::CoreHandler;
using shell::test::LoopHub;
using shell::test::RecordingView;

class StatusPolls : public ::testing::TestWithParam<const char*> {
 protected:
  void start(VdevRig& rig) {
    session_ = std::make_unique<DeviceSession>(rig.sessionOptions());
    core_ = std::make_unique<shell::MainWindowCore>(AppSettings(settingsFilePath(rig.root())), hub_, view_);
    core_->setWindow(LoopHub::kWindow);
    handler_ = std::make_unique<CoreHandler>(*core_);
    hub_.attach(*handler_);
    hub_.onUi([&] {
      core_->create();
      core_->windowInit(session_.get());
    });
    hub_.drain();
    ASSERT_TRUE(shell::test::waitForScans(hub_, *core_));
    ASSERT_TRUE(shell::test::waitForPolls(hub_, *core_));
  }
  void TearDown() override {
    hub_.finish([&] { core_.reset(); });
  }

  // One tick of the status timer, on the UI thread as the window runs it, and its answer.
  void poll(int timerId) {
    hub_.onUi([&] { core_->handleTimer(timerId); });
    ASSERT_TRUE(shell::test::waitForPolls(hub_, *core_));
  }

  DebugCapture quiet_;
  LoopHub hub_;
  RecordingView view_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<shell::MainWindowCore> core_;
  std::unique_ptr<CoreHandler> handler_;
};

TEST_P(StatusPolls, KeyboardPollsReturnWithTheBusyFlagClear) {
  VdevRig rig("keyboard");
  ASSERT_TRUE(rig.plugged());
  start(rig);
  ASSERT_EQ(rig.ask(GetParam()), "ok");
  for (int i = 0; i < 3; ++i) {
    poll(timer::kKeyboardStatus);
    EXPECT_FALSE(core_->keyboardBusy());
  }
}

TEST_P(StatusPolls, MousePollsReturnWithTheBusyFlagClear) {
  VdevRig rig("mouse");
  ASSERT_TRUE(rig.plugged());
  start(rig);
  ASSERT_EQ(rig.ask(GetParam()), "ok");
  for (int i = 0; i < 3; ++i) {
    poll(timer::kMouseStatus);
    EXPECT_FALSE(core_->mouseBusy());
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, StatusPolls,
                         ::testing::Values("drop 12", "zero-length on", "garbage on", "slow 300 4", "slow 1500 1",
                                           "unplug"),
                         [](const auto& info) {
                           std::string name;
                           for (const char c : std::string(info.param)) name += std::isalnum(c) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace qel::reliability
