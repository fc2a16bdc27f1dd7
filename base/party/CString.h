#pragma once

namespace zelio {

// An owned, zero-terminated byte string (UTF-8 or the language's code page). Every
// assignment allocates a fresh buffer of the content's length plus 2 bytes and frees the
// old one; a string without content has no buffer and length 0.
class CString {
 public:
  CString() = default;
  CString(const char* text);  // NOLINT(google-explicit-constructor): used like a value
  CString(const CString& other);
  CString(CString&& other) noexcept;
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(const char* text);  // an absent text gives no content
  CString& operator=(int value);         // its "%d" text

  int getLen() const { return mlen; }
  // The content, or nullptr when there is none.
  const char* getString() const { return string; }
  char* getString() { return string; }

  // Byte index of the first `tag` at or after `offset`; -1 when absent, when `tag` is
  // absent or when `offset` is outside 0..getLen()-1.
  int Find(const char* tag, int offset) const;
  // Sets `value` to 0, then parses a decimal integer from the content; returns the number
  // of items parsed (1 on success, 0 when the text is not a number). Without content it
  // returns 1 and leaves 0.
  int toIneger(int& value) const;

  // Two absent strings are equal, an absent and a present one are not, otherwise the
  // bytes decide.
  bool operator==(const char* text) const;
  bool operator!=(const char* text) const { return !(*this == text); }
  bool operator==(const CString& other) const { return *this == other.string; }
  bool operator!=(const CString& other) const { return !(*this == other.string); }

 private:
  void assign(const char* text, int length);
  void release();

  char* string = nullptr;
  int mlen = 0;
};

// A growable array of CString. The first growth allocates 100 elements, every later one
// doubles the capacity and copies the elements over.
class CStringArray {
 public:
  CStringArray() = default;
  CStringArray(const CStringArray& other);
  ~CStringArray();
  CStringArray& operator=(const CStringArray& other);

  // Append a copy; each returns the new count.
  int addCString(const CString& string);
  int addString(const char* text);
  int addInteger(int value);

  // Copies element `index` into `out` and returns `index`; -1 when out of range.
  int getCString(int index, CString& out) const;
  // Element `index`'s content without a copy: null when out of range or without content.
  const char* getText(int index) const {
    return index >= 0 && index < mLen ? mList[index].getString() : nullptr;
  }
  // Replaces element `index` with a copy; returns `index`, or -1 when out of range.
  int setCString(int index, const CString& string);
  // Moves every later element one place down; the freed last element is reset to "0".
  // Returns the new count, or -1 when out of range.
  int remove(int index);
  void removeAll();
  int getCount() const { return mLen; }
  int getCapacity() const { return mMax; }

 private:
  void grow();

  CString* mList = nullptr;
  int mLen = 0;
  int mMax = 0;
};

}  // namespace zelio
