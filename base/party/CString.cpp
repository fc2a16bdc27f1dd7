/*
 * Implements an owned byte string and a growable array of such strings. Copies of text go through
 * assign, which builds the new buffer before freeing the old one, while moves hand the buffer over
 * and leave the source without content. A null buffer goes with length 0, and both fields change
 * together. The array owns one block of mMax strings, of which the first mLen are in use;
 * appending to a full block replaces it through grow.
 */
#include "party/CString.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "party/Log.h"

namespace zelio {

CString::CString(const char* text) { *this = text; }

CString::CString(const CString& other) { assign(other.string, other.mlen); }

CString::CString(CString&& other) noexcept
    : string(std::exchange(other.string, nullptr)), mlen(std::exchange(other.mlen, 0)) {}

CString::~CString() { release(); }

void CString::release() {
  delete[] string;
  string = nullptr;
  mlen = 0;
}

void CString::assign(const char* text, int length) {
  char* fresh = nullptr;
  if (text) {
    // Two terminators follow the content, so 5 bytes of text take a 7-byte buffer.
    fresh = new char[static_cast<size_t>(length) + 2];
    std::memcpy(fresh, text, static_cast<size_t>(length));
    fresh[length] = '\0';
    fresh[length + 1] = '\0';
  }
  release();  // after the copy: the source may be our own buffer
  string = fresh;
  mlen = text ? length : 0;
}

CString& CString::operator=(const CString& other) {
  if (this != &other) assign(other.string, other.mlen);
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  if (this != &other) {
    release();
    string = std::exchange(other.string, nullptr);
    mlen = std::exchange(other.mlen, 0);
  }
  return *this;
}

CString& CString::operator=(const char* text) {
  assign(text, text ? static_cast<int>(std::strlen(text)) : 0);
  return *this;
}

CString& CString::operator=(int value) {
  // The longest 32-bit value, -2147483648, needs 11 characters and a terminator, so it fits.
  char text[16];
  int length = std::snprintf(text, sizeof text, "%d", value);
  assign(text, length);
  return *this;
}

int CString::Find(const char* tag, int offset) const {
  // An empty string has length 0, so even offset 0 is out of range and an empty tag is not found
  // in it.
  if (!tag || !string || offset < 0 || offset >= mlen) return -1;
  ZLOGI("tag=%s,offset=%d", tag, offset);
  const char* found = std::strstr(string + offset, tag);
  // The position counts from the start of the content, not from offset: finding "a" in "abcabc"
  // from offset 1 gives 3.
  int position = found ? static_cast<int>(found - string) : -1;
  ZLOGI("strstr find position=%d", position);
  return position;
}

int CString::toIneger(int& value) const {
  value = 0;
  if (!string) return 1;
  // Empty content makes sscanf return EOF, which the comparison turns into 0. Trailing text is
  // ignored, so "12abc" gives 12 and returns 1.
  return std::sscanf(string, "%d", &value) == 1 ? 1 : 0;
}

bool CString::operator==(const char* text) const {
  if (!string || !text) return !string && !text;
  return std::strcmp(string, text) == 0;
}

// CStringArray

CStringArray::CStringArray(const CStringArray& other) { *this = other; }

CStringArray::~CStringArray() { removeAll(); }

CStringArray& CStringArray::operator=(const CStringArray& other) {
  // Without this check removeAll would delete the very elements about to be copied.
  if (this == &other) return *this;
  removeAll();
  if (other.mLen > 0) {
    // The capacity is copied along with the elements, but a source with no elements leaves this
    // array without a block, whatever its capacity.
    mList = new CString[static_cast<size_t>(other.mMax)];
    mMax = other.mMax;
    for (int i = 0; i < other.mLen; ++i) mList[i] = other.mList[i];
    mLen = other.mLen;
  }
  return *this;
}

void CStringArray::grow() {
  int capacity = mMax == 0 ? 100 : mMax * 2;
  CString* list = new CString[static_cast<size_t>(capacity)];
  // Moving passes each text buffer on unchanged, so a pointer from getText survives growth, while
  // a reference to an element does not.
  for (int i = 0; i < mLen; ++i) list[i] = std::move(mList[i]);
  delete[] mList;
  mList = list;
  mMax = capacity;
}

int CStringArray::addCString(const CString& string) {
  if (mLen >= mMax) {
    CString copy(string);  // `string` may live in the list being replaced
    grow();
    mList[mLen++] = std::move(copy);
    return mLen;
  }
  mList[mLen++] = string;
  return mLen;
}

int CStringArray::addString(const char* text) {
  CString added(text);  // built once and moved in: a scan adds thousands of paths
  if (mLen >= mMax) grow();
  mList[mLen++] = std::move(added);
  return mLen;
}

int CStringArray::addInteger(int value) {
  CString text;
  text = value;
  return addCString(text);
}

int CStringArray::getCString(int index, CString& out) const {
  if (index < 0 || index >= mLen) return -1;
  out = mList[index];
  return index;
}

int CStringArray::setCString(int index, const CString& string) {
  if (index < 0 || index >= mLen) return -1;
  mList[index] = string;
  return index;
}

int CStringArray::remove(int index) {
  if (index < 0 || index >= mLen) return -1;
  // Going upwards copies each element before it is overwritten: removing index 1 of 4 copies 2 to
  // 1 and 3 to 2, then resets slot 3. The capacity stays as it was.
  for (int i = index; i + 1 < mLen; ++i) mList[i] = mList[i + 1];
  mList[mLen - 1] = "0";
  return --mLen;
}

void CStringArray::removeAll() {
  delete[] mList;
  mList = nullptr;
  mLen = 0;
  mMax = 0;
}

}  // namespace zelio
