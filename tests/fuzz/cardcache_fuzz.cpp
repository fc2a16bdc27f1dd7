// The card cache database: the bytes as the card's copy of the library, opened for a
// scan of the card, looked up, added to and written back.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "player/library/MediaScanner.h"
#include "player/library/SdcardAudioData.h"
#include "player/library/mediaprovider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zelio;
  fuzz::setUp();
  std::error_code ignored;
  std::filesystem::remove_all(fuzz::hostPath("/mnt/firstsd/.audio_data"), ignored);
  std::filesystem::remove(fuzz::hostPath("/data/zelio-ex.db"), ignored);
  if (!fuzz::writeFile("/mnt/firstsd/.audio_data/audio.db", data, size)) return 0;
  SdcardAudioData card("/mnt/firstsd");
  for (const char* md5 : {"0123456789ABCDEF0123456789ABCDEF", "A", ""}) {
    CursorItem row;
    card.queryFile(row, AudioFileInfo{"/mnt/firstsd/a.mp3", "", md5}, "/mnt/firstsd");
    card.checkAlbumImage(row, "/mnt/firstsd");
  }
  CursorItem added;
  added.addItem("path", "/mnt/firstsd/new.mp3");
  added.addItem("md5", "NEW");
  added.addItem("img_path", "(null)");
  card.insertCursor(added);
  card.closeDb();
  card.copyData("/mnt/firstsd");
  return 0;
}
