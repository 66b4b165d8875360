// Runs work handed over from any thread on the UI thread, in the order it was handed.
//
// QMetaObject::invokeMethod with a lambda would do the same, but Qt passes the lambda
// through its own event queue under a lock that thread checkers cannot see, so every
// capture looks like a race. Here the work travels under our own mutex and Qt carries
// only a bare wake-up event that nobody reads.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace qel::ui {

class UiThreadQueue final : public QObject {
 public:
  // Lives on the thread that creates it: create it on the UI thread.
  explicit UiThreadQueue(QObject* parent = nullptr);
  // Work still queued is dropped; the owner makes sure no thread posts any more.
  ~UiThreadQueue() override;

  // Any thread: work runs on the UI thread once control is back in its event loop.
  void post(std::function<void()> work);

 protected:
  void customEvent(QEvent*) override;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;  // under mutex_
};

}  // namespace qel::ui
