// player-sim: runs the player (or another program built on the framework) on a host and
// plays its hardware. See usage() for the options and Script.h for the script commands.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Display.h"
#include "Hardware.h"
#include "Program.h"
#include "Script.h"

// Brings up one simulated device run and turns its end into an exit code. main() parses the
// command line, completes the device root, powers the hardware on with its cards, starts the
// program, then either plays a script or runs freely until an end condition, and finally reports
// how it ended. A wrong command line exits with 2, a later setup failure with 1. The hardware and
// program objects are shared between threads: a follower polls the hardware, a script or watcher
// thread runs beside it, and the window, if there is one, keeps the main thread. The root must be
// complete before the inputs are opened, and the cards go in before the program starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace zelio::sim;

// Filled by parse(). An empty string means the option was not given; prepare() then puts defaults
// into program, shots and log, so later stages can use these three without checking.
struct Options {
  std::string root;
  bool headless = false;
  std::string script;
  std::string shots;
  std::string log;
  std::string program;
  std::vector<std::string> args;
  struct Card {
    int slot;
    std::string folder;
    bool later;  // beside the slot, for the window's keys
  };
  // Kept in command-line order, which is the order powerOn() plays them in. A slot named twice
  // gives two entries.
  std::vector<Card> cards;
};

constexpr const char* kUsage =
    "usage: player-sim --root DIR [--headless] [--script FILE] [--shots DIR] [--log FILE]\n"
    "                  [--card N DIR]... [--card-later N DIR]... [--exec PROGRAM [ARGS...]]\n"
    "  --root DIR          the device root (made with scripts/device-image when incomplete)\n"
    "  --headless          no window; needs no display\n"
    "  --script FILE       plays the commands of FILE, then ends the program\n"
    "  --shots DIR         where screenshots go (default DIR/sim/shots)\n"
    "  --log FILE          the program's standard error (default DIR/sim/player.log)\n"
    "  --card N DIR        card N (1 internal, 2 external) is in its slot from power-on\n"
    "  --card-later N DIR  card N lies beside its slot: the window's key N inserts it\n"
    "  --exec PROGRAM      the program to run (default: the player of this build)\n"
    "  --help              prints this text\n"
    "  --version           prints the version\n";

// Help and Version end main() with 0, Wrong with 2; with Run the start-up goes on.
enum class Parsed { Run, Help, Version, Wrong };

// The root and the script named on the command line: a root is made only inside a folder
// that exists (a mistyped path builds no image somewhere new), a script must be readable.
bool checkFiles(const Options& options, std::string& error) {
  if (options.root.empty()) {
    error = "--root DIR is missing";
    return false;
  }
  std::error_code code;
  const fs::path root = fs::absolute(options.root, code).lexically_normal();
  // A path with a trailing slash has no filename, and its parent_path() merely drops the slash, so
  // the parent is taken twice: "/a/b/" gives "/a/b", then "/a". Without the slash, "/a/b" gives
  // "/a" in one step.
  const fs::path parent = root.has_filename() ? root.parent_path() : root.parent_path().parent_path();
  // The error_code overloads answer false for a missing path instead of throwing.
  if (!fs::is_directory(root, code) && !fs::is_directory(parent, code)) {
    error = "--root " + options.root + ": " + parent.string() + " does not exist";
    return false;
  }
  if (!options.script.empty()) {
    FILE* script = fopen(options.script.c_str(), "r");
    if (script == nullptr) {
      error = "cannot read the script " + options.script + ": " + strerror(errno);
      return false;
    }
    fclose(script);
  }
  return true;
}

