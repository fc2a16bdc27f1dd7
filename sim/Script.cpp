/*
 * Reads a script with one command per line and plays it against the simulated device. loadScript
 * splits each line into words and checks them against the command table, so the handlers index and
 * convert their arguments without checking again. run then looks each command up in the same table
 * and calls its handler, until one fails or quit is reached. Waiting handlers poll in short steps
 * and watch the program as well, so a crash ends a wait early. Between commands the runner carries
 * the log cursor and whether a power-off was expected.
 */
#include "Script.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "Frame.h"
#include "Hardware.h"
#include "Program.h"

namespace zelio::sim {

namespace {

using Clock = std::chrono::steady_clock;

// The default bound of the waiting commands: a wait lasts only until its condition holds, so
// the bound only decides how soon a failure is reported; it allows for sanitizer builds on
// a loaded machine.
constexpr int kDefaultExpectMs = 20000;
constexpr int kTapMs = 50;
constexpr int kKeyHoldMs = 50;
constexpr int kSwipeStepMs = 10;
// The longest sleep between two looks at a condition, and so roughly how late a wait notices it or
// a crash.
constexpr int kPollMs = 10;
constexpr int kSettleQuietMs = 300;

// The limit of nine characters keeps the value within an int: 999999999 fits, and longer text is
// refused even where its value would fit. A lone "-" and a leading plus are refused too.
bool isNumber(const std::string& word) {
  if (word.empty() || word.size() > 9) return false;
  size_t start = word[0] == '-' ? 1 : 0;
  if (start == word.size()) return false;
  for (size_t i = start; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
  }
  return true;
}

// Needs a word that isNumber accepted, as stoi throws on text such as "abc".
int number(const std::string& word) { return std::stoi(word); }

// An input device write that failed.
bool sent(bool ok, std::string& error) {
  // ok is handed on unchanged, so handlers can chain writes and pauses with && and stop at the
  // first failure.
  if (!ok) error = "the input device could not be written";
  return ok;
}

// Needs at least one word. The order matters: the argument count is checked first, so the later
// checks can read words[1] and words[2] where a command requires them.
bool checkLine(const std::vector<std::string>& words, std::string& error) {
  const auto found = ScriptRunner::commands().find(words[0]);
  if (found == ScriptRunner::commands().end()) {
    error = "unknown command \"" + words[0] + "\"";
    return false;
  }
  const ScriptRunner::Shape& shape = found->second.shape;
  const size_t args = words.size() - 1;
  if (args < shape.minArgs || args > shape.maxArgs) {
    error = "wrong number of arguments for " + words[0];
    return false;
  }
  for (size_t index : shape.numbers) {
    // Shape positions count from the first argument, so position 1 is words[2]. An optional number
    // that was left out is skipped: "key 161" has one argument, and its position 1 is not looked
    // at.
    if (index < args && !isNumber(words[index + 1])) {
      error = words[0] + ": \"" + words[index + 1] + "\" is not a number";
      return false;
    }
  }
  const std::string& command = words[0];
  if (command == "card") {
    const bool insert = words[1] == "insert" && args == 3;
    const bool remove = words[1] == "remove" && args == 2;
    // The table allows two or three arguments for either form; the exact count depends on the
    // word. "card insert 1" passes the table's range and is refused here for its lacking folder.
    if (!insert && !remove) {
      error = "card takes \"insert N DIR\" or \"remove N\"";
      return false;
    }
  } else if (command == "usb-storage" && !(words[1] == "insert" && args == 2) &&
             !(words[1] == "remove" && args == 1)) {
    error = "usb-storage takes \"insert DIR\" or \"remove\"";
    return false;
  } else if (command == "usb-audio" && words[1] != "attach" && words[1] != "detach") {
    error = "usb-audio takes attach or detach";
    return false;
  } else if (command == "usb" && words[1] != "connect" && words[1] != "disconnect") {
    error = "usb takes connect or disconnect";
    return false;
  } else if (command == "battery" && args == 2 && words[2] != "charging" &&
             words[2] != "discharging") {
    error = "battery takes charging or discharging";
    return false;
  } else if (command == "expect-log" || command == "expect-file") {
    try {
      // Compiled only to report a bad pattern while the script loads. The handlers compile it
      // again without catching regex_error.
      std::regex check(words[command == "expect-log" ? 1 : 2]);
    } catch (const std::regex_error& failure) {
      error = std::string("bad regular expression: ") + failure.what();
      return false;
    }
  } else if (command == "screenshot" && words[1].find('/') != std::string::npos) {
    error = "a screenshot name is a file name, without folders";
    return false;
  }
  return true;
}

}  // namespace

// Quotes may open and close inside a word, so a"b c"d is the single word ab cd, and "" is an empty
// word. A blank or comment line succeeds with no words.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // A # starts a comment only where a word would begin, so a#b stays one word. Carriage returns
    // count as blanks, which lets files with CRLF line ends load.
    if (i >= line.size() || line[i] == '#') return true;
    std::string word;
    bool quoted = false;
    while (i < line.size()) {
      const char c = line[i];
      if (quoted) {
        // Within quotes a backslash escapes only a quote or another backslash. Before other
        // characters it stays in the word, so "\d+" reaches the regular expression unchanged.
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
          continue;
        }
        if (c == '"')
          quoted = false;
        else
          word += c;
        ++i;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') break;
      if (c == '"')
        quoted = true;
      else
        word += c;
      ++i;
    }
    if (quoted) {
      error = "unterminated quote";
      return false;
    }
    words.push_back(word);
  }
}

