// The scanner's step for one new file: the first byte picks the audio extension, the
// input up to the first "\n#CUE\n" is the file and the rest its CUE sheet; the file is
// analysed (tags, thumbnail), split by its sheet and inserted into the library.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "player/library/BitmapFactory.h"
#include "player/library/MediaScanner.h"
#include "player/library/mediaprovider.h"

namespace {

zelio::mediaprovider& library() {
  static zelio::mediaprovider* media = [] {
    auto* m = new zelio::mediaprovider();
    if (m->initialize() != 0) abort();
    return m;
  }();
  return *media;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelio;
  fuzz::setUp();
  if (size < 1) return 0;
  mediaprovider& media = library();
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t mark = all.find("\n#CUE\n");
  const std::string_view audio = all.substr(0, mark);
  const std::string_view sheet =
      mark == std::string_view::npos ? std::string_view() : all.substr(mark + 6);
  const std::string name = std::string("song.") + fuzz::kAudioExtensions[data[0] % fuzz::kAudioExtensionCount];
  const std::string path = "/mnt/firstsd/S/" + name;
  std::error_code ignored;
  std::filesystem::remove_all(fuzz::hostPath("/mnt/firstsd/S"), ignored);
  std::filesystem::remove_all(fuzz::hostPath("/data/.album_img"), ignored);
  std::filesystem::create_directories(fuzz::hostPath("/data/.album_img"), ignored);
  fuzz::writeFile(path, reinterpret_cast<const uint8_t*>(audio.data()), audio.size());
  if (!sheet.empty()) {
    fuzz::writeFile("/mnt/firstsd/S/song.cue", reinterpret_cast<const uint8_t*>(sheet.data()),
                    sheet.size());
  }
  char md5[33];
  Environment::MD5(path.c_str(), md5);
  CursorItem row;
  media.analyzeAudioID3(row, AudioFileInfo{path, "", md5});
  if (!media.cueCheckCursor(row, path.c_str())) media.insertCursorItem(row);
  media.deleteMusicOnDir("/mnt/firstsd/S");
  return 0;
}
