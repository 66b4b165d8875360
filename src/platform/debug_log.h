#pragma once
// The program's debug output: plain lines, no levels, no log file.
// Lines go to standard error unless a sink is installed (tests capture them).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qel {

void debugLog(std::string_view line);

using DebugSink = std::function<void(std::string_view)>;
// Returns the previous sink; an empty sink restores standard error.
DebugSink setDebugSink(DebugSink sink);

// RAII capture of every debug line written while it lives (for tests and tools).
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  std::string text() const;
  bool contains(std::string_view fragment) const;

 private:
  DebugSink previous_;
  struct Lines;
  std::unique_ptr<Lines> lines_;
};

}  // namespace qel
