/*
 * Runs the simulator's SDL window: the device's frame at the left, a text panel at the right, with
 * mouse and keyboard events turned into touches, keys and card changes on Hardware. Display::run()
 * is the loop: it hands waiting events to Impl::handle(), polls the FrameReader, lets readState()
 * rebuild the panel text about every 200 ms and calls render() when the dirty flag is set.
 * readState() also sets backlight and poweredOff, which render() uses to dim or black out the
 * frame. open() must succeed before run(), because drawing needs the window, renderer and texture
 * made there.
 */
#include "Display.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Font.h"
#include "Frame.h"
#include "Hardware.h"
#include "Program.h"

namespace zelio::sim {

namespace {

constexpr int kPanelWidth = 260;
constexpr int kWindowWidth = kScreenWidth + kPanelWidth;
constexpr int kTextScale = 2;
// 22 pixels a line. render() starts at y = 12, so a 36th line begins at 12 + 35 * 22 = 782 and its
// 14-pixel glyphs still end inside the 800-pixel height.
constexpr int kLineHeight = (kGlyphHeight + 4) * kTextScale;
constexpr int kStateRefreshMs = 200;
constexpr int kBacklightLow = 30;
constexpr int kBacklightHigh = 201;
constexpr int kDimmest = 90;  // colour scale at the lowest backlight level
// Characters that fit on a panel line.
constexpr size_t kPanelColumns = (kPanelWidth - 20) / ((kGlyphWidth + 1) * kTextScale);

// SDL objects must go back through SDL's own destroy functions. unique_ptr skips the deleter for a
// null pointer, so an open() that stopped halfway is cleaned up the same way as a complete one.
struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// Device files usually end in a newline, which would spoil the comparison with "1", "2" and "3" in
// readState() and count towards the width of a panel line.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// Panel lines longer than the panel is wide go on in the next line, indented, broken at a
// blank where there is one ("BATTERY 80" above "  DISCHARGING", not "BATTERY 80 DISCHARGI").
std::vector<std::string> wrapped(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    while (line.size() > kPanelColumns) {
      // A blank at index 20 counts as well: the 20 characters before it fill the line exactly.
      size_t cut = line.rfind(' ', kPanelColumns);
      // A blank at index 0 or 1 may be the indent added below. Cutting there would put the same
      // text back behind a new indent and loop forever; a hard cut at 20 takes 20 characters away
      // and adds 2, so the line shrinks on every turn.
      if (cut == std::string::npos || cut <= 2) cut = kPanelColumns;
      out.push_back(line.substr(0, cut));
      line = "  " + line.substr(line[cut] == ' ' ? cut + 1 : cut);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

// Several host keys may stand for one device key; the equals key is included because plus shares
// it on common layouts. The result 0 tells handle() to ignore the key.
int deviceKeyFor(int sdlKey) {
  switch (sdlKey) {
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return KEY_CODE_VOLUME_DOWN;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      return KEY_CODE_VOLUME_UP;
    case SDLK_p:
    case SDLK_ESCAPE:
      return KEY_CODE_POWER;
    case SDLK_LEFT:
      return KEY_CODE_PREVIOUS;
    case SDLK_SPACE:
      return KEY_CODE_PLAY_PAUSE;
    case SDLK_RIGHT:
      return KEY_CODE_NEXT;
    default:
      return 0;
  }
}

// Member order matters: members are destroyed in reverse, so the texture goes before its renderer
// and the renderer before its window. hardware and program are references and must outlive the
// display.
struct Display::Impl {
  Impl(Hardware& hardware, Program& program)
      : hardware(hardware), program(program), frames(hardware.root()) {}

  bool open(std::string& error);
  void handle(const SDL_Event& event);
  void readState();
  void toggleCard(int slot);
  void restart();
  void render();
  void drawText(int x, int y, const std::string& text, SDL_Color color);
  void saveWindow(const char* path);

  Hardware& hardware;
  Program& program;
  FrameReader frames;
  bool sdlStarted = false;
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
  std::unique_ptr<SDL_Texture, TextureDeleter> screen;
  std::vector<std::string> panel;
  const std::vector<uint32_t> black = std::vector<uint32_t>(kFramePixels, 0xFF000000);
  int backlight = kBacklightHigh;
  bool poweredOff = false;
  bool powerKeyRestarts = false;
  std::set<int> heldKeys;  // a powered-off device shows a dark screen
  bool closed = false;
  bool dirty = true;
};

bool Display::Impl::open(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL: ") + SDL_GetError();
    return false;
  }
  sdlStarted = true;
  // Fit the 800-pixel-high device into smaller displays, keeping its proportions.
  int height = kScreenHeight;
  SDL_DisplayMode mode;
  // On a desktop 768 pixels high the window becomes 688 high and 740 * 688 / 800 = 636 wide. The
  // height never goes below 400, and if SDL cannot tell the desktop's mode it stays 800.
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0 && mode.h - 80 < height) {
    height = std::max(400, mode.h - 80);
  }
  const int width = kWindowWidth * height / kScreenHeight;
  window.reset(SDL_CreateWindow("player-sim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE));
  if (!window) {
    error = std::string("SDL window: ") + SDL_GetError();
    return false;
  }
  renderer.reset(SDL_CreateRenderer(window.get(), -1, 0));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer) {
    error = std::string("SDL renderer: ") + SDL_GetError();
    return false;
  }
  // Mouse positions arrive in device pixels whatever the window's size.
  SDL_RenderSetLogicalSize(renderer.get(), kWindowWidth, kScreenHeight);
  // ARGB8888 is the layout of the frame's 0xAARRGGBB words, so render() can upload a frame without
  // converting it. Streaming access suits a texture whose content is replaced often.
  screen.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight));
  if (!screen) {
    error = std::string("SDL texture: ") + SDL_GetError();
    return false;
  }
  return true;
}

void Display::Impl::handle(const SDL_Event& event) {
  TouchScreen& touch = hardware.touch();
  switch (event.type) {
    case SDL_QUIT:
      closed = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      // A touch can start on the device's screen only; a click on the panel, from x = 480 on, does
      // nothing.
      if (event.button.button == SDL_BUTTON_LEFT && event.button.x >= 0 &&
          event.button.x < kScreenWidth && event.button.y >= 0 && event.button.y < kScreenHeight) {
        touch.press(event.button.x, event.button.y);
      }
      break;
    case SDL_MOUSEMOTION:
      if (touch.isPressed()) {
        // A drag that leaves the screen goes on at its edge, so x = 600 is sent as 479. The
        // program therefore never gets a move outside its 480 x 800 pixels, and the release is
        // accepted wherever the button comes up.
        touch.move(std::clamp(event.motion.x, 0, kScreenWidth - 1),
                   std::clamp(event.motion.y, 0, kScreenHeight - 1));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT && touch.isPressed()) touch.release();
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is the framework's job (the kernel reports presses and releases).
      if (event.key.repeat != 0) break;
      const int sym = event.key.keysym.sym;
      if (sym == SDLK_1 || sym == SDLK_2) {
        if (event.type == SDL_KEYDOWN) toggleCard(sym == SDLK_1 ? 1 : 2);
        break;
      }
      const int code = deviceKeyFor(sym);
      if (code == 0) break;
      // With the program ended there is nobody to read the key, so a press starts it again
      // instead. The break keeps both press and release from the key pad as long as the program
      // counts as ended.
      if (code == KEY_CODE_POWER && powerKeyRestarts && program.hasEnded()) {
        if (event.type == SDL_KEYDOWN) restart();
        break;
      }
      if (event.type == SDL_KEYDOWN)
        hardware.keys().press(code);
      else
        hardware.keys().release(code);
      break;
    }
    case SDL_WINDOWEVENT:
      dirty = true;
      break;
    default:
      break;
  }
}

