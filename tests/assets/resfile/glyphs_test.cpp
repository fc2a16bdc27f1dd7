// Every character of every text has a glyph in the face the text layer draws it with: the
// face chosen by the character's class, under the language the text belongs to.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "Fonts.h"
#include "Sources.h"

namespace zelio::test {
namespace {

TEST(GlyphTest, EveryCharacterOfEveryTextHasAGlyphInItsRoutedFace) {
  if (imageDir().empty()) GTEST_SKIP() << "ZELIO_TEST_IMAGE is not set";
  ImageFonts fonts;
  ASSERT_TRUE(fonts.hasFaces()) << "the device image has no fonts";
  auto texts = readTexts();
  std::ostringstream missing;
  std::set<std::pair<int, char32_t>> reported;
  int checked = 0;
  for (int lang = 0; lang < kLanguages; ++lang) {
    for (const auto& [id, text] : texts[lang]) {
      for (char32_t c : text) {
        int face = ImageFonts::route(c, lang);
        ++checked;
        if (FT_Get_Char_Index(fonts.face(face), c) == 0 && reported.insert({face, c}).second) {
          missing << "  U+" << std::hex << static_cast<uint32_t>(c) << std::dec << " of text " << id
                  << " language " << lang << " in " << ImageFonts::fileOf(face) << "\n";
        }
      }
    }
  }
  EXPECT_GT(checked, 10000);
  EXPECT_TRUE(missing.str().empty()) << "characters without a glyph:\n" << missing.str();
}

}  // namespace
}  // namespace zelio::test
