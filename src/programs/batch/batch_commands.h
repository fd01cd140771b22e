// The subcommands of velmora-batch. Each adds itself to the parser and, when it runs,
// leaves its exit code in the result.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

struct BatchResult {
  int exitCode = 0;
  std::vector<std::string> arguments;  // the command line as given, program name first
};

void addDumpCommand(CLI::App& app, BatchResult& result);
void addCalcAllCommand(CLI::App& app, BatchResult& result);
void addShoestrapCommand(CLI::App& app, BatchResult& result);
void addPairCommand(CLI::App& app, BatchResult& result);
void addPlotCommand(CLI::App& app, BatchResult& result);
void addAgreementCommand(CLI::App& app, BatchResult& result);
void addReportCommand(CLI::App& app, BatchResult& result);
// Hidden: prints the bash completion script made from the commands and options of app.
void addCompletionCommand(CLI::App& app, BatchResult& result);
