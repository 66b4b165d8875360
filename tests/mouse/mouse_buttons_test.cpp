/*
 * Tests how button values become four-byte key-table entries and, for macro-backed values, macro
 * blocks on the virtual mouse. ButtonRig drives a MouseCommandWriter over the mouse's link: it
 * puts a value into the image's key table, selects that button, sends one key command and reads
 * the button's bytes back. Command checks compare the "region/slot" strings the virtual mouse
 * records after a given packet count, so each test notes the count first. ApplyRig covers the
 * fire-slider case, where one key edit rewrites several buttons.
 */
#include <gtest/gtest.h>

#include "macro/macro_image.h"
#include "mouse/apply_rig.h"
#include "mouse/mouse_button_encoding.h"
#include "mouse/mouse_commands.h"

namespace qel::mouse {
namespace {

using test::ApplyRig;
using test::Bytes;
using test::VirtualMouse;

// One button command through the real link into the virtual mouse's key table.
struct ButtonRig {
  VirtualMouse mouse;
  MouseDeviceImage image;
  MacroSnapshot macros;
  MacroImageBuilder builder;  // the macro module's image
  // Declared after the four members it takes, so they are built before the writer keeps references
  // to them; moving this field up would hand it unbuilt objects.
  MouseCommandWriter writer{*mouse.link, image, macros, builder};

