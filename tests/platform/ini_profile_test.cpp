// Replays the recorded reference behaviour of the classic profile functions
// (data/ini-profile-cases.json, the run with code page 1252): every scenario is one row,
// every profile call in it is checked for its return value and the exact buffer it leaves,
// and the file bytes are compared after the writes.

#include "platform/ini_profile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/ini_document_reads.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace qel::ini {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char16_t kUnwritten = 0xFFFF;
constexpr std::uint32_t kGuard = 16;

// Where the recorded file was ANSI text and ours is UTF-8, the expectations change: UTF-8
// text is found by its real text, new text is written as UTF-8, and bytes that are not
// UTF-8 read as U+FFFD. Each entry patches the recorded ops (by number) and may give the
// final file as UTF-8 text or as hex.
const json& codePageAdaptations() {
  static const json adaptations = json::parse(R"json({
    "encoding.utf8_no_bom_read": {"ops": {
      "0": {"ret": 4, "value": "中文配置", "raw": null},
      "1": {"ret": 5, "value": "Größe", "raw": null},
      "2": {"ret": 2, "value": "中文", "raw": null},
      "3": {"ret": 9, "list": ["ascii", "常规"], "raw": null},
      "4": {"ret": 3, "value": "中文配", "raw": null},
      "5": {"ret": 17, "list": ["zh=中文配置", "de=Größe"], "raw": null}}},
    "encoding.utf8_no_bom_write": {"ops": {
      "2": {"ret": 8, "value": "中文 Größe", "raw": null}},
      "final_utf8": "[ascii]\r\nzh=中文配置\r\nde=Straße\r\nnew=中文 Größe\r\n[常规]\r\n名称=中文\r\n"},
    "encoding.ansi_1252_bytes": {"ops": {
      "0": {"ret": 11, "value": "Gr\ufffd\ufffde \ufffdbung", "raw": null}},
      "final_hex": "5b64655d0d0a6e616d653d4772f6df6520dc62756e670d0a6b3dc3a40d0a"},
    "encoding.ansi_936_bytes": {"ops": {
      "0": {"ret": 8, "value": "\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd\ufffd", "raw": null},
      "3": {"ret": 2, "value": "新值", "raw": null}},
      "final_hex": "5b7a685d0d0a6e616d653dd6d0cec4c5e4d6c30d0a6b3de696b0e580bc0d0a5bd6d0cec4bdda5d0d0abcfc3dd6b50d0a"},
    "encoding.new_file_non_ascii": {"ops": {
      "1": {"ret": 8, "value": "中文 Größe", "raw": null},
      "2": {"ret": 3, "list": ["常规"], "raw": null}},
      "final_utf8": "[常规]\r\n名称=中文 Größe\r\n"}
  })json");
  return adaptations;
}

fs::path casesFile() { return test::sourceDir() / "tests/platform/data/ini-profile-cases.json"; }

const json& scenarios() {
  static const json list = [] {
    std::ifstream in(casesFile());
    if (!in) return json::array();
    const auto data = json::parse(in, nullptr, false);
    if (data.is_discarded()) return json::array();
    for (const auto& run : data["runs"]) {
      if (run["ansi_code_page"] == 1252) return run["scenarios"];
    }
    return json::array();
  }();
  return list;
}

std::vector<std::string> scenarioIds() {
  std::vector<std::string> ids;
  for (const auto& s : scenarios()) ids.push_back(s["id"]);
  // A missing or unreadable fixture must fail, not leave an empty table.
  if (ids.empty()) ids.push_back("fixture_missing");
  return ids;
}

std::string bytesFromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string readBytes(const fs::path& file) { return readFile(file).value_or(std::string()); }

// A null JSON value stands for a NULL argument.
struct Arg {
  explicit Arg(const json& value) : null(value.is_null()), text(null ? u"" : toUtf16(value.get<std::string>())) {}
  const char16_t* get() const { return null ? nullptr : text.c_str(); }
  bool null;
  std::u16string text;
};

// What a profile call left in a buffer pre-filled with U+FFFF.
struct BufferResult {
  std::vector<char16_t> units;
  std::uint32_t size = 0;

  std::u16string raw() const {
    std::size_t last = units.size();
    while (last > 0 && units[last - 1] == kUnwritten) --last;
    return std::u16string(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(last));
  }
  bool guardIntact() const {
    for (std::size_t i = size; i < units.size(); ++i) {
      if (units[i] != kUnwritten) return false;
    }
    return true;
  }
  std::string value() const {
    std::u16string text;
    for (std::size_t i = 0; i < size && units[i] != 0; ++i) text.push_back(units[i]);
    return toUtf8(text);
  }
  // The strings before the first empty one, and whether that empty one is there.
  std::pair<std::vector<std::string>, bool> list() const {
    std::vector<std::string> strings;
    std::size_t i = 0;
    while (i < size && units[i] != 0 && units[i] != kUnwritten) {
      std::u16string text;
      while (i < size && units[i] != 0 && units[i] != kUnwritten) text.push_back(units[i++]);
      strings.push_back(toUtf8(text));
      if (i < size && units[i] == 0) ++i;
    }
    const bool endsAtNul = i < size && units[i] == 0;
    const bool doubleNul = endsAtNul && (i > 0 || (size > 1 && units[1] == 0));
    return {strings, doubleNul};
  }
};

