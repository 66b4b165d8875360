// qelctl devices, status and send: the device link from a shell.

#include <cstring>
#include <nlohmann/json.hpp>

#include "app/device_session.h"
#include "platform/text.h"
#include "qelctl.h"

namespace qel::cli {
namespace {

// Each command opens its own session from the global root and bus options.
DeviceSession openSession(Context& context) {
  DeviceSessionOptions options;
  options.programFolder = context.root;
  options.busFolder = context.bus;
  return DeviceSession(options);
}

// Only the exact words "keyboard" and "mouse" are accepted; anything else is a usage error.
device::DeviceKind kindOf(const std::string& kind) {
  if (kind == "keyboard") return device::DeviceKind::Keyboard;
  if (kind == "mouse") return device::DeviceKind::Mouse;
  throw UsageError{"--kind is keyboard or mouse"};
}

// Takes "--kind X" out of the arguments; the default is the keyboard.
device::DeviceKind takeKind(Context& context) {
  // Only the first "--kind VALUE" pair is taken. A trailing --kind with no value stays in the
  // arguments, where the caller's argument checks meet it.
  device::DeviceKind devType = device::DeviceKind::Keyboard;
  for (std::size_t i = 0; i < context.args.size(); ++i) {
    if (context.args[i] == "--kind" && i + 1 < context.args.size()) {
      devType = kindOf(context.args[i + 1]);
      // Removes both the flag and its value so that the remaining arguments are positional.
      context.args.erase(context.args.begin() + static_cast<long>(i), context.args.begin() + static_cast<long>(i) + 2);
      break;
    }
  }
  return devType;
}

// Loads the catalogue and selects the entry firstPresent returns for the kind, so that later
// link() commands go to that device. Throws when none is present.
std::size_t selectFirst(DeviceSession& session, device::DeviceKind devType) {
  session.loadCatalogue();
  const auto index = session.firstPresent(devType);
  if (!index)
    throw std::runtime_error(std::string("no ") + (devType == device::DeviceKind::Keyboard ? "keyboard" : "mouse") +
                             " is present");
  session.select(*index);
  return *index;
}

// Lists every catalogue entry, present or not. The index is the entry's position in entries(), the
// same position that select takes.
int runDevices(Context& context) {
  auto session = openSession(context);
  session.loadCatalogue();
  nlohmann::json out;
  out["bus"] = session.busFolder().string();
  out["devices"] = nlohmann::json::array();
  for (std::size_t i = 0; i < session.entries().size(); ++i) {
    const auto& entry = session.entries()[i];
    auto item = entryToJson(entry);
    item["index"] = i;
    // devType 2 is shown as keyboard and 1 as mouse; every other value is shown as "pad".
    item["kind"] = entry.devType == 2 ? "keyboard" : entry.devType == 1 ? "mouse" : "pad";
    item["present"] = entry.present != 0;
    item["path"] = entry.devicePath;
    out["devices"].push_back(std::move(item));
  }
  if (context.json) {
    printOut(out.dump(4));
    return 0;
  }
  // The text form reuses the JSON items. An entry with no names prints an empty name column.
  for (const auto& item : out["devices"]) {
    printOut(std::string(item["present"] ? "present " : "absent  ") + item["kind"].get<std::string>() + "  " +
             (item["DevName"].empty() ? "" : item["DevName"][0].get<std::string>()) + "  " +
             item["path"].get<std::string>());
  }
  return 0;
}

int runStatus(Context& context) {
  const device::DeviceKind devType = takeKind(context);
  expectNoArguments(context);
  auto session = openSession(context);
  const auto index = selectFirst(session, devType);
  auto& record = session.link().commandRecord(devType);
  // Clearing the record before setting the operation keeps fields from an earlier command out of
  // this read.
  record.clear();
  record.operation = device::op::kStatus;
  if (!session.link().DeviceRead(devType)) throw std::runtime_error("the device did not answer the status read");
  // The low byte of f2 holds the level in bits 0-6 and charging in bit 7. For example, 0xE4 gives
  // level 0x64 = 100 and charging true, and a level of 127 is capped at 100.
  const int battery = record.triple.f2 & 0xFF;
  const nlohmann::json out = {{"index", index},
                              {"status", record.triple.f1 & 0xFF},
                              {"online", (record.triple.f1 & 1) != 0},
                              {"battery", std::min(battery & 0x7F, 100)},
                              {"charging", (battery & 0x80) != 0},
                              {"third", record.triple.f3 & 0xFF}};
  printOut(context.json ? out.dump(4)
                        : "status " + std::to_string(out["status"].get<int>()) + ", battery " +
                              std::to_string(out["battery"].get<int>()) + "%" +
                              (out["charging"].get<bool>() ? " (charging)" : ""));
  return 0;
}

// The named fields of each operation's layout, as positions in the command block.
struct Field {
  // Used as the JSON key of the reply; arguments are matched to fields only by their order.
  const char* name;
  // Byte offset of the first element within record.bytes().
  std::size_t position;
  std::size_t size;
  // For example, {"levels", 6, 2, 4} covers bytes 6 to 13 as four 2-byte values.
  int count = 1;  // arrays: count fields of size bytes each
};

// Field values given after OP and SUB fill these fields in the listed order. An operation not
// listed has no fields, so any value given for it is refused.
std::vector<Field> fieldsOf(std::uint8_t operation) {
  switch (operation) {
    case device::op::kStatus:
    case device::op::kReportRate:
    case device::op::kOption:
      return {{"f1", 4, 4}, {"f2", 8, 4}, {"f3", 12, 4}};
    case device::op::kPower:
      return {{"index", 4, 1},    {"levels", 6, 2, 4}, {"sleepTime", 14, 2}, {"secondTime", 16, 2},
              {"option5", 18, 1}, {"option6", 19, 1},  {"option7", 20, 1}};
    case device::op::kKey:
    case device::op::kKeyAlternate:
      return {{"keyIndex", 4, 2}, {"keyData", 6, 1, 4}, {"alternate", 12, 4}};
    case device::op::kTable:
      return {{"head", 4, 1}, {"values", 8, 4, 8}, {"secondHead", 40, 1}, {"tail", 44, 4}};
    case device::op::kColours:
      return {{"colours", 4, 4, 8}};
    case device::op::kMacro:
      // The alternate field sits after the macro data, at offset 8 plus kMacroDataSize.
      return {{"macroIndex", 4, 2}, {"alternate", 4 + 4 + device::kMacroDataSize, 4}};
    case device::op::kLighting:
      return {{"mode", 4, 1}, {"parameters", 6, 1, 4}, {"common", 10, 2}, {"colours", 12, 4, 8}};
    case device::op::kRaw:
    case device::op::kRawSingle:
      return {{"block1", 4, 1, 8}, {"block2", 12, 1, 16}};
    default:
      return {};
  }
}

// Copies size bytes into a zeroed 64-bit value, so 1- and 2-byte fields read unsigned while 4-byte
// fields are sign-extended. FF FF FF FF reads as -1, but FF FF at size 2 reads as 65535.
std::int64_t readField(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t size) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes.data() + position, size);  // little-endian host
  if (size == 4) return static_cast<std::int32_t>(value);
  return static_cast<std::int64_t>(value);
}

