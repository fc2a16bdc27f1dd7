#pragma once

// The window: the screen the program presents, a panel beside it with the hardware state
// the program wrote (volume register, mutes, backlight, USB multiplexer) and what the
// simulator plays (cards, headset, USB, battery). Mouse presses and drags on the screen
// become touches; keyboard keys become the device's keys, and 1 and 2 take the card of
// that slot out or put it (back) in.

#include <atomic>
#include <memory>
#include <string>

namespace zelio::sim {

class Hardware;
class Program;

// The device key for an SDL key code, or 0.
int deviceKeyFor(int sdlKey);

class Display {
 public:
  Display(Hardware& hardware, Program& program);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool open(std::string& error);
  // Whether the power key powers a powered-off device on again (not while a script
  // drives the device: the script does that with its restart command).
  void setPowerKeyRestarts(bool restarts);
  // Shows the screen until the window is closed (returns true) or `done` is set (false).
  bool run(const std::atomic<bool>& done);

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace zelio::sim
