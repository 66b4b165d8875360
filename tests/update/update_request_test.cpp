/*
 * Tests the update request flow: RunUpdateRequest asks the version server first and then hands
 * over to the updater. Also covered are RunVersionCheck, the threaded UpdateRequester,
 * DownloadServerVersion and IsOnline. Each test writes VersionInfo.json into a temporary working
 * folder, with its update address pointing at a local HttpTestServer. FakeUpdaterHost stands in
 * for the process list, the window lookup and the program start, so results are read from recorded
 * calls and from the paths the server saw. The server's reply is kNewer or kCurrent, and its
 * data.total of 2 or 0 decides whether a newer version is announced.
 */
#include "update/update_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace qel::update {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::HttpTestServer;

// Bounds every condition-variable wait below, so a test whose signal never comes fails after ten
// seconds instead of hanging.
constexpr auto kDeadline = 10s;

// The short time-outs keep the unreachable-server cases quick. The 4096-byte body limit is what
// makes the 8000-byte reply in SavesOnlyAWholeReply count as oversized.
HttpOptions quickOptions() {
  HttpOptions options;
  options.connectTimeoutMs = 1000;
  options.totalTimeoutMs = 2000;
  options.maxBodyBytes = 4096;
  return options;
}

// The two replies differ only in data.total, so each case's expected newVersion follows from which
// of them it serves.
const std::string kNewer = R"({"code":200,"data":{"total":2}})";
const std::string kCurrent = R"({"code":200,"data":{"total":0}})";

// The updater's side as seen by the hand-over: which processes run, whether the
// running updater's window can be found, what was started.
struct FakeUpdaterHost {
  // Returned as-is on every processes() call from the code under test.
  std::vector<RunningProcess> processes;
  // The answer to every showUpdaterWindow call.
  bool windowExists = false;
  // Records each path passed to startProgram, in call order.
  std::vector<std::filesystem::path> started;
  // Counts only the window lookups that found a window.
  int windowsShown = 0;

  // The callbacks capture this, so the fake must outlive every use of the returned host. Every
  // start reports success without running anything.
  UpdaterHost host() {
    UpdaterHost h;
    h.processes = [this] { return processes; };
    h.showUpdaterWindow = [this] {
      windowsShown += windowExists ? 1 : 0;
      return windowExists;
    };
    h.startProgram = [this](const std::filesystem::path& program) {
      started.push_back(program);
      return true;
    };
    return h;
  }
};

class UpdateRequestTest : public testing::Test {
 protected:
  // Rewrites VersionInfo.json in the working folder with updateUrl as update_url. It then bundles
  // the working folder, the installation folder, the fake's callbacks and the quick options into
  // one request.
  UpdateRequestOptions options(FakeUpdaterHost& fake, const std::string& updateUrl) {
    folder_.write("AutoUpdate/res/version/VersionInfo.json",
                  R"({"product_name": "QelConfig", "version": "1.0", "update_url": ")" + updateUrl + R"("})");
    return {folder_.path(), install_.path(), fake.host(), quickOptions()};
  }

  test::TempDir folder_;   // the working folder: may be the user's own copy
  test::TempDir install_;  // the installed program's folder
};

// Message 2037: wParam 1 hands over at once; any other value asks first.
TEST_F(UpdateRequestTest, WParamOneSkipsTheCheckAndOthersAskFirst) {
  // checked says whether the server should have been asked. updater is the expected hand-over, or
  // nullopt when nothing is handed over.
  struct Case {
    const char* name;
    std::int64_t wParam;
    std::string reply;
    std::vector<RunningProcess> processes;
    bool windowExists;
    bool checked;
    std::optional<UpdaterOutcome> updater;
  } cases[] = {
      {"at once, nothing running", 1, kCurrent, {}, false, false, UpdaterOutcome::Started},
      {"at once, updater shown", 1, kCurrent, {{7, "AutoUpdate"}}, true, false, UpdaterOutcome::WindowShown},
      {"newer version, nothing running", 0, kNewer, {{3, "bash"}}, false, true, UpdaterOutcome::Started},
      {"newer version, updater shown", 2, kNewer, {{7, "AutoUpdate"}}, true, true, UpdaterOutcome::WindowShown},
      {"newer version, updater without window",
       0,
       kNewer,
       {{7, "AutoUpdate"}},
       false,
       true,
       UpdaterOutcome::RunningWithoutWindow},
      {"no newer version", 0, kCurrent, {}, false, true, std::nullopt},
      {"negative wParam asks too", -1, kCurrent, {}, false, true, std::nullopt},
  };
  // Each case gets a fresh server and fake; options() points VersionInfo.json at the new server's
  // address.
  for (const auto& c : cases) {
    HttpTestServer server([&](const std::string&) { return HttpReply{200, c.reply}; });
    FakeUpdaterHost fake{c.processes, c.windowExists};
    const auto result = RunUpdateRequest(c.wParam, options(fake, server.url("/api/")));
    EXPECT_EQ(result.checked, c.checked) << c.name;
    // With wParam 1 no reply is fetched, so even kNewer would not set newVersion; the flag needs
    // both a check and the kNewer reply.
    EXPECT_EQ(result.newVersion, c.reply == kNewer && c.checked) << c.name;
    EXPECT_EQ(result.updater, c.updater) << c.name;
    // A check sends exactly one request; handing over at once sends none.
    EXPECT_EQ(server.requestedPaths().size(), c.checked ? 1u : 0u) << c.name;
    const bool starts = c.updater == UpdaterOutcome::Started;
    // Only the Started outcome calls startProgram, and always with the installation's
    // AutoUpdate/AutoUpdate, never a path below folder_.
    EXPECT_EQ(fake.started, starts ? std::vector<std::filesystem::path>{install_ / "AutoUpdate" / "AutoUpdate"}
                                   : std::vector<std::filesystem::path>{})
        << c.name;
  }
}

