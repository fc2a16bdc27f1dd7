/*
 * Measures, copies, joins and compares zero-terminated wide strings in buffers the caller
 * provides. Only the bounded copy takes a capacity; the other writers need a target with room for
 * the result and its terminator.
 */
#include "party/String.h"

namespace zelio {

namespace {

WCHAR foldAscii(WCHAR c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

}  // namespace

int String::lstrlen(const WCHAR* text) {
  if (!text) return 0;
  int length = 0;
  while (text[length]) ++length;
  return length;
}

WCHAR* String::copy(WCHAR* target, const WCHAR* source) {
  WCHAR* out = target;
  while ((*out++ = *source++)) {
  }
  return target;
}

WCHAR* String::copy(WCHAR* target, const WCHAR* source, size_t capacity) {
  if (capacity == 0) return target;
  size_t i = 0;
  // One slot stays free for the terminator: capacity 4 with "abcde" stores "abc" and 0.
  for (; i + 1 < capacity && source[i]; ++i) target[i] = source[i];
  target[i] = 0;
  return target;
}

WCHAR* String::lstrcat(WCHAR* target, const WCHAR* source) {
  copy(target + lstrlen(target), source);
  return target;
}

int String::lstrcmp(const WCHAR* a, const WCHAR* b) {
  // Testing a alone is enough, because a shorter b stops the loop when its 0 differs from a's
  // character.
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

int String::lstrcmpi(const WCHAR* a, const WCHAR* b) {
  while (*a && foldAscii(*a) == foldAscii(*b)) {
    ++a;
    ++b;
  }
  return static_cast<int>(foldAscii(*a)) - static_cast<int>(foldAscii(*b));
}

}  // namespace zelio
