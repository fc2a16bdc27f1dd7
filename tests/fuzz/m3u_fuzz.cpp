// M3U import: the bytes as a playlist file imported into a saved playlist of a library
// that holds a few files of the playlist's folder.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "party/CString.h"
#include "player/library/mediaprovider.h"

namespace {

zelio::mediaprovider& library() {
  static zelio::mediaprovider* media = [] {
    auto* m = new zelio::mediaprovider();
    if (m->initialize() != 0) abort();
    for (const char* name : {"a.mp3", "b.flac", "Sub/c.wav"}) {
      zelio::CursorItem row;
      const std::string path = std::string("/mnt/firstsd/P/") + name;
      row.addItem("path", path.c_str());
      row.addItem("md5", name);
      row.addItem("title", name);
      m->insertCursorItem(row);
    }
    return m;
  }();
  return *media;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zelio::fuzz::setUp();
  zelio::mediaprovider& media = library();
  if (!zelio::fuzz::writeFile("/mnt/firstsd/P/list.m3u", data, size)) return 0;
  media.ReadDataFromFileLBLIntoChar("/mnt/firstsd/P/list.m3u");
  return 0;
}
