#include "platform/ini_profile.h"

#include <algorithm>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/ini_cache.h"
#include "platform/ini_document.h"
#include "platform/ini_document_reads.h"
#include "platform/text.h"

namespace qel::ini {
namespace {

namespace fs = std::filesystem;

// Writes of the whole process go one at a time, so two threads editing the same file
// cannot lose each other's change between reading and replacing it.
std::mutex& writeMutex() {
  static std::mutex mutex;
  return mutex;
}

std::u16string_view view(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

std::size_t unitLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Copies at most size - 1 units and a NUL; nothing at all for size 0.
void copyLimited(char16_t* to, std::u16string_view from, std::uint32_t size) {
  if (size == 0) return;
  std::size_t n = 0;
  for (; n + 1 < size && n < from.size(); ++n) to[n] = from[n];
  to[n] = 0;
}

// A value in matching quotes is returned without them. When the closing quote falls
// outside the buffer the last copied unit is dropped instead: that is how the classic
// functions cut a quoted value, and callers may compare against it.
void copyEntry(char16_t* buffer, std::u16string_view value, std::uint32_t size) {
  bool quoted = false;
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
    quoted = true;
    value.remove_prefix(1);
  }
  copyLimited(buffer, value, size);
  if (quoted && size >= value.size()) {
    const auto length = unitLength(buffer);
    if (length > 0) buffer[length - 1] = 0;
  }
}

// Lists a section's keys (withValues false: keys with a value only) or its "name=value"
// entries into a NUL-separated list. A list that does not fit ends with a cut string and
// two NULs and returns size - 2.
std::uint32_t copySection(const ProfileDocument& document, std::u16string_view name, char16_t* buffer,
                          std::uint32_t size, bool withValues) {
  if (size == 0) return 0;
  const auto* section = document.findSection(name);
  if (!section) {
    buffer[0] = 0;
    if (size > 1) buffer[1] = 0;
    return 0;
  }
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::uint32_t left = size;
  char16_t* out = buffer;
  for (const auto index : section->entries) {
    if (left <= 2) break;
    const auto& line = document.lines()[index];
    if (line.name.empty() && !line.value) continue;
    if (!line.name.empty() && line.name.front() == u';') continue;
    if (!withValues && !line.value) continue;
    copyLimited(out, line.name, left - 1);
    auto length = static_cast<std::uint32_t>(unitLength(out));
    left -= length + 1;
    out += length + 1;
    if (left < 2) break;
    if (withValues && line.value) {
      out[-1] = u'=';
      copyLimited(out, *line.value, left - 1);
      length = static_cast<std::uint32_t>(unitLength(out));
      left -= length + 1;
      out += length + 1;
    }
  }
  *out = 0;
  if (left <= 1) {
    out[-1] = 0;
    return size - 2;
  }
  return size - left;
}

std::uint32_t copySectionNames(const ProfileDocument& document, char16_t* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::uint32_t left = size - 1;
  char16_t* out = buffer;
  for (const auto& section : document.sections()) {
    if (!section.header || section.name.empty()) continue;
    const auto needed = static_cast<std::uint32_t>(section.name.size() + 1);
    if (needed >= left) {
      if (left > 0) {
        std::copy_n(section.name.data(), left - 1, out);
        out += left - 1;
        *out++ = 0;
      }
      *out = 0;
      return size - 2;
    }
    std::copy_n(section.name.data(), section.name.size(), out);
    out += section.name.size();
    *out++ = 0;
    left -= needed;
  }
  *out = 0;
  return static_cast<std::uint32_t>(out - buffer);
}

// The number conversion behind getPrivateProfileInt: blanks, a sign, an optional
// 0x / 0o / 0b prefix, digits up to the first one that does not belong; wraps modulo 2^32.
std::uint32_t convertInteger(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] <= u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  std::uint32_t base = 10;
  if (i + 2 <= text.size() && text[i] == u'0') {
    const char16_t prefix = text[i + 1] | 0x20;
    if (prefix == u'x' || prefix == u'o' || prefix == u'b') {
      base = prefix == u'x' ? 16 : prefix == u'o' ? 8 : 2;
      i += 2;
    }
  }
  std::uint32_t total = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    std::uint32_t digit = 99;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (c >= u'a' && c <= u'z') digit = c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') digit = c - u'A' + 10;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return negative ? 0u - total : total;
}

std::u16string_view strippedDefault(const char16_t* defaultValue) {
  auto text = view(defaultValue);
  std::size_t n = text.size();
  while (n > 1 && text[n - 1] == u' ') --n;
  return text.substr(0, n);
}

// A text cut to a buffer may end in the first half of a surrogate pair: drop it rather
// than show a replacement character.
std::string cutTextToUtf8(std::u16string_view text) {
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.remove_suffix(1);
  return toUtf8(text);
}

std::uint32_t readValue(const ProfileDocument& document, const char16_t* section, const char16_t* key,
                        const char16_t* defaultValue, char16_t* buffer, std::uint32_t size) {
  const auto fallback = strippedDefault(defaultValue);
  if (!section) return copySectionNames(document, buffer, size);
  if (key) {
    const auto* found = document.findSection(view(section));
    const auto* entry = found ? document.findEntry(*found, view(key)) : nullptr;
    copyEntry(buffer, entry && entry->value ? std::u16string_view(*entry->value) : fallback, size);
    return static_cast<std::uint32_t>(unitLength(buffer));
  }
  // No key: the names of the section's keys, or the default when there are none.
  const auto count = copySection(document, view(section), buffer, size, false);
  if (buffer[0] != 0) return count;
  copyEntry(buffer, fallback, size);
  return static_cast<std::uint32_t>(unitLength(buffer));
}

}  // namespace

