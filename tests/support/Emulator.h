#pragma once

// Programs of this build started by a test when the tests run under an emulator
// (qemu-user on another CPU, scripts/cross): without binfmt_misc the kernel cannot start
// them itself, so they start through the emulator named by ZELIO_EMULATOR. A program of
// the build machine (ffmpeg, cp, a shell) starts as it is. Header-only.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zelio::test {

// The machine field of an ELF file's header (EM_*), or -1 when it is not an ELF file.
inline int elfMachine(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  unsigned char header[20] = {};
  const ssize_t got = ::read(fd, header, sizeof header);
  ::close(fd);
  if (got != static_cast<ssize_t>(sizeof header) || memcmp(header, "\x7F" "ELF", 4) != 0) return -1;
  return header[18] | (header[19] << 8);  // e_machine, little-endian on every target
}

// The emulator's words, empty when the tests run natively.
inline std::vector<std::string> emulatorCommand() {
  const char* emulator = std::getenv("ZELIO_EMULATOR");
  if (emulator == nullptr || *emulator == '\0') return {};
  std::vector<std::string> words;
  std::string word;
  for (const char* c = emulator;; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return words;
}

// True when `path` is a program for the CPU this test runs as and an emulator is named.
inline bool needsEmulator(const std::string& path) {
  if (emulatorCommand().empty()) return false;
  const int machine = elfMachine(path.c_str());
  return machine >= 0 && machine == elfMachine("/proc/self/exe");
}

// `command` with the emulator in front when its program needs it.
inline std::vector<std::string> underEmulator(std::vector<std::string> command) {
  if (command.empty() || !needsEmulator(command[0])) return command;
  std::vector<std::string> emulated = emulatorCommand();
  emulated.insert(emulated.end(), command.begin(), command.end());
  return emulated;
}

}  // namespace zelio::test
