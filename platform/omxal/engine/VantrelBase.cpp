/*
 * Stores each thread's full name in thread-local storage beside the shortened kernel copy, and
 * supplies zeroed memory through calloc.
 */
#include "vantrel/VantrelBase.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vantrel {
namespace {
thread_local std::string tName;
}

void Thread::setCurrentName(const char* name) {
  tName = name ? name : "";
  // The zeroed sixteenth byte is never copied over, so a longer name stays terminated.
  char kernelName[16] = {};
  std::strncpy(kernelName, tName.c_str(), sizeof kernelName - 1);
  pthread_setname_np(pthread_self(), kernelName);
}

const char* Thread::currentName() { return tName.c_str(); }

}  // namespace vantrel

extern "C" void* vantrel_malloc(size_t size) { return std::calloc(1, size ? size : 1); }
