#pragma once

#include <cstddef>

namespace zelio {

// Wide characters are 32-bit code points (wchar_t is 32 bits on Linux).
using WCHAR = wchar_t;
static_assert(sizeof(WCHAR) == 4, "wide strings hold 32-bit characters");

// Functions on zero-terminated wide strings.
class String {
 public:
  static int lstrlen(const WCHAR* text);
  // Copies `source` with its terminator into `target`; returns `target`.
  static WCHAR* copy(WCHAR* target, const WCHAR* source);
  // Bounded copy: at most capacity-1 characters, always terminated when capacity > 0.
  static WCHAR* copy(WCHAR* target, const WCHAR* source, size_t capacity);
  // Appends `source` to `target`; returns `target`.
  static WCHAR* lstrcat(WCHAR* target, const WCHAR* source);
  // Difference of the first differing characters; 0 when equal.
  static int lstrcmp(const WCHAR* a, const WCHAR* b);
  // As lstrcmp after folding 'A'..'Z' to lower case (other characters as they are).
  static int lstrcmpi(const WCHAR* a, const WCHAR* b);
};

}  // namespace zelio
