#include "ui/toolkit/ui_thread_queue.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

namespace qel::ui {
namespace {

int wakeEventType() {
  static const int type = QEvent::registerEventType();
  return type;
}

}  // namespace

UiThreadQueue::UiThreadQueue(QObject* parent) : QObject(parent) {
  wakeEventType();  // registered on the UI thread, before any worker asks
}

UiThreadQueue::~UiThreadQueue() = default;

void UiThreadQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  // Made and posted under the lock: the UI thread takes the same lock before Qt
  // deletes the event, so its making and its deleting are ordered for the checkers too.
  QCoreApplication::postEvent(this, std::make_unique<QEvent>(QEvent::Type(wakeEventType())).release());
}

// The event is not read: a worker made it, and only wake-ups are posted here.
void UiThreadQueue::customEvent(QEvent*) {
  std::function<void()> work;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  if (work) work();
}

}  // namespace qel::ui
