/*
 * Appends printf-formatted values to one owned buffer that doubles when it runs out of room. An
 * append measures the result, makes room and only then formats at pos, so the text is not cut
 * short.
 */
#include "player/library/Mstring.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace zelio {

Mstring::Mstring(int capacity) {
  len = capacity > 0 ? capacity : 1;
  mStorage = std::make_unique<char[]>(static_cast<size_t>(len));
  mstr = mStorage.get();
}

void Mstring::clear() {
  pos = 0;
  mstr[0] = 0;
}

bool Mstring::reserve(int needed) {
  // One byte stays free for the terminator: with len 64 and pos 60, 3 characters fit (63 < 64),
  // while 4 make the buffer grow to 128.
  if (pos + needed < len) return true;
  int size = len;
  while (pos + needed >= size) size *= 2;
  auto grown = std::make_unique<char[]>(static_cast<size_t>(size));
  std::memcpy(grown.get(), mstr, static_cast<size_t>(pos) + 1);
  mStorage = std::move(grown);
  mstr = mStorage.get();
  len = size;
  return true;
}

template <typename T>
int Mstring::append(const char* format, T value) {
  if (format == nullptr) return 0;
  const int needed = std::snprintf(nullptr, 0, format, value);
  if (needed <= 0) return 0;
  reserve(needed);
  std::snprintf(mstr + pos, static_cast<size_t>(len - pos), format, value);
  pos += needed;
  return needed;
}

int Mstring::mSprintf(const char* format, int value) { return append(format, value); }

int Mstring::mfloatSprintf(const char* format, float value) {
  return append(format, static_cast<double>(value));
}

int Mstring::mStringSprintf(const char* format, const char* value) {
  return append(format, value != nullptr ? value : "");
}

// 3725000 ms gives 3725 s, so 62 minutes and 5 seconds: "62:05". Zero or negative input gives
// "00:00".
int Mstring::setPlayTime(int ms) {
  const int seconds = ms > 0 ? ms / 1000 : 0;
  const int minutes = seconds / 60;
  const int rest = seconds % 60;
  int added = mSprintf(minutes < 10 ? "0%d:" : "%d:", minutes);
  added += mSprintf(rest < 10 ? "0%d" : "%d", rest);
  return added;
}

}  // namespace zelio
