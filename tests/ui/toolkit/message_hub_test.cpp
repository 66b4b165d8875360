// The message hub: workers post and send to windows on the UI thread, messages for
// windows that are gone are dropped, and window timers go by id.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_log.h"
#include "ui/toolkit/qt_message_hub.h"
#include "ui/toolkit/window.h"

namespace qel::ui {
namespace {

constexpr int kDeadlineMs = 10000;

// Records what reaches it; every message is answered with wParam + lParam.
class ProbeWindow : public Window {
  Q_OBJECT

 public:
  using Window::Window;

  std::int64_t handleMessage(const WindowMessage& message) override {
    EXPECT_TRUE(hub()->onUiThread());
    messages.push_back(message);
    emit messageHandled(message.id);
    return message.wParam + message.lParam;
  }
  void handleTimer(int timerId) override {
    ticks.push_back(timerId);
    emit ticked(timerId);
  }

  std::vector<WindowMessage> messages;  // UI thread only
  std::vector<int> ticks;

 signals:
  void messageHandled(int id);
  void ticked(int timerId);
};

// Joins on scope exit, so that a failed assertion never leaves a thread running.
class Workers {
 public:
  ~Workers() { join(); }
  template <class Work>
  void start(Work work) {
    threads_.emplace_back(std::move(work));
  }
  void join() {
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  std::vector<std::thread> threads_;
};

TEST(MessageHub, PostsFromManyWorkersAllArriveInOrderPerWorker) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  constexpr int kWorkers = 4;
  constexpr int kEach = 200;
  std::atomic<int> accepted = 0;
  Workers workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.start([&hub, &accepted, target = window.windowId(), w] {
      for (int i = 0; i < kEach; ++i) {
        if (hub.post(target, {2053, w, i, {}})) ++accepted;
      }
    });
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.messages.size() == kWorkers * kEach; }, kDeadlineMs));
  workers.join();
  EXPECT_EQ(accepted, kWorkers * kEach);
  std::vector<std::int64_t> next(kWorkers, 0);
  for (const auto& message : window.messages) {
    EXPECT_EQ(message.id, 2053);
    EXPECT_EQ(message.lParam, next[message.wParam]++) << "worker " << message.wParam;
  }
}

TEST(MessageHub, SendBlocksUntilTheWindowHasHandledItAndReturnsTheResult) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  std::atomic<bool> sent = false;
  std::optional<std::int64_t> result;
  std::size_t handledWhenReturned = 0;
  Workers workers;
  workers.start([&] {
    auto text = std::make_shared<const std::string>("battery 80");
    result = hub.send(window.windowId(), {2065, 40, 2, text});
    handledWhenReturned = window.messages.size();  // the send returns after the handler: safe to read
    sent = true;
  });
  // The worker is stuck in send until the UI thread handles the message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return sent.load(); }, kDeadlineMs));
  workers.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(handledWhenReturned, 1u);
  ASSERT_EQ(window.messages.size(), 1u);
  const auto* text = std::any_cast<std::shared_ptr<const std::string>>(&window.messages[0].payload);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(**text, "battery 80");
}

TEST(MessageHub, SendOnTheUiThreadIsHandledAtOnceAndPostWaitsForTheLoop) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  EXPECT_TRUE(hub.post(window.windowId(), {2042, 0, 0, {}}));
  EXPECT_EQ(hub.send(window.windowId(), {2067, 0, 1, {}}), 1);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].id, 2067);
  QSignalSpy handled(&window, &ProbeWindow::messageHandled);
  ASSERT_TRUE(handled.wait(kDeadlineMs));
  EXPECT_EQ(window.messages.back().id, 2042);
}

TEST(MessageHub, OnlyTheProgramsMessagesToKnownWindowsAreTaken) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  DebugCapture log;
  const struct {
    WindowId target;
    int id;
  } refused[] = {
      {window.windowId(), 2024}, {window.windowId(), 2075},     {window.windowId(), 1025},
      {kNoWindow, 2053},         {window.windowId() + 1, 2053},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(hub.post(r.target, {r.id, 0, 0, {}})) << r.id;
    EXPECT_EQ(hub.send(r.target, {r.id, 0, 0, {}}), std::nullopt) << r.id;
  }
  EXPECT_TRUE(log.contains("2024"));
  EXPECT_TRUE(hub.post(window.windowId(), {kFirstProgramMessage, 0, 0, {}}));
  EXPECT_TRUE(hub.post(window.windowId(), {kLastProgramMessage, 0, 0, {}}));
  QCoreApplication::processEvents();
  EXPECT_EQ(window.messages.size(), 2u);
}

