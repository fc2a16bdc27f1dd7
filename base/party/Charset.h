#pragma once

#include <cstdint>

#include "party/Object.h"
#include "party/String.h"

namespace zelio {

// An inclusive range of character codes.
struct CharsetRange {
  uint32_t first;
  uint32_t last;
};

// Conversions between byte strings and wide strings: UTF-8 and the current language's
// code page. Stateless except for the process-wide code page table.
class Charset : public Object {
 public:
  static constexpr unsigned kCodePageUtf8 = 65001;
  // A code page table: 65792 little-endian 16-bit entries. Entry b (0..255) is
  // kLeadByte when byte b starts a two-byte character; the character for lead L and trail
  // T is entry 256 + L * 256 + T.
  static constexpr int kCodePageEntries = 65792;
  static constexpr int kCodePageBytes = kCodePageEntries * 2;  // 131584
  static constexpr uint16_t kLeadByte = 0xFFFE;

  // The table the code page conversions read (owned by the caller, who keeps it alive
  // while installed); nullptr means no table: every byte then stands for itself.
  static void setCodePageTable(const uint16_t* table);
  static const uint16_t* codePageTable();
  // Reads a code page table file (a device path, opened below the device root) into
  // `table` (kCodePageEntries entries, in host order). A missing or short file is logged
  // and leaves `table` untouched; returns 1 on success, 0 on failure.
  static int loadCodePageTable(const char* devicePath, uint16_t* table);

  // UTF-8, up to 6-byte sequences. Decodes one character from at most `n` bytes; returns
  // the bytes used, or -1 (truncated, bad continuation, too long, overlong).
  static int utf8_mbtowc(WCHAR* wide, const unsigned char* bytes, int n);
  // Decodes up to a zero byte or `n` bytes (so at most `n` characters); undecodable bytes
  // are skipped one at a time. Writes no terminator; returns the characters written.
  static int utf8_mbstowcs(WCHAR* wide, const unsigned char* bytes, int n);
  // Encodes one character into at most `maxlen` bytes; returns the bytes used or -1.
  static int utf8_wctomb(unsigned char* bytes, WCHAR wide, int maxlen);
  // Encodes up to the wide terminator into `maxlen` bytes including a terminating zero
  // byte; a character that does not fit is skipped and costs one byte of budget. Returns
  // the bytes written before the terminator (0 and nothing written when maxlen < 1).
  static int utf8_wcstombs(unsigned char* bytes, const WCHAR* wide, int maxlen);

  // 1 when the text is non-empty, every multi-byte sequence is well formed and at least
  // one byte is not ASCII; otherwise 0 (also for an absent text).
  static int isTextUtf8(const char* text);

  // Code page kCodePageUtf8 decodes UTF-8; any other uses the installed table. Reads at
  // most `cchMultiByte` bytes (stopping at a zero byte), writes at most `cchWideChar`
  // characters and no terminator; returns the characters written, 0 when either count is
  // below 1. A lead byte with no trail byte left is dropped.
  static int multiByteToWideChar(unsigned CodePage, const char* lpMultiByteStr, int cchMultiByte,
                                 WCHAR* lpWideCharStr, int cchWideChar);
  // Only kCodePageUtf8: encodes at most `cchWideChar` characters (stopping at a zero
  // character) into `cchMultiByte` bytes including a terminating zero byte, as
  // utf8_wcstombs. Returns the bytes written before the terminator; 0 for other code pages.
  static int wideCharToMultiByte(unsigned CodePage, const WCHAR* lpWideCharStr, int cchWideChar,
                                 char* lpMultiByteStr, int cchMultiByte);

  static int charMatchesEncoding(uint32_t character, const CharsetRange* ranges, int rangeCount);
  // Script class: 7 Latin extensions, 6 Cyrillic, 5 Thai, 4 Korean, 3 Japanese kana,
  // 1 Chinese, 0 ASCII, -1 anything else.
  static int getWcharLanguge(uint32_t character);
  // 1 for Thai marks drawn above or below the base character, 2 for SARA AM, else 0.
  static int getChatThaiType(uint32_t character);
};

}  // namespace zelio