// The working folder may be the user's writable copy: an updater placed there is never
// started, only the one of the installation.
TEST_F(UpdateRequestTest, UpdaterComesOnlyFromTheInstallation) {
  // An executable updater now exists in the working folder. The next request must still start the
  // installation's path, and must fail rather than fall back to this copy.
  std::filesystem::permissions(folder_.write("AutoUpdate/AutoUpdate", "#!/bin/sh\nexit 0\n"),
                               std::filesystem::perms::owner_all);
  FakeUpdaterHost fake;
  // Port 1 on loopback is unreachable, which does not matter here because kUpdateAtOnce never asks
  // the server.
  auto request = options(fake, "http://127.0.0.1:1/");
  EXPECT_EQ(RunUpdateRequest(kUpdateAtOnce, request).updater, UpdaterOutcome::Started);
  EXPECT_EQ(fake.started, std::vector<std::filesystem::path>{install_ / "AutoUpdate" / "AutoUpdate"});

  fake.started.clear();
  // With no installation folder there is no updater to start, so the outcome is StartFailed and
  // startProgram is never called.
  request.installFolder.clear();
  EXPECT_EQ(RunUpdateRequest(kUpdateAtOnce, request).updater, UpdaterOutcome::StartFailed);
  EXPECT_TRUE(fake.started.empty());
}

// The check alone never hands over, whatever it finds.
TEST_F(UpdateRequestTest, CheckAloneNeverStartsTheUpdater) {
  HttpTestServer server([&](const std::string&) { return HttpReply{200, kNewer}; });
  FakeUpdaterHost fake;
  const auto result = RunVersionCheck(options(fake, server.url("/api/")));
  EXPECT_TRUE(result.newVersion);
  EXPECT_EQ(result.check.outcome, CheckOutcome::Newer);
  // updater is an empty optional here, not any UpdaterOutcome value.
  EXPECT_FALSE(result.updater);
  EXPECT_TRUE(fake.started.empty());
}

TEST_F(UpdateRequestTest, UnreachableServerStartsNothing) {
  FakeUpdaterHost fake;
  // wParam 0 asks first, and the refused connection still counts as checked. With no newer version
  // confirmed, nothing is handed over.
  const auto result = RunUpdateRequest(0, options(fake, "http://127.0.0.1:1/"));
  EXPECT_TRUE(result.checked);
  EXPECT_FALSE(result.updater);
  EXPECT_TRUE(fake.started.empty());
}

// Holds the server's reply until the test lets it go (bounded, so a failing test ends).
struct Gate {
  // Guards both flags; changed is notified on every flag change.
  std::mutex mutex;
  std::condition_variable changed;
  bool arrived = false;
  bool open = false;

  // Runs on the server's handler thread: it announces the request's arrival, then blocks until the
  // test opens the gate or kDeadline passes, whichever comes first.
  void passAfterOpened() {
    std::unique_lock lock(mutex);
    arrived = true;
    changed.notify_all();
    changed.wait_for(lock, kDeadline, [this] { return open; });
  }
  // Returns false if no request reached the handler within kDeadline.
  bool waitArrived() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kDeadline, [this] { return arrived; });
  }
  // The flag is set under the lock before notifying, so a waiter cannot miss it between its check
  // and its wait.
  void openNow() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// The requester returns at once, runs one request at a time, and reports on its thread.
