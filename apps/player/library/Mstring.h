#pragma once

#include <memory>

namespace zelio {

// A small text builder: formatted values appended one after the other into an owned,
// growing buffer.
class Mstring {
 public:
  explicit Mstring(int capacity = 64);
  ~Mstring() = default;
  Mstring(const Mstring&) = delete;
  Mstring& operator=(const Mstring&) = delete;

  // Each appends one formatted value at pos and advances it; returns the characters added.
  int mSprintf(const char* format, int value);
  int mfloatSprintf(const char* format, float value);
  int mStringSprintf(const char* format, const char* value);
  // Appends MM:SS (minutes not wrapped, both padded below 10).
  int setPlayTime(int ms);
  void clear();

  const char* c_str() const { return mstr; }
  int length() const { return pos; }

  char* mstr = nullptr;
  int pos = 0;
  int len = 0;

 private:
  std::unique_ptr<char[]> mStorage;  // behind mstr
  bool reserve(int needed);
  template <typename T>
  int append(const char* format, T value);
};

}  // namespace zelio
