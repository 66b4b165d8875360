#pragma once
// A filled M7 model, a virtual M7 mouse and a recording hub: what an apply run needs.

#include "mouse/mouse_apply.h"
#include "mouse/mouse_fixture.h"
#include "mouse/recording_hub.h"

namespace qel::mouse::test {

inline constexpr WindowId kMainWindow = 7;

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
