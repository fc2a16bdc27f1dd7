// The resource packer on small generated asset folders: what it packs is read back by the
// system's Resource reader; bad input stops it with a message naming the id and leaves no file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "Emulator.h"
#include "party/DeviceRoot.h"
#include "party/Resource.h"

namespace zelio::test {
namespace {

namespace fs = std::filesystem;

// The index is the language number and equals the two digits that start the name.
const char* const kLangFiles[14] = {"00-en", "01-zh-hans", "02-zh-hant", "03-ja", "04-ko",
                                    "05-th", "06-ru",      "07-fr",      "08-pt", "09-de",
                                    "10-es", "11-nl",      "12-sv",      "13-it"};

// The status is the exit code, or -1 if the process did not exit normally; 127 means it could not
// be started.
struct PackRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

// Gives each test a small valid asset folder in its own temporary directory, which the test may
// then alter before it calls pack(). The folder "out" is not created here, so a successful run has
// to make it.
class PackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_ = fs::path(dir_.path()) / "assets";
    out_ = fs::path(dir_.path()) / "out" / "player.data";
    fs::create_directories(assets_ / "texts");
    fs::create_directories(assets_ / "images");
    // Two texts (1 used, 2 a placeholder) fill items 1..28; images 29 (drawn) and 30 (placeholder).
    write("catalogue.tsv",
          "kind\tid\tname\twidth\theight\tfits\tstate\tscreen_control\tsource\n"
          "text\t1\tgreeting\t\t\t28:300\t\tsomewhere\ttexts/*.tsv\n"
          "text\t2\tunused\t\t\t\t\tunused\tplaceholder\n"
          "image\t29\tred\t3\t2\t\tnormal\tsomewhere\timages/29-red.svg\n"
          "image\t30\tunused\t4\t4\t\t\tunused\tplaceholder\n");
    for (int l = 0; l < 14; ++l) {
      // The language number in the text exposes a mix-up of languages, and the two-byte character
      // checks the decoding. Text 2 is left out on purpose: as a placeholder it needs no
      // translation.
      write(std::string("texts/") + kLangFiles[l] + ".tsv",
            "# comment\n1\tHall\xC3\xB6 " + std::to_string(l) + "\n");
    }
    write("images/29-red.svg", svg("#ff0000"));
  }

  // The rectangle covers the whole 3 x 2 image, so each pixel has exactly the given colour, with
  // no blended edges.
  static std::string svg(const std::string& color) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\"><rect width=\"3\" "
           "height=\"2\" "
           "fill=\"" +
           color + "\"/></svg>\n";
  }

  void write(const std::string& rel, const std::string& content) {
    std::ofstream(assets_ / rel, std::ios::binary | std::ios::trunc) << content;
  }

  // Runs the packer as a separate process and waits for it. The cache lies in the test's own
  // directory, so runs within one test share it and other tests start without it.
  PackRun pack() {
    std::string log = dir_.path() + "/respack.log";
    std::vector<std::string> args = test::underEmulator({RESPACK_BIN,
                                     "--assets",
                                     assets_.string(),
                                     "--out",
                                     out_.string(),
                                     "--cache",
                                     dir_.path() + "/cache",
                                     "--jobs",
                                     "2"});
    pid_t pid = fork();
    if (pid == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Both streams share one descriptor and so one file position; messages do not overwrite each
      // other.
      dup2(fd, 1);
      dup2(fd, 2);
      std::vector<char*> argv;
      // The pointers refer to the strings in args, which must stay unchanged until execv.
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      // execv does not search PATH, so the first argument has to be a usable path.
      execv(argv[0], argv.data());
      // Reached only if execv failed. _exit skips the exit handlers and buffered output that the
      // child inherited from the test program.
      _exit(127);
    }
    PackRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
  }

  TempDir dir_;
  fs::path assets_;
  fs::path out_;
};

TEST_F(PackerTest, PacksTextsAndImagesThatTheReaderReturns) {
  PackRun run = pack();
  ASSERT_EQ(run.status, 0) << run.output;

  std::string previous = deviceRoot();
  // With an empty device root the reader takes the temporary path as it stands; the earlier root
  // is put back after opening.
  setDeviceRoot("");
  Resource resource;
  ASSERT_EQ(resource.open(out_.c_str()), 1);
  setDeviceRoot(previous);
  // The empty item 0, 2 texts in 14 languages and 2 images: 1 + 28 + 2 = 31.
  EXPECT_EQ(resource.header().m_dwItems, 31u);
  EXPECT_EQ(resource.header().m_dwStringStartItem, 1u);
  EXPECT_EQ(resource.header().m_dwLanguages, 14u);

  int language = 0;
  // The lambda holds a reference, so the loop below switches the reader's language just by
  // changing the variable.
  resource.setLanguageSource([&] { return language; });
  wchar_t text[16];
  for (language = 0; language < 14; ++language) {
    std::wstring want = L"Hall\u00f6 " + std::to_wstring(language);
    // The result counts characters without the terminator: 7 for language 0, 8 for language 13.
    ASSERT_EQ(resource.loadString(1, text, 16), static_cast<int>(want.size()));
    EXPECT_EQ(std::wstring(text), want);
    ASSERT_EQ(resource.loadString(2, text, 16), 1);  // placeholder text
    EXPECT_EQ(std::wstring(text), L"-");
  }

  // Filled with 0xEE so that the zeros expected below can only come from the reader.
  std::vector<uint8_t> pixels(1536032, 0xEE);
  RESOURCEIMAGE_HEADER header{};
  // The returned size includes the 12 header bytes, 36 in all, but the header goes to its own
  // argument and the pixels start at index 0 of the buffer.
  ASSERT_EQ(resource.loatBitmap(29, &header, pixels.data(), static_cast<int>(pixels.size())),
            12 + 3 * 2 * 4);
  EXPECT_EQ(header.m_iWidth, 3);
  EXPECT_EQ(header.m_iHeight, 2);
  for (int p = 0; p < 6; ++p) {  // opaque red as 0xAARRGGBB little-endian: B, G, R, A
    EXPECT_EQ(pixels[4 * p], 0);
    EXPECT_EQ(pixels[4 * p + 1], 0);
    EXPECT_EQ(pixels[4 * p + 2], 255);
    EXPECT_EQ(pixels[4 * p + 3], 255);
  }
  ASSERT_EQ(resource.loatBitmap(30, &header, pixels.data(), static_cast<int>(pixels.size())),
            12 + 4 * 4 * 4);
  EXPECT_EQ(header.m_iWidth, 4);
  for (int b = 0; b < 64; ++b) EXPECT_EQ(pixels[b], 0) << "placeholder pixels are transparent";
}

