// qelctl as a user runs it: JSON on stdout, errors on stderr with a non-zero status.

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/file_io.h"
#include "support/qelctl_process.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

using Run = test::QelctlRun;

// Every run points qelctl at the source tree with --root, so the commands read the shipped
// resources; the result carries the exit status and the captured standard output in run.out.
Run qelctl(const std::string& arguments) {
  return test::runQelctl("--root " + test::sourceDir().string() + " " + arguments);
}

TEST(Qelctl, CatalogueListsTheShippedDevices) {
  const auto run = qelctl("catalogue --json");
  ASSERT_EQ(run.status, 0);
  const auto out = nlohmann::json::parse(run.out);
  // At least three entries are required because entries 0 and 1 are read below; a shorter list
  // would fail here rather than index past the end.
  ASSERT_GE(out["entries"].size(), 3u);
  const auto& first = out["entries"][0];
  EXPECT_EQ(first["DevType"], 2);
  EXPECT_EQ(first["Pid"], 0x4015);
  // Vid is a JSON array even when the entry has a single vendor id.
  EXPECT_EQ(first["Vid"], nlohmann::json::array({0x3151}));
  // The streamed key names whichever field the first entry lacks, so one failure points at the
  // missing attribute.
  for (const char* key : {"isUSB", "DevName", "UITextName", "NormalImage", "HotImage", "PushedImage", "DevFolder",
                          "DevTypeString", "Width", "Height", "Padding", "DevCmpStr", "DevNO"}) {
    EXPECT_TRUE(first.contains(key)) << key;
  }
  EXPECT_EQ(out["entries"][1]["DevName"][0], "QEL 2.4G Receiver");  // the receiver comes second
  // The BLE names must match exactly and in this order, so an extra, missing or reordered name
  // fails.
  EXPECT_EQ(out["ble"], nlohmann::json::array({"QEL K87 BLE", "QEL M7 BLE"}));
}

TEST(Qelctl, KeycodesPrintsTheFullTables) {
  const auto run = qelctl("keycodes --json --layout us");
  ASSERT_EQ(run.status, 0);
  const auto out = nlohmann::json::parse(run.out);
  // The button table has exactly 240 entries, and the first one is the name "A" with code 4.
  EXPECT_EQ(out["buttons"].size(), 240u);
  EXPECT_EQ(out["buttons"][0], (nlohmann::json{{"name", "A"}, {"code", 4}}));
  bool foundMute = false;
  // The function list is scanned for code 0x12F; foundMute makes the test fail when no entry has
  // that code, since the checks inside the loop would otherwise never run.
  for (const auto& f : out["functions"]) {
    if (f["code"] == 0x12F) {
      foundMute = true;
      EXPECT_EQ(f["id"], "KBMute");
      EXPECT_EQ(f["item"], "ItemValue0x12F_Mute");
      EXPECT_EQ(f["name"], "Mute");
    }
  }
  EXPECT_TRUE(foundMute);
  // deviceForms is keyed by the decimal code as a string, so code 0x14C is looked up as "332"
  // through std::to_string, and code 4 as "4".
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
  // Each line is a separate failure: an unknown folder, an unknown command, --layout with no
  // value, and status on a bus folder that holds no device sockets.
  EXPECT_NE(qelctl("describe /no/such/folder").status, 0);
  EXPECT_NE(qelctl("no-such-command").status, 0);
  EXPECT_NE(qelctl("keycodes --layout").status, 0);
  test::TempDir emptyBus;
  EXPECT_NE(qelctl("status --bus " + emptyBus.path().string()).status, 0);
}

// Every command answers --help (and "help COMMAND") with its usage and status 0,
// before it looks at any device or file; "help" also tells the exit statuses.
TEST(Qelctl, EveryCommandAnswersHelp) {
  const auto all = qelctl("help");
  ASSERT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("exit status:"), std::string::npos) << all.out;
  for (const char* command :
       {"catalogue", "describe", "devices", "status", "send", "keyboard", "mouse", "keycodes", "completion"}) {
    SCOPED_TRACE(command);
    // Matching "\n  " before the command and a space after it checks that the command starts its
    // own indented line in the listing, so "keyboard" cannot be satisfied by "keycodes" or by some
    // other line.
    EXPECT_NE(all.out.find(std::string("\n  ") + command + " "), std::string::npos);
    for (const std::string& asked :
         {std::string(command) + " --help", std::string(command) + " apply -h", std::string("help ") + command}) {
      // A --root that does not exist proves help is answered before any file is read; the three
      // spellings include a sub-command followed by -h.
      const auto run = test::runQelctl("--root /no/such/folder " + asked);
      EXPECT_EQ(run.status, 0) << asked;
      // rfind with position 0 is a starts-with test: the output must begin with the usage prefix.
      EXPECT_EQ(run.out.rfind("usage: qelctl ", 0), 0u) << asked << ": " << run.out;
      // The command has to follow a closing bracket, that is, come after the bracketed global
      // options in the usage line.
      EXPECT_NE(run.out.find(std::string("] ") + command + " "), std::string::npos) << asked << ": " << run.out;
    }
  }
  // An unknown topic for help ends with status 2, unlike the 0 of a known command.
  EXPECT_EQ(qelctl("help no-such-command").status, 2);
}

// The completion script, loaded into bash, offers the commands, then a command's
// sub-commands, then files.
TEST(Qelctl, TheBashCompletionOffersCommandsAndSubCommands) {
  test::TempDir dir;
  const auto script = qelctl("completion bash");
  ASSERT_EQ(script.status, 0);
  // Each case below sources this saved script in a fresh bash process.
  ASSERT_TRUE(writeFileAtomically(dir.path() / "qelctl.bash", script.out));
  const struct {
    const char* line;  // the words typed, the last one being completed
    const char* offered;
  } cases[] = {
      {"qelctl ke", "keyboard keycodes"},
      {"qelctl --json --bus /tmp mo", "mouse"},
      {"qelctl keyboard im", "import"},
      {"qelctl mouse ", "apply export import reset undo"},
      {"qelctl keyboard import --j", "--json"},
      {"qelctl help keyb", "keyboard"},
      {"qelctl catalogue x", ""},  // no sub-commands: the shell's own file completion
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // When the typed line ends in a space, an empty word '' is appended so the word being
    // completed is empty; for example "qelctl mouse " gives COMP_WORDS=(qelctl mouse '') and
    // COMP_CWORD=2, and _qelctl then fills COMPREPLY, which is printed joined by spaces.
    const std::string shell = "source '" + (dir.path() / "qelctl.bash").string() + "'; COMP_WORDS=(" + c.line +
                              (std::string(c.line).back() == ' ' ? "''" : "") +
                              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qelctl; echo \"${COMPREPLY[*]}\"";
    ASSERT_TRUE(writeFileAtomically(dir.path() / "complete.sh", shell));
    std::FILE* pipe = ::popen(("bash " + (dir.path() / "complete.sh").string()).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) out += static_cast<char>(ch);
    // A status of 0 from pclose means bash itself exited with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    // echo always ends with a newline, so an empty COMPREPLY reads as "\n" alone.
    EXPECT_EQ(out, std::string(c.offered) + "\n");
  }
}

}  // namespace
}  // namespace qel
