#pragma once
// The command-line tool: shared context and the commands it offers.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/catalogue_options.h"
#include "knowledge/device_entry.h"

namespace qel::cli {

struct Context {
  std::filesystem::path root;      // program folder holding res/
  std::optional<std::string> bus;  // overrides the virtual bus folder of the settings
  bool json = false;
  std::vector<std::string> args;  // what follows the command name
};

// A failure the command reports on stderr; main turns it into exit status 1.
struct UsageError {
  std::string message;
};

using CommandFunction = std::function<int(Context&)>;

struct Command {
  std::string_view name;
  std::string_view synopsis;
  CommandFunction run;
};

// Every command registers itself here through a static Registration.
std::vector<Command>& commandTable();
struct Registration {
  Registration(std::string_view name, std::string_view synopsis, CommandFunction run);
};

// Prints a JSON text (or plain text) to stdout with a trailing line feed.
void printOut(std::string_view text);

// Shared by the commands that list devices.
nlohmann::json entryToJson(const DeviceEntry& entry);
CatalogueOptions catalogueOptionsFromSettings(const std::filesystem::path& root);

}  // namespace qel::cli
