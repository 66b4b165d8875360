#pragma once
// A filled M7 model, a virtual M7 mouse and a recording hub: what an apply run needs.

#include "mouse/mouse_apply.h"
#include "mouse/mouse_fixture.h"
#include "mouse/recording_hub.h"

namespace qel::mouse::test {

inline constexpr WindowId kMainWindow = 7;

// A stand-in for the macro image: the event count, then code, state and delay
// (low, high byte) of every event, so tests can see what the writer handed over.
inline std::optional<std::vector<std::uint8_t>> fakeImage(const macro::MacroData& data) {
  std::vector<std::uint8_t> image{static_cast<std::uint8_t>(data.num), data.rptType};
  for (std::size_t i = 0; i < data.num; ++i) {
    image.insert(image.end(), {data.macVal[i], data.macSta[i], static_cast<std::uint8_t>(data.macDly[i] & 0xFF),
                               static_cast<std::uint8_t>(data.macDly[i] >> 8)});
  }
  return image;
}

struct ApplyRig {
  MouseFolder folder;
  VirtualMouse mouse;
  RecordingHub hub;
  MouseModel model = folder.filled();
  MouseDeviceImage image;
  MacroSnapshot macros;
  std::uint16_t nextStamp = 1000;

  explicit ApplyRig(device::TransportTiming timing = device::TransportTiming::none()) : mouse(std::move(timing)) {}

  MouseApplyJob job(const MouseApplyRequest& request) {
    MouseApplyJob job;
    job.request = request;
    job.model = model;
    job.image = image;
    job.macros = macros;
    job.imageBuilder = fakeImage;
    job.deviceFolder = folder.folder;
    job.settingsFile = folder.settings;
    job.drawStamp = [this] { return nextStamp++; };
    job.hub = &hub;
    job.mainWindow = kMainWindow;
    return job;
  }

  // Runs the request and takes its result into the model, as the page does.
  MouseApplyResult run(const MouseApplyRequest& request) {
    auto result = runMouseApply(*mouse.link, job(request));
    applyResultToModel(result, model);
    image = result.image;
    return result;
  }

  static MouseApplyRequest full(MouseApplyFlags flags = {}) { return {0, 0, true, 0, flags}; }
  static MouseApplyRequest single(int kind, int key = 0, MouseApplyFlags flags = {}) {
    return {kind, 0, false, key, flags};
  }
};

// "cc/bb" (command, bank) of the packets a write step sends count times.
inline void repeat(std::vector<std::string>& out, std::initializer_list<const char*> packets, int count) {
  for (int i = 0; i < count; ++i) out.insert(out.end(), packets.begin(), packets.end());
}

}  // namespace qel::mouse::test
