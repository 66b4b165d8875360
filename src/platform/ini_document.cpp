/*
 * Splits profile bytes into lines that keep their exact bytes and line ends, classifies each line
 * on decoded UTF-16 text, and indexes the lines into sections with folded-name maps. parse strips
 * a byte-order mark, and serialize writes it back followed by each line's body and end, so an
 * unedited parse serializes to its input bytes. Edits replace or insert whole lines through
 * makeLine, in the file's encoding and line end, then rebuild the index because line positions
 * shift.
 */
#include "platform/ini_document.h"

#include "platform/text.h"

namespace qel::ini {
namespace {

std::size_t unitSize(TextEncoding encoding) {
  return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be ? 2 : 1;
}

// For UTF-8 one byte is one unit, which is enough to find CR and LF because those byte values
// never occur inside a multi-byte UTF-8 sequence.
char16_t unitAt(std::string_view bytes, std::size_t pos, TextEncoding encoding) {
  const auto b0 = static_cast<unsigned char>(bytes[pos]);
  if (encoding == TextEncoding::Utf8 || encoding == TextEncoding::Utf8Bom) return b0;
  const auto b1 = static_cast<unsigned char>(bytes[pos + 1]);
  return encoding == TextEncoding::Utf16Le ? static_cast<char16_t>(b0 | (b1 << 8))
                                           : static_cast<char16_t>((b0 << 8) | b1);
}

std::u16string decode(std::string_view bytes, TextEncoding encoding) {
  if (unitSize(encoding) == 1) return toUtf16(bytes);
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2) text.push_back(unitAt(bytes, pos, encoding));
  return text;
}

// Splits a line the way the profile functions read it: a header is "[" ... the last "]"
// (text after it is ignored); otherwise the first "=" separates key and value, and a
// line without "=" is a key without a value.
void classify(ProfileLine& line, std::u16string_view text) {
  const auto t = trimProfile(text);
  line.name.clear();
  line.value.reset();
  if (t.empty()) {
    line.kind = ProfileLine::Kind::Blank;
    return;
  }
  // Example: "[ Main ] x" gives header "Main", and "[]" gives a header with an empty name. "[Main"
  // has no ']' and falls through to an entry named "[Main" with no value.
  if (t.front() == u'[') {
    const auto close = t.rfind(u']');
    if (close != std::u16string_view::npos && close > 0) {
      line.kind = ProfileLine::Kind::Header;
      line.name = cutAtNul(trimProfile(t.substr(1, close - 1)));
      return;
    }
  }
  line.kind = ProfileLine::Kind::Entry;
  const auto eq = t.find(u'=');
  // A comment line such as "; note" also lands here as an entry without a value, which is why
  // comments count among a section's entries.
  if (eq == std::u16string_view::npos) {
    line.name = cutAtNul(t);
    return;
  }
  line.name = cutAtNul(trimProfile(t.substr(0, eq)));
  line.value = std::u16string(cutAtNul(trimProfile(t.substr(eq + 1))));
}

}  // namespace

bool isProfileSpace(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x1A; }

