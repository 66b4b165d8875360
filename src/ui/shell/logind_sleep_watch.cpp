/*
 * Follows the login manager's PrepareForSleep signal on the system bus as a sleep watch.
 * watchLogindSleep builds the watch and subscribes it. If the bus is unreachable or the
 * subscription fails, it logs the bus's last error and returns null, so a caller gets only a
 * subscribed watch.
 */
#include "ui/shell/logind_sleep_watch.h"

#include <QDBusConnection>
#include <QDBusError>

#include "platform/debug_log.h"

namespace qel::ui {

LogindSleepWatch::LogindSleepWatch(WakeHandler onWake) : onWake_(std::move(onWake)) {}

bool LogindSleepWatch::connectToLogind() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    debugLog("sleep watch: no system bus: " + bus.lastError().message().toStdString());
    return false;
  }
  if (!bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                   SLOT(prepareForSleep(bool)))) {
    debugLog("sleep watch: the login manager's PrepareForSleep cannot be followed: " +
             bus.lastError().message().toStdString());
    return false;
  }
  return true;
}

void LogindSleepWatch::prepareForSleep(bool sleeping) {
  // The signal carries true before sleep and false after resume. Only resume reaches the handler,
  // and an empty handler is skipped.
  if (!sleeping && onWake_) onWake_();
}

std::unique_ptr<SleepWatch> watchLogindSleep(WakeHandler onWake) {
  auto watch = std::make_unique<LogindSleepWatch>(std::move(onWake));
  if (!watch->connectToLogind()) return nullptr;
  return watch;
}

}  // namespace qel::ui
