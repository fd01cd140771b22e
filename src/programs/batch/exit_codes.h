// The exit codes of velmora-batch, one table for --help, the manual page and the README.
#pragma once

enum ExitCode : int {
  kExitSuccess = 0,
  kExitUnusableInput = 1,  // a file that cannot be read, a pair with fewer than four points
  kExitBadArgument = 2,    // a usage error, a value out of range
  kExitOutputFailed = 3,   // an output could not be written completely
};

inline constexpr const char* kExitCodeTable =
    "Exit codes:\n"
    "  0    success\n"
    "  1    input that cannot be used: a worksheet that cannot be read (or larger than\n"
    "       512 MiB), a pair with fewer than four usable points (pair, plot, shoestrap,\n"
    "       agreement), not enough memory; calc-all skips such pairs with a warning and\n"
    "       fails only when no pair has four\n"
    "  2    a bad argument: an unknown option or command, a value that is not a finite\n"
    "       number or lies outside what the control panel takes, a column the worksheet\n"
    "       does not have, an output that is the worksheet itself\n"
    "  3    an output could not be written completely (results file, graph, table, disk\n"
    "       full, a read-only file, a pipe nobody reads, another user's link or pipe in a\n"
    "       shared folder); the earlier file of that name is left as it was\n"
    "  130  interrupted (SIGINT; 143 SIGTERM, 129 SIGHUP): temporary files removed, no\n"
    "       output changed; the program ends by the signal, which a shell reports as\n"
    "       128 + its number\n";