TEST_F(UpdateRequestTest, RequesterRunsOffTheCallingThreadOneAtATime) {
  // Sequence: start a check, wait until the server holds it, probe busy() and a second request,
  // then release the reply and wait for the callback.
  Gate gate;
  HttpTestServer server([&](const std::string&) {
    gate.passAfterOpened();
    return HttpReply{200, kNewer};
  });
  FakeUpdaterHost fake;
  std::mutex mutex;
  std::condition_variable reported;
  std::optional<UpdateRequestResult> result;
  UpdateRequestOptions requestOptions = options(fake, server.url("/api/"));
  requestOptions.http.totalTimeoutMs = 15000;  // the gate, not the time-out, ends the wait
  // The callback runs on the requester's thread, so result is written under mutex and the test
  // wakes through reported.
  UpdateRequester requester(std::move(requestOptions), [&](const UpdateRequestResult& r) {
    std::lock_guard lock(mutex);
    result = r;
    reported.notify_all();
  });

  // Returns true while the server handler is still blocked in the gate, which shows the check runs
  // off this thread.
  ASSERT_TRUE(requester.request(0));
  ASSERT_TRUE(gate.waitArrived());
  EXPECT_TRUE(requester.busy());
  EXPECT_FALSE(requester.request(kUpdateAtOnce));  // dropped while the check waits
  gate.openNow();
  {
    std::unique_lock lock(mutex);
    // A bounded wait, so a callback that never comes fails the test instead of hanging it.
    ASSERT_TRUE(reported.wait_for(lock, kDeadline, [&] { return result.has_value(); }));
  }
  EXPECT_TRUE(result->checked);
  EXPECT_TRUE(result->newVersion);
  EXPECT_EQ(result->updater, UpdaterOutcome::Started);
  // One path only: the dropped kUpdateAtOnce request never reached the server. The path is
  // update_url followed by product name and version.
  EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/api/QelConfig/1.0"});
}

TEST(ServerVersionDownload, SavesOnlyAWholeReply) {
  struct Case {
    const char* name;
    HttpReply reply;
    bool saved;
  } cases[] = {
      {"HTTP 200", {200, R"({"SeverVersion": {"MaxVersion": "1.2.0"}})"}, true},
      {"HTTP 404 keeps the earlier file", {404, "gone"}, false},
      {"oversized reply keeps the earlier file", {200, std::string(8000, 'x')}, false},
      {"malformed JSON keeps the earlier file", {200, R"({"SeverVersion": {"MaxVersion": "1.2.0")"}, false},
      {"an error page keeps the earlier file", {200, "<html>maintenance</html>"}, false},
      {"a wrong-typed version keeps the earlier file", {200, R"({"SeverVersion": {"MaxVersion": 120}})"}, false},
      {"another document keeps the earlier file", {200, R"({"code": 200, "data": {"total": 1}})"}, false},
      {"deep nesting keeps the earlier file",
       {200,
        R"({"SeverVersion": {"MaxVersion": "1.2.0", "x": )" + std::string(100, '[') + std::string(100, ']') + "}}"},
       false},
  };
  for (const auto& c : cases) {
    HttpTestServer server([&](const std::string&) { return c.reply; });
    test::TempDir folder;
    folder.write("Version/LocalVersion.json", R"({"LocalVersion": {"CurVersion": "1.0.0", "SeverCenterURL": ")" +
                                                  server.url("/center/SeverVersion.json") + R"("}})");
    folder.write("SeverVersion.json", "earlier");
    // download.local carries the parsed LocalVersion.json even when the reply is not saved.
    const auto download = DownloadServerVersion(folder.path(), quickOptions());
    ASSERT_TRUE(download.local) << c.name;
    EXPECT_EQ(download.local->curVersion, "1.0.0") << c.name;
    EXPECT_EQ(download.saved, c.saved) << c.name;
    EXPECT_EQ(folder.read("SeverVersion.json"), c.saved ? c.reply.body : "earlier") << c.name;
    // Every case asks exactly once, at the SeverCenterURL taken from LocalVersion.json.
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/center/SeverVersion.json"}) << c.name;
  }
}

TEST(ServerVersionDownload, WithoutALocalVersionFileNothingIsAsked) {
  test::TempDir folder;
  EXPECT_FALSE(DownloadServerVersion(folder.path(), quickOptions()).local);
  // A LocalVersion.json without SeverCenterURL also yields no local version, and no
  // SeverVersion.json is created.
  folder.write("Version/LocalVersion.json", R"({"LocalVersion": {"CurVersion": "1.0.0"}})");
  const auto download = DownloadServerVersion(folder.path(), quickOptions());
  EXPECT_FALSE(download.local);
  EXPECT_FALSE(download.saved);
  EXPECT_FALSE(std::filesystem::exists(folder / "SeverVersion.json"));
}

TEST(OnlineTest, AnyReplyMeansConnected) {
  // /silent never answers, and every other body is 100000 bytes, far above maxBodyBytes. Any
  // status or size still counts as a reply.
  HttpTestServer server([](const std::string& path) {
    if (path == "/silent") return HttpReply{200, "", "", true};
    return HttpReply{path == "/missing" ? 404 : 200, std::string(100000, 'x')};
  });
  struct Case {
    std::string address;
    bool online;
  } cases[] = {
      {server.url("/check"), true},
      {server.url("/missing"), true},  // an error page is a reply too
      {server.url("/silent"), false},  // no reply within the time-out
      {"http://127.0.0.1:1/", false},  // nobody listens
      {"", true},                      // nothing to ask: counted as connected
      {"ftp://127.0.0.1/", true},
  };
  // Only a missing reply or a refused connection reads as offline; the empty and ftp addresses
  // both read as connected.
  for (const auto& c : cases) EXPECT_EQ(IsOnline(c.address, quickOptions()), c.online) << c.address;
}

}  // namespace
}  // namespace qel::update
