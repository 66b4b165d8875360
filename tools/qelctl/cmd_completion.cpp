// qelctl completion bash: the shell completion script, made from the command table so
// that a new command or sub-command is offered without editing the script.

#include <algorithm>
#include <string>

#include "qelctl.h"

namespace qel::cli {
namespace {

// Gives a space-separated word list for compgen; an empty list gives "".
std::string joined(const std::vector<std::string_view>& words) {
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

// The generated function walks the words before the cursor, skipping options and the value after
// --root or --bus, to find the command word. With no command yet, it offers every command name,
// "help" and the global options. After a command, only the word right after it gets that command's
// sub-commands, and a word starting with a dash gets --json and --help. "-o default" leaves every
// other position to bash's file completion.
std::string bashScript() {
  std::vector<std::string_view> names;
  for (const auto& command : commandTable()) names.push_back(command.name);
  // "help" is not in the command table, so it is added before sorting; it also gets every command
  // name as its sub-commands.
  names.push_back("help");
  std::sort(names.begin(), names.end());
  std::string verbCases;
  for (const auto& command : commandTable()) {
    // A command without verbs gets no case arm, so its words stay empty and only options or file
    // names are offered.
    if (command.verbs.empty()) continue;
    verbCases += "    " + std::string(command.name) + ") words=\"" + joined(command.verbs) + "\" ;;\n";
  }
  return "# bash completion for qelctl; made by \"qelctl completion bash\"\n"
         "_qelctl() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} command=\"\" at=0 i words=\"\"\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      --root|--bus) ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) command=${COMP_WORDS[i]}; at=$i; break ;;\n"
         "    esac\n"
         "  done\n"
         "  if [[ -z $command ]]; then\n"
         "    COMPREPLY=($(compgen -W \"" +
         joined(names) +
         " --root --bus --json --verbose --help\" -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  case $command in\n" +
         verbCases + "    help) words=\"" + joined(names) +
         "\" ;;\n"
         "  esac\n"
         "  # The sub-command right after the command; anything later is a file or a value.\n"
         "  if ((COMP_CWORD == at + 1)) && [[ -n $words && $cur != -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "  elif [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"--json --help\" -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o default -F _qelctl qelctl\n";
}

int runCompletion(Context& context) {
  // Exactly one argument, "bash", is accepted; any other shell or any extra argument is a usage
  // error.
  if (context.args.size() != 1 || context.args.front() != "bash") throw UsageError{"completion bash"};
  printOut(bashScript());
  return 0;
}

Registration reg("completion", "completion bash               the bash completion script (commands and sub-commands)",
                 runCompletion);

}  // namespace
}  // namespace qel::cli
