// framework-demo in the simulator: swipes and keys go through the input FIFOs, the session
// and the application loop; the screenshots of fb0 are decoded and checked pixel by pixel.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"

extern char** environ;

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 800;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kDotOff = 0x606060;
constexpr uint32_t kBannerFill = 0x1A1A60;

using Pixels = std::vector<uint32_t>;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// An 8-bit RGB PNG as 0xRRGGBB words; empty when it cannot be read.
Pixels readPng(const std::string& path, int& width, int& height) {
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
  if (!file) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Pixels pixels;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] =
          (row[x * 3] << 16) | (row[x * 3 + 1] << 8) | row[x * 3 + 2];
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return pixels;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the command with its output in `outputPath`; returns its exit code.
int runCommand(std::vector<std::string> command, const std::string& outputPath) {
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

uint32_t at(const Pixels& pixels, int x, int y) {
  return pixels[static_cast<size_t>(y) * kWidth + x];
}

// Pixels of `colour` in the rectangle [left, right) x [top, bottom).
int countColour(const Pixels& pixels, int left, int top, int right, int bottom, uint32_t colour) {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) count += at(pixels, x, y) == colour;
  }
  return count;
}

int countDifferent(const Pixels& a, const Pixels& b, int top = 0, int bottom = kHeight) {
  int count = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < kWidth; ++x) count += at(a, x, y) != at(b, x, y);
  }
  return count;
}

// Centre of the page indicator's dot for screen `index`.
constexpr int kScreens = 5;
int dotX(int index) { return (kWidth - kScreens * 28) / 2 + index * 28 + 14; }
constexpr int kDotY = 778;

class FrameworkDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* image = getenv("ZELIO_TEST_IMAGE");
    ASSERT_NE(image, nullptr) << "ZELIO_TEST_IMAGE is not set";
    mRoot = mTemp.path() + "/root";
    mShots = mTemp.path() + "/shots";
    ASSERT_EQ(runCommand({"/bin/cp", "-a", image, mRoot}, mTemp.path() + "/cp.txt"), 0);
  }

  // Runs the script headless with the demo; returns player-sim's exit code.
  int run(const std::string& script) {
    const std::string scriptPath = mTemp.path() + "/test.sim";
    std::ofstream(scriptPath) << "expect-log \"demo: ready\" 30000\nwait 1000\n" << script;
    const std::string log = mTemp.path() + "/program.log";
    const int result =
        runCommand({PLAYER_SIM, "--headless", "--root", mRoot, "--script", scriptPath, "--shots",
                    mShots, "--log", log, "--exec", FRAMEWORK_DEMO},
                   mTemp.path() + "/output.txt");
    mOutput = readText(mTemp.path() + "/output.txt") + readText(log);
    return result;
  }

  Pixels shot(const std::string& name) {
    int width = 0;
    int height = 0;
    Pixels pixels = readPng(mShots + "/" + name + ".png", width, height);
    EXPECT_EQ(width, kWidth) << name;
    EXPECT_EQ(height, kHeight) << name;
    if (pixels.size() != static_cast<size_t>(kWidth) * kHeight) {
      pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0xDEADBEEF);
    }
    return pixels;
  }

  zelio::test::TempDir mTemp;
  std::string mRoot;
  std::string mShots;
  std::string mOutput;
};