// Reads the command line; for a wrong one `error` says what is wrong in one line.
Parsed parse(int argc, char** argv, Options& options, std::string& error) {
  // Takes the loop index by reference because it consumes the two words after the option; on
  // success the index rests on the folder and the caller's ++i moves past it.
  const auto card = [&](int& i, const std::string& arg, bool later) {
    // Both words must exist: with "--card 1 DIR" at i = 1 and argc = 4, 3 >= 4 is false and
    // parsing goes on; without DIR argc is 3 and the error is reported.
    if (i + 2 >= argc) {
      error = arg + " needs a slot (1 or 2) and a folder";
      return false;
    }
    const std::string slot = argv[++i];
    if (slot != "1" && slot != "2") {
      error = arg + ": no card slot \"" + slot + "\" (1 internal, 2 external)";
      return false;
    }
    const std::string folder = argv[++i];
    // Catches a forgotten folder: in "--card 1 --headless" the option would otherwise be taken for
    // the folder name.
    if (folder.starts_with("--")) {
      error = arg + " " + slot + " needs a folder, not the option \"" + folder + "\"";
      return false;
    }
    std::error_code code;
    if (!fs::is_directory(folder, code)) {
      error = arg + " " + slot + ": " + folder + " is not a folder";
      return false;
    }
    // The slot is known to be "1" or "2" here, so std::stoi cannot throw.
    options.cards.push_back({std::stoi(slot), folder, later});
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Options that store one string share the code below through this pointer; it stays null for
    // the others. When such an option is repeated, the last value wins.
    std::string* value = arg == "--root"     ? &options.root
                         : arg == "--script" ? &options.script
                         : arg == "--shots"  ? &options.shots
                         : arg == "--log"    ? &options.log
                                             : nullptr;
    if (arg == "--help" || arg == "-h") return Parsed::Help;
    if (arg == "--version") return Parsed::Version;
    if (value != nullptr) {
      if (!hasValue) {
        error = arg + " needs a value";
        return Parsed::Wrong;
      }
      *value = argv[++i];
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--card" || arg == "--card-later") {
      if (!card(i, arg, arg == "--card-later")) return Parsed::Wrong;
    } else if (arg == "--exec") {
      if (!hasValue) {
        error = "--exec needs a program";
        return Parsed::Wrong;
      }
      options.program = argv[++i];
      // All words after the program belong to it, even ones that look like options of the
      // simulator, so --exec has to come last. The loop leaves i at argc, which also ends the
      // outer loop.
      for (++i; i < argc; ++i) options.args.emplace_back(argv[i]);
    } else {
      error = arg.starts_with("-") ? "unknown option \"" + arg + "\""
                                   : "unexpected argument \"" + arg + "\"";
      return Parsed::Wrong;
    }
  }
  // Files are checked after the whole line is read, so --help and --version work without a root.
  return checkFiles(options, error) ? Parsed::Run : Parsed::Wrong;
}

