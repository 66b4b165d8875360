/*
 * Tests the version check. It builds the request address from VersionInfo.json, reads the server
 * reply, and returns a bool from CheckNewVersion or an outcome with a reason from
 * checkForNewVersion. installedVersion's choice of file, redirect limits, time-outs and missing
 * input are also covered.
 */
#include "update/version_check.h"

#include <gtest/gtest.h>

#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace qel::update {
namespace {

using test::HttpReply;
using test::HttpTestServer;

// A 1500 ms total time-out lets SilentServerTimesOut end quickly. The 4096-byte body limit makes
// the 10000-byte padded reply oversized.
HttpOptions quickOptions() {
  HttpOptions options;
  options.connectTimeoutMs = 1000;
  options.totalTimeoutMs = 1500;
  options.maxBodyBytes = 4096;
  return options;
}

// Always version 1.0, so every request path ends in the product name followed by /1.0.
void writeVersionInfo(const test::TempDir& dir, const std::string& updateUrl) {
  dir.write("AutoUpdate/res/version/VersionInfo.json",
            R"({"product_name": "QelConfig", "version": "1.0", "update_url": ")" + updateUrl + R"("})");
}

// Nothing is inserted between update_url and the product name: "u/" + "P" + "/" + "1.0" gives
// "u/P/1.0", so update_url must carry its own trailing slash.
TEST(VersionCheck, RequestAddressIsPlainConcatenation) { EXPECT_EQ(requestAddress({"P", "1.0", "u/"}), "u/P/1.0"); }

// A newer version needs a complete object with the number 200 as code and data.total 2. A string
// code, total 0, a missing data, truncated JSON, an empty body or an array all yield false.
TEST(VersionCheck, ReplyBodies) {
  struct Case {
    const char* body;
    bool newer;
  } cases[] = {
      {R"({"code":200,"data":{"total":0}})", false},
      {R"({"code":200,"data":{"total":2}})", true},
      {R"({"code":500,"data":{"total":2}})", false},
      {R"({"code":200})", false},
      {R"({"code":"200","data":{"total":2}})", false},
      {R"({"code":200,"data":{"total":2})", false},
      {"", false},
      {"[1,2]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(replyAnnouncesNewVersion(c.body), c.newer) << c.body;
}

// Each server reply, through the whole check against a real local server.
TEST(VersionCheck, AgainstLocalServer) {
  struct Case {
    const char* name;
    HttpReply reply;
    bool newer;
    CheckOutcome outcome;
  } cases[] = {
      {"total 0", {200, R"({"code":200,"data":{"total":0}})"}, false, CheckOutcome::Current},
      {"total 2", {200, R"({"code":200,"data":{"total":2}})"}, true, CheckOutcome::Newer},
      {"code 500", {200, R"({"code":500,"data":{"total":2}})"}, false, CheckOutcome::Failed},
      {"HTTP 404 is not parsed", {404, R"({"code":200,"data":{"total":2}})"}, false, CheckOutcome::Failed},
      {"malformed JSON", {200, "{\"code\":200,"}, false, CheckOutcome::Failed},
      {"no total", {200, R"({"code":200,"data":{}})"}, false, CheckOutcome::Failed},
      {"oversized body",
       {200, R"({"code":200,"data":{"total":2},"pad":")" + std::string(10000, 'x') + "\"}"},
       false,
       CheckOutcome::Failed},
  };
  // Each case asks twice, once per function, which is why the server records the same path two
  // times.
  for (const auto& c : cases) {
    HttpTestServer server([&](const std::string&) { return c.reply; });
    test::TempDir dir;
    writeVersionInfo(dir, server.url("/api/"));
    EXPECT_EQ(CheckNewVersion(dir.path(), quickOptions()), c.newer) << c.name;
    const auto result = checkForNewVersion(dir.path(), quickOptions());
    EXPECT_EQ(result.outcome, c.outcome) << c.name;
    // A reason is given exactly when the outcome is Failed.
    EXPECT_EQ(result.reason.empty(), c.outcome != CheckOutcome::Failed) << c.name;
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{"/api/QelConfig/1.0", "/api/QelConfig/1.0"}))
        << c.name;
  }
}

// The About tab's version: the updater's file first (the check asks about that one),
// else the local version file.
TEST(VersionCheck, InstalledVersionPrefersTheUpdatersFile) {
  test::TempDir working;
  test::TempDir program;
  // With neither file present the version is empty. LocalVersion.json's CurVersion comes next, and
  // once VersionInfo.json exists its 1.0 wins over 0.9.
  EXPECT_EQ(installedVersion(working.path(), program.path()), "");
  program.write("Version/LocalVersion.json", R"({"LocalVersion": {"CurVersion": "0.9", "SeverCenterURL": "u"}})");
  EXPECT_EQ(installedVersion(working.path(), program.path()), "0.9");
  writeVersionInfo(working, "u/");
  EXPECT_EQ(installedVersion(working.path(), program.path()), "1.0");
}

TEST(VersionCheck, RedirectLoopEndsAfterFiftyRedirections) {
  // The handler needs the server's own URL, so the pointer is filled in after construction and
  // before any request can arrive.
  HttpTestServer* self = nullptr;
  HttpTestServer server([&](const std::string& path) {
    const std::string tail = path.substr(5);  // after "/hop/"
    // The first request arrives at /hop/<product>/1.0, whose tail is not all digits and so counts
    // as hop 0. It redirects to /hop/1, then /hop/2, and so on.
    const int hop = tail.find_first_not_of("0123456789") == std::string::npos ? std::stoi(tail) : 0;
    return HttpReply{302, "", "Location: " + self->url("/hop/" + std::to_string(hop + 1)) + "\r\n"};
  });
  self = &server;
  test::TempDir dir;
  writeVersionInfo(dir, server.url("/hop/"));
  EXPECT_FALSE(CheckNewVersion(dir.path(), quickOptions()));
  // The 50th redirect is the last one followed, so the check gives up and returns false.
  EXPECT_EQ(server.requestedPaths().size(), 51u);  // the request and 50 redirections
}

TEST(VersionCheck, SilentServerTimesOut) {
  // The fourth reply field makes the server never answer, so only the total time-out ends the
  // check.
  HttpTestServer server([](const std::string&) { return HttpReply{200, "", "", true}; });
  test::TempDir dir;
  writeVersionInfo(dir, server.url("/"));
  EXPECT_FALSE(CheckNewVersion(dir.path(), quickOptions()));
}

TEST(VersionCheck, MissingOrBadVersionFileIsFalse) {
  test::TempDir dir;
  EXPECT_FALSE(CheckNewVersion(dir.path(), quickOptions()));
  // A product_name of the wrong type reads as an unusable file, and the check returns false.
  dir.write("AutoUpdate/res/version/VersionInfo.json", R"({"product_name": 3})");
  EXPECT_FALSE(CheckNewVersion(dir.path(), quickOptions()));
}

TEST(VersionCheck, UnreachableServerIsFalse) {
  test::TempDir dir;
  writeVersionInfo(dir, "http://127.0.0.1:1/");
  EXPECT_FALSE(CheckNewVersion(dir.path(), quickOptions()));
}

}  // namespace
}  // namespace qel::update
