/*
 * Prints a JSON value with 4-space indentation for the top indentedLevels levels of objects and
 * arrays, and as compact single-line text below that. Printer appends directly to the caller's
 * string, which it shares with an nlohmann serializer that writes scalars, keys and the compact
 * parts.
 */
#include "platform/json_write.h"

namespace qel {
namespace {

using Json = nlohmann::json;
using Serializer = nlohmann::detail::serializer<Json>;

class Printer {
 public:
  Printer(std::string& out, int indentedLevels)
      : out_(out),
        serializer_(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace),
        indentedLevels_(indentedLevels) {}

  // Recursion stops at indentedLevels: below it the serializer writes one line (its
  // depth is bounded by what the readers accept).
  void print(const Json& value, int level) {
    const bool container = value.is_object() || value.is_array();
    // Take indentedLevels 1 and {"a":[1,2]}. The root opens a block, and the array sits at level
    // 1, so it prints compact as [1,2]. The output is "{", a line end, four spaces, "a": [1,2], a
    // line end, "}".
    if (!container || value.empty() || level >= indentedLevels_) {
      serializer_.dump(value, false, false, 0);
      return;
    }
    const char open = value.is_object() ? '{' : '[';
    const char close = value.is_object() ? '}' : ']';
    out_ += open;
    out_ += '\n';
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out_ += ",\n";
      first = false;
      indent(level + 1);
      if (value.is_object()) {
        serializer_.dump(Json(it.key()), false, false, 0);
        out_ += ": ";
      }
      print(*it, level + 1);
    }
    out_ += '\n';
    indent(level);
    out_ += close;
  }

 private:
  void indent(int level) { out_.append(static_cast<std::size_t>(level) * 4, ' '); }

  std::string& out_;
  Serializer serializer_;
  int indentedLevels_;
};

}  // namespace

std::string printJson(const nlohmann::json& value, int indentedLevels, std::size_t sizeHint) {
  std::string text;
  // Reserves a sixteenth extra for the added whitespace: a hint of 1600 reserves 1700.
  if (sizeHint > 0) text.reserve(sizeHint + sizeHint / 16);
  Printer(text, indentedLevels).print(value, 0);
  return text;
}

}  // namespace qel