bool isFifo(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// Runs a command to its end and returns its exit code, or -1 when it could not be started or was
// ended by a signal. The words are taken by value because argv needs writable pointers into them;
// the vector must not change once these are collected.
int runAndWait(std::vector<std::string> command) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first word has to be a path. The child gets this
  // process's environment.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs; EINTR therefore means wait
    // again.
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the device image when the root lacks it (its input FIFOs or its programs).
bool prepareRoot(const std::string& root) {
  if (isFifo(root + "/dev/input/event0") && isFifo(root + "/dev/input/event1") &&
      fs::is_directory(root + "/system/bin")) {
    return true;
  }
  fprintf(stderr, "player-sim: making the device image in %s\n", root.c_str());
  std::vector<std::string> command{std::string(ZELIO_SOURCE_DIR) + "/scripts/device-image", root};
  std::error_code ignored;
  // The directory test has to come first: on a missing folder is_empty() reports an error and
  // returns false, which alone would look like a folder with tools in it.
  if (fs::is_directory(ZELIO_TOOLS_DIR, ignored) && !fs::is_empty(ZELIO_TOOLS_DIR, ignored)) {
    command.insert(command.end(), {"--tools", ZELIO_TOOLS_DIR});
  }
  return runAndWait(command) == 0;
}

// The player application of this build.
std::string defaultProgram() {
  // Candidates in order of preference; the first executable one wins. An empty result makes
  // prepare() fail with a hint to use --exec.
  std::vector<fs::path> candidates;
#ifdef ZELIO_PLAYER_PATH
  candidates.emplace_back(ZELIO_PLAYER_PATH);
#endif
  std::error_code ignored;
  // When the link cannot be read the path comes back empty, and the candidate beside this
  // executable is left out.
  const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
  if (!self.empty()) candidates.push_back(self.parent_path() / "player");
  candidates.emplace_back(std::string(ZELIO_BINARY_DIR) + "/apps/player/player");
  for (const fs::path& candidate : candidates) {
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

std::atomic<bool> gInterrupted{false};

// Does no more than set the flag, since little else is allowed in a signal handler. The watcher in
// runFree() polls it and ends the run in the normal way.
void onSignal(int) { gInterrupted = true; }

// Needs both signs: the program has ended and the power file starts with "poweroff". rfind with
// position 0 is a prefix test, so text after the word, such as a newline, does not matter.
bool isPoweredOff(const Hardware& hardware, const Program& program) {
  std::string power;
  return program.hasEnded() && hardware.readDeviceFile("/sim/power", power) &&
         power.rfind("poweroff", 0) == 0;
}

// What a run needs once the command line is read: the root made whole, the script read, the
// program found, the output folders. Returns the exit code of a failure, or 0.
int prepare(Options& options, std::string& cleanRoot, std::vector<ScriptLine>& lines) {
  std::error_code code;
  fs::create_directories(options.root, code);
  const std::string root = fs::absolute(options.root).lexically_normal().string();
  // Drops a trailing slash because paths are built as root + "/dev/...": "/tmp/dev/" becomes
  // "/tmp/dev". The size test keeps a root of "/" from becoming empty.
  cleanRoot = root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1) : root;
  std::string error;
  // Read before the image is made, so a mistake in the script shows up before that work starts.
  if (!options.script.empty() && !loadScript(options.script, lines, error)) {
    fprintf(stderr, "player-sim: %s\n", error.c_str());
    return 1;
  }
  if (!prepareRoot(cleanRoot)) {
    fprintf(stderr, "player-sim: the device image could not be made in %s\n", cleanRoot.c_str());
    return 1;
  }
  if (options.program.empty()) options.program = defaultProgram();
  if (options.program.empty()) {
    fprintf(stderr, "player-sim: this build has no player program; name one with --exec\n");
    return 1;
  }
  fs::create_directories(cleanRoot + "/sim", code);
  // A power file left by an earlier run would make isPoweredOff() take any end of this program for
  // a power-off.
  fs::remove(cleanRoot + "/sim/power", code);
  if (options.shots.empty()) options.shots = cleanRoot + "/sim/shots";
  if (options.log.empty()) options.log = cleanRoot + "/sim/player.log";
  fs::create_directories(options.shots, code);
  return 0;
}

// Power on: the inputs, the cards of the command line, the program.
bool powerOn(const Options& options, const std::string& root, Hardware& hardware,
             Program& program) {
  std::string error;
  if (!hardware.openInputs(error)) {
    fprintf(stderr, "player-sim: %s\n", error.c_str());
    return false;
  }
  hardware.powerOn();
  for (const Options::Card& card : options.cards) {
    if (card.later) {
      hardware.placeCardBeside(card.slot, card.folder);
    } else if (!hardware.insertCard(card.slot, card.folder, false, error)) {
      fprintf(stderr, "player-sim: %s\n", error.c_str());
      return false;
    }
  }
  if (!program.start(options.program, options.args, root, options.log, error)) {
    fprintf(stderr, "player-sim: %s\n", error.c_str());
    return false;
  }
  // Possible only now, as the pid exists once the program has started.
  hardware.setListenerPid(program.pid());
  fprintf(stderr, "player-sim: running %s (pid %d), root %s, log %s\n", options.program.c_str(),
          static_cast<int>(program.pid()), root.c_str(), options.log.c_str());
  return true;
}

// The script's commands, in the window when there is one; the script's result.
int runScript(const Options& options, const std::vector<ScriptLine>& lines, Hardware& hardware,
              Program& program, Display* display) {
  ScriptContext context{options.script, options.shots, &hardware, &program};
  ScriptRunner runner(context);
  int result = 0;
  std::atomic<bool> done{false};
  // The runner gets its own thread because display->run() occupies the calling one. The result
  // needs no atomic: it is written before the thread ends and read after join().
  std::thread player([&] {
    result = runner.run(lines);
    done = true;
  });
  if (display != nullptr && display->run(done)) {
    fprintf(stderr, "player-sim: the window was closed\n");
    // With the program stopped, the runner's check of the program fails the current line, so
    // join() does not have to wait for the rest of the script.
    program.stop();
  }
  player.join();
  return result;
}

// Without a script. Headless: until the program ends. In a window: until the window is
// closed, so a powered-off device stays on screen (dark) with its last state.
void runFree(Hardware& hardware, Program& program, Display* display) {
  const bool windowed = display != nullptr;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    // Keeps the message to one per end of the program, although the loop passes here every 20 ms;
    // it is cleared once a program runs again, so the next end is told too.
    bool told = false;
    while (!done) {
      // An interrupt ends both modes, while the end of the program ends just the headless one.
      if (gInterrupted || (!windowed && program.hasEnded())) break;
      if (windowed && program.hasEnded() && !told) {
        told = true;
        const bool off = isPoweredOff(hardware, program);
        fprintf(stderr, "player-sim: %s; close the window to end%s\n",
                off ? "powered off" : "the program ended",
                off ? " (P powers the device on again)" : "");
      }
      if (!program.hasEnded()) told = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    done = true;
  });
  if (windowed) {
    display->run(done);
  } else {
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After the window is closed the watcher may still be looping; without this, join() would never
  // return.
  done = true;
  watcher.join();
}

// How the run ended, said on standard error; the exit code.
int finish(Hardware& hardware, Program& program, bool scripted, int result) {
  // Has to be read before stop(), after which a program that was still running could not be told
  // from one that ended by itself.
  const bool endedByItself = program.hasEnded();
  program.stop();
  if (isPoweredOff(hardware, program)) {
    fprintf(stderr, "player-sim: powered off\n");
  } else if (endedByItself) {
    fprintf(stderr, "player-sim: the program ended (%s)\n", program.describeEnd().c_str());
    // In a free run a crash or a nonzero exit code becomes 1, for example an exit code of 3. In a
    // scripted run the script's result stands, and a power-off is handled above and never gets
    // here.
    if (!scripted && !(WIFEXITED(program.status()) && WEXITSTATUS(program.status()) == 0)) {
      return 1;
    }
  }
  return result;
}

// The hardware that follows what the player writes, on its own thread while it lives.
class HardwareFollower {
 public:
  explicit HardwareFollower(Hardware& hardware)
      : mThread([this, &hardware] {
          while (!mStop) {
            hardware.followMux();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }) {}
  // Waits for the thread, which takes at most the rest of a 50 ms sleep and one followMux() call.
  // The thread uses the hardware by reference, so the follower must be destroyed before it.
  ~HardwareFollower() {
    mStop = true;
    mThread.join();
  }
  HardwareFollower(const HardwareFollower&) = delete;
  HardwareFollower& operator=(const HardwareFollower&) = delete;

 private:
  // Declared before mThread because members are initialised in this order and the thread reads the
  // flag as soon as it starts.
  std::atomic<bool> mStop{false};
  std::thread mThread;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  switch (parse(argc, argv, options, error)) {
    case Parsed::Help:
      fputs(kUsage, stdout);
      return 0;
    case Parsed::Version:
      printf("player-sim %s\n", ZELIO_VERSION);
      return 0;
    case Parsed::Wrong:
      fprintf(stderr, "player-sim: %s\nplayer-sim --help prints the usage\n", error.c_str());
      return 2;
    case Parsed::Run:
      break;
  }
  std::string root;
  std::vector<ScriptLine> lines;
  if (const int failed = prepare(options, root, lines); failed != 0) return failed;

  Hardware hardware(root);
  Program program;
  if (!powerOn(options, root, hardware, program)) return 1;
  signal(SIGINT, onSignal);
  signal(SIGTERM, onSignal);
  // Writing to a pipe whose reader has gone then fails with EPIPE instead of killing the
  // simulator.
  signal(SIGPIPE, SIG_IGN);
  // Declared after the hardware, hence destroyed before it on every return below.
  HardwareFollower follower(hardware);

  std::unique_ptr<Display> display;
  if (!options.headless) {
    display = std::make_unique<Display>(hardware, program);
    // True without a script; during a script, powering on again is left to its restart command.
    display->setPowerKeyRestarts(options.script.empty());
    if (!display->open(error)) {
      fprintf(stderr, "player-sim: %s (use --headless without a display)\n", error.c_str());
      // The program is already running at this point, so it has to be stopped before leaving.
      program.stop();
      return 1;
    }
  }
  const bool scripted = !options.script.empty();
  int result = 0;
  if (scripted) {
    result = runScript(options, lines, hardware, program, display.get());
  } else {
    runFree(hardware, program, display.get());
  }
  return finish(hardware, program, scripted, result);
}
