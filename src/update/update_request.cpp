/*
 * Ties the version check, the updater start and the version window's requests together.
 * UpdateRequester drops a request while its RequestWorker is busy. Otherwise it runs
 * RunUpdateRequest or RunVersionCheck on the worker's thread and passes the result to done there.
 * DownloadServerVersion and IsOnline are blocking calls that run on whichever thread calls them.
 */
#include "update/update_request.h"

#include <memory>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "update/update_settings.h"
#include "update/version_check.h"

namespace qel::update {

// Joins a running job, so destruction blocks until that job ends.
RequestWorker::~RequestWorker() { wait(); }

void RequestWorker::run(std::function<void()> job, std::function<void()> after) {
  // Joins the previous thread before thread_ is reassigned, since assigning to a joinable
  // std::thread calls std::terminate.
  wait();
  busy_ = true;
  thread_ = std::thread([this, job = std::move(job), after = std::move(after)] {
    job();
    // Cleared before after runs, so after already sees the worker free.
    busy_ = false;
    if (after) after();
  });
}

void RequestWorker::wait() {
  if (thread_.joinable()) thread_.join();
}

UpdateRequestResult RunVersionCheck(const UpdateRequestOptions& options) {
  UpdateRequestResult result;
  result.checked = true;
  result.check = checkForNewVersion(options.folder, options.http);
  result.newVersion = result.check.outcome == CheckOutcome::Newer;
  return result;
}

// The order matters: a failed updater start is reported even after a successful check, and a newer
// version gets no text because the updater's window answers.
UpdateMessage updateMessageFor(const UpdateRequestResult& result) {
  if (result.updater == UpdaterOutcome::StartFailed) return {"UpdaterMissing"};
  if (!result.checked) return {};
  if (result.check.outcome == CheckOutcome::Current) return {"UpdateNewest"};
  if (result.check.outcome == CheckOutcome::Failed) return {"UpdateCheckFailed", true};
  return {};
}

// Example: wParam 1 goes straight to the updater, while wParam 0 checks first and returns with
// updater unset when the server has nothing newer or the check failed.
UpdateRequestResult RunUpdateRequest(std::int64_t wParam, const UpdateRequestOptions& options) {
  UpdateRequestResult result;
  if (wParam != kUpdateAtOnce) {
    result = RunVersionCheck(options);
    if (!result.newVersion) return result;
  }
  // An empty install folder counts as a failed start without looking anywhere, so the user is told
  // UpdaterMissing.
  if (options.installFolder.empty()) {
    debugLog("updater: no installation folder to take it from; not started");
    result.updater = UpdaterOutcome::StartFailed;
    return result;
  }
  result.updater = StartOrShowUpdater(options.installFolder, options.host);
  return result;
}

UpdateRequester::UpdateRequester(UpdateRequestOptions options, Done done)
    : options_(std::move(options)), done_(std::move(done)) {}

bool UpdateRequester::request(std::int64_t wParam) {
  return start([this, wParam] { return RunUpdateRequest(wParam, options_); },
               "update request " + std::to_string(wParam));
}

bool UpdateRequester::check() {
  return start([this] { return RunVersionCheck(options_); }, "version check");
}

// busy() is read on the calling thread, and the job starts only when it was false.
bool UpdateRequester::start(std::function<UpdateRequestResult()> job, const std::string& what) {
  if (worker_.busy()) {
    debugLog(what + " dropped: an earlier one is still running");
    return false;
  }
  // Shared by the job, which fills it, and by after, which reads it; both run on the worker thread
  // in that order, and the shared pointer keeps the result alive once start has returned.
  auto result = std::make_shared<UpdateRequestResult>();
  worker_.run([result, job = std::move(job)] { *result = job(); },
              [this, result] {
                if (done_) done_(*result);
              });
  return true;
}

ServerVersionDownload DownloadServerVersion(const std::filesystem::path& folder, const HttpOptions& options) {
  ServerVersionDownload download;
  download.local = readLocalVersion(folder);
  if (!download.local) return download;
  // The address is taken from the local file as read; httpGet refuses anything that is not http or
  // https.
  const auto& address = download.local->severCenterUrl;
  const auto reply = httpGet(address, options);
  if (!reply.transferred || reply.status != 200) {
    debugLog("server version: " + address + " failed (HTTP " + std::to_string(reply.status) + ") " + reply.error);
    return download;
  }
  std::string reason;
  // The body is validated before writing, so a server's error page or cut-off text never replaces
  // a working file.
  if (!isServerVersionText(reply.body, &reason)) {
    debugLog("server version: the reply of " + address + " is not a version description (" + reason +
             "); the earlier SeverVersion.json stays");
    return download;
  }
  download.saved = writeFileAtomically(folder / "SeverVersion.json", reply.body, &reason);
  if (!download.saved) debugLog("server version: cannot write SeverVersion.json: " + reason);
  return download;
}

bool IsOnline(const std::string& address, const HttpOptions& options) {
  if (!isWebAddress(address)) {
    debugLog("online test: cannot ask '" + address + "'; counted as connected");
    return true;
  }
  // Any reply will do; the body is not kept (the size cap still ends a long one).
  const auto reply = httpGetTo(address, options, [](const char*, std::size_t) { return true; });
  // A reply counts even when the transfer then failed, for example a 200 that stalled or ran past
  // the size cap; a refused connection leaves status 0 and gives false.
  return reply.transferred || reply.status > 0;
}

}  // namespace qel::update