// Runs on the window's own loop: while the uevent waits for its listener, no events are handled
// and nothing is drawn.
void Display::Impl::toggleCard(int slot) {
  std::string error;
  if (!hardware.toggleCard(slot, error)) fprintf(stderr, "player-sim: %s\n", error.c_str());
  dirty = true;
}

void Display::Impl::restart() {
  std::string error;
  if (powerOnAgain(hardware, program, error)) {
    fprintf(stderr, "player-sim: powered on again (pid %d)\n", static_cast<int>(program.pid()));
    // Cleared here so that the next render() shows the frame reader's screen at once, without
    // waiting for the next readState().
    poweredOff = false;
  } else {
    fprintf(stderr, "player-sim: %s\n", error.c_str());
  }
  dirty = true;
}

// Rebuilds the whole panel from the device files and marks the window dirty only if a line
// changed. backlight and poweredOff need no check of their own, because the BACKLIGHT line and the
// POWERED OFF line change along with them.
void Display::Impl::readState() {
  const auto value = [this](const char* path) {
    std::string text;
    return hardware.readDeviceFile(path, text) ? trimmed(text) : std::string("-");
  };
  std::vector<std::string> lines;
  lines.push_back("PLAYER WROTE");
  const std::string volume = value("/sys/class/codec/cs4398_volume");
  std::string volumeLine = "VOLUME " + volume;
  // The register holds left * 1000 + right: 120115 becomes "VOL L120 R115". For "-" or other text
  // without a leading number stoi throws, and the line keeps the raw value.
  try {
    const int v = std::stoi(volume);
    volumeLine = "VOL L" + std::to_string(v / 1000) + " R" + std::to_string(v % 1000);
  } catch (...) {
  }
  lines.push_back(volumeLine);
  lines.push_back("RELAY MUTE " + value("/sys/class/codec/codec_mute"));
  lines.push_back("LINE MUTE " + value("/sys/class/codec/line_mute"));
  const std::string brightness = value("/sys/devices/backlight.15/backlight/rk28_bl/brightness");
  lines.push_back("BACKLIGHT " + brightness);
  // A missing or unreadable level counts as full brightness, so the screen is not dimmed before
  // the program has written one.
  try {
    backlight = std::stoi(brightness);
  } catch (...) {
    backlight = kBacklightHigh;
  }
  const std::string mux = value("/sys/class/codec/codec_mode");
  const char* muxName = mux == "1" ? " OTG" : mux == "2" ? " XMOS H" : mux == "3" ? " XMOS D" : "";
  lines.push_back("USB MUX " + mux + muxName);
  lines.push_back("CODEC POWER " + value("/sys/class/codec/codec_power"));
  lines.push_back("FILTER " + value("/sys/class/codec/codec_filt"));
  lines.push_back("CPU " + value("/sys/devices/system/cpu/cpu0/cpufreq/scaling_min_freq") + "-" +
                  value("/sys/devices/system/cpu/cpu0/cpufreq/scaling_max_freq"));
  lines.push_back("");
  lines.push_back("HARDWARE");
  lines.push_back("HEADSET " + value("/sys/class/switch/h2w/state"));
  lines.push_back("USB " + value("/sys/class/android_usb/android0/state"));
  lines.push_back("BATTERY " + value("/sys/class/power_supply/rk-bat/capacity") + " " +
                  value("/sys/class/power_supply/rk-bat/status"));
  lines.push_back("OPTICAL " + value("/sys/class/codec/codec_spif"));
  lines.push_back(std::string("CARD 1 ") + (hardware.isCardInserted(1) ? "IN" : "-") + "  CARD 2 " +
                  (hardware.isCardInserted(2) ? "IN" : "-"));
  lines.push_back(std::string("SCREEN ") + (frames.isBlank()    ? "BLANK"
                                            : frames.hasFrame() ? "ON"
                                                                : "NO FRAME"));
  lines.push_back("FRAME " + std::to_string(frames.frameNumber()));
  poweredOff = false;
  if (program.hasEnded()) {
    std::string power;
    // The program's end alone is not a power-off: /sim/power must also begin with "poweroff".
    // Otherwise the panel says PROGRAM ENDED and the last frame stays visible.
    poweredOff = hardware.readDeviceFile("/sim/power", power) && power.rfind("poweroff", 0) == 0;
    lines.push_back(poweredOff ? "POWERED OFF" : "PROGRAM ENDED");
    if (powerKeyRestarts) lines.push_back("P POWERS ON");
  }
  lines.push_back("");
  lines.push_back("KEYS");
  lines.push_back("- + VOLUME");
  lines.push_back("P ESC POWER");
  lines.push_back("LEFT PREVIOUS");
  lines.push_back("SPACE PLAY");
  lines.push_back("RIGHT NEXT");
  lines.push_back("1 2 CARD OUT/IN");
  // Wrapping comes before the comparison because panel holds wrapped lines; comparing the raw ones
  // would report a change at every refresh whenever a line had been broken.
  lines = wrapped(lines);
  if (lines != panel) {
    panel.swap(lines);
    dirty = true;
  }
}