  // Each button owns four bytes at offset number*4 in region 0x04, so button 5 reads bytes 20 to
  // 23; currentKeyNumber must be set before send because it picks the button written.
  Bytes send(int value, int number = 5, int profile = 0) {
    image.keyTable[static_cast<std::size_t>(profile)][static_cast<std::size_t>(number)] = value;
    image.currentKeyNumber = number;
    writer.send(device::op::kKey, profile);
    return mouse.read(0x04, 0, 0, static_cast<std::uint16_t>(number * 4), 4);
  }
};

TEST(MouseButtons, ValueEncodingTable) {
  const std::vector<std::pair<int, Bytes>> table = {
      {0, {0, 0, 0, 0}},
      {1, {1, 0x01, 0, 0}},
      {2, {1, 0x04, 0, 0}},
      {3, {1, 0x02, 0, 0}},
      {4, {1, 0x08, 0, 0}},
      {5, {1, 0x10, 0, 0}},
      {6, {8, 3, 0, 0}},
      {10, {6, 3, 0, 0}},
      {11, {8, 1, 0, 0}},
      {12, {8, 2, 0, 0}},
      {16, {7, 4, 0, 0}},
      {17, {7, 2, 0, 0}},
      {20, {7, 1, 0, 0}},
      {21, {7, 1, 0, 0}},
      {22, {9, 3, 0, 0}},
      {23, {9, 4, 0, 0}},
      {24, {9, 4, 1, 0}},
      {25, {9, 4, 2, 0}},
      {26, {9, 4, 3, 0}},
      {27, {3, 1, 0, 0}},
      {28, {3, 2, 0, 0}},
      {29, {4, 0x23, 2, 0}},
      {30, {4, 0x83, 1, 0}},
      {31, {4, 0x8A, 1, 0}},
      {32, {4, 0xE9, 0, 0}},
      {33, {4, 0xEA, 0, 0}},
      {34, {4, 0xB6, 0, 0}},
      {35, {4, 0xB5, 0, 0}},
      {36, {4, 0xE2, 0, 0}},
      {37, {4, 0xCD, 0, 0}},
      {38, {4, 0x92, 1, 0}},
      {39, {4, 0xB7, 0, 0}},
      {50, {9, 1, 0, 0}},
      {51, {9, 2, 0, 0}},
      {52, {3, 4, 0, 0}},
      {53, {7, 3, 0, 0}},
      // Not in the table: no function, whatever the buffer held before.
      {7, {0, 0, 0, 0}},
      {13, {0, 0, 0, 0}},
      {40, {0, 0, 0, 0}},
      {99, {0, 0, 0, 0}},
      {111, {0, 0, 0, 0}},
      {119, {0, 0, 0, 0}},
      {-1, {0, 0, 0, 0}},
  };
  ButtonRig rig;
  for (const auto& [value, bytes] : table) {
    // Sending 38 first leaves nonzero bytes in the button's slot, so the zero rows below prove an
    // unknown value clears the entry rather than leaving stale bytes.
    rig.send(38);  // leaves 4 0x92 1 in the buffer
    EXPECT_EQ(rig.send(value), bytes) << value;
  }
  // The encoder reports an unknown value as nullopt; the zeros seen above come from the writer.
  EXPECT_EQ(encodeButtonValue(7), std::nullopt);
}

// Buttons 0 and 15 are written; button 16, button -1, a macro op, op 5 and a table op for profile
// 3 each return 0 and add no packet, which the unchanged packet count confirms.
TEST(MouseButtons, DeviceButtonNumbersAndRange) {
  ButtonRig rig;
  EXPECT_EQ(rig.send(1, 0), (Bytes{1, 1, 0, 0}));
  EXPECT_EQ(rig.send(3, 15), (Bytes{1, 2, 0, 0}));
  const auto before = rig.mouse.memory().packetCount();
  rig.image.currentKeyNumber = 16;
  EXPECT_EQ(rig.writer.send(device::op::kKey, 0), 0);
  rig.image.currentKeyNumber = -1;
  EXPECT_EQ(rig.writer.send(device::op::kKey, 0), 0);
  EXPECT_EQ(rig.writer.send(device::op::kMacro, 0), 0);
  EXPECT_EQ(rig.writer.send(5, 0), 0);
  EXPECT_EQ(rig.writer.send(device::op::kTable, 3), 0);
  EXPECT_EQ(rig.mouse.memory().packetCount(), before);
}

// Values 100-110: the button plays a built-in block from the slot of its number.
TEST(MouseButtons, BuiltInBlocks) {
  // Only value 102 reads this fire value; the other block values send their block unchanged.
  ButtonRig rig;
  rig.image.profiles[1].fireValue = 30;
  for (int value = 100; value <= 110; ++value) {
    const auto before = rig.mouse.memory().packetCount();
    const Bytes key = rig.send(value, 4, 1);
    // The key entry starts 0x0A, and its second byte is 1 only for 102; the block itself lands in
    // region 0x08 at slot 4, the button number, not at a slot of its own.
    EXPECT_EQ(key, (Bytes{0x0A, static_cast<std::uint8_t>(value == 102 ? 1 : 0), 1, 0})) << value;
    auto block = *builtInMacro(value);
    if (value == 102) block = macro::withFireValue(block, 30);
    const auto image = *macro::deviceImageBytes(block);
    EXPECT_EQ(rig.mouse.read(0x08, 0, 4, 0, image.size()), image) << value;
    // The key, then the block's packets.
    EXPECT_EQ(rig.mouse.commands(before).front(), "04/00");
    EXPECT_EQ(rig.mouse.commands(before).back(), "08/04");
  }
  // The fire key's delays carry the fire value.
  EXPECT_NE(*macro::deviceImageBytes(macro::withFireValue(*builtInMacro(102), 30)),
            *macro::deviceImageBytes(*builtInMacro(102)));
  EXPECT_FALSE(builtInMacro(111));
  EXPECT_FALSE(builtInMacro(99));
}

TEST(MouseButtons, UserMacros) {
  ButtonRig rig;
  macro::MacroData data;
  data.rptType = 2;
  data.num = 1;
  data.macVal[0] = 4;
  data.macSta[0] = 1;
  data.macDly[0] = 300;
  rig.macros[{"{G}", "{M}"}] = data;
  // The macro is found by profile 0 and key index 2, while the key entry and the block slot follow
  // button number 6; the two numbers are set separately.
  rig.image.macroIds[{0, 2}] = {"{G}", "{M}"};
  rig.image.currentKeyIndex = 2;
  EXPECT_EQ(rig.send(120, 6), (Bytes{0x0A, 2, 6, 0}));
  const auto image = *macro::deviceImageBytes(data);
  EXPECT_EQ(rig.mouse.read(0x08, 0, 6, 0, image.size()), image);
  // The command buffer carries the block as a macro transfer for button 6's slot.
  const auto& record = rig.mouse.link->commandRecord(device::DeviceKind::Mouse);
  EXPECT_EQ(record.operation, device::op::kMacro);
  EXPECT_EQ(record.subOperation, 6);
  EXPECT_EQ(record.macro.macroIndex, 6);

  // A macro without events plays nothing; a macro that is gone neither.
  rig.macros[{"{G}", "{M}"}].num = 0;
  auto before = rig.mouse.memory().packetCount();
  // With num at 0 the key entry is zeros and only the key write goes out, no block.
  EXPECT_EQ(rig.send(121, 6), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(rig.mouse.commands(before), std::vector<std::string>{"04/00"});
  rig.image.macroIds[{0, 2}] = {"{G}", "{gone}"};
  before = rig.mouse.memory().packetCount();
  // Value 1 first gives the slot nonzero bytes, so the zeros for the missing "{gone}" macro are a
  // real change; only the two key writes are sent.
  rig.send(1, 6);
  EXPECT_EQ(rig.send(150, 6), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(rig.mouse.commands(before), (std::vector<std::string>{"04/00", "04/00"}));

  // A macro too long for the device: the button gets no function (its slot may hold
  // an older macro), and nothing else is sent.
  rig.image.macroIds[{0, 2}] = {"{G}", "{M}"};
  auto& longMacro = rig.macros[{"{G}", "{M}"}];
  longMacro.num = 500;
  for (std::size_t i = 0; i < 500; ++i) longMacro.setEvent(i, {static_cast<std::uint8_t>(1 + i % 2), 4, {}, 10});
  before = rig.mouse.memory().packetCount();
  // 500 events do not fit: the entry is zeroed, only the key write is sent, and the writer counts
  // a too-long macro, not a failure, recording key index 2 rather than button number 6.
  EXPECT_EQ(rig.send(120, 6), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(rig.mouse.commands(before), std::vector<std::string>{"04/00"});
  EXPECT_EQ(rig.writer.failureCount(), 0);
  EXPECT_EQ(rig.writer.tooLongCount(), 1);
  EXPECT_EQ(rig.writer.tooLongButtons(), std::vector<int>{2});
}

TEST(MouseButtons, CollectBoundMacrosTakesSlotsZeroToTwo) {
  MouseModel model;
  macro::MacroData a;
  a.num = 3;
  model.bindings[0]["btn_MouseKey_Click1"] = {0, 120, "InitNull", "{A}", "{G}"};
  model.bindings[2]["btn_MouseKey_Click2"] = {0, 130, "InitNull", "{gone}", "{G}"};
  model.bindings[3]["btn_MouseKey_Click2"] = {0, 130, "InitNull", "{A}", "{other}"};
  model.bindings[1]["btn_MouseKey_Click5"] = {0, 5, "InitNull", "{A}", "{G2}"};
  int lookups = 0;
  const auto snapshot = collectBoundMacros(model, [&](std::string_view group, std::string_view id) {
    ++lookups;
    return group == "{G}" && id == "{A}" ? &a : nullptr;
  });
  // Two lookups: slot 0 with value 120 and slot 2 with value 130; slot 1 holds value 5, which is
  // not a macro, and slot 3 is past slot 2, so neither is looked up. The "{gone}" lookup returns
  // null and is dropped, which leaves one entry.
  EXPECT_EQ(lookups, 2);
  ASSERT_EQ(snapshot.size(), 1u);
  EXPECT_EQ(snapshot.begin()->second.num, 3);
}

// The fire slider rewrites every button of the current profile that is a fire key.
TEST(MouseButtons, FireValueChangeRewritesFireKeys) {
  ApplyRig rig;
  // A first full write brings the mouse in line with the model, so the packets counted next come
  // from the fire edit alone.
  rig.run(ApplyRig::full());
  rig.model.bindings[0]["btn_MouseKey_Click3"].value = 102;
  rig.model.bindings[0]["btn_MouseKey_Click5"].value = 102;
  rig.model.bindings[1]["btn_MouseKey_Click4"].value = 102;  // another profile
  rig.model.profiles[0].fireValue = 50;
  const auto before = rig.mouse.memory().packetCount();
  rig.run(ApplyRig::single(device::op::kKey, 0, {.fireChanged = true}));
  const auto sent = rig.mouse.commands(before);
  std::vector<std::string> expected;
  // Only profile 0's fire keys, buttons 3 and 5, are rewritten, each as key writes followed by its
  // block; the expected list ends with "02/01" commands, and profile 1's button 4 adds nothing.
  test::repeat(expected, {"04/00", "08/03"}, 3);
  test::repeat(expected, {"04/00", "08/05"}, 3);
  test::repeat(expected, {"02/01"}, 3);
  EXPECT_EQ(sent, expected);
  // Button 3's entry at offset 12 takes the fire-key form, and slot 5 holds the block rebuilt with
  // the new fire value 50.
  EXPECT_EQ(rig.mouse.read(0x04, 0, 0, 12, 4), (Bytes{0x0A, 1, 0, 0}));
  const auto image = *macro::deviceImageBytes(macro::withFireValue(*builtInMacro(102), 50));
  EXPECT_EQ(rig.mouse.read(0x08, 0, 5, 0, image.size()), image);
}

}  // namespace
}  // namespace qel::mouse
