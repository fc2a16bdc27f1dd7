// What the text layer reads from the session: the width tables and the language.

#include "canvas/Font.h"
#include "party/Session.h"

namespace zelio {

unsigned char* fontWidthTable(int index) {
  if (index < 0 || index >= kFontSizeCount) return nullptr;
  return gSessionLocal.mFontWidthBuffer[index];
}

int fontLanguageId() { return gSessionLocal.getLangId(); }

}  // namespace zelio