// Each set bit of a column byte becomes a 2 x 2 square, with bit 0 as the top row. A character
// advances x by (5 + 1) * 2 = 12 pixels, the figure kPanelColumns is based on.
void Display::Impl::drawText(int x, int y, const std::string& text, SDL_Color color) {
  SDL_SetRenderDrawColor(renderer.get(), color.r, color.g, color.b, 255);
  for (const char c : text) {
    const uint8_t* columns = glyph(c);
    for (int column = 0; column < kGlyphWidth; ++column) {
      for (int row = 0; row < kGlyphHeight; ++row) {
        if ((columns[column] >> row) & 1) {
          const SDL_Rect dot{x + column * kTextScale, y + row * kTextScale, kTextScale, kTextScale};
          SDL_RenderFillRect(renderer.get(), &dot);
        }
      }
    }
    x += (kGlyphWidth + 1) * kTextScale;
  }
}

void Display::Impl::render() {
  const std::vector<uint32_t>& pixels = poweredOff ? black : frames.screen();
  SDL_UpdateTexture(screen.get(), nullptr, pixels.data(), kScreenWidth * 4);
  // The backlight register (30 to 201) dims the panel; the screenshots keep the frame.
  const Uint8 light = static_cast<Uint8>(
      kDimmest + (255 - kDimmest) *
                     (std::clamp(backlight, kBacklightLow, kBacklightHigh) - kBacklightLow) /
                     (kBacklightHigh - kBacklightLow));
  // Backlight 100 gives 90 + 165 * 70 / 171 = 157; 30 gives 90 and 201 gives 255. The scale is
  // applied while the texture is copied, so the pixels in the frame reader are not altered.
  SDL_SetTextureColorMod(screen.get(), light, light, light);
  SDL_SetRenderDrawColor(renderer.get(), 24, 26, 30, 255);
  SDL_RenderClear(renderer.get());
  const SDL_Rect screenRect{0, 0, kScreenWidth, kScreenHeight};
  SDL_RenderCopy(renderer.get(), screen.get(), nullptr, &screenRect);
  int y = 12;
  for (const std::string& line : panel) {
    const bool heading = line == "PLAYER WROTE" || line == "HARDWARE" || line == "KEYS";
    drawText(kScreenWidth + 10, y, line,
             heading ? SDL_Color{120, 190, 255, 255} : SDL_Color{220, 220, 220, 255});
    y += kLineHeight;
  }
  SDL_RenderPresent(renderer.get());
  dirty = false;
}

