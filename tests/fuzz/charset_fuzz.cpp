// Code-page conversion: the bytes through UTF-8 and a double-byte code page table to
// wide characters and back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "party/Charset.h"

namespace {

// A double-byte table shaped like the image's: ASCII as itself, 0x81..0xFE lead bytes,
// pairs mapped to characters (some to nothing).
const uint16_t* doubleByteTable() {
  static const std::vector<uint16_t> table = [] {
    std::vector<uint16_t> t(zelio::Charset::kCodePageEntries, 0);
    for (int b = 0; b < 0x80; ++b) t[b] = static_cast<uint16_t>(b);
    for (int b = 0x81; b < 0xFF; ++b) t[b] = zelio::Charset::kLeadByte;
    for (int pair = 0; pair < 0x10000; ++pair) {
      t[256 + pair] = (pair & 0xFF) < 0x40 ? 0 : static_cast<uint16_t>(0x4E00 + pair % 0x5000);
    }
    return t;
  }();
  return table.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelio::Charset;
  using zelio::WCHAR;
  zelio::fuzz::setUp();
  Charset::setCodePageTable(doubleByteTable());
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int n = static_cast<int>(size);
  std::vector<WCHAR> wide(size + 1, 0);
  Charset::isTextUtf8(text.c_str());
  const int fromUtf8 = Charset::utf8_mbstowcs(wide.data(), data, n);
  Charset::multiByteToWideChar(Charset::kCodePageUtf8, text.data(), n, wide.data(), n + 1);
  const int fromTable = Charset::multiByteToWideChar(936, text.data(), n, wide.data(), n);
  WCHAR one = 0;
  Charset::utf8_mbtowc(&one, data, n);
  // The characters back to UTF-8, and raw words of the input as wide characters.
  std::vector<unsigned char> bytes(size * 4 + 8, 0);
  Charset::utf8_wcstombs(bytes.data(), wide.data(), static_cast<int>(bytes.size()));
  std::vector<WCHAR> raw(size / 4 + 1, 0);
  memcpy(raw.data(), data, size / 4 * 4);
  Charset::wideCharToMultiByte(Charset::kCodePageUtf8, raw.data(), static_cast<int>(raw.size()),
                               reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
  Charset::utf8_wctomb(bytes.data(), raw[0], 3);
  for (const WCHAR c : raw) {
    Charset::getWcharLanguge(static_cast<uint32_t>(c));
    Charset::getChatThaiType(static_cast<uint32_t>(c));
  }
  (void)fromUtf8;
  (void)fromTable;
  return 0;
}