// Keeps only the low size bytes of the value. For example, 300 (0x12C) written into a 1-byte field
// stores 0x2C.
void writeField(std::span<std::uint8_t> bytes, std::size_t position, std::size_t size, std::int64_t value) {
  const auto raw = static_cast<std::uint64_t>(value);
  std::memcpy(bytes.data() + position, &raw, size);
}

// Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal. Trailing text is a usage error
// here, while text with no digits or a value out of range throws from stoll itself.
std::int64_t parseNumber(const std::string& text) {
  std::size_t used = 0;
  const auto value = std::stoll(text, &used, 0);
  if (used != text.size()) throw UsageError{"not a number: " + text};
  return value;
}

// --kind and --read are taken out first, then OP and SUB are parsed, then the field values in
// layout order. Array fields take values until their count is reached or the arguments run out.
// Fields left without a value keep the cleared record's bytes.
int runSend(Context& context) {
  const device::DeviceKind devType = takeKind(context);
  const bool read = takeFlag(context, "--read");
  if (context.args.size() < 2) throw UsageError{"usage: send [--read] --kind keyboard|mouse OP SUB [fields...]"};
  auto session = openSession(context);
  selectFirst(session, devType);
  auto& record = session.link().commandRecord(devType);
  record.clear();
  record.operation = static_cast<std::uint8_t>(parseNumber(context.args[0]));
  record.subOperation = static_cast<std::uint8_t>(parseNumber(context.args[1]));
  const auto fields = fieldsOf(record.operation);
  auto bytes = record.bytes();
  std::size_t next = 2;
  for (const auto& field : fields) {
    for (int k = 0; k < field.count && next < context.args.size(); ++k, ++next) {
      writeField(bytes, field.position + field.size * static_cast<std::size_t>(k), field.size,
                 parseNumber(context.args[next]));
    }
  }
  // Arguments beyond the last field are refused before anything is sent to the device.
  if (next < context.args.size()) throw UsageError{"too many fields for operation " + context.args[0]};
  const int result = read ? session.link().DeviceRead(devType) : session.link().DeviceWrite(devType);
  nlohmann::json out = {{"result", result}};
  // Fields are decoded only after a successful read; a write prints just the result.
  if (read && result) {
    for (const auto& field : fields) {
      if (field.count == 1) {
        out[field.name] = readField(bytes, field.position, field.size);
      } else {
        for (int k = 0; k < field.count; ++k) {
          out[field.name].push_back(
              readField(bytes, field.position + field.size * static_cast<std::size_t>(k), field.size));
        }
      }
    }
  }
  // Without --json the reply prints as compact one-line JSON; the exit code is 0 only when the
  // call reported success.
  printOut(context.json ? out.dump(4) : out.dump());
  return result ? 0 : 1;
}

// Registers three commands from this file, each with its help line.
Registration devicesCommand("devices", "devices [--json]              catalogue entries with presence and paths",
                            runDevices);
Registration statusCommand("status", "status [--json] [--kind K]     status and battery of the first present device",
                           runStatus);
Registration sendCommand("send",
                         "send [--read] --kind K OP SUB [fields...]  any command of the table (reads print the reply)",
                         runSend);

}  // namespace
}  // namespace qel::cli
