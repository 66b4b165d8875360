// Bluetooth bridge events (message 2065: an event code and a text) as the main
// window takes them, with a cable keyboard and a mouse present: connection and
// failure notices, battery texts, and device responses carried as report texts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/device_session.h"
#include "app/shell_core.h"
#include "app/shell_view.h"
#include "device/bluetooth_text.h"
#include "fuzz_feed.h"
#include "fuzz_support.h"
#include "messaging/message_hub.h"
#include "messaging/messages.h"
#include "sim/memory_backend.h"

namespace {

using namespace qel;

class NullHub final : public MessageHub {
 public:
  bool post(WindowId, WindowMessage) override { return true; }
  std::optional<std::int64_t> send(WindowId, WindowMessage) override { return std::nullopt; }
  bool startTimer(WindowId, int, std::chrono::milliseconds) override { return true; }
  bool stopTimer(WindowId, int) override { return true; }
};

// A main window with its devices, made once: starting one per input would spend
// the run on the catalogue.
struct Window {
  Window() {
    const auto folder = fuzz::scratchDir();
    fuzz::copyShipped("res");
    backend->addDevice(sim::DeviceKind::Keyboard, 0x3151, 0x4015, "QEL K87 Keyboard", "kb");
    backend->addDevice(sim::DeviceKind::Mouse, 0x3151, 0x5023, "QEL M7 Mouse", "mouse");
    DeviceSessionOptions options;
    options.programFolder = folder;
    options.busFolder = std::string();
    options.realDevices = false;
    options.timing = device::TransportTiming::none();
    session = std::make_unique<DeviceSession>(options);
    session->system().addBackend(backend);
    core = std::make_unique<shell::MainWindowCore>(AppSettings(folder / "res" / "Set.ini"), hub, view);
    core->setWindow(1);
    core->create();
    core->windowInit(session.get());
  }
  ~Window() { core->stopThreads(); }

  NullHub hub;
  shell::ShellView view;
  std::shared_ptr<sim::MemoryBackend> backend = std::make_shared<sim::MemoryBackend>();
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<shell::MainWindowCore> core;
};

Window& window() {
  static Window instance;
  return instance;
}

std::int32_t eventCode(fuzz::Feed& feed) {
  const std::uint8_t choice = feed.byte();
  switch (choice % 8) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 3;
    case 3:
      return 16;
    case 4:
      return 17;
    case 5:
      return 0x500 | feed.byte();
    case 6:
      return 0x600 | feed.byte();
    default:
      return static_cast<std::int32_t>(feed.word() | feed.word() << 16);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silenceDebugLog();
  window();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Feed feed(data, size);
  auto& core = *window().core;
  for (int step = 0; step < 16 && !feed.empty(); ++step) {
    const std::int32_t code = eventCode(feed);
    auto text = std::make_shared<const std::string>(feed.text(200));
    device::parseReportText(*text);
    core.handleMessage({msg::kBluetoothEvent, 0, code, std::move(text)});
  }
  // Back to the cable for the next input.
  core.handleMessage({msg::kBluetoothEvent, 0, 2, std::make_shared<const std::string>()});
  return 0;
}
