#include "mouse/mouse_apply_worker.h"

#include <memory>

#include "messaging/messages.h"

namespace qel::mouse {

MouseApplyWorker::MouseApplyWorker(device::DeviceLink& link)
    : link_(link),
      worker_(
          [this](MouseApplyJob& job, std::stop_token stop) {
            // The end message goes where the job said; the run itself takes the job.
            hub_ = job.hub;
            window_ = job.mainWindow;
            return runMouseApply(link_, std::move(job), std::move(stop));
          },
          [this](const MouseApplyResult& result) {
            if (hub_) {
              hub_->post(window_, WindowMessage{msg::kApplyProgress, msg::progress::kFinished, 0,
                                                std::make_shared<const MouseApplyResult>(result)});
            }
          }) {}

}  // namespace qel::mouse
