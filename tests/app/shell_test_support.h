#pragma once
// Test doubles for the main window's logic: a message hub with its own "UI thread"
// (every handler runs there, posts queue, sends wait for the reply), and a view that
// records what it was asked to do.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/shell_core.h"
#include "app/shell_view.h"
#include "messaging/message_hub.h"

namespace qel::shell::test {

class LoopHub final : public MessageHub {
 public:
  static constexpr WindowId kWindow = 1;

  LoopHub() : thread_([this] { loop(); }) {}
  ~LoopHub() override {
    shutdown();
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void attach(MessageHandler& handler) {
    std::lock_guard lock(mutex_);
    handler_ = &handler;
  }
  void detach() {
    std::lock_guard lock(mutex_);
    handler_ = nullptr;
  }
  // Refuses later messages and releases waiting senders.
  void shutdown() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (auto& item : queue_) {
      if (item.reply) item.reply->done = true;
    }
    queue_.clear();
    changed_.notify_all();
  }

  // Ends the window as the program does: later messages are refused, then, on the UI
  // thread and so between two messages, the handler is let go and `teardown` runs.
  void finish(const std::function<void()>& teardown) {
    shutdown();
    onUi([&] {
      detach();
      teardown();
    });
  }

  bool post(WindowId target, WindowMessage message) override { return enqueue(target, std::move(message), nullptr); }

  std::optional<std::int64_t> send(WindowId target, WindowMessage message) override {
    if (std::this_thread::get_id() == thread_.get_id()) {
      std::lock_guard handling(handling_);
      if (target != kWindow || !handler_) return std::nullopt;
      return handler_->handleMessage(message);
    }
    auto reply = std::make_shared<Reply>();
    if (!enqueue(target, std::move(message), reply)) return std::nullopt;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reply->done; });
    return reply->result;
  }

  bool startTimer(WindowId target, int timerId, std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    if (target != kWindow || closed_) return false;
    timers_.insert(timerId);
    return true;
  }
  bool stopTimer(WindowId, int timerId) override {
    std::lock_guard lock(mutex_);
    timers_.erase(timerId);
    return true;
  }
  bool timerActive(int timerId) const {
    std::lock_guard lock(mutex_);
    return timers_.count(timerId) != 0;
  }

  // Runs work on the UI thread and waits for it.
  void onUi(const std::function<void()>& work) {
    bool done = false;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back({kWindow, {}, nullptr, &work, &done});
    }
    changed_.notify_all();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done; });
  }
  // Waits until everything queued so far has been handled.
  void drain() {
    onUi([] {});
  }
  // Waits until the UI thread has handled `count` messages in all (deadline 10 s).
  bool waitHandled(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return handled_ >= count; });
  }
  std::size_t handled() const {
    std::lock_guard lock(mutex_);
    return handled_;
  }

 private:
  struct Reply {
    bool done = false;
    std::optional<std::int64_t> result;
  };
  struct Item {
    WindowId target;
    WindowMessage message;
    std::shared_ptr<Reply> reply;
    const std::function<void()>* work = nullptr;
    bool* workDone = nullptr;
  };

  bool enqueue(WindowId target, WindowMessage message, std::shared_ptr<Reply> reply) {
    if (!isProgramMessage(message.id)) return false;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || target != kWindow || !handler_) return false;
      queue_.push_back({target, std::move(message), std::move(reply)});
    }
    changed_.notify_all();
    return true;
  }

  void loop() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Item item = std::move(queue_.front());
      queue_.pop_front();
      MessageHandler* handler = handler_;
      lock.unlock();
      std::optional<std::int64_t> result;
      {
        std::lock_guard handling(handling_);
        if (item.work) {
          (*item.work)();
        } else if (handler) {
          result = handler->handleMessage(item.message);
        }
      }
      lock.lock();
      if (item.work) {
        *item.workDone = true;
      } else {
        ++handled_;
      }
      if (item.reply) {
        item.reply->result = result;
        item.reply->done = true;
      }
      changed_.notify_all();
    }
  }

  mutable std::mutex mutex_;
  std::recursive_mutex handling_;
  std::condition_variable changed_;
  std::deque<Item> queue_;
  MessageHandler* handler_ = nullptr;
  std::set<int> timers_;
  std::size_t handled_ = 0;
  bool closed_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything else exists
};

// Waits (deadline 10 s) until out() turns false on the UI thread, looking again after
// each message the hub handles. False at the deadline.
inline bool waitWhileOut(LoopHub& hub, const std::function<bool()>& out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // Counted before looking, so a message handled meanwhile ends the wait below.
    const std::size_t seen = hub.handled();
    bool still = false;
    hub.onUi([&] { still = out(); });
    if (!still) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    hub.waitHandled(seen + 1);
  }
}

// Status polls read on a worker: waits until every poll's answer has been shown,
// including polls that answers started in turn.
inline bool waitForPolls(LoopHub& hub, const MainWindowCore& core) {
  return waitWhileOut(hub, [&] { return core.pollsOut(); });
}

// Presence scans run on a worker: waits until every scan asked for has been shown.
inline bool waitForScans(LoopHub& hub, const MainWindowCore& core) {
  return waitWhileOut(hub, [&] { return core.scansOut(); });
}

// Hands the hub's messages and ticks to the core.
class CoreHandler final : public MessageHandler {
 public:
  explicit CoreHandler(MainWindowCore& core) : core_(core) {}
  std::int64_t handleMessage(const WindowMessage& message) override { return core_.handleMessage(message); }
  void handleTimer(int timerId) override { core_.handleTimer(timerId); }

