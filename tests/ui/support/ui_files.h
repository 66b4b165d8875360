#pragma once
// Small Qt Designer layouts for the UI tests, written into a test's skin folder.

#include <initializer_list>
#include <string>
#include <string_view>

namespace qel::test {

// A complete .ui document around the given top-level widget markup.
inline std::string uiDocument(std::string_view widget) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n" + std::string(widget) + "\n</ui>\n";
}

// A named widget of a class, with inner markup (properties, children).
inline std::string uiWidget(std::string_view className, std::string_view name, std::string_view inner = {}) {
  return "<widget class=\"" + std::string(className) + "\" name=\"" + std::string(name) + "\">" + std::string(inner) +
         "</widget>";
}

inline std::string uiStringProperty(std::string_view property, std::string_view value, bool designable = true) {
  return "<property name=\"" + std::string(property) + "\"" + (designable ? "" : " stdset=\"0\"") + "><string>" +
         std::string(value) + "</string></property>";
}

inline std::string uiGeometry(int x, int y, int width, int height) {
  return "<property name=\"geometry\"><rect><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><width>" +
         std::to_string(width) + "</width><height>" + std::to_string(height) + "</height></rect></property>";
}

}  // namespace qel::test

namespace qel::test {

// Widgets stacked in a vertical layout (so each has a place of its own to be clicked).
inline std::string uiColumn(std::string_view name, std::initializer_list<std::string> widgets) {
  std::string items;
  for (const auto& widget : widgets) items += "<item>" + widget + "</item>";
  return "<layout class=\"QVBoxLayout\" name=\"" + std::string(name) + "\">" + items + "</layout>";
}

}  // namespace qel::test
