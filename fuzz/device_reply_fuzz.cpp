// What a device answers: the replies to every read request of the command table
// (status, power and stamps, report rate, keys, DPI table, colours, macro chunks,
// lighting, options, the 0x70/0x71 blocks), read through the real transport and
// decoded by the keyboard's and the main window's readers, and the input reports
// the reader threads take (status changes, buttons, the scroll knob).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/shell_input_reports.h"
#include "app/shell_status.h"
#include "device/device_link.h"
#include "fuzz_feed.h"
#include "fuzz_support.h"
#include "keyboard/keyboard_commands.h"
#include "messaging/message_hub.h"

namespace {

using namespace qel;
using device::CommandRecord;
namespace op = device::op;

// Takes every message and answers none: the reader's synchronous status polls
// return at once.
class NullHub final : public MessageHub {
 public:
  bool post(WindowId, WindowMessage) override { return true; }
  std::optional<std::int64_t> send(WindowId, WindowMessage) override { return std::nullopt; }
  bool startTimer(WindowId, int, std::chrono::milliseconds) override { return true; }
  bool stopTimer(WindowId, int) override { return true; }
};

void read(device::DeviceLink& link, device::DeviceKind kind, std::uint8_t operation, fuzz::Feed& feed) {
  CommandRecord& record = link.commandRecord(kind);
  record.clear();
  record.operation = operation;
  record.subOperation = feed.byte() % 20;
  record.key.keyIndex = feed.byte() % 20;
  if (feed.byte() & 1) {
    if (operation == op::kMacro) record.macro.alternate = 1;
    if (operation == op::kKey || operation == op::kKeyAlternate) record.key.alternate = 1;
  }
  if (!link.DeviceRead(kind)) return;
  if (operation == op::kStatus) {
    shell::decodeKeyboardStatus(1 + (feed.byte() & 1), record.triple.f1, record.triple.f2);
    shell::decodeMouseStatus(feed.byte() & 1, record.triple.f1, record.triple.f2);
  }
}

void input(shell::InputReportProcessor& processor, fuzz::Feed& feed) {
  std::vector<std::uint8_t> report(feed.byte() % 66);
  feed.take(report);
  processor.process(feed.byte() % 3, report);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDebugLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Feed feed(data, size);
  hid::System system;
  device::DeviceLink link(system, device::TransportTiming::none());
  auto handle = std::make_shared<fuzz::FeedHandle>(feed);
  link.linkState().setSelectedWriteHandle(handle);
  link.linkState().setOpenWriteHandle(handle);

  NullHub hub;
  shell::DeviceEventQueue queue;
  shell::KnobFunctions knob;
  knob.up = 306 + feed.byte() % 20;
  knob.down = 312 + feed.byte() % 12;
  shell::ButtonMap buttons;
  buttons.set(1 + feed.byte() % 16, {1, 1 + feed.byte() % 4});
  shell::InputReportProcessor processor(link.linkState(), queue, hub, 1, {{1, false}, {2, false}, {2, true}}, knob,
                                        buttons);
  keyboard::KeyboardCommands commands(link, 1);

  static constexpr std::uint8_t kReadable[] = {op::kStatus,       op::kPower,  op::kReportRate, op::kKey,
                                               op::kKeyAlternate, op::kTable,  op::kColours,    op::kMacro,
                                               op::kLighting,     op::kOption, op::kRaw,        op::kRawSingle};
  for (int step = 0; step < 64 && !feed.empty(); ++step) {
    const std::uint8_t choice = feed.byte();
    const auto kind = choice & 0x80 ? device::DeviceKind::Keyboard : device::DeviceKind::Mouse;
    const std::size_t what = (choice & 0x7F) % (std::size(kReadable) + 4);
    if (what < std::size(kReadable)) {
      read(link, kind, kReadable[what], feed);
    } else if (what == std::size(kReadable)) {
      // Only the decoding is under test: whatever came back is dropped.
      (void)commands.readSelectedProfile();
    } else if (what == std::size(kReadable) + 1) {
      (void)commands.readStamps();
    } else if (what == std::size(kReadable) + 2) {
      (void)commands.readLighting();
    } else {
      input(processor, feed);
    }
  }
  queue.close();
  return 0;
}