TEST(MessageHub, MessagesForAWindowThatIsGoneAreDroppedAndWaitingSendersReleased) {
  QtMessageHub hub;
  auto window = std::make_unique<ProbeWindow>(&hub);
  const WindowId gone = window->windowId();
  ASSERT_TRUE(hub.post(gone, {2059, 1, 50, {}}));  // queued, not yet handled

  // A worker sends and waits; the window goes away before the UI thread gets to the message.
  std::optional<std::int64_t> result = 7;
  Workers workers;
  workers.start([&] { result = hub.send(gone, {2059, 0, 100, {}}); });
  ASSERT_TRUE(hub.waitForPending(2, std::chrono::milliseconds(kDeadlineMs)));
  window.reset();
  {
    DebugCapture dropped;
    QCoreApplication::processEvents();
    workers.join();  // the send is released by the drop
    EXPECT_TRUE(dropped.contains("window gone"));
  }
  EXPECT_EQ(result, std::nullopt);
  DebugCapture log;
  EXPECT_FALSE(hub.post(gone, {2059, 0, 0, {}}));
  EXPECT_TRUE(log.contains("no such window"));

  // A new window never receives what was meant for the old one.
  ProbeWindow next(&hub);
  EXPECT_NE(next.windowId(), gone);
  QCoreApplication::processEvents();
  EXPECT_TRUE(next.messages.empty());
}

TEST(MessageHub, ShutdownReleasesABlockedSenderAndRefusesLaterMessages) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  std::optional<std::int64_t> result = 7;
  Workers workers;
  workers.start([&] { result = hub.send(window.windowId(), {2053, 0, 0, {}}); });
  ASSERT_TRUE(hub.waitForPending(1, std::chrono::milliseconds(kDeadlineMs)));
  // The UI thread does not run its loop here (as when it is about to join its workers).
  hub.shutdown();
  workers.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_FALSE(hub.post(window.windowId(), {2053, 0, 0, {}}));
  EXPECT_FALSE(hub.startTimer(window.windowId(), 2, std::chrono::milliseconds(10)));
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.messages.empty());
}

TEST(MessageHub, TimersTickByIdUntilStoppedAndRestartWithANewInterval) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  QSignalSpy ticks(&window, &ProbeWindow::ticked);
  ASSERT_TRUE(hub.startTimer(window.windowId(), 3, std::chrono::milliseconds(5)));
  EXPECT_TRUE(hub.isTimerActive(window.windowId(), 3));
  EXPECT_FALSE(hub.isTimerActive(window.windowId(), 2));
  ASSERT_TRUE(ticks.wait(kDeadlineMs));
  EXPECT_EQ(ticks.takeFirst().at(0).toInt(), 3);

  ASSERT_TRUE(hub.stopTimer(window.windowId(), 3));
  EXPECT_FALSE(hub.isTimerActive(window.windowId(), 3));
  ticks.clear();
  // Restarting an unknown id starts it; restarting a running one replaces its interval.
  ASSERT_TRUE(hub.startTimer(window.windowId(), 2, std::chrono::hours(1)));
  ASSERT_TRUE(hub.startTimer(window.windowId(), 2, std::chrono::milliseconds(5)));
  ASSERT_TRUE(ticks.wait(kDeadlineMs));
  EXPECT_EQ(ticks.takeFirst().at(0).toInt(), 2);
  EXPECT_FALSE(hub.startTimer(window.windowId(), 4, std::chrono::milliseconds(0)));
}

TEST(MessageHub, WorkersStopAndStartTimersThroughTheHub) {
  QtMessageHub hub;
  ProbeWindow window(&hub);
  QSignalSpy ticks(&window, &ProbeWindow::ticked);
  ASSERT_TRUE(hub.startTimer(window.windowId(), 3, std::chrono::hours(1)));
  Workers workers;
  // What an apply worker does: the poll timer is stopped while it works and started again at its end.
  workers.start([&hub, target = window.windowId()] {
    EXPECT_TRUE(hub.stopTimer(target, 3));
    EXPECT_TRUE(hub.startTimer(target, 3, std::chrono::milliseconds(5)));
    EXPECT_TRUE(hub.post(target, {2059, 0, 100, {}}));
  });
  workers.join();
  ASSERT_TRUE(ticks.wait(kDeadlineMs));
  EXPECT_EQ(ticks.takeFirst().at(0).toInt(), 3);
  EXPECT_EQ(window.messages.size(), 1u);  // the post came before the tick: queued in order
}

TEST(MessageHub, AWindowThatGoesAwayInsideItsOwnTickTakesItsTimersAlong) {
  QtMessageHub hub;
  auto window = std::make_unique<ProbeWindow>(&hub);
  const WindowId id = window->windowId();
  ProbeWindow witness(&hub);
  QSignalSpy witnessTicks(&witness, &ProbeWindow::ticked);
  QObject::connect(window.get(), &ProbeWindow::ticked, [&window] { window.reset(); });
  ASSERT_TRUE(hub.startTimer(id, 2, std::chrono::milliseconds(5)));
  ASSERT_TRUE(hub.startTimer(witness.windowId(), 9, std::chrono::milliseconds(20)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window == nullptr; }, kDeadlineMs));
  ASSERT_TRUE(witnessTicks.wait(kDeadlineMs));  // the loop runs on; the gone window's timer is no more
  EXPECT_FALSE(hub.isTimerActive(id, 2));
  EXPECT_FALSE(hub.stopTimer(id, 2));
}

}  // namespace
}  // namespace qel::ui

#include "message_hub_test.moc"