// Gives up at the first bad line; lines then still holds the good ones before it.
bool loadScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the script " + path + ": " + strerror(errno);
    return false;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    ScriptLine line;
    line.number = number;
    std::string problem;
    if (!splitWords(text, line.words, problem) ||
        (!line.words.empty() && !checkLine(line.words, problem))) {
      error = path + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
    // Lines without words are dropped because run and runLine read words[0]. The stored number
    // still counts them, so messages point at the right place in the file.
    if (!line.words.empty()) lines.push_back(std::move(line));
  }
  return true;
}

ScriptRunner::ScriptRunner(ScriptContext context) : mContext(std::move(context)) {}

bool ScriptRunner::poweredOff() const {
  // The power record counts only once the program has ended, so a shutdown still under way is not
  // yet a power-off.
  if (!mContext.program->hasEnded()) return false;
  std::string power;
  return mContext.hardware->readDeviceFile("/sim/power", power) && power.rfind("poweroff", 0) == 0;
}

// Fails only for an end without a power-off. Waits therefore carry on while the device is off, and
// the log and files can still be examined.
bool ScriptRunner::checkProgram(std::string& error) {
  if (!mContext.program->hasEnded() || poweredOff()) return true;
  error = "the program ended (" + mContext.program->describeEnd() + ")";
  return false;
}

// Stricter than checkProgram: a power-off fails here too, since nothing is left to react to the
// hardware.
bool ScriptRunner::needsProgram(std::string& error) {
  if (!mContext.program->hasEnded()) return true;
  if (poweredOff()) {
    error = "the program powered the device off";
    return false;
  }
  return checkProgram(error);
}

bool ScriptRunner::pause(int ms, std::string& error) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Checked ahead of the time, so even a pause of 0 looks at the program once. A pause of 25 ms
    // sleeps about 10, 10 and 5 ms with a check before each sleep.
    if (!checkProgram(error)) return false;
    const auto now = Clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(
        std::min<Clock::duration>(end - now, std::chrono::milliseconds(kPollMs)));
  }
}

