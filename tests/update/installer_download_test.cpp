// The installer download against a local server: large bodies made on the fly, replies
// that lie about their size, stall, carry a wrong checksum or are cancelled.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "platform/file_hash.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"
#include "update/download.h"

namespace qel::update {
namespace {

using test::HttpReply;
using test::HttpTestServer;

// Size of each generated block and of the read buffer used to rehash the saved file.
constexpr std::size_t kBlock = 64 * 1024;

// A body of size bytes whose every block differs, made block by block.
struct PatternBody {
  // Total number of bytes to produce.
  std::uint64_t size;
  // Bytes produced so far; this also gives each block's offset in the whole body.
  std::uint64_t made = 0;
  // Each byte depends only on its absolute offset, so any split gives the same stream; the last
  // block is short, for example 5000 bytes for a body of 5000.
  bool next(std::string& block) {
    if (made >= size) return false;
    block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - made)));
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((made + i) * 131 >> 7);
    made += block.size();
    return true;
  }
};

// Hashes a fresh PatternBody of the same size, giving the checksum the streamed reply should
// match.
std::string patternHash(std::uint64_t size) {
  Sha256 digest;
  PatternBody body{size};
  std::string block;
  while (body.next(block)) digest.add(block);
  return digest.hex();
}

HttpReply streamed(std::uint64_t size, std::string headers = {}) {
  HttpReply reply;
  reply.announcedLength = size;
  reply.extraHeaders = std::move(headers);
  // The state lives behind a shared_ptr, so next() can advance it from inside a non-mutable lambda
  // and every copy of the std::function shares one position.
  reply.stream = [body = std::make_shared<PatternBody>(PatternBody{size})](std::string& block) {
    return body->next(block);
  };
  return reply;
}

// Sorted names in the folder, used to show that no partial or temporary file is left behind.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A 100 MiB body is streamed with its checksum header. It replaces the earlier setup.run, progress
// reports the announced size, and reading back in 64 KiB blocks gives the same hash.
TEST(InstallerDownload, LargeInstallerIsStreamedVerifiedAndPlacedWhole) {
  constexpr std::uint64_t kSize = 100ull << 20;
  const std::string hash = patternHash(kSize);
  HttpTestServer server(
      [&](const std::string&) { return streamed(kSize, std::string("X-Checksum-SHA256: ") + hash + "\r\n"); });
  test::TempDir dir;
  dir.write("123/setup.run", "earlier");
  std::uint64_t lastReceived = 0, lastAnnounced = 0;
  auto options = installerHttpOptions();
  options.progress = [&](std::uint64_t received, std::uint64_t announced) {
    lastReceived = received;
    lastAnnounced = announced;
    return true;
  };
  const auto result = downloadToFolder(server.url("/files/setup.run"), dir / "123", options);
  ASSERT_TRUE(result.saved) << result.detail;
  EXPECT_EQ(result.failure, DownloadFailure::None);
  EXPECT_EQ(std::filesystem::file_size(*result.saved), kSize);
  EXPECT_EQ(lastAnnounced, kSize);
  EXPECT_GT(lastReceived, 0u);
  Sha256 saved;
  std::ifstream in(*result.saved, std::ios::binary);
  std::string block(kBlock, '\0');
  while (in.read(block.data(), kBlock) || in.gcount() > 0) saved.add(std::string_view(block.data(), in.gcount()));
  EXPECT_EQ(saved.hex(), hash);
  EXPECT_EQ(filesIn(dir / "123"), std::vector<std::string>{"setup.run"});
}

