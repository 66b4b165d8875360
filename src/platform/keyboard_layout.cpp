/*
 * Builds KeyboardLayout objects that map set-1 scan codes to the UTF-8 character each key types
 * with no modifiers, using libxkbcommon. A layout comes either from the running X session's
 * keyboard, when built with xkb-x11 and DISPLAY is set, or from compiling a named layout with the
 * evdev rules and pc105 model; named results are cached for the process. charactersOf is the
 * shared step: it walks every scan code the tables know and looks up the keysym at the evdev code
 * plus 8. It keeps printable characters and falls back to the dead-key table for marks xkb gives
 * no character for.
 */
#include "platform/keyboard_layout.h"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/text.h"

#if QEL_HAVE_XKB_X11
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#endif

namespace qel {
namespace {

// Linux input event codes of the keys of a PC keyboard, by set-1 scan code. The
// keys 0x01 … 0x53 keep their number, except 0x45: the key hook reports Pause as
// plain 0x45 and Num Lock as 0xE045. The other keys are listed here.
struct ScanToEvdev {
  std::uint32_t scan;
  std::uint32_t evdev;
};
// As a scan code, 0x45 is Pause here, so evdev 69 (Num Lock) is reached only through 0xE045.
constexpr std::uint32_t kEvdevNumLock = 69;
constexpr std::uint32_t kEvdevPause = 119;
constexpr ScanToEvdev kExtraKeys[] = {
    {.scan = 0x45, .evdev = kEvdevPause},
    {.scan = 0x56, .evdev = 86},     // 102nd key
    {.scan = 0x57, .evdev = 87},     // F11
    {.scan = 0x58, .evdev = 88},     // F12
    {.scan = 0x70, .evdev = 93},     // Katakana/Hiragana
    {.scan = 0x73, .evdev = 89},     // Ro
    {.scan = 0x79, .evdev = 92},     // Henkan
    {.scan = 0x7B, .evdev = 94},     // Muhenkan
    {.scan = 0x7D, .evdev = 124},    // Yen
    {.scan = 0x7E, .evdev = 121},    // keypad comma
    {.scan = 0xE01C, .evdev = 96},   // keypad Enter
    {.scan = 0xE01D, .evdev = 97},   // right Control
    {.scan = 0xE035, .evdev = 98},   // keypad divide
    {.scan = 0xE037, .evdev = 99},   // Print Screen
    {.scan = 0xE038, .evdev = 100},  // right Alt
    {.scan = 0xE045, .evdev = kEvdevNumLock},
    {.scan = 0xE047, .evdev = 102},  // Home
    {.scan = 0xE048, .evdev = 103},  // Up
    {.scan = 0xE049, .evdev = 104},  // Page Up
    {.scan = 0xE04B, .evdev = 105},  // Left
    {.scan = 0xE04D, .evdev = 106},  // Right
    {.scan = 0xE04F, .evdev = 107},  // End
    {.scan = 0xE050, .evdev = 108},  // Down
    {.scan = 0xE051, .evdev = 109},  // Page Down
    {.scan = 0xE052, .evdev = 110},  // Insert
    {.scan = 0xE053, .evdev = 111},  // Delete
    {.scan = 0xE05B, .evdev = 125},  // left Windows
    {.scan = 0xE05C, .evdev = 126},  // right Windows
    {.scan = 0xE05D, .evdev = 127},  // App
};
// charactersOf walks this range with scan equal to evdev, skipping 0x45.
constexpr std::uint32_t kFirstSameNumberKey = 0x01;
constexpr std::uint32_t kLastSameNumberKey = 0x53;  // keypad "."
// xkb numbers keys as the input event code plus 8.
constexpr xkb_keycode_t kXkbKeycodeOffset = 8;

// The mark a dead key stands for, as the key cap shows it.
struct DeadKeyMark {
  xkb_keysym_t keysym;
  char32_t mark;
};
// Consulted only when xkb_keysym_to_utf32 gives 0 for a keysym, so a dead key still shows its mark
// instead of being left out.
constexpr DeadKeyMark kDeadKeyMarks[] = {
    {.keysym = XKB_KEY_dead_grave, .mark = U'`'},
    {.keysym = XKB_KEY_dead_acute, .mark = U'\u00B4'},
    {.keysym = XKB_KEY_dead_circumflex, .mark = U'^'},
    {.keysym = XKB_KEY_dead_tilde, .mark = U'~'},
    {.keysym = XKB_KEY_dead_macron, .mark = U'\u00AF'},
    {.keysym = XKB_KEY_dead_breve, .mark = U'\u02D8'},
    {.keysym = XKB_KEY_dead_abovedot, .mark = U'\u02D9'},
    {.keysym = XKB_KEY_dead_diaeresis, .mark = U'\u00A8'},
    {.keysym = XKB_KEY_dead_abovering, .mark = U'\u02DA'},
    {.keysym = XKB_KEY_dead_doubleacute, .mark = U'\u02DD'},
    {.keysym = XKB_KEY_dead_caron, .mark = U'\u02C7'},
    {.keysym = XKB_KEY_dead_cedilla, .mark = U'\u00B8'},
    {.keysym = XKB_KEY_dead_ogonek, .mark = U'\u02DB'},
    {.keysym = XKB_KEY_dead_iota, .mark = U'\u037A'},
    {.keysym = XKB_KEY_dead_voiced_sound, .mark = U'\u309B'},
    {.keysym = XKB_KEY_dead_semivoiced_sound, .mark = U'\u309C'},
    {.keysym = XKB_KEY_dead_belowdot, .mark = U'\u0323'},
    {.keysym = XKB_KEY_dead_hook, .mark = U'\u0309'},
    {.keysym = XKB_KEY_dead_horn, .mark = U'\u031B'},
    {.keysym = XKB_KEY_dead_stroke, .mark = U'\u0335'},
    {.keysym = XKB_KEY_dead_abovecomma, .mark = U'\u0313'},
    {.keysym = XKB_KEY_dead_abovereversedcomma, .mark = U'\u0314'},
    {.keysym = XKB_KEY_dead_doublegrave, .mark = U'\u030F'},
    {.keysym = XKB_KEY_dead_belowring, .mark = U'\u0325'},
    {.keysym = XKB_KEY_dead_belowmacron, .mark = U'\u0331'},
    {.keysym = XKB_KEY_dead_belowcircumflex, .mark = U'\u032D'},
    {.keysym = XKB_KEY_dead_belowtilde, .mark = U'\u0330'},
    {.keysym = XKB_KEY_dead_belowbreve, .mark = U'\u032E'},
    {.keysym = XKB_KEY_dead_belowdiaeresis, .mark = U'\u0324'},
    {.keysym = XKB_KEY_dead_invertedbreve, .mark = U'\u0311'},
    {.keysym = XKB_KEY_dead_belowcomma, .mark = U'\u0326'},
    {.keysym = XKB_KEY_dead_currency, .mark = U'\u00A4'},
};

// Deleters that let unique_ptr release each xkb object with its unref call on every return path.
struct ContextFree {
  void operator()(xkb_context* p) const { xkb_context_unref(p); }
};
struct KeymapFree {
  void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
};
struct StateFree {
  void operator()(xkb_state* p) const { xkb_state_unref(p); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextFree>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapFree>;
using StatePtr = std::unique_ptr<xkb_state, StateFree>;

// vsnprintf cuts messages to 511 bytes before they go to the debug log with a prefix; only errors
// reach here, because newContext sets that level.
void logFromXkb(xkb_context*, xkb_log_level, const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  debugLog(std::string("keyboard layout: ") + line);
}

// A context that ignores the XKB_DEFAULT_* variables, so a name means the same everywhere.
ContextPtr newContext() {
  ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
  if (context) {
    xkb_context_set_log_fn(context.get(), logFromXkb);
    xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_ERROR);
  }
  return context;
}

// Encodes one code point as UTF-8 by range: below 0x80 one byte, below 0x800 two, below 0x10000
// three, otherwise four; U+00E9 becomes 0xC3 0xA9.
std::string encodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

char32_t deadKeyMark(xkb_keysym_t keysym) {
  for (const auto& row : kDeadKeyMarks)
    if (row.keysym == keysym) return row.mark;
  return 0;
}

// C0 controls, DEL and the C1 range 0x80 to 0x9F are dropped, so keys such as Tab or Enter, whose
// keysyms map to control characters, get no entry.
bool isControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::map<std::uint32_t, std::string> charactersOf(xkb_keymap* keymap, xkb_layout_index_t layout) {
  std::map<std::uint32_t, std::string> characters;
  // A failed state yields an empty map, which makes a layout with no characters rather than a
  // failure.
  StatePtr state(xkb_state_new(keymap));
  if (!state) return characters;
  // No modifier depressed, latched or locked; only the layout group is chosen.
  xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, layout);
  auto addKey = [&](std::uint32_t scan, std::uint32_t evdev) {
    // With no modifiers, this gives each key's first-level keysym, the one typed without Shift. A
    // key with several keysyms at that level returns NoSymbol and is skipped.
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(state.get(), evdev + kXkbKeycodeOffset);
    if (keysym == XKB_KEY_NoSymbol) return;
    char32_t c = xkb_keysym_to_utf32(keysym);
    if (c == 0) c = deadKeyMark(keysym);
    if (c == 0 || isControlCharacter(c)) return;
    characters.emplace(scan, encodeUtf8(c));
  };
  for (std::uint32_t scan = kFirstSameNumberKey; scan <= kLastSameNumberKey; ++scan)
    if (scan != 0x45) addKey(scan, scan);
  for (const auto& key : kExtraKeys) addKey(key.scan, key.evdev);
  return characters;
}

std::shared_ptr<const KeyboardLayout> compileNamed(const std::string& id, const std::string& layout,
                                                   const std::string& variant) {
  auto context = newContext();
  if (!context) {
    debugLog("keyboard layout: no xkb context for " + id);
    return nullptr;
  }
  // Fixed rules and model with no options mean an id always compiles to the same keymap in this
  // context; only group 0 of the result is read.
  const xkb_rule_names names{
      .rules = "evdev", .model = "pc105", .layout = layout.c_str(), .variant = variant.c_str(), .options = nullptr};
  KeymapPtr keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    debugLog("keyboard layout: cannot compile layout " + id);
    return nullptr;
  }
  // The context and keymap are released on return; the layout keeps only the character map.
  return std::make_shared<const KeyboardLayout>(id, charactersOf(keymap.get(), 0));
}

#if QEL_HAVE_XKB_X11
struct ConnectionFree {
  void operator()(xcb_connection_t* p) const { xcb_disconnect(p); }
};

std::shared_ptr<const KeyboardLayout> sessionLayout() {
  const char* display = std::getenv("DISPLAY");
  // Without DISPLAY there is no session to ask; xcb_connect with a null display name uses that
  // same variable.
  if (!display || !*display) return nullptr;
  std::unique_ptr<xcb_connection_t, ConnectionFree> connection(xcb_connect(nullptr, nullptr));
  if (!connection || xcb_connection_has_error(connection.get())) {
    debugLog(std::string("keyboard layout: cannot connect to X display ") + display);
    return nullptr;
  }
  if (!xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
    debugLog(std::string("keyboard layout: X display ") + display + " has no keyboard extension");
    return nullptr;
  }
  const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
  auto context = newContext();
  if (device == -1 || !context) {
    debugLog(std::string("keyboard layout: no core keyboard on X display ") + display);
    return nullptr;
  }
  KeymapPtr keymap(
      xkb_x11_keymap_new_from_device(context.get(), connection.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
  StatePtr state(keymap ? xkb_x11_state_new_from_device(keymap.get(), connection.get(), device) : nullptr);
  if (!state) {
    debugLog(std::string("keyboard layout: cannot read the keymap of X display ") + display);
    return nullptr;
  }
  // The effective layout is the group active now, so a session switched to its second layout reads
  // that group's characters and name.
  const xkb_layout_index_t layout = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
  const char* name = xkb_keymap_layout_get_name(keymap.get(), layout);
  // The id is "x11:" plus the group's name, or "?" when the keymap gives none.
  return std::make_shared<const KeyboardLayout>(std::string("x11:") + (name ? name : "?"),
                                                charactersOf(keymap.get(), layout));
}
#else
// Without xkb-x11 support, current() always falls back to the named "us" layout.
std::shared_ptr<const KeyboardLayout> sessionLayout() { return nullptr; }
#endif

}  // namespace

// The cache key joins layout and variant: "de" and "nodeadkeys" give "de(nodeadkeys)". The mutex
// is held while compiling, so concurrent first requests compile only once. A failed compile is not
// cached and is retried on the next call.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::named(std::string_view layout, std::string_view variant) {
  std::string id(layout);
  if (!variant.empty()) id += "(" + std::string(variant) + ")";
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const KeyboardLayout>> compiled;
  std::lock_guard lock(mutex);
  if (auto found = compiled.find(id); found != compiled.end()) return found->second;
  auto result = compileNamed(id, std::string(layout), std::string(variant));
  if (result) compiled.emplace(id, result);
  return result;
}

// The session layout is not cached: each call connects to the display and reads its keymap again.
// Only the "us" fallback comes from the cache.
std::shared_ptr<const KeyboardLayout> KeyboardLayout::current() {
  if (auto session = sessionLayout()) return session;
  return named("us");
}

std::string_view KeyboardLayout::character(std::uint32_t scanCode) const {
  const auto found = characters_.find(scanCode);
  // An empty view means the key has no character; the view points into this layout's map and stays
  // valid while the layout lives.
  return found == characters_.end() ? std::string_view() : std::string_view(found->second);
}

std::vector<std::uint32_t> KeyboardLayout::scanCodesWithCharacters() const {
  std::vector<std::uint32_t> scans;
  scans.reserve(characters_.size());
  // The map is ordered, so scan codes come out ascending, with the 0xE0xx extended codes last.
  for (const auto& [scan, text] : characters_) scans.push_back(scan);
  return scans;
}

// Upper-cases a text only when it is exactly one code point, decoded from one UTF-16 unit or from
// a surrogate pair; any other text is returned as given. The case mapping goes through keysyms, so
// "é" becomes "É", and a character xkb cannot map comes back unchanged.
std::string upperCaseCharacter(std::string_view utf8) {
  const std::u16string units = toUtf16(utf8);
  char32_t c = 0;
  if (units.size() == 1) {
    c = units[0];
  } else if (units.size() == 2 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000) {
    // Takes high unit 0xD83D and low unit 0xDE00: 0x10000 + (0x3D << 10) + 0x200 gives 0x1F600.
    c = 0x10000 + ((static_cast<char32_t>(units[0]) - 0xD800) << 10) + (units[1] - 0xDC00);
  } else {
    return std::string(utf8);
  }
  const char32_t upper = xkb_keysym_to_utf32(xkb_keysym_to_upper(xkb_utf32_to_keysym(c)));
  // Some upper-case letters have no keysym of their own (the capital of "ß"): keep the letter.
  if (upper == 0 || upper == c) return std::string(utf8);
  return encodeUtf8(upper);
}

}  // namespace qel
