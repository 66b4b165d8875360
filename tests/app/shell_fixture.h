#pragma once
// A main window core on a test hub, with the shipped catalogue and in-process
// virtual devices: the cable keyboard, its receiver and the mouse as a test wants.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/device_session.h"
#include "app/shell_core.h"
#include "messaging/messages.h"
#include "shell_test_support.h"
#include "sim/memory_backend.h"
#include "support/temp_dir.h"

namespace qel::shell::test {

inline constexpr const char* kCable = "kb-cable";
inline constexpr const char* kReceiver = "kb-receiver";
inline constexpr const char* kMouse = "mouse";

class ShellFixture : public testing::Test {
 protected:
  void SetUp() override {
    settingsFile_ = dir_.path() / "Set.ini";
    std::filesystem::copy_file(qel::test::sourceDir() / "res" / "Set.ini", settingsFile_);
    backend_ = std::make_shared<sim::MemoryBackend>();
  }
  void TearDown() override { stop(); }

  AppSettings settings() const { return AppSettings(settingsFile_); }

  sim::MemoryBackend::Device plug(const std::string& instance) {
    if (instance == kMouse)
      return backend_->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", instance);
    if (instance == kReceiver)
      return backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4016, "QEL 2.4G Receiver", instance);
    return backend_->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", instance);
  }

  // Creates the core and runs creation and "windowinit" on the hub's UI thread, then
  // waits for the first scan's result and the polls it starts.
  void start(std::string commandLine = {}) {
    begin(std::move(commandLine));
    EXPECT_TRUE(waitForScans(hub_, *core_));
    EXPECT_TRUE(settlePolls());
  }

  // Creation and "windowinit" only; afterInit runs on the UI thread right after.
  void begin(std::string commandLine = {}, const std::function<void()>& afterInit = {}) {
    DeviceSessionOptions options;
    options.programFolder = qel::test::sourceDir();
    options.busFolder = std::string();
    options.realDevices = false;
    options.timing = device::TransportTiming::none();
    session_ = std::make_unique<DeviceSession>(options);
    session_->system().addBackend(backend_);
    for (const auto& more : moreBackends_) session_->system().addBackend(more);
    ShellOptions shellOptions;
    shellOptions.commandLine = std::move(commandLine);
    // The window settles on a timer; a test calls settle() itself when asked.
    shellOptions.settleLater = [this](DeviceChange change) { settleAsked_ = change; };
    core_ = std::make_unique<MainWindowCore>(settings(), hub_, view_, shellOptions);
    core_->setWindow(LoopHub::kWindow);
    handler_ = std::make_unique<CoreHandler>(*core_);
    hub_.attach(*handler_);
    hub_.onUi([&] {
      core_->create();
      core_->windowInit(session_.get());
      if (afterInit) afterInit();
    });
    hub_.drain();  // the hidden-start message posted by windowinit
  }

  // What the window does for a notification, up to the settle: the change goes to the
  // discovery worker and its result is shown (the view's lines are the result's).
  // True when the result asked for the settle.
  bool changeDevice(DeviceChange what, const std::string& path) {
    hub_.onUi([&] {
      view_.clear();
      settleAsked_.reset();
      core_->deviceChanged(what, path);
    });
    EXPECT_TRUE(waitForScans(hub_, *core_));
    EXPECT_TRUE(settlePolls());
    bool asked = false;
    hub_.onUi([&] { asked = settleAsked_ == what; });
    return asked;
  }

  // Status polls read on a worker: waits (deadline 10 s) until every poll's answer has
  // been shown, including polls that answers started in turn.
  bool settlePolls() { return !core_ || waitForPolls(hub_, *core_); }

  // Ends the threads: the hub lets go of waiting senders first, and the window goes on
  // the UI thread, as in the program, so no message is being handled while it goes.
  void stop() {
    hub_.finish([&] { core_.reset(); });
  }

  // Posts the message through the hub and returns what the view was asked to do.
  std::vector<std::string> deliver(WindowMessage message) {
    hub_.onUi([&] { view_.clear(); });
    EXPECT_TRUE(hub_.post(LoopHub::kWindow, std::move(message)));
    hub_.drain();
    EXPECT_TRUE(settlePolls());
    return view_.calls;
  }
  // Runs on the UI thread and returns what the view was asked to do.
  std::vector<std::string> onUi(const std::function<void()>& work) {
    hub_.onUi([&] {
      view_.clear();
      work();
    });
    EXPECT_TRUE(settlePolls());
    return view_.calls;
  }

  static WindowMessage text(int id, std::string payload, std::int64_t w = 0, std::int64_t l = 0) {
    return {id, w, l, std::make_shared<const std::string>(std::move(payload))};
  }

  qel::test::TempDir dir_;
  std::filesystem::path settingsFile_;
  std::vector<std::shared_ptr<hid::Backend>> moreBackends_;  // listed (and asked to open) after backend_
  std::shared_ptr<sim::MemoryBackend> backend_;
  std::unique_ptr<DeviceSession> session_;
  LoopHub hub_;
  RecordingView view_;
  std::unique_ptr<MainWindowCore> core_;
  std::unique_ptr<CoreHandler> handler_;
  std::optional<DeviceChange> settleAsked_;  // UI thread only
};

}  // namespace qel::shell::test
