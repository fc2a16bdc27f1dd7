// CUE sheets: the bytes as a sheet file next to an audio file, read by the parser.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "player/library/Cue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelio::fuzz::setUp();
  if (!zelio::fuzz::writeFile("/mnt/firstsd/Cue/album.cue", data, size)) return 0;
  zelio::CCue cue;
  if (cue.file_load("/mnt/firstsd/Cue/album.cue") != 0) return 0;
  for (int i = 0; i < cue.getTotal(); ++i) {
    zelio::song_t song;
    cue.get_cert_song(i, song);
  }
  return 0;
}