std::u16string_view trimProfile(std::u16string_view text) {
  std::size_t first = 0;
  while (first < text.size() && isProfileSpace(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && isProfileSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::u16string_view cutAtNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// The key under which namesMatch treats names as equal.
std::u16string foldName(std::u16string_view name) {
  std::u16string folded(name);
  for (auto& c : folded) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return folded;
}

bool namesMatch(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

ProfileDocument::ProfileDocument() { index(); }

ProfileDocument ProfileDocument::parse(std::string_view bytes) {
  ProfileDocument doc;
  doc.existed_ = true;
  auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (starts("\xFF\xFE")) {
    doc.encoding_ = TextEncoding::Utf16Le;
    bytes.remove_prefix(2);
  } else if (starts("\xFE\xFF")) {
    doc.encoding_ = TextEncoding::Utf16Be;
    bytes.remove_prefix(2);
  } else if (starts("\xEF\xBB\xBF")) {
    doc.encoding_ = TextEncoding::Utf8Bom;
    bytes.remove_prefix(3);
  }
  // Set after the encoding is known, so the CRLF fallback is in the file's own encoding; the first
  // line end found below replaces it.
  doc.lineEnd_ = doc.encode(u"\r\n");
  bool sawLineEnd = false;

  const std::size_t unit = unitSize(doc.encoding_);
  // Example: a UTF-16 file with 7 bytes after its mark keeps its last byte in strayTail_, and only
  // the first 6 bytes are split into lines.
  if (bytes.size() % unit != 0) {
    // Half a UTF-16 unit at the end: kept there, so that new lines stay aligned.
    doc.strayTail_ = std::string(bytes.substr(bytes.size() - 1));
    bytes.remove_suffix(1);
  }
  std::size_t lineStart = 0;
  std::size_t pos = 0;
  while (pos + unit <= bytes.size()) {
    const char16_t c = unitAt(bytes, pos, doc.encoding_);
    if (c != u'\r' && c != u'\n') {
      pos += unit;
      continue;
    }
    std::size_t endLength = unit;
    // A CR followed by LF ends one line, while a lone CR or a lone LF each ends a line by itself.
    // The exact bytes go into end.
    if (c == u'\r' && pos + 2 * unit <= bytes.size() && unitAt(bytes, pos + unit, doc.encoding_) == u'\n') {
      endLength = 2 * unit;
    }
    ProfileLine line;
    line.body = std::string(bytes.substr(lineStart, pos - lineStart));
    line.end = std::string(bytes.substr(pos, endLength));
    if (!sawLineEnd) {
      doc.lineEnd_ = line.end;
      sawLineEnd = true;
    }
    doc.lines_.push_back(std::move(line));
    pos += endLength;
    lineStart = pos;
  }
  if (lineStart < bytes.size()) {
    ProfileLine line;
    line.body = std::string(bytes.substr(lineStart));
    doc.lines_.push_back(std::move(line));
  }
  for (auto& line : doc.lines_) classify(line, decode(line.body, doc.encoding_));
  doc.index();
  return doc;
}

std::string ProfileDocument::serialize() const {
  std::string out;
  switch (encoding_) {
    case TextEncoding::Utf8:
      break;
    case TextEncoding::Utf8Bom:
      out = "\xEF\xBB\xBF";
      break;
    case TextEncoding::Utf16Le:
      out = "\xFF\xFE";
      break;
    case TextEncoding::Utf16Be:
      out = "\xFE\xFF";
      break;
  }
  for (const auto& line : lines_) {
    out += line.body;
    out += line.end;
  }
  out += strayTail_;
  return out;
}

std::string ProfileDocument::encode(std::u16string_view text) const {
  if (unitSize(encoding_) == 1) return toUtf8(text);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    // Each char16_t becomes two bytes in the file's byte order. A character outside the BMP is
    // already two surrogate units in the u16string, so no pair handling is needed.
    const auto low = static_cast<char>(c & 0xFF);
    const auto high = static_cast<char>(c >> 8);
    if (encoding_ == TextEncoding::Utf16Le) {
      bytes += low;
      bytes += high;
    } else {
      bytes += high;
      bytes += low;
    }
  }
  return bytes;
}

ProfileLine ProfileDocument::makeLine(std::u16string_view text) const {
  ProfileLine line;
  line.body = encode(text);
  line.end = lineEnd_;
  classify(line, text);
  return line;
}

void ProfileDocument::insertLine(std::size_t at, std::u16string_view text) {
  // Without this, a new line placed after a final line that has no line end would be joined to
  // that line by serialize.
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = lineEnd_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), makeLine(text));
}

// Lines before the first header form a headerless section at index 0 with begin 0, and each header
// closes the section before it. Only Entry lines are listed, and emplace keeps the first line of a
// repeated key.
void ProfileDocument::index() {
  sections_.clear();
  firstSection_.clear();
  ProfileSection current;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto& line = lines_[i];
    if (line.kind == ProfileLine::Kind::Header) {
      current.end = i;
      sections_.push_back(std::move(current));
      current = ProfileSection{};
      current.name = line.name;
      current.header = i;
      current.begin = i + 1;
    } else if (line.kind == ProfileLine::Kind::Entry) {
      current.entries.push_back(i);
      current.firstEntry.emplace(foldName(line.name), i);
    }
  }
  current.end = lines_.size();
  sections_.push_back(std::move(current));
  // The lines before the first header form a section only in a file that exists.
  for (std::size_t i = existed_ ? 0 : 1; i < sections_.size(); ++i) {
    firstSection_.emplace(foldName(sections_[i].name), i);
  }
}

