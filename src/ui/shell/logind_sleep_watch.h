#pragma once
// The login manager's sleep signal as a SleepWatch: PrepareForSleep(false) is the
// wake-up.

#include <QObject>

#include "ui/shell/sleep_watch.h"

namespace qel::ui {

class LogindSleepWatch final : public QObject, public SleepWatch {
  Q_OBJECT

 public:
  explicit LogindSleepWatch(WakeHandler onWake);
  bool connectToLogind();

 private slots:
  void prepareForSleep(bool sleeping);

 private:
  WakeHandler onWake_;
};

}  // namespace qel::ui
