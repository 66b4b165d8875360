#include <gtest/gtest.h>

#include "device/udev_monitor.h"

namespace qel::hid {
namespace {

// Events need real hidraw nodes; what every machine can check is that the
// monitor starts, and that stopping it (also twice, also unstarted) ends its thread.
TEST(UdevMonitor, StartsAndStopsCleanly) {
  { UdevMonitor unstarted({}); }
  UdevMonitor monitor({});
  std::string error;
  ASSERT_TRUE(monitor.start(&error)) << error;
  EXPECT_TRUE(monitor.start());
  monitor.stop();
  monitor.stop();
  ASSERT_TRUE(monitor.start(&error)) << error;
}

}  // namespace
}  // namespace qel::hid