TEST_F(FrameworkDemoTest, HorizontalSwipesSlideBetweenScreens) {
  const int result = run(R"(screenshot welcome
tap 240 300
expect-log "swipe 0"
swipe 240 650 250 250 300
expect-log "swipe 0"
wait 500
screenshot unmoved
swipe 420 500 60 500 300
expect-log "demo: screen 1 Languages"
wait 1500
screenshot languages
swipe 60 500 420 500 300
expect-log "demo: screen 0 "
wait 1500
screenshot back
swipe 60 500 420 500 300
expect-log "demo: screen 4 "
wait 1500
screenshot wrapped
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const Pixels welcome = shot("welcome");
  const Pixels unmoved = shot("unmoved");
  const Pixels languages = shot("languages");
  const Pixels back = shot("back");
  const Pixels wrapped = shot("wrapped");

  // A tap and a vertical drag switch nothing; the welcome screen comes back unchanged.
  EXPECT_EQ(countDifferent(welcome, unmoved), 0);
  EXPECT_EQ(countDifferent(welcome, back), 0);
  EXPECT_GT(countDifferent(welcome, languages), kWidth * kHeight / 2);
  EXPECT_GT(countDifferent(languages, wrapped), kWidth * kHeight / 4);

  // The page indicator follows: left swipe to screen 1, right swipes back and round to the
  // last.
  struct Dots {
    const Pixels* pixels;
    int shown;
    const char* what;
  };
  const Dots table[] = {{&welcome, 0, "welcome"},
                        {&languages, 1, "languages"},
                        {&back, 0, "back"},
                        {&wrapped, kScreens - 1, "wrapped round"}};
  for (const Dots& dots : table) {
    for (int i = 0; i < kScreens; ++i) {
      EXPECT_EQ(at(*dots.pixels, dotX(i), kDotY), i == dots.shown ? kWhite : kDotOff)
          << dots.what << ", dot " << i;
    }
  }

  // Every language's sample line has text: white glyph cores in each row's band, none in
  // the gaps between the glyphs' lines at the row's edges.
  for (int row = 0; row < 14; ++row) {
    const int top = 80 + row * 49 + 18;
    EXPECT_GT(countColour(languages, 16, top, kWidth - 8, top + 30, kWhite), 80)
        << "sample line of language " << row;
  }
  EXPECT_GT(countColour(languages, 0, 20, kWidth, 70, kWhite), 200) << "title";
  EXPECT_EQ(countColour(languages, 0, 0, kWidth, 14, kWhite), 0) << "above the title";
}

TEST_F(FrameworkDemoTest, KeysSwitchScreensChangeLanguageBlankAndShowTheirCode) {
  const int result = run(R"(screenshot before
key 115 100
expect-log "demo: language 2"
wait 800
screenshot language
wait 3500
screenshot hidden
key 162 100
expect-log "demo: screen 1 "
wait 1500
screenshot next
key 160 100
expect-log "demo: screen 0 "
wait 1500
key 116 100
expect-log "demo: key 116"
wait 500
screenshot dark
key 116 100
expect-log "demo: key 116"
wait 3500
screenshot lit
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const Pixels before = shot("before");
  const Pixels language = shot("language");
  const Pixels hidden = shot("hidden");
  const Pixels next = shot("next");

  // The resource texts of the welcome screen are drawn again in the next language.
  EXPECT_GT(countDifferent(before, language, 100, 280), 500);
  // The banner: white frame, dark blue inside, white text; gone after its time.
  EXPECT_EQ(at(language, 16, 690), kWhite);
  EXPECT_GT(countColour(language, 18, 692, 462, 748, kBannerFill), 10000);
  EXPECT_GT(countColour(language, 18, 692, 462, 748, kWhite), 100);
  EXPECT_EQ(countColour(hidden, 18, 692, 462, 748, kBannerFill), 0);
  EXPECT_EQ(at(next, dotX(1), kDotY), kWhite);
  EXPECT_EQ(at(next, dotX(0), kDotY), kDotOff);
  // The power key blanks the screen and lights it again on the same screen.
  const Pixels dark = shot("dark");
  const Pixels lit = shot("lit");
  EXPECT_EQ(countColour(dark, 0, 0, kWidth, kHeight, 0), kWidth * kHeight);
  // Only the welcome screen's last-key line differs from before.
  EXPECT_EQ(countDifferent(hidden, lit, 0, 650), 0);
  EXPECT_GT(countDifferent(hidden, lit, 650, 680), 100);
  EXPECT_EQ(countDifferent(hidden, lit, 680, kHeight), 0);
}

// Buttons, the title bar's back button, a drag, a tap and swipes both ways over the list.
TEST_F(FrameworkDemoTest, GalleryControlsAnswerTouches) {
  const int result = run(R"(key 160 100
expect-log "demo: screen 4 Grid"
wait 1500
screenshot controls
tap 240 256
expect-log "demo: Button 21 pressed"
tap 29 36
expect-log "demo: screen 3 List"
wait 1500
screenshot list
swipe 240 600 240 300 600
wait 1500
screenshot scrolled
tap 240 400
expect-log "demo: Row [0-9]+ tapped"
swipe 60 400 420 400 300
expect-log "demo: screen 2 "
key 162 100
expect-log "demo: screen 3 List"
wait 1000
swipe 420 400 60 400 300
expect-log "demo: screen 4 Grid"
quit
)");
  ASSERT_EQ(result, 0) << mOutput;
  const Pixels controls = shot("controls");
  const Pixels list = shot("list");
  const Pixels scrolled = shot("scrolled");
  EXPECT_EQ(at(controls, dotX(4), kDotY), kWhite);
  EXPECT_EQ(at(list, dotX(3), kDotY), kWhite);
  // The title bars differ by their titles only; the list moved under a fixed title bar.
  EXPECT_GT(countDifferent(controls, list, 0, 70), 200);
  EXPECT_EQ(countDifferent(list, scrolled, 0, 72), 0);
  EXPECT_GT(countDifferent(list, scrolled, 72, 744), 10000);
  EXPECT_GT(countColour(list, 90, 80, kWidth, 744, kWhite), 1000) << "row texts";
  // The tap after the drag hit a row below the third, the one under y = 400 unscrolled.
  const size_t tapped = mOutput.find("demo: Row ");
  ASSERT_NE(tapped, std::string::npos);
  EXPECT_GE(std::atoi(mOutput.c_str() + tapped + 10), 5) << mOutput.substr(tapped, 30);
}

}  // namespace
