// Every text fits every control that shows it: measured on the device image's width tables
// and faces at the control's font size, against the width the catalogue gives for that use.
// Too long a text is reported here (with its id, language and widths), never cut silently.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Fonts.h"
#include "Sources.h"

namespace zelio::test {
namespace {

// Without the image's fonts: a conservative estimate per character class.
int estimatedWidth(const std::u32string& text, int size) {
  int width = 0;
  for (char32_t c : text) {
    if (ImageFonts::zeroWidth(c)) continue;
    int cls = Charset::getWcharLanguge(static_cast<uint32_t>(c));
    bool wide = cls == 1 || cls == 3 || cls == 4 || c >= 0x3000;
    width += wide ? size : (size * 7 + 9) / 10;
  }
  return width;
}

TEST(TextFitTest, EveryTextFitsEachControlThatShowsIt) {
  if (imageDir().empty()) GTEST_SKIP() << "ZELIO_TEST_IMAGE is not set";
  ImageFonts fonts;
  const bool measured = fonts.hasFaces() && fonts.hasTables();
  auto texts = readTexts();
  std::ostringstream tooLong;
  int checked = 0;
  for (const auto& row : readCatalogue()) {
    if (row.kind != "text") continue;
    for (int lang = 0; lang < kLanguages; ++lang) {
      auto it = texts[lang].find(row.id);
      if (it == texts[lang].end()) continue;
      for (auto [size, limit] : row.fits) {
        int width = measured ? std::max(fonts.tableWidth(it->second, size),
                                        fonts.freetypeWidth(it->second, size, lang))
                             : estimatedWidth(it->second, size);
        ++checked;
        if (width > limit) {
          tooLong << "  text " << row.id << " (" << row.name << ") language " << lang << " \""
                  << toUtf8(it->second) << "\": " << width << " px at size " << size << ", room "
                  << limit << "\n";
        }
      }
    }
  }
  EXPECT_GT(checked, 124 * 14);
  EXPECT_TRUE(tooLong.str().empty())
      << (measured ? "measured" : "estimated") << " texts too long for their control:\n"
      << tooLong.str();
}

}  // namespace
}  // namespace zelio::test
