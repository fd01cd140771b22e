// velmora-batch completion: the bash completion script of velmora-batch, made from the
// command line's own definitions, so that it always lists what the parser takes. The build
// runs it once and installs its output.
#include <map>
#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"

namespace {

// The words an option's value may be, for the options that take one of a few.
const std::map<std::string, std::string> kValueWords = {
    {"--mode", "paired nonpaired regression"},
    {"--table", "csv tsv json"},
    {"--format", "pic png svg pdf"},
    {"--kind", "pair bland-altman"},
};

// Options whose value is a folder or a file name.
const char* const kFolderOptions[] = {"--graphs"};
const char* const kFileOptions[] = {"--results", "--out", "--table-out"};

std::string shellFunctionName(const std::string& program) {
  std::string name = "_" + program;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

void optionWords(const CLI::App& command, std::string& all, std::string& withValue) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional()) continue;
    for (const std::string& name : option->get_lnames()) {
      all += " --" + name;
      if (option->get_expected_min() > 0) withValue += "|--" + name;
    }
    for (const std::string& name : option->get_snames()) {
      all += " -" + name;
      if (option->get_expected_min() > 0) withValue += "|-" + name;
    }
  }
}

std::string completionScript(const CLI::App& app, const std::string& program) {
  std::vector<const CLI::App*> commands;
  for (const CLI::App* command : app.get_subcommands({}))
    if (!command->get_group().empty()) commands.push_back(command);
  std::string names, cases;
  for (const CLI::App* command : commands) {
    names += (names.empty() ? "" : " ") + command->get_name();
    std::string all, withValue;
    optionWords(*command, all, withValue);
    cases += "    " + command->get_name() + ")\n      options=\"" + all.substr(1) + "\"\n";
    if (!withValue.empty()) cases += "      valued=\"" + withValue.substr(1) + "\"\n";
    cases += "      ;;\n";
  }
  std::string top, topValued;
  optionWords(app, top, topValued);

  std::string values;
  for (const auto& [option, words] : kValueWords)
    values += "    " + option + ")\n      COMPREPLY=($(compgen -W \"" + words +
              "\" -- \"$cur\"))\n      return;;\n";
  std::string folders, files;
  for (const char* option : kFolderOptions) folders += std::string(folders.empty() ? "" : "|") + option;
  for (const char* option : kFileOptions) files += std::string(files.empty() ? "" : "|") + option;

  const std::string function = shellFunctionName(program);
  return "# bash completion for " + program + "; made by `" + program + " completion`\n" +
         function + "() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local commands=\"" + names + "\" command= options= valued= i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case \" $commands \" in *\" ${COMP_WORDS[i]} \"*) command=${COMP_WORDS[i]}; break;; esac\n"
         "  done\n"
         "  if [[ -z $command ]]; then\n"
         "    if [[ $cur == -* ]]; then\n"
         "      COMPREPLY=($(compgen -W \"" + top.substr(1) + "\" -- \"$cur\"))\n"
         "    else\n"
         "      COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
         "    fi\n"
         "    return\n"
         "  fi\n"
         "  case $command in\n" + cases +
         "  esac\n"
         "  case $prev in\n" + values +
         "    " + folders + ")\n      COMPREPLY=($(compgen -d -- \"$cur\"))\n      return;;\n"
         "    " + files + ")\n      COMPREPLY=($(compgen -f -- \"$cur\"))\n      return;;\n"
         "  esac\n"
         "  # Any other option that takes a value: nothing to propose.\n"
         "  if [[ -n $valued && $prev == -* ]] && [[ \"|$valued|\" == *\"|$prev|\"* ]]; then\n"
         "    COMPREPLY=()\n"
         "    return\n"
         "  fi\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
         "  fi\n"
         "}\n"
         "complete -o filenames -o bashdefault -F " + function + " " + program + "\n";
}

}  // namespace

void addCompletionCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand(
      "completion", "Print the bash completion script (for example into "
                    "~/.local/share/bash-completion/completions/velmora-batch)");
  cmd->callback([&app, &result]() {
    const std::string script = completionScript(app, app.get_name());
    OutputFailure failure;
    if (!writeFileSafely("-", script, failure)) {
      printError(outputFailureText(failure));
      result.exitCode = kExitOutputFailed;
      return;
    }
    result.exitCode = kExitSuccess;
  });
}
