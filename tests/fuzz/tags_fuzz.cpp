// The tag reader on arbitrary bytes: the first byte picks the file's extension (every
// audio extension the scanner knows), the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "player/library/AudioId3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelio;
  fuzz::setUp();
  if (size < 1) return 0;
  const std::string path =
      std::string("/mnt/firstsd/T/file.") + fuzz::kAudioExtensions[data[0] % fuzz::kAudioExtensionCount];
  if (!fuzz::writeFile(path, data + 1, size - 1)) return 0;
  AudioId3 reader(path.c_str());
  char value[1024];
  for (int key = METADATA_KEY_TITLE; key <= METADATA_KEY_DURATION; ++key) {
    memset(value, 0, sizeof value);
    reader.GetTags(key, value);
  }
  if (reader.PicValid() >= 0 && reader.picdata != nullptr && reader.piclength > 0) {
    volatile uint8_t last = reader.picdata[reader.piclength - 1];  // the view is readable
    (void)last;
  }
  return 0;
}