std::uint32_t getPrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                                      char16_t* buffer, std::uint32_t size, const std::filesystem::path& file) {
  if (!buffer || size == 0) return 0;
  const auto loaded = loadProfile(file);
  if (loaded.state == FileState::Unavailable) {
    if (!defaultValue) return 0;
    copyLimited(buffer, strippedDefault(defaultValue), size);
    return static_cast<std::uint32_t>(unitLength(buffer));
  }
  return readValue(*loaded.document, section, key, defaultValue, buffer, size);
}

std::uint32_t getPrivateProfileInt(const char16_t* section, const char16_t* key, int defaultValue,
                                   const std::filesystem::path& file) {
  // The classic function reads the value into 30 units, so only 29 characters count.
  char16_t buffer[30] = {};
  if (getPrivateProfileString(section, key, u"", buffer, 30, file) == 0 || buffer[0] == 0) {
    return static_cast<std::uint32_t>(defaultValue);
  }
  return convertInteger(buffer);
}

std::uint32_t getPrivateProfileSection(const char16_t* section, char16_t* buffer, std::uint32_t size,
                                       const std::filesystem::path& file) {
  if (!section || !buffer) return 0;
  const auto loaded = loadProfile(file);
  if (loaded.state == FileState::Unavailable) return 0;
  return copySection(*loaded.document, view(section), buffer, size, true);
}

std::uint32_t getPrivateProfileSectionNames(char16_t* buffer, std::uint32_t size, const std::filesystem::path& file) {
  if (!buffer) return 0;
  const auto loaded = loadProfile(file);
  if (loaded.state == FileState::Unavailable) return 0;
  return copySectionNames(*loaded.document, buffer, size);
}

