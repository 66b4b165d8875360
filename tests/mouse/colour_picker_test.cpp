/*
 * These tests cover how the colour popup turns typed text into colours and how ColourPicker keeps
 * its state. The fixed colours come from the file's [Default] section and the user colours from
 * [SelfDefine]. A click or selectUser picks one slot. Palette and typed changes update the current
 * colour and, for a user slot only, that slot. accept() writes the user colours back and returns
 * the closing message; without it the file is left untouched.
 */
#include "mouse/colour_picker.h"

#include <gtest/gtest.h>

#include "messaging/messages.h"
#include "platform/ini_profile.h"
#include "support/temp_dir.h"

namespace qel::mouse {
namespace {

TEST(ColourEntry, HexadecimalEdit) {
  struct Case {
    const char* text;
    std::uint32_t fallback;
    std::uint32_t colour;
  };
  // Up to six hex digits are used and longer text keeps its last six ("1234567" gives 0x234567).
  // Empty text or "0" gives 0 whatever the fallback. Any other character ("#", "0x", a space, "g")
  // gives the fallback's low 24 bits, for example 0xAA123456 to 0x123456.
  const Case cases[] = {
      {"ff8000", 0, 0xFF8000},
      {"FF8000", 0, 0xFF8000},
      {"0", 0x123456, 0},
      {"", 0x123456, 0},
      {"abc", 0, 0x000ABC},
      {"1234567", 0, 0x234567},
      {"FFFFFFFFFFFF", 0, 0xFFFFFF},
      {"12345678ab", 0, 0x5678AB},
      {"ff80 00", 0xAA123456, 0x123456},
      {"#ff8000", 0x00C0FFEE, 0xC0FFEE},
      {"0xff", 0x010203, 0x010203},
      {"g", 0xFF000001, 0x000001},
  };
  for (const auto& c : cases) EXPECT_EQ(hexEntryColour(c.text, c.fallback), c.colour) << c.text;
}

TEST(ColourEntry, DecimalEdits) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading spaces and a sign are skipped and parsing stops at the first non-digit ("  12x" gives
  // 12). Text with no digits gives 0. Negative values and anything above 255 give 255, even values
  // too large for 32 bits such as "4294967396".
  const Case cases[] = {
      {"0", 0},
      {"128", 128},
      {"255", 255},
      {"256", 255},
      {"300", 255},
      {"-1", 255},
      {"-0", 0},
      {"abc", 0},
      {"", 0},
      {"  12x", 12},
      {"+7", 7},
      {"99999999999999", 255},
      {"4294967396", 255},
  };
  for (const auto& c : cases) EXPECT_EQ(channelEntry(c.text), c.value) << c.text;
  // Each text goes through channelEntry and the results are packed as 0xRRGGBB, so "300" becomes
  // 255 and "x" becomes 0.
  EXPECT_EQ(rgbEntryColour("255", "300", "x"), 0xFFFF00u);
  EXPECT_EQ(rgbEntryColour("1", "2", "3"), 0x010203u);
  // The alpha byte is dropped; the hex edit holds six upper-case digits and the channel edits hold
  // decimals.
  EXPECT_EQ(colourEdits(0xFFFF8000), (ColourEdits{"FF8000", "255", "128", "0"}));
  EXPECT_EQ(colourEdits(0x00000A0B), (ColourEdits{"000A0B", "0", "10", "11"}));
}

struct PickerRig {
  qel::test::TempDir dir;
  std::filesystem::path file = colourFilePath(dir.path(), 1);

