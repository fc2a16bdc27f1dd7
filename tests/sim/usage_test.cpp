// The command-line convention of the tree's programs: --help prints the usage on standard
// output and exits 0; a wrong command line prints one line saying what is wrong and the
// hint to --help on standard error, nothing on standard output, and exits 2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SimulatorRun.h"

namespace {

using zelio::test::readText;
using zelio::test::runCommand;

// The name is more than a label: the tests expect each program to begin its error line and its
// hint with it, so it must match what the program calls itself.
struct Program {
  const char* name;
  std::vector<std::string> command;  // the program and any leading interpreter
};

// GoogleTest finds this by argument-dependent lookup and shows the name in failure messages
// instead of a dump of the struct.
void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

class UsageTest : public ::testing::TestWithParam<Program> {
 protected:
  // Runs the program with `args`; returns its exit code, with mOut and mErr.
  int run(const std::vector<std::string>& args) {
    // A copy, so that the arguments of one run don't stay in the parameter for the next.
    std::vector<std::string> command = GetParam().command;
    command.insert(command.end(), args.begin(), args.end());
    const int result = runCommand(command, mTemp.path() + "/out", mTemp.path() + "/err");
    mOut = readText(mTemp.path() + "/out");
    mErr = readText(mTemp.path() + "/err");
    return result;
  }

  zelio::test::TempDir mTemp;
  std::string mOut;
  std::string mErr;
};

TEST_P(UsageTest, HelpPrintsTheUsageOnStandardOutput) {
  EXPECT_EQ(run({"--help"}), 0) << mErr;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(mOut.rfind("usage: ", 0), 0u) << mOut;
  EXPECT_EQ(mErr, "");
}

TEST_P(UsageTest, WrongCommandLinesExitTwoWithOneLineAndTheHint) {
  const std::string name = GetParam().name;
  const std::string hint = name + " --help prints the usage\n";
  // The second entry is an empty argument list: starting a program bare counts as a wrong command
  // line too.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--no-such-option"}, {}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    EXPECT_EQ(run(args), 2) << mErr;
    EXPECT_EQ(mOut, "");
    // Stops the test before the subtraction below could wrap around. Being strictly greater, it
    // also leaves `problem` at least one character, so size() - 1 is valid.
    ASSERT_GT(mErr.size(), hint.size()) << mErr;
    EXPECT_EQ(mErr.substr(mErr.size() - hint.size()), hint) << mErr;
    const std::string problem = mErr.substr(0, mErr.size() - hint.size());
    EXPECT_EQ(problem.rfind(name + ": ", 0), 0u) << problem;
    // The first newline must also be the last character: "respack: bad\n" has 13 characters and
    // its newline at index 12. A second line would put the first newline earlier.
    EXPECT_EQ(problem.find('\n'), problem.size() - 1) << "one line: " << problem;
  }
}

// player-sim's own wrong command lines: each exits 2 with its reason in one line, before
// anything is made on disk.
TEST(PlayerSimUsageTest, WrongCardsRootsAndScriptsExitTwoWithTheirReason) {
  zelio::test::TempDir temp;
  const std::string ok = temp.path() + "/ok.sim";
  // Only named here, never created by the test, so the check after the loop can tell whether a
  // program run made it.
  const std::string root = temp.path() + "/root";
  { FILE* f = fopen(ok.c_str(), "w"); ASSERT_NE(f, nullptr); fclose(f); }
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  };
  // --card takes a slot and a folder, so the first case, lacking the folder, offers "--script" in
  // its place. Its script exists, which leaves the card as the only mistake. An absent root is no
  // error in itself, as three cases use one; the third case fails on the missing parent.
  const Case cases[] = {
      {{"--root", root, "--card", "2", "--script", ok}, "needs a folder, not the option \"--script\""},
      {{"--root", root, "--card", "2", "/does/not/exist"}, "/does/not/exist is not a folder"},
      {{"--root", "/nonexistent/dir"}, "/nonexistent does not exist"},
      {{"--root", root, "--script", temp.path() + "/missing.sim"},
       "missing.sim: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> command{PLAYER_SIM};
    command.insert(command.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(runCommand(command, temp.path() + "/out", temp.path() + "/err"), 2);
    const std::string err = readText(temp.path() + "/err");
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    // Two newlines: the line with the reason and the line with the hint.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  }
  EXPECT_FALSE(std::filesystem::exists(root)) << "nothing made for a wrong command line";
  EXPECT_EQ(runCommand({PLAYER_SIM, "--version"}, temp.path() + "/out", temp.path() + "/err"), 0);
  EXPECT_EQ(readText(temp.path() + "/out").rfind("player-sim ", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UsageTest,
    ::testing::Values(Program{"player-sim", {PLAYER_SIM}}, Program{"zelio-codepage", {CODEPAGE}},
                      Program{"widthtable", {WIDTHTABLE}}, Program{"respack", {RESPACK}},
                      Program{"device-image", {ZELIO_SOURCE_DIR "/scripts/device-image"}},
                      Program{"build_fonts.py",
                              {"/usr/bin/python3", ZELIO_SOURCE_DIR "/tools/fonts/build_fonts.py"}},
                      Program{"contact_sheet.py",
                              {"/usr/bin/python3", ZELIO_SOURCE_DIR "/sim/tour/contact_sheet.py"}}),
    [](const ::testing::TestParamInfo<Program>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ: "build_fonts.py" becomes "build_fonts_py". The cast keeps a negative char from
        // reaching isalnum, where it would be undefined.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