// Every failure names itself, keeps the earlier file and leaves no partial one.
TEST(InstallerDownload, FailuresKeepTheEarlierFileAndLeaveNothingBehind) {
  const std::string body(5000, 'b');
  struct Case {
    const char* name;
    std::function<HttpReply()> reply;
    DownloadFailure failure;
    // Null means no progress callback is installed; otherwise it decides, from the bytes received
    // so far, whether to continue.
    std::function<bool(std::uint64_t)> goOn = nullptr;  // the progress answer, by bytes received
  } cases[] = {
      {"wrong checksum",
       [&] {
         return HttpReply{200, body, "X-Checksum-SHA256: " + std::string(64, 'a') + "\r\n"};
       },
       DownloadFailure::ChecksumMismatch},
      {"malformed checksum",
       [&] {
         return HttpReply{200, body, "X-Checksum-SHA256: not-a-hash\r\n"};
       },
       DownloadFailure::ChecksumMismatch},
      {"announced beyond 512 MiB", [] { return streamed((512ull << 20) + 1); }, DownloadFailure::TooLarge},
      {"shorter than announced",
       [&] {
         HttpReply reply{200, body};
         // 5000 bytes are sent against 9000 announced, so the download ends incomplete.
         reply.announcedLength = 9000;
         return reply;
       },
       DownloadFailure::Incomplete},
      {"HTTP 404",
       [&] {
         return HttpReply{404, body};
       },
       DownloadFailure::HttpStatus},
      {"stalled after a part",
       [&] {
         HttpReply reply{200, body};
         reply.announcedLength = 9000;
         // The server holds the connection open after 5000 of 9000 bytes, so the one-second stall
         // rule ends the download.
         reply.stallAfterBody = true;
         return reply;
       },
       DownloadFailure::Stalled},
      {"cancelled mid-way",
       [&] {
         HttpReply reply{200, body};
         reply.announcedLength = 9000;
         reply.stallAfterBody = true;
         return reply;
       },
       DownloadFailure::Cancelled, [](std::uint64_t received) { return received == 0; }},
  };
  for (const auto& c : cases) {
    // Each case gets its own server and folder, so no leftovers carry from one case to the next.
    HttpTestServer server([&](const std::string&) { return c.reply(); });
    test::TempDir dir;
    dir.write("123/setup.run", "earlier");
    auto options = installerHttpOptions();
    options.connectTimeoutMs = 5000;
    // The stall case ends by the stall rule; the cancel case must end by the cancel.
    options.stallSeconds = c.goOn ? 600 : 1;
    if (c.goOn) options.progress = [&](std::uint64_t received, std::uint64_t) { return c.goOn(received); };
    const auto result = downloadToFolder(server.url("/files/setup.run"), dir / "123", options);
    EXPECT_FALSE(result.saved) << c.name;
    EXPECT_EQ(result.failure, c.failure) << c.name << ": " << result.detail;
    EXPECT_EQ(dir.read("123/setup.run"), "earlier") << c.name;
    EXPECT_EQ(filesIn(dir / "123"), std::vector<std::string>{"setup.run"}) << c.name;
  }
}

// A server may send more than it announced; nothing beyond the announcement is written.
TEST(InstallerDownload, NothingBeyondTheAnnouncedSizeIsKept) {
  HttpTestServer server([](const std::string&) {
    HttpReply reply{200, std::string(8000, 'l')};
    // 8000 bytes are sent against 3000 announced; the saved file is cut to exactly 3000.
    reply.announcedLength = 3000;
    return reply;
  });
  test::TempDir dir;
  auto options = installerHttpOptions();
  options.stallSeconds = 5;
  const auto result = downloadToFolder(server.url("/files/setup.run"), dir.path(), options);
  ASSERT_TRUE(result.saved) << result.detail;
  EXPECT_EQ(std::filesystem::file_size(*result.saved), 3000u);
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"setup.run"});
}

// An https address may only be redirected to https, in any letter case; http may be redirected to
// http or https; other schemes, or an empty address, allow none.
TEST(HttpRedirects, NeverFromHttpsToHttpNorToOtherSchemes) {
  struct Case {
    const char* url;
    const char* allowed;
  } cases[] = {
      {"https://updates.example/v", "https"},
      {"HTTPS://updates.example/v", "https"},
      {"http://updates.example/v", "http,https"},
      {"ftp://updates.example/v", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(allowedRedirectSchemes(c.url), c.allowed) << c.url;

  // A plain-http server pointing elsewhere than the web is not followed.
  for (const char* target : {"file:///etc/hostname", "ftp://127.0.0.1:1/x", "gopher://127.0.0.1:1/"}) {
    HttpTestServer server([&](const std::string&) {
      return HttpReply{302, "", std::string("Location: ") + target + "\r\n"};
    });
    const auto reply = httpGet(server.url("/v"), HttpOptions{});
    EXPECT_FALSE(reply.transferred && reply.status == 200) << target;
    // One request on the server proves the redirect to a non-web scheme was not followed.
    EXPECT_EQ(server.requestedPaths().size(), 1u) << target;
  }
  // A non-web address is refused even with default options.
  EXPECT_FALSE(httpGet("file:///etc/hostname").transferred);
}

}  // namespace
}  // namespace qel::update