BufferResult makeBuffer(std::uint32_t size) {
  BufferResult result;
  result.size = size;
  result.units.assign(size + kGuard, kUnwritten);
  return result;
}

// The sections, keys and values of a file in order, as our reader sees them: what a
// whole-file rewrite must keep.
std::vector<std::string> meaning(const fs::path& file) {
  std::vector<std::string> out;
  auto entries = [&](const char16_t* section) {
    auto buffer = makeBuffer(65536);
    getPrivateProfileSection(section, buffer.units.data(), buffer.size, file);
    for (const auto& entry : buffer.list().first) out.push_back("  " + entry);
  };
  entries(u"");
  auto names = makeBuffer(65536);
  getPrivateProfileSectionNames(names.units.data(), names.size, file);
  for (const auto& name : names.list().first) {
    out.push_back("[" + name + "]");
    entries(toUtf16(name).c_str());
  }
  return out;
}

void expectSameMeaning(const std::string& expectedBytes, const fs::path& file) {
  test::TempDir scratch;
  const auto reference = scratch.write("reference.ini", expectedBytes);
  EXPECT_EQ(meaning(file), meaning(reference));
}

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~CurrentDirectory() { fs::current_path(previous_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path previous_;
};

void checkBufferCall(const json& op, const BufferResult& buffer, std::uint32_t ret) {
  EXPECT_EQ(ret, op["ret"].get<std::uint32_t>());
  EXPECT_TRUE(buffer.guardIntact()) << "wrote past the buffer";
  if (op.value("untouched", false)) {
    EXPECT_TRUE(buffer.raw().empty()) << "buffer was written";
  }
  if (op.contains("raw")) {
    EXPECT_EQ(toUtf8(buffer.raw()), op["raw"].get<std::string>());
  }
  if (op.contains("value") && !op["value"].is_null()) {
    EXPECT_EQ(buffer.value(), op["value"].get<std::string>());
  }
  if (op.contains("list")) {
    const auto [strings, doubleNul] = buffer.list();
    EXPECT_EQ(strings, op["list"].get<std::vector<std::string>>());
    if (op.contains("double_nul_terminated")) {
      EXPECT_EQ(doubleNul, op["double_nul_terminated"].get<bool>());
    }
  }
}

void runOp(const json& op, const fs::path& file, bool compareMeaningOnly) {
  const std::string name = op["op"];
  if (name == "GetPrivateProfileStringW") {
    auto buffer = makeBuffer(op["size"]);
    const auto ret = getPrivateProfileString(Arg(op["section"]).get(), Arg(op["key"]).get(), Arg(op["default"]).get(),
                                             buffer.units.data(), buffer.size, file);
    checkBufferCall(op, buffer, ret);
  } else if (name == "GetPrivateProfileSectionW") {
    auto buffer = makeBuffer(op["size"]);
    const auto ret = getPrivateProfileSection(Arg(op["section"]).get(), buffer.units.data(), buffer.size, file);
    checkBufferCall(op, buffer, ret);
  } else if (name == "GetPrivateProfileSectionNamesW") {
    auto buffer = makeBuffer(op["size"]);
    const auto ret = getPrivateProfileSectionNames(buffer.units.data(), buffer.size, file);
    checkBufferCall(op, buffer, ret);
  } else if (name == "GetPrivateProfileIntW") {
    const auto ret = getPrivateProfileInt(Arg(op["section"]).get(), Arg(op["key"]).get(), op["default"], file);
    EXPECT_EQ(ret, op["ret"].get<std::uint32_t>());
  } else if (name == "WritePrivateProfileStringW") {
    const bool ok =
        writePrivateProfileString(Arg(op["section"]).get(), Arg(op["key"]).get(), Arg(op["value"]).get(), file);
    EXPECT_EQ(ok ? 1u : 0u, op["ret"].get<std::uint32_t>());
  } else if (name == "snapshot_file") {
    const auto expected = bytesFromHex(op["file"]["hex"]);
    if (compareMeaningOnly) {
      expectSameMeaning(expected, file);
    } else {
      EXPECT_EQ(readBytes(file), expected);
    }
  } else if (name == "replace_file_bytes") {
    ASSERT_TRUE(writeFileAtomically(file, bytesFromHex(op["file"]["hex"])));
  } else {
    ADD_FAILURE() << "unknown op " << name;
  }
}

class IniProfileReference : public ::testing::TestWithParam<std::string> {};

TEST_P(IniProfileReference, MatchesRecordedBehaviour) {
  const json* scenario = nullptr;
  for (const auto& s : scenarios()) {
    if (s["id"] == GetParam()) scenario = &s;
  }
  ASSERT_NE(scenario, nullptr) << "no scenarios in " << casesFile();
  const std::string id = GetParam();
  const json adaptation = codePageAdaptations().value(id, json::object());

  test::TempDir dir;
  const std::string where = (*scenario)["file_name"];
  std::optional<CurrentDirectory> cwd;
  fs::path file = dir / "case.ini";
  if (where == "bare file name") {
    // The reference puts a bare name into the system folder; ours is relative to the
    // current directory, like any other relative path.
    cwd.emplace(dir.path());
    file = "case.ini";
  } else if (where == "relative path .\\name") {
    cwd.emplace(dir.path());
    file = "./case.ini";
  } else if (where == "full path in a missing directory") {
    file = dir / "no-such-folder" / "case.ini";
  }

  const auto& initial = (*scenario)["initial_file"];
  if (initial["exists"].get<bool>()) {
    ASSERT_TRUE(writeFileAtomically(file, bytesFromHex(initial["hex"])));
  }

  // The reference rewrites the whole file on every change; we edit the lines in place,
  // so for those scenarios only the sections, keys and values must agree. The same holds
  // where the reference keeps trailing blanks of newly written names: we trim names on
  // both ends, as every read does.
  const bool wholeFileRewrite = (*scenario).value("caveat", "").find("whole-file rewrite") != std::string::npos ||
                                id == "write.names_with_blanks";

  for (auto op : (*scenario)["ops"]) {
    const auto n = std::to_string(op["n"].get<int>());
    if (adaptation.contains("ops") && adaptation["ops"].contains(n)) op.merge_patch(adaptation["ops"][n]);
    SCOPED_TRACE(id + " op " + n + ": " + op.dump());
    runOp(op, file, wholeFileRewrite);
  }

  const auto& finalFile = (*scenario)["final_file"];
  if (!finalFile["exists"].get<bool>()) {
    EXPECT_FALSE(fs::exists(file));
    return;
  }
  ASSERT_TRUE(fs::exists(file));
  std::string expected = bytesFromHex(finalFile["hex"]);
  if (adaptation.contains("final_utf8")) expected = adaptation["final_utf8"];
  if (adaptation.contains("final_hex")) expected = bytesFromHex(adaptation["final_hex"]);
  // path.bare_name: the recorded file lies in another folder; reading it back above
  // is what counts here.
  if (where == "bare file name") return;
  if (wholeFileRewrite) {
    expectSameMeaning(expected, file);
  } else {
    EXPECT_EQ(readBytes(file), expected);
  }
}

// A file parsed once and read many times (the language files) must read exactly as the
// same file read a value at a time, cut sizes included.
TEST(IniDocumentReads, AgreeWithTheFileReads) {
  const std::string bytes =
      "top=before any section\n[Texts]\n; a comment\nplain=value\nquoted=\"in quotes\"\n"
      "  spaced  =  blanks around  \nnovalue\nlong=" +
      std::string(300, 'x') + "\n[texts]\nsecond=copy of the section name\n[Empty]\n[Other]\nkey=other\n";
  test::TempDir dir;
  const fs::path file = dir.write("case.ini", bytes);
  const ProfileDocument document = ProfileDocument::parse(bytes);
  struct Value {
    const char* section;
    const char* key;
    const char* fallback;
    std::uint32_t size;
  };
  for (const Value& c :
       {Value{"Texts", "plain", "", 260}, Value{"TEXTS", " Quoted ", "", 260}, Value{"Texts", "spaced", "", 260},
        Value{"Texts", "novalue", "none", 260}, Value{"Texts", "long", "", 260}, Value{"Texts", "long", "", 8},
        Value{"Texts", "quoted", "", 4}, Value{"Missing", "plain", "fallback ", 260}, Value{"Other", "key", "", 260}}) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " in " + std::to_string(c.size));
    EXPECT_EQ(readString(document, c.section, c.key, c.fallback, c.size),
              readString(file, c.section, c.key, c.fallback, c.size));
  }
  for (const auto& [section, size] : std::vector<std::pair<const char*, std::uint32_t>>{{"Texts", 4096},
                                                                                        {"Texts", 1u << 18},
                                                                                        {"Texts", 40},
                                                                                        {"Texts", 3},
                                                                                        {"Empty", 4096},
                                                                                        {"Missing", 4096},
                                                                                        {"Other", 1u << 18}}) {
    SCOPED_TRACE(std::string(section) + " in " + std::to_string(size));
    const auto fromDocument = readSection(document, section, size);
    EXPECT_EQ(fromDocument, readSection(file, section, size));
  }
  EXPECT_EQ(readSection(document, "Texts", 1u << 18).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniProfileReference, ::testing::ValuesIn(scenarioIds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (auto& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace qel::ini