 private:
  MainWindowCore& core_;
};

// Writes every call as one line ("name arg arg").
class RecordingView final : public ShellView {
 public:
  std::vector<std::string> calls;
  bool applyStarts = false;  // what startKeyboardApply / startMouseApply answer
  bool skinLoads = true;     // what reloadSkin answers
  // The last displays in full (the lines keep only what most tests compare).
  std::optional<MouseStatusDisplay> lastMouseStatus;
  std::optional<ConnectionDisplay> lastConnection;
  // Pages given a device without being shown (kept apart from the lines, which
  // compare what the user sees).
  std::vector<DevicePageRequest> prepared;
  std::vector<std::pair<Page, bool>> presence;  // what the pages were told of their device
  std::vector<Page> returned;                   // pages told their device came back
  std::vector<DeviceListItem> lastDevices;      // the list as last shown

  void clear() { calls.clear(); }
  bool has(const std::string& line) const {
    for (const auto& call : calls) {
      if (call == line) return true;
    }
    return false;
  }
  std::string joined() const {
    std::string all;
    for (const auto& call : calls) all += call + "\n";
    return all;
  }

  void showConnection(const ConnectionDisplay& d) override {
    add("connection", d.image, d.inChargeShown ? (*d.inChargeShown ? "charge" : "nocharge") : "-");
    lastConnection = d;
  }
  void showKeyboardBattery(int percent, bool low) override { add("battery", percent, low ? "low" : "ok"); }
  void showNotResponding(Page page) override { add("notResponding", page == Page::Mouse ? "mouse" : "keyboard"); }
  void showMouseStatus(const MouseStatusDisplay& d) override {
    add("mouse", d.reading.online, d.reading.percent, d.reading.charging);
    lastMouseStatus = d;
  }
  void showDevices(const std::vector<DeviceListItem>& items) override {
    std::string present;
    for (const auto& item : items) present += item.present ? '1' : '0';
    add("devices", present);
    lastDevices = items;
  }
  void hideRedPoint() override { add("hideRedPoint"); }
  void applyLanguage(int index) override { add("language", index); }
  void openDevicePage(const DevicePageRequest& r) override {
    add("page", r.index, r.devType, r.dockFolder, r.bringToFront ? "" : "behind");
  }
  void prepareDevicePage(const DevicePageRequest& r) override { prepared.push_back(r); }
  void showPagePresence(Page page, bool present) override { presence.emplace_back(page, present); }
  void deviceReturned(Page page) override { returned.push_back(page); }
  void notifyPage(Page page, PageNotification what, std::int64_t w, std::int64_t l,
                  const std::string& sender) override {
    add("notify", static_cast<int>(page), pageNotificationName(what), w, l, sender);
  }
  void deviceEvent(int id, std::int64_t w, std::int64_t l) override { add("event", id, w, l); }
  void keyboardStatusByte(int value) override { add("kbStatusByte", value); }
  void mouseStatusByte(int value) override { add("mouseStatusByte", value); }
  void keyboardLightingChanged() override { add("lightingChanged"); }
  void keyboardDeviceProfile(int profile) override { add("deviceProfile", profile); }
  void mouseButtonShown(int button, bool pressed) override { add("button", button, pressed); }
  void deviceResponse(Page page, int kind, const device::Report& report) override {
    add("response",
        page == Page::Keyboard ? "keyboard"
        : page == Page::Mouse  ? "mouse"
                               : "other",
        kind, int(report[3]));
  }
  void saveKeyboardProfile() override { add("saveProfile"); }
  void showDpiPopup(std::int64_t w) override { add("dpiPopup", w); }
  bool startKeyboardApply(std::int64_t w, std::int64_t l) override {
    add("kbApply", w, l);
    return applyStarts;
  }
  bool startMouseApply(std::int64_t w, std::int64_t l) override {
    add("mouseApply", w, l);
    return applyStarts;
  }
  void showMessage(const std::string& text) override { add("message", text); }
  void closeMessagePopup() override { add("closeMessagePopup"); }
  void closeOpenPopup() override { add("closeOpenPopup"); }
  void showCloseDialog(int option, int remind) override { add("closeDialog", option, remind); }
  void releaseClosePopup() override { add("releaseClosePopup"); }
  void destroySettingWindow() override { add("destroySetting"); }
  void showOverlay(bool shown) override { add("overlay", shown); }
  void applyProgress(const WindowMessage& m) override { add("progress", m.wParam, m.lParam); }
  void showTrayMenu() override { add("trayMenu"); }
  void startUpdate(bool now) override { add("update", now); }
  void restoreWindow() override { add("restore"); }
  void showWindow() override { add("show"); }
  void hideWindow() override { add("hide"); }
  void hideToNotificationArea() override { add("toTray"); }
  bool reloadSkin(const std::string& folder, int kind) override {
    add("skin", folder, kind);
    return skinLoads;
  }
  void removeTrayIcon() override { add("removeTray"); }
  void unloadFonts() override { add("unloadFonts"); }
  void quit() override { add("quit"); }

 private:
  template <class... Args>
  void add(const std::string& name, const Args&... args) {
    std::ostringstream line;
    line << name;
    ((line << ' ' << args), ...);
    std::string text = line.str();
    while (!text.empty() && text.back() == ' ') text.pop_back();
    calls.push_back(text);
  }
};

}  // namespace qel::shell::test
