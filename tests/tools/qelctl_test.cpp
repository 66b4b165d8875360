// qelctl as a user runs it: JSON on stdout, errors on stderr with a non-zero status.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/qelctl_process.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

using Run = test::QelctlRun;

Run qelctl(const std::string& arguments) {
  return test::runQelctl("--root " + test::sourceDir().string() + " " + arguments);
}

TEST(Qelctl, CatalogueListsTheShippedDevices) {
  const auto run = qelctl("catalogue --json");
  ASSERT_EQ(run.status, 0);
  const auto out = nlohmann::json::parse(run.out);
  ASSERT_GE(out["entries"].size(), 3u);
  const auto& first = out["entries"][0];
  EXPECT_EQ(first["DevType"], 2);
  EXPECT_EQ(first["Pid"], 0x4015);
  EXPECT_EQ(first["Vid"], nlohmann::json::array({0x3151}));
  for (const char* key : {"isUSB", "DevName", "UITextName", "NormalImage", "HotImage", "PushedImage", "DevFolder",
                          "DevTypeString", "Width", "Height", "Padding", "DevCmpStr", "DevNO"}) {
    EXPECT_TRUE(first.contains(key)) << key;
  }
  EXPECT_EQ(out["entries"][1]["DevName"][0], "QEL 2.4G Receiver");  // the receiver comes second
  EXPECT_EQ(out["ble"], nlohmann::json::array({"QEL K87 BLE", "QEL M7 BLE"}));
}

TEST(Qelctl, KeycodesPrintsTheFullTables) {
  const auto run = qelctl("keycodes --json --layout us");
  ASSERT_EQ(run.status, 0);
  const auto out = nlohmann::json::parse(run.out);
  EXPECT_EQ(out["buttons"].size(), 240u);
  EXPECT_EQ(out["buttons"][0], (nlohmann::json{{"name", "A"}, {"code", 4}}));
  bool foundMute = false;
  for (const auto& f : out["functions"]) {
    if (f["code"] == 0x12F) {
      foundMute = true;
      EXPECT_EQ(f["id"], "KBMute");
      EXPECT_EQ(f["item"], "ItemValue0x12F_Mute");
      EXPECT_EQ(f["name"], "Mute");
    }
  }
  EXPECT_TRUE(foundMute);
  EXPECT_EQ(out["deviceForms"]["4"], "02040000");
  EXPECT_EQ(out["deviceForms"][std::to_string(0x14C)], "02E0E22B");
  EXPECT_EQ(out["deviceForms"]["255"], "00000000");
}

TEST(Qelctl, DescribeReadsADeviceFolder) {
  const auto run = qelctl("describe --json KeyboardDock/K87");
  ASSERT_EQ(run.status, 0);
  const auto out = nlohmann::json::parse(run.out);
  EXPECT_GE(out["keyboard"]["writeTimes"].get<int>(), 1);
  EXPECT_FALSE(out["keyboard"]["lightingModes"].empty());
}

TEST(Qelctl, ErrorsEndWithANonZeroStatus) {
  EXPECT_NE(qelctl("describe /no/such/folder").status, 0);
  EXPECT_NE(qelctl("no-such-command").status, 0);
  EXPECT_NE(qelctl("keycodes --layout").status, 0);
  test::TempDir emptyBus;
  EXPECT_NE(qelctl("status --bus " + emptyBus.path().string()).status, 0);
}

}  // namespace
}  // namespace qel