TEST_F(PackerTest, RendersOnlyImagesWhoseSourceChanged) {
  ASSERT_EQ(pack().status, 0);
  PackRun again = pack();
  ASSERT_EQ(again.status, 0) << again.output;
  // The comma and space pin the whole number, so ", 10 rendered" would not match.
  EXPECT_NE(again.output.find(", 0 rendered"), std::string::npos) << again.output;
  // The new source has the same length as the old one, so a comparison of file sizes would miss
  // the change.
  write("images/29-red.svg", svg("#00ff00"));
  PackRun changed = pack();
  ASSERT_EQ(changed.status, 0) << changed.output;
  EXPECT_NE(changed.output.find(", 1 rendered"), std::string::npos) << changed.output;
}

struct BadInput {
  const char* name;
  std::function<void(PackerTest&, const fs::path&)> spoil;
  std::vector<const char*> message;  // every piece must appear in the error
};

// The parameter is an index into badInputs().
class PackerBadInputTest : public PackerTest, public ::testing::WithParamInterface<int> {};

// Each case spoils the valid folder in one way before the packer runs. The cases are built on the
// first call and kept, so the returned reference stays valid.
const std::vector<BadInput>& badInputs() {
  static const std::vector<BadInput> cases = {
      {"missing image source",
       [](PackerTest&, const fs::path& a) { fs::remove(a / "images/29-red.svg"); },
       {"image 29", "missing"}},
      {"missing translation",
       [](PackerTest&, const fs::path& a) {
         // Only a comment is left, so text 1 has no line at all for language 5.
         std::ofstream(a / "texts/05-th.tsv", std::ios::trunc) << "# none\n";
       },
       {"text 1", "language 5"}},
      {"empty translation",
       [](PackerTest&, const fs::path& a) {
         // Here the id is present but nothing follows the tab, which must be refused as well.
         std::ofstream(a / "texts/09-de.tsv", std::ios::trunc) << "1\t\n";
       },
       {"text 1", "language 9"}},
      {"bad UTF-8",
       [](PackerTest&, const fs::path& a) {
         // The byte C3 opens a two-byte sequence, but the bracket after it is no continuation
         // byte.
         std::ofstream(a / "texts/07-fr.tsv", std::ios::trunc) << "1\tA\xC3(\n";
       },
       {"text 1", "UTF-8"}},
      {"missing language file",
       [](PackerTest&, const fs::path& a) { fs::remove(a / "texts/13-it.tsv"); },
       {"language 13"}},
      {"gap in the image ids",
       [](PackerTest&, const fs::path& a) {
         // The rows end at image 30, so adding 32 leaves 31 without a row.
         std::ofstream(a / "catalogue.tsv", std::ios::app)
             << "image\t32\tlate\t4\t4\t\t\tunused\tplaceholder\n";
       },
       {"image 31"}},
      {"text not catalogued",
       [](PackerTest&, const fs::path& a) {
         // Id 7 has no row in the catalogue, though its line in the text file is well formed.
         std::ofstream(a / "texts/00-en.tsv", std::ios::app) << "7\tStray\n";
       },
       {"text 7"}},
  };
  return cases;
}

TEST_P(PackerBadInputTest, StopsWithAMessageNamingTheIdAndWritesNoFile) {
  const BadInput& bad = badInputs()[GetParam()];
  bad.spoil(*this, assets_);
  PackRun run = pack();
  // A crash or a failed start also gives a nonzero status; the message pieces below show that the
  // packer itself refused the input.
  EXPECT_NE(run.status, 0) << bad.name;
  for (const char* piece : bad.message) {
    EXPECT_NE(run.output.find(piece), std::string::npos) << bad.name << ": " << run.output;
  }
  // The directory is new for each case, so a file here could only come from this run.
  EXPECT_FALSE(fs::exists(out_)) << bad.name;
}

// The end of the range is excluded: indices 0 to 6 cover the seven cases. A new case runs only if
// the end is raised too.
INSTANTIATE_TEST_SUITE_P(Cases, PackerBadInputTest, ::testing::Range(0, 7));

// The catalogue and the SVG sources in assets/ are what assets/design.py makes of its tables.
TEST(DesignSourcesTest, CommittedCatalogueAndImagesMatchTheDesignScript) {
  std::string script = std::string(ZELIO_SOURCE_DIR) + "/assets/design.py";
  pid_t pid = fork();
  if (pid == 0) {
    // execl takes a variable argument list, so the closing null is cast to the pointer type it
    // expects.
    execl("/usr/bin/python3", "python3", script.c_str(), "--check", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // If Python cannot be started, the child exits with 127 and the test fails here too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run assets/design.py";
}

}  // namespace
}  // namespace zelio::test
