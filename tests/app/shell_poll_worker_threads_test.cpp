// Status polls against devices that answer slowly or not at all: the read runs on the
// poll worker, so the window keeps handling its messages meanwhile, and a device that
// never answers is shown as not responding rather than freezing the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

using Lines = std::vector<std::string>;

class ShellPollWorker : public ShellFixture {
 protected:
  // Gives the message to the window without waiting for any poll's answer.
  void postNow(WindowMessage message) {
    ASSERT_TRUE(hub_.post(LoopHub::kWindow, std::move(message)));
    hub_.drain();
  }
  void tickNow(int timerId) {
    hub_.onUi([&] { core_->handleTimer(timerId); });
  }
  // What the view holds now, read on the UI thread.
  Lines shown() {
    Lines lines;
    hub_.onUi([&] { lines = view_.calls; });
    return lines;
  }
};

sim::Faults slowDevice() {
  sim::Faults faults;
  faults.slowReplies = -1;
  faults.replyDelayMs = 400;
  return faults;
}

sim::Faults silentDevice() {
  sim::Faults faults;
  faults.dropReplies = 1000;
  return faults;
}

TEST_F(ShellPollWorker, ASlowDeviceLeavesTheWindowFreeAndItsAnswerFollows) {
  auto cable = plug(kCable);
  start();
  cable.memory->setFaults(slowDevice());
  onUi([] {});  // clears the view
  tickNow(timer::kKeyboardStatus);
  // The window answers while the device has not: the card is refreshed before the
  // poll's battery line arrives.
  postNow({msg::kRefreshConnection, 0, 0});
  // More ticks while the read is out start no read of their own; one poll follows the answer.
  tickNow(timer::kKeyboardStatus);
  tickNow(timer::kKeyboardStatus);
  // A write asked for meanwhile waits for the device instead of being lost.
  postNow({msg::kKeyboardApply, 4, 0});
  ASSERT_TRUE(settlePolls());

  const Lines lines = shown();
  std::string all;
  for (const auto& line : lines) all += line + "\n";
  const auto connection = std::find(lines.begin(), lines.end(), "connection res/Home/UsbConnect.png nocharge");
  const auto battery = std::find(lines.begin(), lines.end(), "battery 80 ok");
  ASSERT_NE(connection, lines.end()) << all;
  ASSERT_NE(battery, lines.end()) << all;
  EXPECT_LT(connection, battery) << all;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "battery 80 ok"), 2) << all;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "kbApply 4 0"), lines.end()) << all;
  EXPECT_FALSE(core_->keyboardBusy());
}

// A device that stops answering is marked on the card showing it; its next answer
// takes the mark away.
struct SilentCase {
  const char* name;
  const char* device;
  Page card;
  int pollMessage;
  const char* mark;
  const char* answered;  // a line of the answer that follows
};

void PrintTo(const SilentCase& row, std::ostream* out) { *out << row.name; }

class ShellSilentDevice : public ShellPollWorker, public testing::WithParamInterface<SilentCase> {};

TEST_P(ShellSilentDevice, IsShownAsNotRespondingUntilItAnswers) {
  const SilentCase& row = GetParam();
  auto device = plug(row.device);
  start();
  onUi([&] { core_->clickNavigation(row.card); });
  device.memory->setFaults(silentDevice());
  const Lines silent = deliver({row.pollMessage, 0, 0});
  EXPECT_NE(std::find(silent.begin(), silent.end(), row.mark), silent.end()) << view_.joined();

  device.memory->setFaults({});
  const Lines back = deliver({row.pollMessage, 0, 0});
  EXPECT_EQ(std::find(back.begin(), back.end(), row.mark), back.end()) << view_.joined();
  EXPECT_NE(std::find(back.begin(), back.end(), row.answered), back.end()) << view_.joined();
  // A refresh of the card keeps what the last poll found.
  const Lines refreshed = deliver({msg::kRefreshConnection, 0, 0});
  EXPECT_EQ(std::find(refreshed.begin(), refreshed.end(), row.mark), refreshed.end()) << view_.joined();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ShellSilentDevice,
    testing::Values(SilentCase{"CableKeyboard", kCable, Page::Keyboard, msg::kKeyboardPoll, "notResponding keyboard",
                               "connection res/Home/UsbConnect.png nocharge"},
                    SilentCase{"Mouse", kMouse, Page::Mouse, msg::kMousePoll, "notResponding mouse", "mouse 1 80 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellPollWorker, ClosingWhileAPollWaitsOnASlowDevice) {
  auto cable = plug(kCable);
  start();
  cable.memory->setFaults(slowDevice());
  tickNow(timer::kKeyboardStatus);
  // The close button is not held up by a poll (it is by a write).
  Lines closing;
  hub_.onUi([&] {
    view_.clear();
    core_->closeClicked();
    closing = view_.calls;
  });
  EXPECT_EQ(closing, (Lines{"closeOpenPopup", "closeDialog 0 1"}));
  tickNow(timer::kKeyboardStatus);
  // The worker ends with the window, its read under way or not.
  stop();
  EXPECT_EQ(core_, nullptr);
}

}  // namespace
}  // namespace qel::shell::test
