// Uevents: the bytes as one datagram's header string, classified by the hotplug listener.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "party/KernelListener.h"
#include "party/MessageQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelio;
  fuzz::setUp();
  static KernelListener listener;
  listener.mSettleMilliseconds = 0;
  // As the listener's receive step: at most kMessageBytes, always terminated.
  std::vector<char> text(std::min<size_t>(size, KernelListener::kMessageBytes) + 1, '\0');
  if (size > 0) memcpy(text.data(), data, text.size() - 1);
  listener.processInfo(text.data());
  const fuzz::Split parts = fuzz::split(data, size, '\0');
  const std::string pattern(parts.head);
  const std::string rest(parts.tail);
  strmatch(pattern.c_str(), rest.c_str());
  if (pattern.size() == rest.size()) strcmp_ki(rest.c_str(), pattern.c_str());
  gMessageQueue.clear();
  return 0;
}
