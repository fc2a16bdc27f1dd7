#pragma once

// The command-line convention of the tools: --help (or -h) prints the usage on standard
// output and exits 0; a wrong command line prints one line saying what is wrong and a
// hint on standard error and exits 2.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zelio::tools {

inline bool wantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

[[noreturn]] inline void printUsage(const char* usage) {
  std::fputs(usage, stdout);
  std::exit(0);
}

[[noreturn]] inline void wrongUsage(const char* program, const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s --help prints the usage\n", program, problem.c_str(), program);
  std::exit(2);
}

// For a tool whose arguments are `count` operands: handles --help and a wrong count or
// an option it does not know; returns only when the command line is right.
inline void checkOperands(int argc, char** argv, const char* program, const char* usage,
                          int count) {
  if (wantsHelp(argc, argv)) printUsage(usage);
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') wrongUsage(program, std::string("unknown option \"") + argv[i] + "\"");
  }
  if (argc - 1 < count) wrongUsage(program, "too few arguments");
  if (argc - 1 > count) wrongUsage(program, "too many arguments");
}

}  // namespace zelio::tools
