/*
 * Maps a button value to the three function bytes that the kind-4 command carries, using one fixed
 * table searched in order.
 */
#include "mouse/mouse_button_encoding.h"

#include <algorithm>

namespace qel::mouse {
namespace {

// One table entry: a button value and the class, code and parameter bytes it sends.
struct Row {
  int value;
  ButtonFunction function;
};

// Values 20 and 21 send the same bytes. A value with no row, such as 7 or any value from 100 on,
// has no function.
constexpr std::array kTable{
    Row{0, {0, 0, 0}},     Row{1, {1, 0x01, 0}},  Row{2, {1, 0x04, 0}},  Row{3, {1, 0x02, 0}},  Row{4, {1, 0x08, 0}},
    Row{5, {1, 0x10, 0}},  Row{6, {8, 3, 0}},     Row{10, {6, 3, 0}},    Row{11, {8, 1, 0}},    Row{12, {8, 2, 0}},
    Row{16, {7, 4, 0}},    Row{17, {7, 2, 0}},    Row{20, {7, 1, 0}},    Row{21, {7, 1, 0}},    Row{22, {9, 3, 0}},
    Row{23, {9, 4, 0}},    Row{24, {9, 4, 1}},    Row{25, {9, 4, 2}},    Row{26, {9, 4, 3}},    Row{27, {3, 1, 0}},
    Row{28, {3, 2, 0}},    Row{29, {4, 0x23, 2}}, Row{30, {4, 0x83, 1}}, Row{31, {4, 0x8A, 1}}, Row{32, {4, 0xE9, 0}},
    Row{33, {4, 0xEA, 0}}, Row{34, {4, 0xB6, 0}}, Row{35, {4, 0xB5, 0}}, Row{36, {4, 0xE2, 0}}, Row{37, {4, 0xCD, 0}},
    Row{38, {4, 0x92, 1}}, Row{39, {4, 0xB7, 0}}, Row{50, {9, 1, 0}},    Row{51, {9, 2, 0}},    Row{52, {3, 4, 0}},
    Row{53, {7, 3, 0}},
};

}  // namespace

std::optional<ButtonFunction> encodeButtonValue(int value) {
  // The search is linear and the first matching row wins, so a repeated value would hide any later
  // row.
  const auto row = std::find_if(kTable.begin(), kTable.end(), [value](const Row& r) { return r.value == value; });
  if (row == kTable.end()) return std::nullopt;
  return row->function;
}

}  // namespace qel::mouse
