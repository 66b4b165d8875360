/*
 * Tests reading the Update section of an ini file into installer, document and online-check
 * addresses, and the filters that decide which addresses may be opened or treated as web
 * addresses.
 */
#include "update/update_settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "update/download.h"

namespace qel::update {
namespace {

// Checks the shipped res/Set.ini against the same filters the program applies.
TEST(UpdateSettings, ShippedAddressesAreUsable) {
  const auto settings = readUpdateSettings(test::sourceDir() / "res" / "Set.ini");
  EXPECT_FALSE(downloadFileName(settings.installerUrl).empty()) << settings.installerUrl;
  EXPECT_TRUE(isWebAddress(settings.installerUrl)) << settings.installerUrl;
  EXPECT_TRUE(isOpenableAddress(settings.documentUrl)) << settings.documentUrl;
  EXPECT_TRUE(isWebAddress(settings.onlineCheckUrl)) << settings.onlineCheckUrl;
}

TEST(UpdateSettings, MissingKeysReadEmptyAndLongAddressesWhole) {
  test::TempDir dir;
  const std::string longAddress = "https://h/" + std::string(600, 'a') + "/setup.run";
  // CRLF line endings, a 600-character value read whole, absent keys read as empty, and a missing
  // file reading as empty.
  const auto file = dir.write("Set.ini", "[Update]\r\nInstallerURL=" + longAddress + "\r\n");
  const auto settings = readUpdateSettings(file);
  EXPECT_EQ(settings.installerUrl, longAddress);
  EXPECT_EQ(settings.documentUrl, "");
  EXPECT_EQ(settings.onlineCheckUrl, "");
  EXPECT_EQ(readUpdateSettings(dir / "missing.ini").installerUrl, "");
}

// Openable allows http or https in any letter case plus file:, while web allows only http and
// https. A missing host, a bare path, a leading dash, other schemes, a space or an embedded
// newline fail both.
TEST(UpdateSettings, OnlyPlainWebAndFileAddressesAreOpened) {
  struct Case {
    const char* address;
    bool openable;
    bool web;
  } cases[] = {
      {"https://h/manual.pdf", true, true},
      {"HTTP://h/manual.pdf", true, true},
      {"file:///opt/qel/manual.pdf", true, false},
      {"http://", false, false},
      {"", false, false},
      {"--help", false, false},
      {"/opt/qel/manual.pdf", false, false},
      {"javascript:alert(1)", false, false},
      {"ftp://h/manual.pdf", false, false},
      {"https://h/a b.pdf", false, false},
      {"https://h/a.pdf\n--x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isOpenableAddress(c.address), c.openable) << c.address;
    EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
  }
}

}  // namespace
}  // namespace qel::update
