/*
 * Wires the worker to the apply run: each job runs runApply on the stored link and reporter, and
 * the second callback, given the result, posts finished to the main window.
 */
#include "keyboard/apply_worker.h"

#include "keyboard/apply_run.h"

namespace qel::keyboard {

KeyboardApplyWorker::KeyboardApplyWorker(device::DeviceLink& link, ApplyReporter reporter)
    : link_(link),
      reporter_(reporter),
      worker_([this](ApplyJob& job, std::stop_token stop) { return runApply(job, link_, reporter_, stop); },
              [this](const ApplyResult&) { reporter_.finished(); }) {}

}  // namespace qel::keyboard
