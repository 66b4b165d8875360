#pragma once
// The command-line tool: shared context and the commands it offers.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

using Verb = std::pair<std::string_view, int (*)(Context&)>;

struct Command {
  std::string_view name;
  std::string_view synopsis;
  CommandFunction run;
  std::vector<std::string_view> verbs;  // its sub-commands, offered by the shell completion
};

// Every command registers itself here through a static Registration.
std::vector<Command>& commandTable();
struct Registration {
  Registration(std::string_view name, std::string_view synopsis, CommandFunction run, std::span<const Verb> verbs = {});
};

// Argument helpers of the commands: a flag taken out of the arguments wherever it
// stands; the one FILE left; nothing left (else a usage error naming the first).
bool takeFlag(Context& context, std::string_view flag);
std::string takeFile(Context& context);
void expectNoArguments(const Context& context);

// Runs the verb named by the first argument (the rest stay in the context).
int runVerb(Context& context, std::string_view command, std::span<const Verb> verbs);

// Prints a JSON text (or plain text) to stdout with a trailing line feed.
void printOut(std::string_view text);

// Shared by the commands that list devices.
nlohmann::json entryToJson(const DeviceEntry& entry);
CatalogueOptions catalogueOptionsFromSettings(const std::filesystem::path& root);

}  // namespace qel::cli
