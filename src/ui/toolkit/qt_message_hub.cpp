/*
 * Implements the hub. post(), send() and the timer calls act at once on the UI thread. From a
 * worker they push an Envelope onto queue_ under mutex_ and post one wake-up to the UiThreadQueue,
 * whose dispatchOne() later pops the front envelope on the UI thread and delivers it. A worker's
 * send() blocks on a shared Reply until dispatchOne(), a vanished window or shutdown() completes
 * it. Timers live in timers_, keyed by window and timer id and touched only on the UI thread; each
 * tick looks the handler up again, so a detached window gets none.
 */
#include "ui/toolkit/qt_message_hub.h"

#include <QObject>
#include <QTimer>
#include <string>

#include "platform/debug_log.h"
#include "ui/toolkit/ui_thread_queue.h"

namespace qel::ui {
namespace {

void logDrop(const char* what, WindowId target, int id, const char* reason) {
  debugLog(std::string("message hub: ") + what + " " + std::to_string(id) + " for window " + std::to_string(target) +
           " dropped: " + reason);
}

}  // namespace

// The first call wins and later ones, such as shutdown() racing a dispatch, are ignored, so a
// waiter sees exactly one result; notifying after unlocking lets the woken waiter take the mutex
// at once.
void QtMessageHub::Reply::complete(std::optional<std::int64_t> value) {
  {
    std::lock_guard lock(mutex);
    if (completed) return;
    completed = true;
    result = value;
  }
  done.notify_all();
}

std::optional<std::int64_t> QtMessageHub::Reply::wait() {
  std::unique_lock lock(mutex);
  // The predicate covers spurious wake-ups and a completion that happened before the wait began.
  done.wait(lock, [this] { return completed; });
  return result;
}

QtMessageHub::QtMessageHub() : uiThread_(std::this_thread::get_id()), wakeUps_(std::make_unique<UiThreadQueue>()) {}

QtMessageHub::~QtMessageHub() {
  shutdown();
  timers_.clear();
  wakeUps_.reset();  // Qt discards the wake-up events still queued for it
}

WindowId QtMessageHub::attach(MessageHandler& handler) {
  std::lock_guard lock(mutex_);
  // Ids only grow, so a detached window's id is not handed to a later window and its stale
  // envelopes find no handler.
  const WindowId id = ++lastId_;
  handlers_[id] = &handler;
  return id;
}

void QtMessageHub::detach(WindowId window) {
  {
    std::lock_guard lock(mutex_);
    handlers_.erase(window);
  }
  // The handler is already erased above, so anything queued for this window meanwhile finds null
  // in handlerFor().
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first != window) {
      ++it;
      continue;
    }
    // The window may be going away inside this very timer's tick: stop it now and let
    // Qt delete it back in the event loop (or with the wake-up queue, whichever comes first).
    it->second->stop();
    it->second->setParent(wakeUps_.get());
    it->second.release()->deleteLater();
    it = timers_.erase(it);
  }
}

void QtMessageHub::shutdown() {
  // The queue is swapped out under the lock and the senders are released after it, so complete()
  // never runs while mutex_ is held.
  std::deque<Envelope> abandoned;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    abandoned.swap(queue_);
  }
  for (auto& envelope : abandoned) {
    if (envelope.reply) envelope.reply->complete(std::nullopt);
  }
  // timers_ belongs to the UI thread, so from a worker the timers keep running; their ticks do
  // nothing because handlerFor() returns null once closed_ is set.
  if (!onUiThread()) return;
  for (auto& [key, timer] : timers_) timer->stop();
}

bool QtMessageHub::accepts(WindowId target, int messageId, const char* what) const {
  // Runs with mutex_ held by the caller; closed_ is checked first, so a shut-down hub logs that
  // reason rather than a missing window.
  if (closed_) {
    logDrop(what, target, messageId, "hub shut down");
    return false;
  }
  if (!handlers_.contains(target)) {
    logDrop(what, target, messageId, "no such window");
    return false;
  }
  return true;
}

bool QtMessageHub::enqueue(Envelope envelope) {
  std::lock_guard lock(mutex_);
  // Timer envelopes carry their id in timerId, so the drop log names the right id for either kind.
  const int id = envelope.action == Action::message ? envelope.message.id : envelope.timerId;
  if (!accepts(envelope.target, id, envelope.action == Action::message ? "message" : "timer")) return false;
  queue_.push_back(std::move(envelope));
  // Posting under the lock keeps the wake-up queue alive meanwhile (shutdown waits for the lock).
  wakeUps_->post([this] { dispatchOne(); });
  // Wakes waitForPending(), which waits on the queue's size.
  queueGrew_.notify_all();
  return true;
}

bool QtMessageHub::waitForPending(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return queueGrew_.wait_for(lock, timeout, [&] { return queue_.size() >= count; });
}

MessageHandler* QtMessageHub::handlerFor(WindowId window) const {
  std::lock_guard lock(mutex_);
  if (closed_) return nullptr;
  const auto it = handlers_.find(window);
  return it == handlers_.end() ? nullptr : it->second;
}

