/*
 * Converts text between byte strings and wide strings, loads code page tables and sorts characters
 * into script classes. The UTF-8 string functions loop over utf8_mbtowc and utf8_wctomb, which
 * walk the same row table in opposite directions. For other code pages, multiByteToWideChar looks
 * characters up in the table set by setCodePageTable. loadCodePageTable only fills the caller's
 * array, so the caller must install it in a second step. That table pointer is the one piece of
 * state shared between calls.
 */
#include "party/Charset.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "party/DeviceRoot.h"
#include "party/Log.h"

namespace zelio {

namespace {

// Only the pointer swap is atomic; the entries behind it are not guarded. An old table must
// therefore outlive every conversion that has already fetched it.
std::atomic<const uint16_t*> gCodePageTable{nullptr};

// The classic UTF-8 rows for sequences of 1 to 6 bytes.
struct Utf8Row {
  uint32_t cmask;  // lead-byte mask
  uint32_t cval;   // lead-byte value under the mask
  int shift;       // bits carried by the continuation bytes
  uint32_t lmask;  // largest code of the row
  uint32_t lval;   // smallest code of the row (anything below is overlong)
};

// Rows must stay in order of length: both codecs count the rows they pass, and that count is the
// number of bytes in the sequence.
constexpr Utf8Row utf8_table[] = {
    {0x80, 0x00, 0 * 6, 0x7F, 0},
    {0xE0, 0xC0, 1 * 6, 0x7FF, 0x80},
    {0xF0, 0xE0, 2 * 6, 0xFFFF, 0x800},
    {0xF8, 0xF0, 3 * 6, 0x1FFFFF, 0x10000},
    {0xFC, 0xF8, 4 * 6, 0x3FFFFFF, 0x200000},
    {0xFE, 0xFC, 5 * 6, 0x7FFFFFFF, 0x4000000},
};

constexpr CharsetRange kLatinExtensions[] = {{0x0080, 0x02AF}, {0x1E00, 0x1EFF}};
constexpr CharsetRange kCyrillic[] = {{0x0400, 0x052F}};
constexpr CharsetRange kThai[] = {{0x0E00, 0x0E7F}};
constexpr CharsetRange kKorean[] = {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xAC00, 0xD7AF}};
constexpr CharsetRange kKana[] = {{0x3040, 0x30FF}, {0x31F0, 0x31FF}};
constexpr CharsetRange kChinese[] = {
    {0x2E80, 0x2FDF}, {0x3100, 0x312F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}};
constexpr CharsetRange kAscii[] = {{0x0000, 0x007F}};

struct CharClass {
  const CharsetRange* ranges;
  int count;
  int result;
};

// Taking the array by reference lets the compiler deduce N, so a class's count follows its range
// list when ranges are added.
template <size_t N>
constexpr CharClass charClass(const CharsetRange (&ranges)[N], int result) {
  return {ranges, static_cast<int>(N), result};
}

// In table order: the first matching class wins.
constexpr CharClass kCharClasses[] = {
    charClass(kLatinExtensions, 7), charClass(kCyrillic, 6), charClass(kThai, 5),
    charClass(kKorean, 4),          charClass(kKana, 3),     charClass(kChinese, 1),
    charClass(kAscii, 0),
};

// Decodes UTF-8 from at most `n` bytes (stopping at a zero byte) into at most `maxOut`
// characters; undecodable bytes are skipped one at a time.
int decodeUtf8(WCHAR* wide, int maxOut, const unsigned char* bytes, int n) {
  int out = 0;
  int in = 0;
  while (in < n && bytes[in] && out < maxOut) {
    if (bytes[in] < 0x80) {
      wide[out++] = bytes[in++];
      continue;
    }
    int size = Charset::utf8_mbtowc(&wide[out], bytes + in, n - in);
    if (size < 0) {
      // Skipping a single byte lets decoding pick up again at the next good one: in E4 41 the E4
      // is dropped and 'A' is still decoded.
      ++in;
    } else {
      ++out;
      in += size;
    }
  }
  return out;
}

// Encodes at most `count` characters (stopping at a zero character) into `maxlen` bytes,
// the terminating zero byte included.
int encodeUtf8(unsigned char* bytes, int maxlen, const WCHAR* wide, int count) {
  if (maxlen < 1) return 0;
  // One byte is held back for the terminator, so the write after the loop stays inside the buffer.
  int budget = maxlen - 1;
  int out = 0;
  for (int i = 0; i < count && wide[i] && budget > 0; ++i) {
    int size = Charset::utf8_wctomb(bytes + out, wide[i], budget);
    if (size < 0) {
      // utf8_wctomb writes nothing when it fails, so out stays put. With maxlen 3 and U+20AC
      // followed by 'A', the budget of 2 is too small for the first character, drops to 1, and 'A'
      // still fits.
      --budget;
    } else {
      out += size;
      budget -= size;
    }
  }
  bytes[out] = 0;
  return out;
}

}  // namespace