Display::Display(Hardware& hardware, Program& program)
    : mImpl(std::make_unique<Impl>(hardware, program)) {}

Display::~Display() {
  // Read before the reset, which destroys the flag along with the SDL objects. SDL_Quit() must
  // come last, after the texture, renderer and window are gone.
  const bool started = mImpl->sdlStarted;
  mImpl.reset();
  if (started) SDL_Quit();
}

bool Display::open(std::string& error) { return mImpl->open(error); }

void Display::setPowerKeyRestarts(bool restarts) { mImpl->powerKeyRestarts = restarts; }

void Display::Impl::saveWindow(const char* path) {
  int width = 0;
  int height = 0;
  // The output size is in real window pixels, which differ from the logical 740 x 800 once the
  // window is scaled or resized.
  if (SDL_GetRendererOutputSize(renderer.get(), &width, &height) != 0) return;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                           width * 4) != 0) {
    return;
  }
  std::string error;
  if (!writePng(path, pixels, width, height, error))
    fprintf(stderr, "player-sim: %s\n", error.c_str());
}

bool Display::run(const std::atomic<bool>& done) {
  auto nextState = std::chrono::steady_clock::now();
  // A picture of the whole window at the end, for looking at the panel without a display.
  const char* windowShot = getenv("PLAYER_SIM_WINDOW_PNG");
  // The destructor runs on both ways out of run(), window closed or done set. It polls and reads
  // everything once more, so the picture shows the final state and not that of the last refresh.
  struct AtEnd {
    Impl* impl;
    const char* path;
    ~AtEnd() {
      if (path) {
        impl->frames.poll();
        impl->readState();
        impl->render();
        impl->saveWindow(path);
      }
    }
  } atEnd{mImpl.get(), windowShot};
  while (!done) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 16)) {
      // The queue is emptied before drawing, so a burst of mouse moves costs one render(). The 16
      // ms wait bounds how long an idle loop takes to notice done or a new frame.
      do {
        mImpl->handle(event);
      } while (SDL_PollEvent(&event));
    }
    if (mImpl->closed) return true;
    if (mImpl->frames.poll()) mImpl->dirty = true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextState) {
      mImpl->readState();
      nextState = now + std::chrono::milliseconds(kStateRefreshMs);
    }
    if (mImpl->dirty) mImpl->render();
  }
  return false;
}

}  // namespace zelio::sim
