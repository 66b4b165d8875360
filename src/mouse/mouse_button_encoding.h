#pragma once
// The function bytes a mouse button value sends (the kind-4 command's bytes 6-8):
// a function class, a code and a parameter. Class 1 carries a mouse-button bit
// (0x01 left, 0x02 right, 0x04 middle, 0x08 and 0x10 the side buttons); class 4 a
// consumer-control usage, low byte as code and high byte as parameter.

#include <array>
#include <cstdint>
#include <optional>

namespace qel::mouse {

struct ButtonFunction {
  std::uint8_t functionClass = 0;
  std::uint8_t code = 0;
  std::uint8_t parameter = 0;

  bool operator==(const ButtonFunction&) const = default;
};

// The bytes of a plain button value; nullopt for a value the table does not list
// (the button then has no function). Values 100 and above are not plain.
std::optional<ButtonFunction> encodeButtonValue(int value);

}  // namespace qel::mouse
