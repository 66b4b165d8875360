// qelctl: inspect and drive the configuration tool's core from a shell.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/settings.h"
#include "app/settings_file.h"
#include "app/user_data.h"
#include "platform/debug_log.h"
#include "platform/file_io.h"
#include "platform/file_notices.h"
#include "qelctl.h"

namespace qel::cli {

std::vector<Command>& commandTable() {
  static std::vector<Command> table;
  return table;
}

Registration::Registration(std::string_view name, std::string_view synopsis, CommandFunction run,
                           std::span<const Verb> verbs) {
  Command command{name, synopsis, std::move(run), {}};
  for (const auto& verb : verbs) command.verbs.push_back(verb.first);
  commandTable().push_back(std::move(command));
}

bool takeFlag(Context& context, std::string_view flag) {
  for (auto it = context.args.begin(); it != context.args.end(); ++it) {
    if (*it == flag) {
      context.args.erase(it);
      return true;
    }
  }
  return false;
}

std::string takeFile(Context& context) {
  if (context.args.size() != 1) throw UsageError{"expected one FILE"};
  return context.args.front();
}

void expectNoArguments(const Context& context) {
  if (!context.args.empty()) throw UsageError{"unknown argument " + context.args.front()};
}

int runVerb(Context& context, std::string_view command, std::span<const Verb> verbs) {
  std::string names;
  for (const auto& [name, run] : verbs) names += (names.empty() ? "" : "|") + std::string(name);
  if (context.args.empty()) throw UsageError{std::string(command) + " " + names};
  const std::string verb = context.args.front();
  context.args.erase(context.args.begin());
  for (const auto& [name, run] : verbs) {
    if (name == verb) return run(context);
  }
  throw UsageError{"unknown " + std::string(command) + " command " + verb};
}

void printOut(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
}

namespace {

// Damaged files met during the command: the user hears of each, with its kept copy.
void reportFileNotices() {
  for (const auto& notice : qel::FileNotices::instance().take()) {
    std::fprintf(stderr, "qelctl: %s could not be used (%s)", notice.file.c_str(), notice.reason.c_str());
    if (!notice.keptAside.empty()) std::fprintf(stderr, "; kept aside as %s", notice.keptAside.c_str());
    std::fprintf(stderr, "\n");
  }
}

void printUsage(std::FILE* to) {
  std::fprintf(to, "usage: qelctl [--root DIR] [--bus DIR] [--json] [--verbose] COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto& command : commandTable()) {
    std::fprintf(to, "  %.*s\n", static_cast<int>(command.synopsis.size()), command.synopsis.data());
  }
  std::fprintf(to,
               "  help [COMMAND]                 this text, or one command's usage (also COMMAND --help)\n"
               "\nexit status:\n"
               "  0  done\n"
               "  1  the command failed: no device, a device that did not answer, a file that cannot be used\n"
               "  2  the command line is wrong: unknown command, option, key, function or value\n");
}

void printCommandUsage(const Command& command) {
  std::printf("usage: qelctl [--root DIR] [--bus DIR] [--json] [--verbose] %.*s\n",
              static_cast<int>(command.synopsis.size()), command.synopsis.data());
}

const Command* findCommand(std::string_view name) {
  for (const auto& command : commandTable()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool asksForHelp(const Context& context) {
  for (const auto& arg : context.args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace
}  // namespace qel::cli

int main(int argc, char** argv) {
  using namespace qel::cli;
  Context context;
  std::string commandName;
  bool verbose = false;
  // --root, --bus and --json may stand anywhere; everything else after the
  // command name belongs to the command.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      context.json = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if ((arg == "--root" || arg == "--bus") && i + 1 < argc) {
      if (arg == "--root") {
        context.root = argv[++i];
      } else {
        context.bus = argv[++i];
      }
    } else if (!commandName.empty()) {
      context.args.push_back(arg);
    } else if (arg == "-h" || arg == "--help") {
      printUsage(stdout);
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "qelctl: unknown option %s\n", arg.c_str());
      return 2;
    } else {
      commandName = arg;
    }
  }
  if (commandName.empty()) {
    printUsage(stderr);
    return 2;
  }
  if (commandName == "help") {
    if (context.args.empty()) {
      printUsage(stdout);
      return 0;
    }
    if (const Command* command = findCommand(context.args.front()); command && context.args.size() == 1) {
      printCommandUsage(*command);
      return 0;
    }
    std::fprintf(stderr, "qelctl help: unknown command %s\n", context.args.front().c_str());
    return 2;
  }
  if (const Command* command = findCommand(commandName); command && asksForHelp(context)) {
    printCommandUsage(*command);
    return 0;
  }
  // The core's debug lines are for developers; --verbose shows them.
  if (!verbose) qel::setDebugSink([](std::string_view) {});
  // The completion script comes from the command table alone: no file is looked at.
  if (commandName != "completion") {
    // The window's own folder: an installed program's tree is not the user's to write,
    // so both work on the user's copy of it.
    if (context.root.empty()) context.root = qel::resolveWorkingFolder(qel::findProgramFolder(), "qel-config").folder;
    // Left by a write that was killed half-way; a fresh one may still be the window's.
    qel::removeStaleTemporaryFiles(context.root / "res");
    // As the window does: a missing settings file is recreated and a damaged one kept
    // aside and rebuilt, before any command reads it.
    if (std::filesystem::is_directory(context.root / "res"))
      qel::ensureSettingsFile(qel::settingsFilePath(context.root), qel::settingsFilePath(qel::findProgramFolder()));
  }
  for (const auto& command : commandTable()) {
    if (command.name != commandName) continue;
    int status = 1;
    try {
      status = command.run(context);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "qelctl %s: %s\n", commandName.c_str(), e.message.c_str());
      status = 2;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "qelctl %s: %s\n", commandName.c_str(), e.what());
    }
    reportFileNotices();
    return status;
  }
  std::fprintf(stderr, "qelctl: unknown command %s\n", commandName.c_str());
  printUsage(stderr);
  return 2;
}
