// The command table as a whole: one row per operation and sub-operation, rows that
// say how they are read and written, and docs/protocol.md listing the same rows.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "device/command_table.h"
#include "support/temp_dir.h"

namespace qel::device {
namespace {

// operation, sub-operation (-1 = any), command, bank, read length
using RowKey = std::tuple<int, int, int, int, int>;

RowKey keyOf(const CommandRow& row) {
  return {row.operation, row.subOperation ? *row.subOperation : -1, row.command, row.bank, row.readLength};
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The rows of the commands table in docs/protocol.md (the table whose header
// starts with "| Operation | Sub | Command").
std::set<RowKey> documentedRows() {
  std::ifstream in(qel::test::sourceDir() / "docs/protocol.md");
  EXPECT_TRUE(in) << "docs/protocol.md is missing";
  std::set<RowKey> rows;
  bool inTable = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| Operation | Sub | Command", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    std::stringstream cellStream(line.substr(1));
    for (std::string cell; std::getline(cellStream, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() < 5) {
      ADD_FAILURE() << "short row: " << line;
      continue;
    }
    const int sub = cells[1] == "any" ? -1 : std::stoi(cells[1], nullptr, 0);
    const int length = cells[4].empty() ? 0 : std::stoi(cells[4], nullptr, 0);
    rows.insert({std::stoi(cells[0], nullptr, 0), sub, std::stoi(cells[2], nullptr, 0), std::stoi(cells[3], nullptr, 0),
                 length});
  }
  return rows;
}

TEST(CommandTableRows, TheProtocolDocumentListsEveryRowAsTheTableHasIt) {
  std::set<RowKey> table;
  for (const CommandRow& row : commandTable()) table.insert(keyOf(row));
  EXPECT_EQ(documentedRows(), table);
}

TEST(CommandTableRows, EachOperationAndSubOperationHasOneRowThatSaysHowItTravels) {
  std::set<std::pair<int, int>> seen;
  for (const CommandRow& row : commandTable()) {
    SCOPED_TRACE(testing::Message() << "operation " << int(row.operation) << " sub "
                                    << (row.subOperation ? int(*row.subOperation) : -1));
    EXPECT_TRUE(seen.insert({row.operation, row.subOperation ? *row.subOperation : -1}).second) << "two rows";
    EXPECT_LE(row.readLength, kMaxPacketData);
    EXPECT_EQ(findCommand(row.operation, row.subOperation.value_or(0)), &row);
    EXPECT_EQ(commandOf(row.operation), row.command);
    if (row.special == Special::None) {
      EXPECT_TRUE(row.encode || row.decode) << "a plain row neither writes nor reads";
      EXPECT_EQ(row.decode != nullptr, row.readLength != 0) << "a plain read needs both its length and its decode";
    } else {
      EXPECT_FALSE(row.encode) << "a special row's write is its handler's";
    }
  }
  // An operation with rows per sub-operation has none for the others.
  EXPECT_EQ(findCommand(op::kPower, 0), nullptr);
  EXPECT_EQ(findCommand(op::kPower, 8), nullptr);
  EXPECT_EQ(findCommand(op::kOption, 2), nullptr);
  EXPECT_EQ(findCommand(op::kRaw, 3), nullptr);
  EXPECT_EQ(findCommand(0x42, 0), nullptr);
}

}  // namespace
}  // namespace qel::device
