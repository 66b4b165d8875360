/*
 * Holds the static list of device functions, each with its identifier, the editor's item name and
 * a display name, and builds the code-to-function table from it. buildKeyFunctionTable first names
 * each keyboard usage 0 … 239 through the scan code that keyCodeToScanCode gives and the names a
 * MacVkAndText holds, skipping usages that have no name. It then adds every row of the device
 * function list. keyDisplayName reads a finished table and falls back to the unknown-key name.
 * deviceFunctions exposes the same list, which is how the device-form code finds these codes.
 */
#include "knowledge/key_function_table.h"

#include <cstdio>

#include "knowledge/key_scan_codes.h"
#include "knowledge/key_translator.h"

namespace qel {
namespace {

// The item names are what the key editor's function lists call their items; 0x14A
// and 0x14B are spelled with lower-case digits there.
constexpr DeviceFunction kDeviceFunctions[] = {
    {.code = 0xF1, .identifier = "KEY_FN", .itemName = "ItemValue0xF1_Fn", .displayName = "Fn"},
    {.code = 0x12C, .identifier = "KBPower", .itemName = "ItemValue0x12C_SysPower", .displayName = "SysPower"},
    {.code = 0x12D, .identifier = "KBSleep", .itemName = "ItemValue0x12D_Sleep", .displayName = "Sleep"},
    {.code = 0x12E, .identifier = "KBWakeUp", .itemName = "ItemValue0x12E_WakeUp", .displayName = "WakeUp"},
    {.code = 0xB5, .identifier = "KBNextTrack", .itemName = "ItemValue0xB5_Next", .displayName = "Next"},
    {.code = 0xB6, .identifier = "KBPreTrack", .itemName = "ItemValue0xB6_Previous", .displayName = "Previous"},
    {.code = 0xB7, .identifier = "KBStopTrack", .itemName = "ItemValue0xB7_Stop", .displayName = "Stop"},
    {.code = 0xCD, .identifier = "KBPlayPause", .itemName = "ItemValue0xCD_PlayPause", .displayName = "PlayPause"},
    {.code = 0x12F, .identifier = "KBMute", .itemName = "ItemValue0x12F_Mute", .displayName = "Mute"},
    {.code = 0xE9, .identifier = "KBVolAdd", .itemName = "ItemValue0xE9_VolAdd", .displayName = "VolAdd"},
    {.code = 0xEA, .identifier = "KBVolSub", .itemName = "ItemValue0xEA_VolSub", .displayName = "VolSub"},
    {.code = 0x183, .identifier = "KBPlayer", .itemName = "ItemValue0x183_Player", .displayName = "Player"},
    {.code = 0x18A, .identifier = "KBMail", .itemName = "ItemValue0x18A_Mail", .displayName = "Mail"},
    {.code = 0x192, .identifier = "KBCalculator", .itemName = "ItemValue0x192_Calculator", .displayName = "Calculator"},
    {.code = 0x194,
     .identifier = "KBMyComputer",
     .itemName = "ItemValue0x194_MyComputer",
     .displayName = "My Computer"},
    {.code = 0x221, .identifier = "KBWebSearch", .itemName = "ItemValue0x221_Search", .displayName = "WWWSearch"},
    {.code = 0x223, .identifier = "KBWebBrowser", .itemName = "ItemValue0x223_Browser", .displayName = "Browser"},
    {.code = 0x224, .identifier = "KBWebBack", .itemName = "ItemValue0x224_Back", .displayName = "Back"},
    {.code = 0x225, .identifier = "KBWebForward", .itemName = "ItemValue0x225_Forward", .displayName = "WWWForward"},
    {.code = 0x226, .identifier = "KBWebStop", .itemName = "ItemValue0x226_WebStop", .displayName = "WebStop"},
    {.code = 0x227, .identifier = "KBWebFresh", .itemName = "ItemValue0x227_Fresh", .displayName = "Fresh"},
    {.code = 0x22A, .identifier = "KBWebBookmarks", .itemName = "ItemValue0x22A_Bookmarks", .displayName = "Bookmarks"},
    {.code = 0x130, .identifier = "KBWheelUp", .itemName = "ItemValue0x130_WheelUp", .displayName = "WheelUp"},
    {.code = 0x131, .identifier = "KBWheelDn", .itemName = "ItemValue0x131_WheelDn", .displayName = "WheelDn"},
    {.code = 0x132,
     .identifier = "KBLedModeLoop",
     .itemName = "ItemValue0x132_LedModeLoop",
     .displayName = "LedModeLoop"},
    {.code = 0x133, .identifier = "KBLedSpeedLoop", .itemName = "ItemValue0x133_SpeedLoop", .displayName = "SpeedLoop"},
    {.code = 0x134,
     .identifier = "KBLedBrightLoop",
     .itemName = "ItemValue0x134_BrightLoop",
     .displayName = "BrightLoop"},
    {.code = 0x135, .identifier = "KBLedOnOff", .itemName = "ItemValue0x135_LedOnOff", .displayName = "LedOnOff"},
    {.code = 0x136, .identifier = "KBProfileAdd", .itemName = "ItemValue0x136_ProfileAdd", .displayName = "ProfileAdd"},
    {.code = 0x137, .identifier = "KBProfileSub", .itemName = "ItemValue0x137_ProfileSub", .displayName = "ProfileSub"},
    {.code = 0x138,
     .identifier = "KBProfileLoop",
     .itemName = "ItemValue0x138_ProfileLoop",
     .displayName = "ProfileLoop"},
    {.code = 0x139, .identifier = "KBProfile1", .itemName = "ItemValue0x139_Profile1", .displayName = "Profile1"},
    {.code = 0x13A, .identifier = "KBProfile2", .itemName = "ItemValue0x13A_Profile2", .displayName = "Profile2"},
    {.code = 0xFF, .identifier = "KEY_NULL", .itemName = "ItemValue0xFF_NoFunction", .displayName = "No Function"},
    {.code = 0x143, .identifier = "KBWheelLeft", .itemName = "ItemValue0x143_WheelLeft", .displayName = "WheelLeft"},
    {.code = 0x144, .identifier = "KBWheelRight", .itemName = "ItemValue0x144_WheelRight", .displayName = "WheelRight"},
    {.code = 0x13D,
     .identifier = "KBScreenBrightUp",
     .itemName = "ItemValue0x13D_ScreenBrightUp",
     .displayName = "ScreenBrightUp"},
    {.code = 0x13E,
     .identifier = "KBScreenBrightDn",
     .itemName = "ItemValue0x13E_ScreenBrightDn",
     .displayName = "ScreenBrightDn"},
    {.code = 0x13F,
     .identifier = "KBLedBrightUp",
     .itemName = "ItemValue0x13F_LedBrightUp",
     .displayName = "LedBrightUp"},
    {.code = 0x140,
     .identifier = "KBLedBrightDn",
     .itemName = "ItemValue0x140_LedBrightDn",
     .displayName = "LedBrightDn"},
    {.code = 0x141, .identifier = "KBLedSpeedUp", .itemName = "ItemValue0x141_LedSpeedUp", .displayName = "LedSpeedUp"},
    {.code = 0x142, .identifier = "KBLedSpeedDn", .itemName = "ItemValue0x142_LedSpeedDn", .displayName = "LedSpeedDn"},
    {.code = 0x145,
     .identifier = "KBLedColorLoop",
     .itemName = "ItemValue0x145_LedColorLoop",
     .displayName = "LedColorLoop"},
    {.code = 0x146, .identifier = "KBLedColorUp", .itemName = "ItemValue0x146_LedColorUp", .displayName = "LedColorUp"},
    {.code = 0x147, .identifier = "KBLedColorDn", .itemName = "ItemValue0x147_LedColorDn", .displayName = "LedColorDn"},
    {.code = 0x148,
     .identifier = "KBLedColorSel",
     .itemName = "ItemValue0x148_LedColorSel",
     .displayName = "LedColorSel"},
    {.code = 0x149,
     .identifier = "KBKeyboardCopy",
     .itemName = "ItemValue0x149_KeyboardCopy",
     .displayName = "KeyboardCopy"},
    {.code = 0x14A,
     .identifier = "KBKeyboardPaste",
     .itemName = "ItemValue0x14a_KeyboardPaste",
     .displayName = "KeyboardPaste"},
    {.code = 0x14B,
     .identifier = "KBKeyboardCut",
     .itemName = "ItemValue0x14b_KeyboardCut",
     .displayName = "KeyboardCut"},
    {.code = 0x1E2, .identifier = "KBWinKeyLoop", .itemName = "ItemValue0x1E2_WinKeyLoop", .displayName = "WinKeyLoop"},
    {.code = 0x1E5, .identifier = "KBAltF4Loop", .itemName = "ItemValue0x1E5_AltF4Loop", .displayName = "AltF4Loop"},
    {.code = 0x1E8, .identifier = "KBAllKeyLoop", .itemName = "ItemValue0x1E8_AllKeyLoop", .displayName = "AllKeyLoop"},
    {.code = 0x1EB, .identifier = "KBWinMacLoop", .itemName = "ItemValue0x1EB_WinMacLoop", .displayName = "WinMacLoop"},
    {.code = 0x14C,
     .identifier = "KBKeyboardExtTab",
     .itemName = "ItemValue0x14C_KeyboardExtTab",
     .displayName = "KeyboardExtTab"},
};

// 239 is 0xEF, the last keyboard usage in the key-code space; codes above it are named only by the
// device function rows.
constexpr KeyCode kLastNamedUsage = 239;

}  // namespace

// The span views a static array, so it stays valid for the life of the program.
std::span<const DeviceFunction> deviceFunctions() { return kDeviceFunctions; }

KeyFunctionTable buildKeyFunctionTable(const MacVkAndText& keys) {
  KeyFunctionTable table;
  // Usages without a name are skipped here, which is why the media codes 0xB5 … 0xB7, 0xCD, 0xE9
  // and 0xEA take their entries from the device function rows below.
  for (KeyCode code = 0; code <= kLastNamedUsage; ++code) {
    // A code is named through its scan code, so a usage with no scan code reaches KeyName as
    // kNoScanCode and its result decides whether the usage is skipped.
    const std::string& name = keys.KeyName(keyCodeToScanCode(code));
    if (name == kUnknownKeyName) continue;
    // "ItemValue0x" is 11 characters and is followed by two hex digits and "_", so with the
    // terminator the prefix needs 15 bytes of the 24.
    char prefix[24];
    // %02X writes two upper-case hex digits, which is enough for codes up to 0xEF: code 0x04 with
    // name N gives item name "ItemValue0x04_N".
    std::snprintf(prefix, sizeof prefix, "ItemValue0x%02X_", static_cast<unsigned>(code));
    // Every usage row gets the identifier "Null", and its display name is the key name itself.
    table.emplace(code, KeyFunction{.identifier = "Null", .itemName = prefix + name, .displayName = name});
  }
  // Device rows are copied into owned strings, so the table does not depend on the static array's
  // views.
  for (const auto& row : kDeviceFunctions) {
    table.emplace(row.code, KeyFunction{.identifier = std::string(row.identifier),
                                        .itemName = std::string(row.itemName),
                                        .displayName = std::string(row.displayName)});
  }
  return table;
}

// A code missing from the table, including any user macro, shows as "Unknown Key".
std::string keyDisplayName(const KeyFunctionTable& table, KeyCode code) {
  const auto found = table.find(code);
  return found == table.end() ? std::string(kUnknownKeyName) : found->second.displayName;
}

}  // namespace qel