std::optional<std::size_t> ProfileDocument::findSectionIndex(std::u16string_view name) const {
  const auto found = firstSection_.find(foldName(cutAtNul(trimProfile(name))));
  if (found == firstSection_.end()) return std::nullopt;
  return found->second;
}

const ProfileSection* ProfileDocument::findSection(std::u16string_view name) const {
  const auto i = findSectionIndex(name);
  return i ? &sections_[*i] : nullptr;
}

const ProfileLine* ProfileDocument::findEntry(const ProfileSection& section, std::u16string_view key) const {
  const auto found = section.firstEntry.find(foldName(cutAtNul(trimProfile(key))));
  return found == section.firstEntry.end() ? nullptr : &lines_[found->second];
}

bool ProfileDocument::setValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  auto sectionIndex = findSectionIndex(section);
  // An empty section name means the lines before the first header, even in a new document, where
  // index() left that section out of firstSection_.
  if (!sectionIndex && cutAtNul(trimProfile(section)).empty()) sectionIndex = 0;
  // New names are stored trimmed: every read trims them anyway.
  const auto newKey = cutAtNul(trimProfile(key));
  // A missing section is appended with its key at the end of the file. Example: setValue("Net",
  // "Port", "80") on "a=1" with no final line end gives "a=1", "[Net]" and "Port=80", each ending
  // in lineEnd_.
  if (!sectionIndex) {
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = lineEnd_;
    lines_.push_back(makeLine(u"[" + std::u16string(cutAtNul(trimProfile(section))) + u"]"));
    lines_.push_back(makeLine(std::u16string(newKey) + u"=" + std::u16string(value)));
    index();
    return true;
  }
  const auto& target = sections_[*sectionIndex];
  const auto wanted = cutAtNul(trimProfile(key));
  for (const auto i : target.entries) {
    auto& line = lines_[i];
    if (!namesMatch(line.name, wanted)) continue;
    // An equal value returns false, so the caller skips writing the file. Only the first matching
    // key is compared or changed.
    if (line.value && *line.value == value) return false;
    // The line is rebuilt as name=value from its stored, trimmed name and keeps its original line
    // end. Spacing around "=" in the old line is lost.
    auto replacement = makeLine(line.name + u"=" + std::u16string(value));
    replacement.end = line.end;
    line = std::move(replacement);
    index();
    return true;
  }
  // A new key goes after the section's last entry (comments included), before any blank
  // lines that separate it from the next section.
  const std::size_t at = target.entries.empty() ? target.begin : target.entries.back() + 1;
  insertLine(at, std::u16string(newKey) + u"=" + std::u16string(value));
  index();
  return true;
}

bool ProfileDocument::removeKey(std::u16string_view section, std::u16string_view key) {
  const auto sectionIndex = findSectionIndex(section);
  if (!sectionIndex) return false;
  const auto wanted = cutAtNul(trimProfile(key));
  for (const auto i : sections_[*sectionIndex].entries) {
    if (!namesMatch(lines_[i].name, wanted)) continue;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    index();
    return true;
  }
  return false;
}

bool ProfileDocument::removeSection(std::u16string_view section) {
  const auto sectionIndex = findSectionIndex(section);
  if (!sectionIndex) return false;
  const auto& target = sections_[*sectionIndex];
  const std::size_t first = target.header.value_or(0);
  if (first == target.end) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(target.end));
  index();
  return true;
}

}  // namespace qel::ini
