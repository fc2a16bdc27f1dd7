#pragma once

#include <string>
#include <vector>

namespace zelio::test {

// Collects every log line written while it exists (instead of standard error).
// One capture at a time.
class LogCapture {
 public:
  struct Line {
    int priority;
    std::string tag;
    std::string text;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> lines() const;
  // Whether some line contains `fragment`.
  bool contains(const std::string& fragment) const;
  void clear();
};

}  // namespace zelio::test
