#pragma once
// One running copy per user and instance name. The first copy holds a lock file and
// listens on a local socket, both named by the instance name, in the user's runtime
// folder ($XDG_RUNTIME_DIR, else /tmp/qel-<uid>). A later copy finds the lock taken,
// asks the first one to show itself ("show" over the socket) and should then exit.
//
// When the lock cannot be created (unusable folder, empty name) the copy starts as if
// no other copy existed.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qel {

// $XDG_RUNTIME_DIR when set, else /tmp/qel-<uid>.
std::filesystem::path defaultRuntimeFolder();

// The instance name comes from a settings file: this turns it into a file-name stem of
// letters, digits, '-', '_' and '.', not starting with '.', at most 64 characters, so
// that it cannot leave the runtime folder. A name that had to be changed or shortened
// gets a hash of the original, so different names stay different.
std::string instanceFileStem(std::string_view instanceName);

class SingleInstance {
 public:
  // Called when a later copy asks this one to show itself. It runs on this object's
  // listener thread, never on the thread that created the object: a GUI must pass it on
  // to its own thread (a queued call) before it touches any window.
  using ShowHandler = std::function<void()>;

  // Claims the name; an empty runtimeFolder means defaultRuntimeFolder(). The folder
  // must be a directory of this user that only this user can enter; /tmp/qel-<uid> is
  // created when missing.
  explicit SingleInstance(std::string_view instanceName, ShowHandler onShow, std::filesystem::path runtimeFolder = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // False when another copy holds the name: the program should exit with 0.
  bool isPrimary() const;
  // For a later copy: whether the running copy confirmed the "show" request.
  bool showRequestDelivered() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qel
