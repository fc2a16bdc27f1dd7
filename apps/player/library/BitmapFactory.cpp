#include "player/library/BitmapFactory.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "canvas/Canvas.h"
#include "image/ImageDecoder.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/Party.h"
#include "party/Time.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace zelio {

MSkBitmap gWallpaperBitmap;

namespace {

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

void putLe32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = u & 0xff;
  p[1] = (u >> 8) & 0xff;
  p[2] = (u >> 16) & 0xff;
  p[3] = (u >> 24) & 0xff;
}

int32_t getLe32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

// Stretches the decoded source into the target size and stores it in `bitmap`.
void storeStretched(MSkBitmap& bitmap, const image::Pixels& source, int w, int h) {
  ZLOGI("width=%d,height=%d", source.width, source.height);
  image::Pixels target;
  if (!image::stretch(source, w, h, target)) {
    bitmap.clear();
    return;
  }
  bitmap.setPixels(target.rgba.data(), target.width, target.height);
}

// Writes the whole command file; the system then reboots into recovery.
void writeRecoveryCommand(const char* argument) {
  const char* commandFile = "/cache/recovery/command";
  std::unique_ptr<FILE, FileCloser> file(fopen(rootPath(commandFile).c_str(), "w"));
  if (!file) {
    ZLOGE("fopen error:%s", commandFile);
    return;
  }
  const size_t length = strlen(argument);
  if (fwrite(argument, 1, length, file.get()) == length) {
    ZLOGI("recovery write sucess.");
  } else {
    ZLOGE("recovery write fail.");
  }
  file.reset();
  const int ret = Party::callShell("reboot recovery");
  ZLOGI("reboot recovery ret=%d", ret);
}

}  // namespace

// ---- MSkBitmap ----

MSkBitmap::~MSkBitmap() { clear(); }

MSkBitmap::MSkBitmap(const MSkBitmap& other) { *this = other; }

MSkBitmap& MSkBitmap::operator=(const MSkBitmap& other) {
  if (this != &other) {
    clear();
    if (!other.isEmpty())
      setPixels(reinterpret_cast<const uint8_t*>(other.mBits), other.width, other.height);
    if (other.mFilePath != nullptr) mFilePath = strdup(other.mFilePath);
  }
  return *this;
}

MSkBitmap::MSkBitmap(MSkBitmap&& other) noexcept { *this = std::move(other); }

MSkBitmap& MSkBitmap::operator=(MSkBitmap&& other) noexcept {
  if (this != &other) {
    clear();
    mBits = other.mBits;
    width = other.width;
    height = other.height;
    mFilePath = other.mFilePath;
    other.mBits = nullptr;
    other.mFilePath = nullptr;
    other.width = other.height = 0;
  }
  return *this;
}

void MSkBitmap::clear() {
  delete[] mBits;
  mBits = nullptr;
  free(mFilePath);
  mFilePath = nullptr;
  width = 0;
  height = 0;
}

void MSkBitmap::setPixels(const uint8_t* pixels, int w, int h) {
  delete[] mBits;
  mBits = nullptr;
  width = height = 0;
  if (pixels == nullptr || w < 1 || h < 1) return;
  const size_t count = static_cast<size_t>(w) * h;
  mBits = new uint32_t[count];
  memcpy(mBits, pixels, count * 4);
  width = w;
  height = h;
}

bool MSkBitmap::saveToFile(const char* path) const {
  if (path == nullptr || isEmpty()) return false;
  const std::string host = rootPath(path);
  bool ok = false;
  {
    std::unique_ptr<FILE, FileCloser> file(fopen(host.c_str(), "wb"));
    if (!file) {
      ZLOGE("saveToFile open error %s", path);
      return false;
    }
    uint8_t header[8];
    putLe32(header, width);
    putLe32(header + 4, height);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    ok = fwrite(header, 1, 8, file.get()) == 8 && fwrite(mBits, 1, bytes, file.get()) == bytes;
    ok = (fflush(file.get()) == 0) && ok;
    ok = (fclose(file.release()) == 0) && ok;
  }
  if (!ok) {
    ZLOGE("saveToFile write error %s", path);
    unlink(host.c_str());
  }
  return ok;
}

// ---- BitmapFactory ----

void BitmapFactory::decodeFile(MSkBitmap& bitmap, const char* path, int w, int h) {
  if (path == nullptr || strcmp(path, "(null)") == 0) {
    ZLOGI("undecode");
    bitmap.clear();
    return;
  }
  ZLOGI("decodeFile");
  const uint32_t start = Time::getMillisecond();
  image::Pixels source;
  if (!image::decodeFile(rootPath(path), source)) {
    ZLOGE("DecodeFile fail path=%s\n", path);
    bitmap.clear();
  } else {
    storeStretched(bitmap, source, w, h);
  }
  ZLOGI("DecodeFile space time %dms", static_cast<int>(Time::getMillisecond() - start));
}