// Returns 0 when the whole script held, or 1 at the first failure, which is printed with the
// script's name and line.
int ScriptRunner::run(const std::vector<ScriptLine>& lines) {
  for (const ScriptLine& line : lines) {
    std::string error;
    if (!runLine(line, error)) {
      std::string text;
      for (const std::string& word : line.words) text += (text.empty() ? "" : " ") + word;
      fprintf(stderr, "player-sim: %s:%d: \"%s\" failed: %s\n", mContext.scriptName.c_str(),
              line.number, text.c_str(), error.c_str());
      return 1;
    }
    // quit leaves the loop only; the checks below still decide the result.
    if (line.words[0] == "quit") break;
  }
  // checkProgram accepts a power-off, so one that no expect-poweroff claimed has to be caught
  // here.
  if (poweredOff() && !mExpectedPowerOff) {
    fprintf(stderr, "player-sim: %s: the program powered the device off unexpectedly\n",
            mContext.scriptName.c_str());
    return 1;
  }
  std::string error;
  if (!checkProgram(error)) {
    fprintf(stderr, "player-sim: %s: %s\n", mContext.scriptName.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

// The script language: a command's arguments (checked when the script is read) and the
// member that runs it. The commands that play the hardware need a running program.
const std::map<std::string, ScriptRunner::Command>& ScriptRunner::commands() {
  // Each row gives the fewest and most arguments, the positions of the numeric ones, whether the
  // program must be running, and the handler. "swipe" takes exactly five arguments, all numbers,
  // while SIZE_MAX leaves "uevent" without an upper bound. Fixed words such as insert or attach
  // are not part of a row; checkLine tests those.
  static const std::map<std::string, Command> table = {
      {"wait", {{1, 1, {0}}, false, &ScriptRunner::wait}},
      {"quit", {{0, 0, {}}, false, &ScriptRunner::quit}},
      {"screenshot", {{1, 1, {}}, false, &ScriptRunner::screenshot}},
      {"settle", {{0, 2, {0, 1}}, false, &ScriptRunner::settle}},
      {"expect-log", {{1, 2, {1}}, false, &ScriptRunner::expectLog}},
      {"expect-file", {{2, 3, {2}}, false, &ScriptRunner::expectFile}},
      {"expect-poweroff", {{0, 1, {0}}, false, &ScriptRunner::expectPowerOff}},
      {"restart", {{0, 0, {}}, false, &ScriptRunner::restart}},
      {"tap", {{2, 2, {0, 1}}, true, &ScriptRunner::tap}},
      {"touch", {{2, 2, {0, 1}}, true, &ScriptRunner::touch}},
      {"move", {{2, 2, {0, 1}}, true, &ScriptRunner::move}},
      {"release", {{0, 0, {}}, true, &ScriptRunner::release}},
      {"swipe", {{5, 5, {0, 1, 2, 3, 4}}, true, &ScriptRunner::swipe}},
      {"key", {{1, 2, {0, 1}}, true, &ScriptRunner::key}},
      {"uevent", {{1, SIZE_MAX, {}}, true, &ScriptRunner::uevent}},
      {"card", {{2, 3, {1}}, true, &ScriptRunner::card}},
      {"headset", {{1, 1, {0}}, true, &ScriptRunner::headset}},
      {"usb-storage", {{1, 2, {}}, true, &ScriptRunner::usbStorage}},
      {"usb-audio", {{1, 1, {}}, true, &ScriptRunner::usbAudio}},
      {"optical", {{1, 1, {0}}, true, &ScriptRunner::optical}},
      {"usb", {{1, 1, {}}, true, &ScriptRunner::usb}},
      {"battery", {{1, 2, {0}}, true, &ScriptRunner::battery}},
  };
  return table;
}

bool ScriptRunner::runLine(const ScriptLine& line, std::string& error) {
  const auto found = commands().find(line.words[0]);
  if (found == commands().end()) {
    error = "unknown command";
    return false;
  }
  const Command& command = found->second;
  // Tested before the handler runs, so a hardware command changes nothing once the program has
  // ended.
  if (command.needsProgram && !needsProgram(error)) return false;
  return (this->*command.run)(line.words, error);
}

bool ScriptRunner::wait(const Words& w, std::string& error) { return pause(number(w[1]), error); }

bool ScriptRunner::quit(const Words&, std::string& error) { return checkProgram(error); }

bool ScriptRunner::screenshot(const Words& w, std::string& error) {
  FrameReader reader(mContext.hardware->root());
  reader.poll();
  std::string name = w[1];
  // "menu" becomes "menu.png", while "menu.png" stays as it is.
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) name += ".png";
  return writePng(mContext.shotsDir + "/" + name, reader.screen(), kScreenWidth, kScreenHeight,
                  error);
}

// Succeeds when the frame number has stayed the same for the quiet time. With the default of 300
// ms and the last new frame at 1000 ms, it returns at about 1300 ms. The timeout has to be longer
// than the quiet time for this to be reached.
bool ScriptRunner::settle(const Words& w, std::string& error) {
  const int quiet = w.size() > 1 ? number(w[1]) : kSettleQuietMs;
  const int timeout = w.size() > 2 ? number(w[2]) : kDefaultExpectMs;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout);
  FrameReader reader(mContext.hardware->root());
  reader.poll();
  uint32_t frame = reader.frameNumber();
  auto changed = Clock::now();
  for (;;) {
    if (!checkProgram(error)) return false;
    reader.poll();
    const auto now = Clock::now();
    // While there is no frame at all the quiet time keeps starting over, so a screen not yet drawn
    // does not pass as settled.
    if (reader.frameNumber() != frame || !reader.hasFrame()) {
      frame = reader.frameNumber();
      changed = now;
    } else if (now - changed >= std::chrono::milliseconds(quiet)) {
      return true;
    }
    if (now >= end) {
      error = "the screen still changed after " + std::to_string(timeout) + " ms";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// Expectations match in log order. A match moves the cursor behind its line, so with a match at
// index 7 the next expect-log starts at 8 and cannot use that line or an earlier one again. A
// timeout leaves the cursor where it was.
bool ScriptRunner::expectLog(const Words& w, std::string& error) {
  const std::regex pattern(w[1]);
  const int timeout = w.size() > 2 ? number(w[2]) : kDefaultExpectMs;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout);
  size_t from = mLogCursor;  // the lines before it are looked at already
  for (;;) {
    // On a miss this moves from to the end of the lines seen, so the next poll tests only new
    // ones.
    const long found = mContext.program->log().find(pattern, from, &from);
    if (found >= 0) {
      mLogCursor = static_cast<size_t>(found) + 1;
      return true;
    }
    if (Clock::now() >= end) {
      error = "no log line matched within " + std::to_string(timeout) + " ms";
      return false;
    }
    // A crash fails at once; after a power-off the log still gets its last lines.
    if (!checkProgram(error)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool ScriptRunner::expectFile(const Words& w, std::string& error) {
  const std::regex pattern(w[2]);
  const int timeout = w.size() > 3 ? number(w[3]) : kDefaultExpectMs;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout);
  std::string text;
  bool exists = false;
  for (;;) {
    exists = mContext.hardware->readDeviceFile(w[1], text);
    // Looked at before the deadline is tested, so a timeout of 0 still gets one look.
    if (exists && std::regex_search(text, pattern)) return true;
    if (Clock::now() >= end) break;
    if (!checkProgram(error)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  // Tells a file that never matched from one that was absent, going by the last look.
  error = exists ? "the file holds \"" + text + "\" after " + std::to_string(timeout) + " ms"
                 : "the file does not exist after " + std::to_string(timeout) + " ms";
  return false;
}

bool ScriptRunner::expectPowerOff(const Words& w, std::string& error) {
  const int timeout = w.size() > 1 ? number(w[1]) : kDefaultExpectMs;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout);
  // Ends on a crash as well; only the power record read afterwards tells the two apart.
  while (!mContext.program->hasEnded()) {
    if (Clock::now() >= end) {
      error = "the program still runs after " + std::to_string(timeout) + " ms";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  if (!poweredOff()) {
    error = "the program ended without a power-off (" + mContext.program->describeEnd() + ")";
    return false;
  }
  // run and restart both read this: without it, run reports the power-off as a failure and restart
  // refuses to go on.
  mExpectedPowerOff = true;
  return true;
}

bool ScriptRunner::restart(const Words&, std::string& error) {
  if (!mContext.program->hasEnded()) {
    error = "the device is still on";
    return false;
  }
  if (!poweredOff()) return checkProgram(error);  // a crash is no power-off
  if (!mExpectedPowerOff) {
    error = "the power-off was not expected (expect-poweroff comes before restart)";
    return false;
  }
  if (!powerOnAgain(*mContext.hardware, *mContext.program, error)) return false;
  // The next power-off needs an expect-poweroff of its own. The log cursor is kept, because the
  // restarted program adds to the same log book.
  mExpectedPowerOff = false;
  return true;
}

bool ScriptRunner::tap(const Words& w, std::string& error) {
  TouchScreen& screen = mContext.hardware->touch();
  // The release is sent only when the pause succeeded, so a crash during the tap is reported as
  // the program's end.
  return sent(screen.press(number(w[1]), number(w[2])), error) && pause(kTapMs, error) &&
         sent(screen.release(), error);
}

bool ScriptRunner::touch(const Words& w, std::string& error) {
  return sent(mContext.hardware->touch().press(number(w[1]), number(w[2])), error);
}

bool ScriptRunner::move(const Words& w, std::string& error) {
  TouchScreen& screen = mContext.hardware->touch();
  // Without a touch down there is nothing to move, so a script has to use touch first; tap and
  // swipe send their own release.
  if (!screen.isPressed()) {
    error = "no touch is down";
    return false;
  }
  return sent(screen.move(number(w[1]), number(w[2])), error);
}

bool ScriptRunner::release(const Words&, std::string& error) {
  TouchScreen& screen = mContext.hardware->touch();
  if (!screen.isPressed()) {
    error = "no touch is down";
    return false;
  }
  return sent(screen.release(), error);
}

bool ScriptRunner::swipe(const Words& w, std::string& error) {
  TouchScreen& screen = mContext.hardware->touch();
  const int x1 = number(w[1]), y1 = number(w[2]), x2 = number(w[3]), y2 = number(w[4]);
  const int ms = std::max(0, number(w[5]));
  // One step for every 10 ms and at least one, which also keeps the divisions below from dividing
  // by zero. 25 ms gives 2 steps of 12 ms each, the remainder being dropped; 0 ms gives a single
  // step without a wait.
  const int steps = std::max(1, ms / kSwipeStepMs);
  if (!sent(screen.press(x1, y1), error)) return false;
  for (int i = 1; i <= steps; ++i) {
    if (!pause(ms / steps, error)) return false;
    // Multiplying before dividing keeps the fraction until the end: from 0 to 5 in 10 steps, x
    // runs 0, 1, 1, 2 and so on, and the last step lands exactly on x2, y2.
    const int x = x1 + (x2 - x1) * i / steps, y = y1 + (y2 - y1) * i / steps;
    if (!sent(screen.move(x, y), error)) return false;
  }
  return sent(screen.release(), error);
}

bool ScriptRunner::key(const Words& w, std::string& error) {
  Hardware& hardware = *mContext.hardware;
  const int code = number(w[1]);
  const int hold = w.size() > 2 ? number(w[2]) : kKeyHoldMs;
  return sent(hardware.keys().press(code), error) && pause(hold, error) &&
         sent(hardware.keys().release(code), error);
}

bool ScriptRunner::uevent(const Words& w, std::string& error) {
  // w[1] is the header. With no values given, begin() + 2 equals end() and the list is empty.
  const std::vector<std::string> values(w.begin() + 2, w.end());
  return mContext.hardware->sendUevent(w[1], values, Hardware::ueventTimeoutMs(), error);
}

// A relative folder lies below the device root, so one script serves any root.
std::string ScriptRunner::folder(const std::string& dir) const {
  return dir.starts_with("/") ? dir : mContext.hardware->root() + "/" + dir;
}

bool ScriptRunner::card(const Words& w, std::string& error) {
  Hardware& hardware = *mContext.hardware;
  // The card goes in while the program runs, so it is announced with a uevent for the hotplug
  // listener.
  if (w[1] == "insert") return hardware.insertCard(number(w[2]), folder(w[3]), true, error);
  return hardware.removeCard(number(w[2]), error);
}

bool ScriptRunner::headset(const Words& w, std::string& error) {
  return mContext.hardware->setHeadset(number(w[1]), error);
}

bool ScriptRunner::usbStorage(const Words& w, std::string& error) {
  Hardware& hardware = *mContext.hardware;
  // w[2] exists only for insert, so folder must stay inside that branch.
  return w[1] == "insert" ? hardware.insertUsbStorage(folder(w[2]), error)
                          : hardware.removeUsbStorage(error);
}

bool ScriptRunner::usbAudio(const Words& w, std::string& error) {
  // checkLine let only attach and detach through, so whatever is not attach means detach.
  return mContext.hardware->attachUsbAudio(w[1] == "attach", error);
}

bool ScriptRunner::optical(const Words& w, std::string& error) {
  return mContext.hardware->setOptical(number(w[1]), error);
}

bool ScriptRunner::usb(const Words& w, std::string& error) {
  return mContext.hardware->setUsbConnected(w[1] == "connect", error);
}

bool ScriptRunner::battery(const Words& w, std::string& error) {
  std::string status = "Discharging";
  // The script's lower-case word becomes the kernel's spelling. Without the word, the battery
  // counts as discharging: "battery 40" sets level 40 and "Discharging".
  if (w.size() > 2) status = w[2] == "charging" ? "Charging" : "Discharging";
  return mContext.hardware->setBattery(number(w[1]), status, error);
}

}  // namespace zelio::sim