void Charset::setCodePageTable(const uint16_t* table) { gCodePageTable.store(table); }

const uint16_t* Charset::codePageTable() { return gCodePageTable.load(); }

int Charset::loadCodePageTable(const char* devicePath, uint16_t* table) {
  std::string path = rootPath(devicePath ? devicePath : "");
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    ZLOGE("Can't open code page file %s\n", devicePath ? devicePath : "(null)");
    return 0;
  }
  // Reading into a temporary buffer keeps a short file from leaving the caller's table half
  // filled. Bytes beyond kCodePageBytes are ignored.
  std::vector<unsigned char> bytes(kCodePageBytes);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
  if (got != bytes.size()) {
    ZLOGE("code page file %s is truncated: %zu of %d bytes\n", devicePath, got, kCodePageBytes);
    return 0;
  }
  // Building each entry from two bytes gives the same value on hosts of either byte order: 34 12
  // becomes 0x1234.
  for (int i = 0; i < kCodePageEntries; ++i)
    table[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return 1;
}

// Each pass tests the lead byte against one row and, if it doesn't match, folds in one more
// continuation byte. The lead's marker bits travel along in value until lmask cuts them off. E4 B8
// AD grows from 0xE4 to 0x3938 to 0xE4E2D, then matches row three and is masked to 0x4E2D.
int Charset::utf8_mbtowc(WCHAR* wide, const unsigned char* bytes, int n) {
  if (n < 1) return -1;
  uint32_t c0 = bytes[0];
  uint32_t value = c0;
  int used = 0;
  for (const Utf8Row& row : utf8_table) {
    ++used;
    if ((c0 & row.cmask) == row.cval) {
      value &= row.lmask;
      // C0 80 would give 0, which is below the row's minimum of 0x80, so it is rejected.
      if (value < row.lval) return -1;  // overlong
      *wide = static_cast<WCHAR>(value);
      return used;
    }
    if (n <= used) return -1;  // truncated
    // The XOR turns 10xxxxxx into 00xxxxxx, so a set bit under 0xC0 marks a wrong byte. A zero
    // byte becomes 0x80 and fails too, which keeps a sequence from running past the terminator.
    uint32_t c = (bytes[used] ^ 0x80) & 0xFF;
    if (c & 0xC0) return -1;  // not a continuation byte
    value = (value << 6) | c;
  }
  return -1;  // longer than 6 bytes
}

// n is both the byte limit and the output capacity, so wide needs room for n characters, plus one
// if the caller adds a terminator.
int Charset::utf8_mbstowcs(WCHAR* wide, const unsigned char* bytes, int n) {
  return decodeUtf8(wide, n, bytes, n);
}

int Charset::utf8_wctomb(unsigned char* bytes, WCHAR wide, int maxlen) {
  if (!bytes) return 0;
  uint32_t value = static_cast<uint32_t>(wide);
  int used = 0;
  for (const Utf8Row& row : utf8_table) {
    // maxlen falls in step with used, so running out here means the character needs more bytes
    // than are left.
    if (maxlen <= 0) break;
    ++used;
    --maxlen;
    if (value <= row.lmask) {
      int shift = row.shift;
      // The lead byte takes the bits above shift, and the loop then emits six bits at a time.
      // 0x4E2D has shift 12 and gives E0|4 = E4, then B8, then AD.
      bytes[0] = static_cast<unsigned char>(row.cval | (value >> shift));
      for (int i = 1; shift > 0; ++i) {
        shift -= 6;
        bytes[i] = static_cast<unsigned char>(0x80 | ((value >> shift) & 0x3F));
      }
      return used;
    }
  }
  return -1;
}