void BitmapFactory::decodeBuffer(MSkBitmap& bitmap, const uint8_t* data, int size, int w, int h) {
  image::Pixels source;
  if (data == nullptr || size < 1 ||
      !image::decodeMemory(data, static_cast<size_t>(size), source, w, h)) {
    bitmap.clear();
    return;
  }
  storeStretched(bitmap, source, w, h);
}

bool BitmapFactory::genBitmapFromFile(MSkBitmap& bitmap, const char* path, int w, int h) {
  if (path == nullptr) return false;
  std::unique_ptr<FILE, FileCloser> file(fopen(rootPath(path).c_str(), "rb"));
  if (!file) return false;
  uint8_t header[8];
  if (fread(header, 1, 8, file.get()) != 8) return false;
  const int32_t srcW = getLe32(header);
  const int32_t srcH = getLe32(header + 4);
  if (srcW < 1 || srcH < 1 || static_cast<int64_t>(srcW) * srcH > image::kMaxPixels) return false;
  std::vector<uint8_t> pixels(static_cast<size_t>(srcW) * srcH * 4);
  if (fread(pixels.data(), 1, pixels.size(), file.get()) != pixels.size()) return false;
  image::Pixels target;
  if (!image::stretch(pixels.data(), srcW, srcH, w, h, target)) return false;
  bitmap.setPixels(target.rgba.data(), target.width, target.height);
  return true;
}

// ---- Environment ----

void Environment::space_info(const char* path, uint32_t* total, uint32_t* avail, uint32_t* free) {
  const uint32_t start = Time::getMillisecond();
  struct statfs fs {};
  if (path != nullptr && statfs(rootPath(path).c_str(), &fs) == 0) {
    const uint64_t block = fs.f_bsize;
    if (total) *total = static_cast<uint32_t>(block * fs.f_blocks / 1024);
    if (avail) *avail = static_cast<uint32_t>(block * fs.f_bavail / 1024);
    if (free) *free = static_cast<uint32_t>(block * fs.f_bfree / 1024);
  } else {
    if (total) *total = 0;
    if (avail) *avail = 0;
    if (free) *free = 0;
  }
  ZLOGI("space_info space Time:%dms", static_cast<int>(Time::getMillisecond() - start));
}

void Environment::memSizeToStr(uint32_t size, char* text) {
  if (text != nullptr) sprintf(text, "%.2fG", size / 1048576.0);
}

void Environment::recovery() { writeRecoveryCommand("--wipe_all"); }

void Environment::install() {
  writeRecoveryCommand("--update_rkimage=/mnt/external_sd/update.img");
}

int64_t Environment::get_file_size(const char* path) {
  if (path == nullptr) return -1;
  struct stat st {};
  const int64_t size =
      stat(rootPath(path).c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
  ZLOGI("filesize=%lld,path=%s", static_cast<long long>(size), path);
  return size;
}

void Environment::MD5(const char* text, char* out) {
  if (out == nullptr) return;
  const char* input = text != nullptr ? text : "";
  uint8_t digest[16];
  av_md5_sum(digest, reinterpret_cast<const uint8_t*>(input), strlen(input));
  static const char kHex[] = "0123456789ABCDEF";  // the scanner formats one per file
  for (int i = 0; i < 16; ++i) {
    out[i * 2] = kHex[digest[i] >> 4];
    out[i * 2 + 1] = kHex[digest[i] & 15];
  }
  out[32] = '\0';
}

void Environment::drawWallpaper(Canvas& canvas) {
  constexpr int kBuiltInWallpaper = 2314;
  if (gWallpaperBitmap.isEmpty()) {
    canvas.drawImageResource(kBuiltInWallpaper, 0, 0, false);
    return;
  }
  drawPicture(canvas, gWallpaperBitmap, 0, 0);
}

void Environment::drawPicture(Canvas& canvas, const MSkBitmap& picture, int x, int y) {
  if (picture.isEmpty()) return;
  // The canvas takes 0xAARRGGBB words; the picture holds the bytes R, G, B, A.
  const size_t count = static_cast<size_t>(picture.width) * picture.height;
  std::vector<int> pixels(count);
  const auto* rgba = reinterpret_cast<const uint8_t*>(picture.mBits);
  for (size_t i = 0; i < count; ++i, rgba += 4) {
    pixels[i] = static_cast<int>((static_cast<uint32_t>(rgba[3]) << 24) | (rgba[0] << 16) |
                                 (rgba[1] << 8) | rgba[2]);
  }
  canvas.drawBitmap(pixels.data(), x, y, picture.width, picture.height, false);
}

}  // namespace zelio
