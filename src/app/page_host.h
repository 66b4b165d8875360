#pragma once
// What the device pages may ask of the window's logic, and nothing more: the pages
// get it through their services instead of reaching for the window.

#include "app/shell_apply_requests.h"
#include "app/shell_device_events.h"

namespace qel::shell {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // The mouse page's button functions; the reader threads and the dispatcher read them.
  virtual ButtonMap& buttonMap() = 0;
  // The settings window's mouse options waiting for the next mouse write; taking
  // them clears them.
  virtual MouseOptionChanges takeMouseOptionChanges() = 0;
};

}  // namespace qel::shell
