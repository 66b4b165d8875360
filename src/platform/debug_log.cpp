/*
 * Routes every debug line through one process-wide sink guarded by a mutex, falling back to
 * standard error when none is set, and lets DebugCapture install a collecting sink for its
 * lifetime.
 */
#include "platform/debug_log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace qel {
namespace {
std::mutex sinkMutex;
DebugSink& currentSink() {
  static DebugSink sink;
  return sink;
}
}  // namespace

void debugLog(std::string_view line) {
  std::lock_guard lock(sinkMutex);
  // The sink runs while the mutex is held, so lines from different threads never interleave.
  if (auto& sink = currentSink()) {
    sink(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
}

DebugSink setDebugSink(DebugSink sink) {
  std::lock_guard lock(sinkMutex);
  auto previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

struct DebugCapture::Lines {
  std::mutex mutex;
  std::string text;
};

// The lines live on the heap, so the pointer held by the installed lambda stays valid for the
// capture's whole life; the destructor puts the previous sink back.
DebugCapture::DebugCapture() : lines_(std::make_unique<Lines>()) {
  Lines* lines = lines_.get();
  previous_ = setDebugSink([lines](std::string_view line) {
    std::lock_guard lock(lines->mutex);
    lines->text.append(line);
    if (line.empty() || line.back() != '\n') lines->text.push_back('\n');
  });
}

DebugCapture::~DebugCapture() { setDebugSink(std::move(previous_)); }

std::string DebugCapture::text() const {
  std::lock_guard lock(lines_->mutex);
  return lines_->text;
}

bool DebugCapture::contains(std::string_view fragment) const { return text().find(fragment) != std::string::npos; }

}  // namespace qel
