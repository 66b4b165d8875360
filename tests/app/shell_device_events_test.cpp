// Device events: the dispatcher's translation into messages, the knob's events, and
// the bounded queue.

#include "app/shell_device_events.h"

#include <gtest/gtest.h>

#include "app/shell_input_reports.h"
#include "messaging/messages.h"
#include "platform/debug_log.h"

namespace qel::shell {
namespace {

// Map slots run from 1 to 16, so slot 1 is button 0 and slot 16 is button 15. 0 and 17 are
// refused.
TEST(ShellDispatch, MouseEventsCarryTheButtonsGroup) {
  ButtonMap buttons;
  ASSERT_TRUE(buttons.set(1, {2, 1}));   // button 0
  ASSERT_TRUE(buttons.set(16, {3, 2}));  // button 15
  ASSERT_FALSE(buttons.set(17, {1, 1}));
  ASSERT_FALSE(buttons.set(0, {1, 1}));
  struct Case {
    DeviceEvent event;
    std::optional<DispatchedMessage> expected;
  };
  // For source 1, wParam is the event value plus 256 times the first number of the button's mapped
  // pair: button 0 maps to {2, 1}, giving 5 + 512, and button 15 maps to {3, 2}, giving 7 + 768.
  // lParam repeats the event's first field. The final flag is false for kinds 1 and 2 and true for
  // kinds 3 and 4.
  const Case cases[] = {
      {{2, 1, 0, 5}, DispatchedMessage{msg::kMouseDpiEvent, 5 + 512, 2, false}},
      {{2, 1, 0, 0}, std::nullopt},  // kind 1 needs a second value
      {{2, 2, 0, 1}, DispatchedMessage{msg::kDeviceEvent2, 1 + 512, 2, false}},
      {{2, 3, 0, 0x41}, DispatchedMessage{msg::kDeviceEvent3, 512 + 1, 2, true}},  // bit 6 cleared
      {{2, 4, 15, 7}, DispatchedMessage{msg::kDeviceEvent4, 7 + 768, 2, true}},
      {{2, 5, 0, 1}, std::nullopt},   // unknown kind
      {{2, 2, 16, 1}, std::nullopt},  // buttons above 15 are dropped
      {{2, 2, 3, 1}, std::nullopt},   // no function for button 3
      {{2, 2, -1, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.event.kind << " value " << c.event.value);
    EXPECT_EQ(dispatchDeviceEvent(c.event, 1, buttons), c.expected);
  }
}

TEST(ShellDispatch, KeyboardEvents) {
  const ButtonMap buttons;
  // For source 2 the button map is not consulted: wParam is the raw value and lParam the event's
  // first field. Kinds 1 and 4 are refused, and source 3 gives nothing.
  EXPECT_EQ(dispatchDeviceEvent({0, 2, -1, 313}, 2, buttons), (DispatchedMessage{msg::kDeviceEvent2, 313, 0, false}));
  EXPECT_EQ(dispatchDeviceEvent({1, 3, 4, 307}, 2, buttons), (DispatchedMessage{msg::kDeviceEvent3, 307, 1, true}));
  EXPECT_EQ(dispatchDeviceEvent({0, 1, 0, 1}, 2, buttons), std::nullopt);
  EXPECT_EQ(dispatchDeviceEvent({0, 4, 0, 1}, 2, buttons), std::nullopt);
  EXPECT_EQ(dispatchDeviceEvent({0, 2, 0, 1}, 3, buttons), std::nullopt);  // a pad
}

TEST(ShellDispatch, KnobFunctionsThatQueue) {
  struct Case {
    int code;
    std::optional<DeviceEvent> expected;
  };
  // Code runs 306..309 and 319..322 give kind 3 with the passed button 4, and 312..314 give kind 2
  // with button -1. Codes just outside each run, and 0, give nothing.
  const Case cases[] = {
      {305, std::nullopt},
      {306, DeviceEvent{0, 3, 4, 306}},
      {309, DeviceEvent{0, 3, 4, 309}},
      {310, std::nullopt},
      {312, DeviceEvent{0, 2, -1, 312}},
      {314, DeviceEvent{0, 2, -1, 314}},
      {315, std::nullopt},
      {319, DeviceEvent{0, 3, 4, 319}},
      {322, DeviceEvent{0, 3, 4, 322}},
      {323, std::nullopt},
      {0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(knobEvent(0, c.code, 4), c.expected);
  }
}

TEST(ShellEventQueue, RefusesTheNewestWhenFullAndKeepsOrder) {
  DeviceEventQueue queue;
  // 99 events fill the queue. The hundredth push is refused with a "queue full" debug line, and
  // the events already queued keep their order.
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(queue.push({0, 2, i, 0}));
  DebugCapture debug;
  EXPECT_FALSE(queue.push({0, 2, 99, 0}));
  EXPECT_TRUE(debug.contains("queue full"));
  EXPECT_EQ(queue.size(), 99u);
  EXPECT_EQ(queue.take()->value, 0);  // the oldest stays first
  EXPECT_TRUE(queue.push({0, 2, 100, 0}));
  for (int i = 1; i < 99; ++i) ASSERT_EQ(queue.take()->value, i);
  EXPECT_EQ(queue.take()->value, 100);
  // After close, take on the emptied queue returns nullopt and further pushes are refused.
  queue.close();
  EXPECT_EQ(queue.take(), std::nullopt);
  EXPECT_FALSE(queue.push({0, 2, 1, 0}));
}

}  // namespace
}  // namespace qel::shell