bool writePrivateProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                               const std::filesystem::path& file) {
  // The classic "flush the cache" call: a kept parse is checked against the file anyway.
  if (!section && !key && !value) return true;
  std::lock_guard lock(writeMutex());
  const auto loaded = loadProfile(file);
  if (loaded.state == FileState::Unavailable || loaded.state == FileState::Oversized) {
    debugLog("ini: cannot write to " + file.string());
    return false;
  }
  if (!section) {
    debugLog("ini: write without a section name to " + file.string());
    return false;
  }
  auto document = *loaded.document;
  bool changed = false;
  if (!key) {
    changed = document.removeSection(view(section));
  } else if (!value) {
    changed = document.removeKey(view(section), view(key));
  } else {
    // Reads drop white space around a value anyway; storing it would only hide it.
    changed = document.setValue(view(section), view(key), trimProfile(view(value)));
  }
  if (!changed) return true;
  std::string error;
  const bool written = writeFileAtomically(file, document.serialize(), &error);
  forgetProfile(file);
  if (!written) {
    debugLog("ini: " + error);
    return false;
  }
  return true;
}

std::string readString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::uint32_t size) {
  if (size == 0) return {};
  std::u16string buffer(size, u'\0');
  getPrivateProfileString(toUtf16(section).c_str(), toUtf16(key).c_str(), toUtf16(defaultValue).c_str(), buffer.data(),
                          size, file);
  return cutTextToUtf8(cutAtNul(buffer));
}

int readInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int defaultValue) {
  return static_cast<int>(getPrivateProfileInt(toUtf16(section).c_str(), toUtf16(key).c_str(), defaultValue, file));
}

int readNumber(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  return parseLeadingInt(readString(file, section, key));
}

std::vector<std::string> readSection(const std::filesystem::path& file, std::string_view section, std::uint32_t size) {
  std::vector<std::string> entries;
  if (size == 0) return entries;
  std::u16string buffer(size, u'\0');
  getPrivateProfileSection(toUtf16(section).c_str(), buffer.data(), size, file);
  std::u16string_view rest(buffer);
  while (!rest.empty() && rest.front() != 0) {
    const auto entry = cutAtNul(rest);
    entries.push_back(cutTextToUtf8(entry));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
  }
  return entries;
}

std::string readString(const ProfileDocument& document, std::string_view section, std::string_view key,
                       std::string_view defaultValue, std::uint32_t size) {
  if (size == 0) return {};
  std::u16string buffer(size, u'\0');
  readValue(document, toUtf16(section).c_str(), toUtf16(key).c_str(), toUtf16(defaultValue).c_str(), buffer.data(),
            size);
  return cutTextToUtf8(cutAtNul(buffer));
}

// The buffer is only as large as the whole section needs: a caller asking for a large
// one (a language file's text sections) should not pay for clearing all of it.
std::vector<std::string> readSection(const ProfileDocument& document, std::string_view sectionName,
                                     std::uint32_t size) {
  std::vector<std::string> entries;
  if (size == 0) return entries;
  const std::u16string name = toUtf16(sectionName);
  const auto* section = document.findSection(name);
  std::size_t needed = 2;
  if (section) {
    for (const auto index : section->entries) {
      const auto& line = document.lines()[index];
      needed += line.name.size() + 1 + (line.value ? line.value->size() + 1 : 0);
    }
  }
  const auto units = static_cast<std::uint32_t>(std::min<std::size_t>(size, needed + 2));
  std::u16string buffer(units, u'\0');
  copySection(document, name, buffer.data(), units, true);
  std::u16string_view rest(buffer);
  while (!rest.empty() && rest.front() != 0) {
    const auto entry = cutAtNul(rest);
    entries.push_back(cutTextToUtf8(entry));
    rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
  }
  return entries;
}

bool writeString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value) {
  return writePrivateProfileString(toUtf16(section).c_str(), toUtf16(key).c_str(), toUtf16(value).c_str(), file);
}

bool writeInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int value) {
  return writeString(file, section, key, std::to_string(value));
}

bool deleteKey(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  return writePrivateProfileString(toUtf16(section).c_str(), toUtf16(key).c_str(), nullptr, file);
}

bool deleteSection(const std::filesystem::path& file, std::string_view section) {
  return writePrivateProfileString(toUtf16(section).c_str(), nullptr, nullptr, file);
}

}  // namespace qel::ini
