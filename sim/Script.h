#pragma once

// Scripts that drive a simulated session, one command per line ('#' starts a comment):
//   wait MS                      tap X Y        touch X Y      move X Y      release
//   swipe X1 Y1 X2 Y2 MS         key CODE [HOLD_MS]            uevent HEADER [KEY=VALUE...]
//   card insert N DIR            card remove N  (1 internal, 2 external card)
//   headset STATE                usb connect    usb disconnect
//   usb-storage insert DIR       usb-storage remove            usb-audio attach|detach
//   optical STATE                (the optical output's cable, polled by the player)
//   battery LEVEL [charging|discharging]        screenshot NAME
//   settle [QUIET_MS] [TIMEOUT_MS]  (until a frame is shown and no new one came for
//                                    QUIET_MS, default 300)
//   expect-log REGEX [TIMEOUT_MS]               expect-file PATH REGEX [TIMEOUT_MS]
//   expect-poweroff [TIMEOUT_MS] restart (powers the device on again after a power-off)
//   quit
// A relative DIR lies below the device root. Arguments are separated by blanks; double quotes keep blanks inside one argument (\" and
// \\ escape). expect-log searches the program's log from the line after the previous
// match, so successive expectations also check the order of the lines.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zelio::sim {

class Hardware;
class Program;

struct ScriptLine {
  int number = 0;
  std::vector<std::string> words;  // command first
};

// Splits one line into words; false (with `error`) for an unterminated quote.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// Reads and checks a whole script before anything runs: every command known, with the
// right arguments. On failure `error` names the line.
bool loadScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error);

struct ScriptContext {
  std::string scriptName;
  std::string shotsDir;
  Hardware* hardware = nullptr;
  Program* program = nullptr;
};

// Runs the lines in order. Returns 0 when every line succeeded, else 1 after printing
// which line failed. The program's end is checked at every step: a crash fails the line
// being run, a power-off must be expected with expect-poweroff.
class ScriptRunner {
 public:
  explicit ScriptRunner(ScriptContext context);
  int run(const std::vector<ScriptLine>& lines);
  // Whether an expect-poweroff line saw the program power the device off.
  bool expectedPowerOff() const { return mExpectedPowerOff; }

  using Words = std::vector<std::string>;
  // The shape of a command: how many arguments and which of them must be numbers.
  struct Shape {
    size_t minArgs;
    size_t maxArgs;  // SIZE_MAX: any
    std::vector<size_t> numbers;
  };
  // One command of the language: its arguments and the member that runs it (words[0] is
  // the command; the arguments were checked when the script was read).
  struct Command {
    Shape shape;
    bool needsProgram;  // plays the hardware for a running program
    bool (ScriptRunner::*run)(const Words& words, std::string& error);
  };
  // Every command, by name.
  static const std::map<std::string, Command>& commands();

 private:
  bool runLine(const ScriptLine& line, std::string& error);
  bool wait(const Words& w, std::string& error);
  bool quit(const Words& w, std::string& error);
  bool screenshot(const Words& w, std::string& error);
  bool settle(const Words& w, std::string& error);
  bool expectLog(const Words& w, std::string& error);
  bool expectFile(const Words& w, std::string& error);
  bool expectPowerOff(const Words& w, std::string& error);
  bool restart(const Words& w, std::string& error);
  bool tap(const Words& w, std::string& error);
  bool touch(const Words& w, std::string& error);
  bool move(const Words& w, std::string& error);
  bool release(const Words& w, std::string& error);
  bool swipe(const Words& w, std::string& error);
  bool key(const Words& w, std::string& error);
  bool uevent(const Words& w, std::string& error);
  bool card(const Words& w, std::string& error);
  bool headset(const Words& w, std::string& error);
  bool usbStorage(const Words& w, std::string& error);
  bool usbAudio(const Words& w, std::string& error);
  bool optical(const Words& w, std::string& error);
  bool usb(const Words& w, std::string& error);
  bool battery(const Words& w, std::string& error);
  std::string folder(const std::string& dir) const;
  // Sleeps, failing early when the program ends unexpectedly.
  bool pause(int ms, std::string& error);
  bool checkProgram(std::string& error);
  bool needsProgram(std::string& error);
  bool poweredOff() const;

  ScriptContext mContext;
  size_t mLogCursor = 0;
  bool mExpectedPowerOff = false;
};

}  // namespace zelio::sim
