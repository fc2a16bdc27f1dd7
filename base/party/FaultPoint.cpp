/*
 * Keeps one process-wide handler in an atomic, so it can be installed or cleared while other
 * threads pass named steps.
 */
#include "party/FaultPoint.h"

#include <atomic>

namespace zelio {
namespace {
std::atomic<FaultHandler> gHandler{nullptr};
}  // namespace

void setFaultHandler(FaultHandler handler) { gHandler.store(handler); }

void faultPoint(const char* name) {
  const FaultHandler handler = gHandler.load(std::memory_order_acquire);
  if (handler != nullptr) handler(name);
}

}  // namespace zelio
