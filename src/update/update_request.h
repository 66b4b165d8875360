#pragma once
// The update requests that go over the network, and the worker that keeps them off
// the UI thread. Message 2037 of the main window: wParam 1 (the settings window's
// update button) hands over to the updater at once; any other value asks the update
// server first and hands over only when a newer version exists. The version window's
// requests: fetch the server's version description, and the connectivity test.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "update/http_get.h"
#include "update/updater_launcher.h"
#include "update/version_check.h"
#include "update/version_files.h"

namespace qel::update {

// Runs one job at a time on a thread of its own. Destroying the worker waits for a
// running job; every job here is bounded by its HTTP time-outs.
class RequestWorker {
 public:
  RequestWorker() = default;
  ~RequestWorker();
  RequestWorker(const RequestWorker&) = delete;
  RequestWorker& operator=(const RequestWorker&) = delete;

  // Starts the job on a new thread after waiting for the previous one to end (ask
  // busy() first to avoid waiting). after (if given) runs on that thread once busy()
  // is false again, so whoever it tells can start the next job at once.
  void run(std::function<void()> job, std::function<void()> after = {});
  bool busy() const { return busy_.load(); }
  void wait();

 private:
  std::atomic<bool> busy_{false};
  std::thread thread_;
};

// The wParam of message 2037 that skips the check.
inline constexpr std::int64_t kUpdateAtOnce = 1;

struct UpdateRequestOptions {
  std::filesystem::path folder;  // holds "AutoUpdate/res/version" (the working folder)
  // Holds the updater program "AutoUpdate/AutoUpdate": the installed program's own
  // folder. The working folder may be the user's writable copy, where anything of the
  // user's could place a program; empty: the updater is never started.
  std::filesystem::path installFolder;
  UpdaterHost host;
  HttpOptions http;
};

struct UpdateRequestResult {
  bool checked = false;                   // the update server was asked
  bool newVersion = false;                // ... and announced a newer version
  CheckResult check;                      // what the check found (when checked)
  std::optional<UpdaterOutcome> updater;  // set when the updater was looked for
};

// What the user is told about a 2037 request they made: the language text id of the
// message (empty when the updater's own window answers), and whether the check's
// reason follows it.
struct UpdateMessage {
  std::string textId;
  bool withReason = false;
};
UpdateMessage updateMessageFor(const UpdateRequestResult& result);

// The whole of message 2037, on the calling thread.
UpdateRequestResult RunUpdateRequest(std::int64_t wParam, const UpdateRequestOptions& options);
// Only the check, for the red points: the updater is never started.
UpdateRequestResult RunVersionCheck(const UpdateRequestOptions& options);

// Message 2037 for the main window: request() returns at once and the request runs on
// the requester's own thread; done (if given) is called there with the result.
class UpdateRequester {
 public:
  using Done = std::function<void(const UpdateRequestResult&)>;
  explicit UpdateRequester(UpdateRequestOptions options, Done done = {});

  // False, and the request is dropped, while an earlier one is still running.
  bool request(std::int64_t wParam);
  // The check alone (RunVersionCheck), under the same rule.
  bool check();
  bool busy() const { return worker_.busy(); }

 private:
  bool start(std::function<UpdateRequestResult()> job, const std::string& what);

  UpdateRequestOptions options_;
  Done done_;
  RequestWorker worker_;  // last: joined before the options go
};

struct ServerVersionDownload {
  std::optional<LocalVersion> local;  // the local version file; nullopt when missing or malformed
  bool saved = false;                 // "SeverVersion.json" was replaced
};

// Reads "Version/LocalVersion.json" below the folder and fetches the file at its
// "SeverCenterURL" into folder/"SeverVersion.json". Only a whole HTTP 200 reply that
// is a valid version description (see isServerVersionText) replaces the file;
// otherwise the earlier one stays.
ServerVersionDownload DownloadServerVersion(const std::filesystem::path& folder, const HttpOptions& options = {});

// The connectivity test: true when the address gives any HTTP reply. An address that
// cannot be asked (empty, not http or https) counts as connected.
bool IsOnline(const std::string& address, const HttpOptions& options = {});

}  // namespace qel::update