void QtMessageHub::dispatchOne() {
  Envelope envelope;
  {
    std::lock_guard lock(mutex_);
    // Each envelope posts one wake-up, but shutdown() may have emptied the queue first, so a
    // wake-up can find nothing.
    if (queue_.empty()) return;
    envelope = std::move(queue_.front());
    queue_.pop_front();
  }
  // Looked up after the lock is released, since handlerFor() takes mutex_ itself; a window
  // detached after enqueue() yields null here.
  MessageHandler* handler = handlerFor(envelope.target);
  switch (envelope.action) {
    case Action::message:
      if (!handler) {
        logDrop("message", envelope.target, envelope.message.id, "window gone");
        if (envelope.reply) envelope.reply->complete(std::nullopt);
        return;
      }
      {
        // The handler runs without mutex_ held, so it can post or send again without deadlocking.
        const std::int64_t result = handler->handleMessage(envelope.message);
        if (envelope.reply) envelope.reply->complete(result);
      }
      return;
    case Action::startTimer:
      // A start for a window gone by now is dropped; a stop needs no handler, as stopTimerHere()
      // ignores a key it does not hold.
      if (handler) startTimerHere(envelope.target, envelope.timerId, envelope.interval);
      return;
    case Action::stopTimer:
      stopTimerHere(envelope.target, envelope.timerId);
      return;
  }
}

bool QtMessageHub::post(WindowId target, WindowMessage message) {
  if (!isProgramMessage(message.id)) {
    logDrop("message", target, message.id, "not a program message");
    return false;
  }
  Envelope envelope;
  envelope.target = target;
  envelope.message = std::move(message);
  return enqueue(std::move(envelope));
}

std::optional<std::int64_t> QtMessageHub::send(WindowId target, WindowMessage message) {
  if (!isProgramMessage(message.id)) {
    logDrop("message", target, message.id, "not a program message");
    return std::nullopt;
  }
  // On the UI thread the handler is called directly: queueing and then waiting here would block
  // the very loop that has to dispatch the envelope.
  if (onUiThread()) {
    MessageHandler* handler = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!accepts(target, message.id, "message")) return std::nullopt;
      // at() cannot throw here, because accepts() has just found the target under the same lock.
      handler = handlers_.at(target);
    }
    return handler->handleMessage(message);
  }
  Envelope envelope;
  envelope.target = target;
  envelope.message = std::move(message);
  // Shared so the Reply outlives the envelope, which dispatchOne() or shutdown() destroys after
  // completing it.
  envelope.reply = std::make_shared<Reply>();
  auto reply = envelope.reply;
  if (!enqueue(std::move(envelope))) return std::nullopt;
  return reply->wait();
}

bool QtMessageHub::startTimer(WindowId target, int timerId, std::chrono::milliseconds interval) {
  // Zero and negative intervals are refused before any timer exists, from any thread.
  if (interval.count() <= 0) {
    logDrop("timer", target, timerId, "interval is not positive");
    return false;
  }
  if (onUiThread()) {
    {
      std::lock_guard lock(mutex_);
      if (!accepts(target, timerId, "timer")) return false;
    }
    startTimerHere(target, timerId, interval);
    return true;
  }
  Envelope envelope;
  envelope.action = Action::startTimer;
  envelope.target = target;
  envelope.timerId = timerId;
  envelope.interval = interval;
  return enqueue(std::move(envelope));
}

bool QtMessageHub::stopTimer(WindowId target, int timerId) {
  if (onUiThread()) {
    {
      std::lock_guard lock(mutex_);
      if (!accepts(target, timerId, "timer")) return false;
    }
    stopTimerHere(target, timerId);
    return true;
  }
  Envelope envelope;
  envelope.action = Action::stopTimer;
  envelope.target = target;
  envelope.timerId = timerId;
  return enqueue(std::move(envelope));
}

bool QtMessageHub::isTimerActive(WindowId target, int timerId) const {
  const auto it = timers_.find({target, timerId});
  return it != timers_.end() && it->second->isActive();
}

void QtMessageHub::startTimerHere(WindowId target, int timerId, std::chrono::milliseconds interval) {
  // operator[] makes an empty slot on first use; the QTimer and its connection are made once per
  // key, and later starts only restart it with the new interval.
  auto& timer = timers_[{target, timerId}];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // The context object is wakeUps_, so the connection is cut when the wake-up queue is
    // destroyed.
    QObject::connect(timer.get(), &QTimer::timeout, wakeUps_.get(), [this, target, timerId] {
      if (MessageHandler* handler = handlerFor(target)) handler->handleTimer(timerId);
    });
  }
  timer->start(interval);
}

void QtMessageHub::stopTimerHere(WindowId target, int timerId) {
  const auto it = timers_.find({target, timerId});
  if (it != timers_.end()) it->second->stop();
}

}  // namespace qel::ui
