// What the core decides for the window to show: the entry a navigation button
// opens, the cards' connection images, and which card the connection display and a
// mouse poll go to.

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace qel::shell::test {
namespace {

using Lines = std::vector<std::string>;

class ShellSelection : public ShellFixture {};

struct NavigationCase {
  std::vector<const char*> plugged;
  Page page;
  std::string opened;
  Lines card;  // the status card then shows the opened device
};

class ShellNavigation : public ShellFixture, public testing::WithParamInterface<NavigationCase> {};

TEST_P(ShellNavigation, OpensTheSelectedKeyboardOrTheMouse) {
  for (const char* instance : GetParam().plugged) plug(instance);
  start();
  Lines expected{GetParam().opened};
  expected.insert(expected.end(), GetParam().card.begin(), GetParam().card.end());
  EXPECT_EQ(onUi([&] { core_->clickNavigation(GetParam().page); }), expected);
}

// The catalogue: 0 the cable keyboard, 1 its receiver, 2 the mouse.
const Lines kCableCard{"battery 80 ok", "connection res/Home/UsbConnect.png nocharge"};
const Lines kNoMouseCard{"connection res/Home/2.4GNoConnect.png nocharge"};
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellNavigation,
    testing::Values(
        NavigationCase{{kCable}, Page::Keyboard, "page 0 2 /KeyboardDock/", kCableCard},
        NavigationCase{{kReceiver},
                       Page::Keyboard,
                       "page 1 2 /KeyboardDock/",
                       {"battery 80 ok", "connection res/Home/2.4GConnect.png nocharge"}},
        NavigationCase{{kCable, kReceiver}, Page::Keyboard, "page 0 2 /KeyboardDock/", kCableCard},
        NavigationCase{{kCable, kMouse}, Page::Mouse, "page 2 1 /MouseDock/", {"mouse 1 80 0"}},
        // No mouse present: the catalogue's first mouse opens all the same, and the card says it is not there.
        NavigationCase{{kCable}, Page::Mouse, "page 2 1 /MouseDock/", kNoMouseCard},
        NavigationCase{{}, Page::Mouse, "page 2 1 /MouseDock/", kNoMouseCard}));

// A skin switch opens the page of the device last opened again, behind whatever the
// window shows, and the new status card is filled for that device.
struct SkinSwitchCase {
  std::vector<const char*> plugged;
  Page opened;
  Lines expected;
};

class ShellSkinSwitch : public ShellFixture, public testing::WithParamInterface<SkinSwitchCase> {};

TEST_P(ShellSkinSwitch, OpensTheShownDevicesPageAgainBehind) {
  for (const char* instance : GetParam().plugged) plug(instance);
  start();
  onUi([&] { core_->clickNavigation(GetParam().opened); });
  EXPECT_EQ(onUi([&] { core_->switchSkin(); }), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellSkinSwitch,
    testing::Values(SkinSwitchCase{{kCable, kMouse},
                                   Page::Mouse,
                                   {"skin res/res_black 1", "page 2 1 /MouseDock/ behind", "mouse 1 80 0"}},
                    SkinSwitchCase{{kReceiver},
                                   Page::Keyboard,
                                   {"skin res/res_black 2", "page 1 2 /KeyboardDock/ behind", "battery 80 ok",
                                    "connection res/Home/2.4GConnect.png nocharge"}}));

TEST_F(ShellSelection, CardsShowTheirLinkAndPollsGoToTheirCard) {
  plug(kReceiver);
  auto mouse = plug(kMouse);
  mouse.memory->setStatus(1, 0x3C, 2);
  start();

  const auto items = core_->deviceList();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].connectionImage, "");  // absent: no card image
  EXPECT_EQ(items[1].connectionImage, "res/Home/2.4GConnect.png");
  EXPECT_EQ(items[2].connectionImage, "res/Home/UsbConnect.png");

  deliver({msg::kMousePoll, 0, 0});
  ASSERT_TRUE(view_.lastMouseStatus);
  EXPECT_EQ(view_.lastMouseStatus->entry, 2u);
  EXPECT_EQ(view_.lastMouseStatus->connectionImage, "res/Home/UsbConnect.png");

  deliver({msg::kRefreshConnection, 0, 0});
  ASSERT_TRUE(view_.lastConnection);
  EXPECT_EQ(view_.lastConnection->homeEntry, std::optional<std::size_t>(1));
  EXPECT_TRUE(view_.lastConnection->linked);
}

TEST_F(ShellSelection, WithoutADeviceTheConnectionNamesNoCardAndNoLink) {
  start();
  deliver({msg::kRefreshConnection, 0, 0});
  ASSERT_TRUE(view_.lastConnection);
  EXPECT_EQ(view_.lastConnection->homeEntry, std::nullopt);
  EXPECT_FALSE(view_.lastConnection->linked);
}

}  // namespace
}  // namespace qel::shell::test
