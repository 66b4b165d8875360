#pragma once
// Hears when the machine wakes from suspend. A device may lose its settings while
// asleep, so the window has the pages check what their devices hold then. The
// program listens to the login manager (logind's PrepareForSleep over the system
// D-Bus); tests hand in their own.

#include <functional>
#include <memory>

namespace qel::ui {

class SleepWatch {
 public:
  virtual ~SleepWatch() = default;
};

using WakeHandler = std::function<void()>;

// Null when the system bus or the login manager cannot be reached (a debug line says why).
std::unique_ptr<SleepWatch> watchLogindSleep(WakeHandler onWake);

}  // namespace qel::ui
