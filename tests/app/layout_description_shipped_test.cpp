// Every shipped layout description file reads whole, places its controls inside its
// picture, and the key pages name every key the device's configuration knows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "app/layout_description.h"
#include "platform/file_io.h"
#include "support/temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// One shipped layout: the device's resource folder and the layout file inside it, which starts
// with '/' and is passed to readLayoutDescription as written.
struct Shipped {
  const char* deviceFolder;
  const char* file;
};

// Each row becomes its own test case through INSTANTIATE_TEST_SUITE_P below.
const Shipped kShipped[] = {
    {"res/KeyboardDock/K87", "/Home/Home.json"},
    {"res/KeyboardDock/K87", "/Position/KBMain.json"},
    {"res/KeyboardDock/K87", "/Position/KBKey.json"},
    {"res/KeyboardDock/K87", "/Position/KBlight.json"},
    {"res/MouseDock/M7", "/Home/Home.json"},
    {"res/MouseDock/M7", "/Position/mousemain.json"},
    {"res/MouseDock/M7", "/Position/mousekey.json"},
    {"res/MouseDock/M7", "/Position/mousekey2.json"},
    {"res/MouseDock/M7", "/Position/mouseadv.json"},
    {"res/MouseDock/M7", "/Position/mouselight.json"},
    {"res/MouseDock/M7", "/MouseDock/MouseKeySel.json"},
};

class ShippedLayout : public testing::TestWithParam<Shipped> {};

TEST_P(ShippedLayout, ReadsWholeWithControlsInsideThePicture) {
  const auto folder = test::sourceDir() / GetParam().deviceFolder;
  const auto layout = readLayoutDescription(folder, GetParam().file);
  ASSERT_EQ(layout.status, LayoutReadStatus::complete) << layout.error;
  ASSERT_TRUE(layout.container);
  // An empty bkimage is allowed; a named one must be a regular file relative to the device folder.
  if (!layout.container->bkImage.empty()) {
    EXPECT_TRUE(fs::is_regular_file(folder / layout.container->bkImage)) << layout.container->bkImage;
  }
  std::set<std::string> names;
  for (const auto& control : layout.controls) {
    // insert reports false for a name seen before, so every duplicate control name is flagged.
    EXPECT_TRUE(names.insert(control->ctrlName).second) << "twice: " << control->ctrlName;
    // Controls without a position are skipped; a placed one must lie within 0..width by 0..height
    // of the container, the right and bottom edges included.
    if (const auto rect = control->position()) {
      EXPECT_GE(rect->left, 0) << control->ctrlName;
      EXPECT_GE(rect->top, 0) << control->ctrlName;
      EXPECT_LE(rect->right, layout.container->width) << control->ctrlName;
      EXPECT_LE(rect->bottom, layout.container->height) << control->ctrlName;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, ShippedLayout, testing::ValuesIn(kShipped), [](const auto& info) {
  // gtest names allow only letters, digits and '_', so every other character becomes '_':
  // res/MouseDock/M7 with /Home/Home.json turns into res_MouseDock_M7_Home_Home_json.
  std::string name = std::string(info.param.deviceFolder) + info.param.file;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// The names of one JSON object's members.
std::set<std::string> memberNames(const fs::path& file, const char* outer, const char* inner) {
  // A missing file reads as "{}"; at() then throws for the absent member, which fails the test
  // instead of giving an empty set.
  const auto document = nlohmann::json::parse(readFile(file).value_or("{}"));
  std::set<std::string> names;
  for (const auto& [name, value] : document.at(outer).at(inner).items()) names.insert(name);
  return names;
}

TEST(ShippedLayouts, KeyPagesPlaceEveryConfiguredKey) {
  struct Case {
    const char* deviceFolder;
    const char* layoutFile;
    const char* configFile;
    const char* outer;
    const char* inner;
  };
  // The only case is the K87 key page against the KBKey members of KBconfig in KBConfig.json.
  for (const auto& c :
       {Case{"res/KeyboardDock/K87", "/Position/KBKey.json", "/Config/KBConfig.json", "KBconfig", "KBKey"}}) {
    const auto folder = test::sourceDir() / c.deviceFolder;
    const auto layout = readLayoutDescription(folder, c.layoutFile);
    std::set<std::string> placed;
    for (const auto& control : layout.controls) {
      if (control->position()) placed.insert(control->ctrlName);
    }
    // The sets must be equal, so a configured key without a placed control fails, and so does a
    // placed control the configuration lacks. The config path is joined as text because configFile
    // starts with '/'.
    EXPECT_EQ(placed, memberNames(folder.string() + c.configFile, c.outer, c.inner)) << c.layoutFile;
  }
}

}  // namespace
}  // namespace qel