int Charset::utf8_wcstombs(unsigned char* bytes, const WCHAR* wide, int maxlen) {
  // Passing maxlen as the character count never ends the text early, because each character uses
  // up at least one byte of the budget.
  return encodeUtf8(bytes, maxlen, wide, maxlen);
}

int Charset::isTextUtf8(const char* text) {
  if (!text || !*text) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  bool sawMultiByte = false;
  while (*p) {
    unsigned char lead = *p++;
    if (lead < 0x80) continue;
    int follow = 0;
    if ((lead & 0xE0) == 0xC0) {
      follow = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      follow = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      follow = 3;
    } else if ((lead & 0xFC) == 0xF8) {
      follow = 4;
    } else if ((lead & 0xFE) == 0xFC) {
      follow = 5;
    } else {
      return 0;  // a lone continuation byte, or 0xFE / 0xFF
    }
    for (int i = 0; i < follow; ++i, ++p) {
      // The terminator fails this test before p can move past it, so a sequence cut off by the end
      // of the text returns 0.
      if ((*p & 0xC0) != 0x80) return 0;  // also stops at the terminator
    }
    sawMultiByte = true;
  }
  return sawMultiByte ? 1 : 0;
}

int Charset::multiByteToWideChar(unsigned CodePage, const char* lpMultiByteStr, int cchMultiByte,
                                 WCHAR* lpWideCharStr, int cchWideChar) {
  if (cchMultiByte < 1 || cchWideChar < 1 || !lpMultiByteStr || !lpWideCharStr) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  if (CodePage == kCodePageUtf8) return decodeUtf8(lpWideCharStr, cchWideChar, bytes, cchMultiByte);

  // The pointer is fetched once, so a whole string is converted with one table even if another is
  // installed meanwhile.
  const uint16_t* table = codePageTable();
  int out = 0;
  int in = 0;
  while (in < cchMultiByte && bytes[in] && out < cchWideChar) {
    unsigned lead = bytes[in];
    if (table && table[lead] == kLeadByte) {
      if (in + 1 >= cchMultiByte || bytes[in + 1] == 0) break;  // no trail byte left
      unsigned trail = bytes[in + 1];
      // Lead B0 and trail A1 read entry 256 + 176 * 256 + 161 = 45473. The largest pair, FF FF,
      // reads 65791, the last entry.
      lpWideCharStr[out++] = table[256 + lead * 256 + trail];
      in += 2;
    } else {
      // A byte that starts no pair becomes its own code; the table is consulted only to find lead
      // bytes.
      lpWideCharStr[out++] = static_cast<WCHAR>(lead);
      ++in;
    }
  }
  return out;
}

int Charset::wideCharToMultiByte(unsigned CodePage, const WCHAR* lpWideCharStr, int cchWideChar,
                                 char* lpMultiByteStr, int cchMultiByte) {
  // These early returns leave the output untouched, without even a terminator. A cchMultiByte
  // below 1 is handled in encodeUtf8.
  if (CodePage != kCodePageUtf8 || !lpWideCharStr || !lpMultiByteStr || cchWideChar < 1) return 0;
  return encodeUtf8(reinterpret_cast<unsigned char*>(lpMultiByteStr), cchMultiByte, lpWideCharStr,
                    cchWideChar);
}

int Charset::charMatchesEncoding(uint32_t character, const CharsetRange* ranges, int rangeCount) {
  for (int i = 0; i < rangeCount; ++i) {
    if (character >= ranges[i].first && character <= ranges[i].last) return 1;
  }
  return 0;
}

// The ranges don't overlap at present, so table order matters only if one is added that does. Gaps
// between them give -1, as for 0x3002, which lies between the Chinese and kana ranges.
int Charset::getWcharLanguge(uint32_t character) {
  for (const CharClass& charClass : kCharClasses) {
    if (charMatchesEncoding(character, charClass.ranges, charClass.count)) return charClass.result;
  }
  return -1;
}

int Charset::getChatThaiType(uint32_t character) {
  if (character == 0x0E31 || (character >= 0x0E34 && character <= 0x0E3A) ||
      (character >= 0x0E47 && character <= 0x0E4E))
    return 1;
  // SARA AM combines a mark above the base with a vowel that takes its own space, so it is kept
  // apart from the pure marks.
  if (character == 0x0E33) return 2;
  return 0;
}

}  // namespace zelio
