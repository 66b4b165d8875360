#pragma once
// One profile (INI) file held as its lines, so that an edit rewrites only the line it
// touches and every other line keeps its bytes. Names are looked up the way the classic
// profile functions do: trimmed, ASCII letters without regard to case, first copy wins.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel::ini {

enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// Blanks, tabs, line-end and other C white space, and Ctrl-Z (an old end-of-file mark).
bool isProfileSpace(char16_t c);
// Trimmed of profile white space at both ends.
std::u16string_view trimProfile(std::u16string_view text);
// Up to the first NUL, as a C string would see it.
std::u16string_view cutAtNul(std::u16string_view text);
bool namesMatch(std::u16string_view a, std::u16string_view b);

struct ProfileLine {
  enum class Kind { Blank, Header, Entry };
  std::string body;  // bytes in the file's encoding, without the line end
  std::string end;   // the line end's bytes; empty for a last line without one
  Kind kind = Kind::Blank;
  std::u16string name;                  // section name (headers) or key name (entries)
  std::optional<std::u16string> value;  // entries: the text after the first '='
};

// A section as found in the file: its header line (none for the lines before the first
// header), its entry lines, and where it ends (the next header or the end of the file).
struct ProfileSection {
  std::u16string name;
  std::optional<std::size_t> header;
  std::vector<std::size_t> entries;
  std::size_t begin = 0;  // first line after the header
  std::size_t end = 0;
  // Folded key name -> the line of its first entry, so that a large section is not
  // searched line by line for every key read.
  std::unordered_map<std::u16string, std::size_t> firstEntry;
};

class ProfileDocument {
 public:
  // A document for a file that does not exist yet.
  ProfileDocument();
  // Never fails: bytes that are not valid text are read as U+FFFD.
  static ProfileDocument parse(std::string_view bytes);

  std::string serialize() const;
  bool existed() const { return existed_; }

  // Every section in file order; the first one holds the lines before the first header.
  const std::vector<ProfileSection>& sections() const { return sections_; }
  const std::vector<ProfileLine>& lines() const { return lines_; }
  // The first section of that name (already trimmed by the caller), or null.
  const ProfileSection* findSection(std::u16string_view name) const;
  // The first entry of that key in the section, or null.
  const ProfileLine* findEntry(const ProfileSection& section, std::u16string_view key) const;

  // Edits; names are stored trimmed. Each returns true when the document changed.
  bool setValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  bool removeKey(std::u16string_view section, std::u16string_view key);
  bool removeSection(std::u16string_view section);

 private:
  void index();
  std::string encode(std::u16string_view text) const;
  ProfileLine makeLine(std::u16string_view text) const;
  void insertLine(std::size_t at, std::u16string_view text);
  std::optional<std::size_t> findSectionIndex(std::u16string_view name) const;

  TextEncoding encoding_ = TextEncoding::Utf8;
  std::string lineEnd_ = "\r\n";  // for new lines: the file's first line end, else CRLF
  bool existed_ = false;
  std::string strayTail_;  // an odd last byte of a UTF-16 file
  std::vector<ProfileLine> lines_;
  std::vector<ProfileSection> sections_;
  std::unordered_map<std::u16string, std::size_t> firstSection_;  // folded name -> index in sections_
};

}  // namespace qel::ini