  PickerRig() {
    // The values are decimal ARGB, for example 4294901760 is 0xFFFF0000. Slots the file leaves out
    // read as 0.
    dir.write("res/MouseDock/MouseA/Config/PopColor.ini",
              "[Default]\n0=4294901760\n1=4278255360\n7=16777215\n[SelfDefine]\n3=4278190335\n");
  }
};

TEST(ColourPicker, OpensWithTheFileAndTheInitialColour) {
  PickerRig rig;
  EXPECT_EQ(colourFilePath(rig.dir.path(), 2), rig.dir / "res/KeyboardDock/KeyboardA/Config/PopColor.ini");
  EXPECT_EQ(colourFilePath(rig.dir.path(), 0), rig.file);
  const ColourPicker picker(rig.file, 1, 0x12ABCDEF);
  EXPECT_EQ(picker.fixedColours()[0], 0xFFFF0000u);
  EXPECT_EQ(picker.fixedColours()[7], 0x00FFFFFFu);
  EXPECT_EQ(picker.fixedColours()[2], 0u);
  EXPECT_EQ(picker.userColours()[3], 0xFF0000FFu);
  // The initial colour gets alpha 0xFF, while fixed colours keep the alpha stored in the file
  // (slot 7 stays 0x00FFFFFF).
  EXPECT_EQ(picker.currentColour(), 0xFFABCDEFu);
  EXPECT_EQ(picker.edits(), (ColourEdits{"ABCDEF", "171", "205", "239"}));
  EXPECT_EQ(picker.selectedFixed(), -1);
  EXPECT_EQ(picker.selectedUser(), -1);

  // A missing file: black fixed and user colours.
  const ColourPicker empty(rig.dir / "none.ini", 2, 0);
  for (const auto colour : empty.fixedColours()) EXPECT_EQ(colour, 0u);
}

TEST(ColourPicker, UserSlotTakesPaletteAndTypedColours) {
  PickerRig rig;
  ColourPicker picker(rig.file, 1, 0x000000);
  // "cust_colorN" selects user slot N; a palette change then writes into that slot and refreshes
  // the edits.
  EXPECT_TRUE(picker.click("cust_color3"));
  EXPECT_EQ(picker.selectedUser(), 3);
  EXPECT_EQ(picker.paletteColour(), 0xFF0000FFu);
  picker.paletteChanged(0xFF336699);
  EXPECT_EQ(picker.userColours()[3], 0xFF336699u);
  EXPECT_EQ(picker.edits().hex, "336699");

  // "300" and "-4" both clamp to 255, and the typed colour also lands in the selected user slot.
  picker.rgbTyped("1", "300", "-4");
  EXPECT_EQ(picker.currentColour(), 0xFF01FFFFu);
  EXPECT_EQ(picker.userColours()[3], 0xFF01FFFFu);
  EXPECT_EQ(picker.edits(), (ColourEdits{"01FFFF", "1", "255", "255"}));

  // A bad hexadecimal text falls back to the selected slot's colour.
  picker.hexTyped("zz");
  EXPECT_EQ(picker.currentColour(), 0xFF01FFFFu);
  picker.hexTyped("ff8000");
  EXPECT_EQ(picker.edits().hex, "FF8000");
  EXPECT_EQ(picker.edits().green, "128");

  // wParam carries the kind given at construction and lParam the ARGB colour. Every user slot is
  // written, including slot 0, which the file did not have.
  const WindowMessage message = picker.accept();
  EXPECT_EQ(message.id, msg::kPopColorOk);
  EXPECT_EQ(message.wParam, 1);
  EXPECT_EQ(message.lParam, 0xFFFF8000);
  EXPECT_EQ(ini::readString(rig.file, "SelfDefine", "3"), "4294934528");
  EXPECT_EQ(ini::readString(rig.file, "SelfDefine", "0"), "0");
}

TEST(ColourPicker, FixedSlotsAreNotEditedAndCancelSavesNothing) {
  PickerRig rig;
  const std::string before = rig.dir.read("res/MouseDock/MouseA/Config/PopColor.ini");
  {
    ColourPicker picker(rig.file, 2, 0x112233);
    // Fixed slots are read-only: bad hex text and palette changes leave fixed slot 1 as it was.
    EXPECT_TRUE(picker.click("def_color1"));
    EXPECT_EQ(picker.selectedFixed(), 1);
    EXPECT_EQ(picker.currentColour(), 0xFF00FF00u);
    picker.hexTyped("not hex");
    EXPECT_EQ(picker.currentColour(), 0xFF00FF00u);
    picker.paletteChanged(0xFF445566);
    EXPECT_EQ(picker.fixedColours()[1], 0xFF00FF00u);
    // Selecting a user slot clears the fixed selection.
    EXPECT_TRUE(picker.click("cust_color0"));
    EXPECT_EQ(picker.selectedFixed(), -1);
    picker.paletteChanged(0xFF010101);
    EXPECT_EQ(picker.userColours()[0], 0xFF010101u);
    // Indexes beyond 0-7, a missing index and unrelated names are refused with false.
    for (const char* name : {"def_color8", "cust_color", "def_color12", "popok", "Pallet"}) {
      EXPECT_FALSE(picker.click(name)) << name;
    }
    // "popcancel": the popup closes without accept().
  }
  // Without accept() the file stays byte-identical.
  EXPECT_EQ(rig.dir.read("res/MouseDock/MouseA/Config/PopColor.ini"), before);

  // Without a selected slot a bad text keeps the current colour.
  ColourPicker picker(rig.file, 1, 0xABCDEF);
  picker.hexTyped("12 34");
  EXPECT_EQ(picker.currentColour(), 0xFFABCDEFu);
}

TEST(ColourPicker, AcceptCreatesAMissingFile) {
  qel::test::TempDir dir;
  const auto file = colourFilePath(dir.path(), 2);
  ColourPicker picker(file, 2, 0);
  // 10, 20, 30 pack to 0x0A141E, and accept() creates the missing file with alpha 0xFF.
  picker.selectUser(7);
  picker.rgbTyped("10", "20", "30");
  const auto message = picker.accept();
  EXPECT_EQ(message.wParam, 2);
  EXPECT_EQ(readColourFile(file).user[7], 0xFF0A141Eu);
}

}  // namespace
}  // namespace qel::mouse
