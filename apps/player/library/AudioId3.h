#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

struct AVFormatContext;
struct AVCodecParameters;

namespace zelio {

// Tag keys (values fixed).
enum ID3KEY {
  METADATA_KEY_TITLE = 0,
  METADATA_KEY_ARTIST = 1,
  METADATA_KEY_ALBUM = 2,
  METADATA_KEY_DATE = 3,
  METADATA_KEY_CD_TRACK_NUMBER = 4,
  METADATA_KEY_GENRE = 5,
  METADATA_KEY_ALBUMARTIST = 6,
  METADATA_KEY_COMPOSER = 7,
  METADATA_KEY_DISC_NUMBER = 8,
  METADATA_KEY_DURATION = 9,
};

// A picture type the reader accepts: its MIME text and codec.
struct CodecMime {
  char str[32];
  AVCodecID id;
};

// Reads tags, the attached cover and the stream parameters of one audio file with
// libavformat. Created, used and destroyed by one thread.
class ID3INFO {
 public:
  static constexpr int kMaxPictureBytes = 1000000;

  explicit ID3INFO(const char* path);
  ~ID3INFO();
  ID3INFO(const ID3INFO&) = delete;
  ID3INFO& operator=(const ID3INFO&) = delete;

  // 1 and the text in `value` (a zero-filled buffer of at least 256 bytes) when found;
  // 0 (value untouched) otherwise.
  int GetTags(int key, char* value);
  // Position of the cover's type in the picture table, -1 without a usable picture.
  int PicValid() const;
  // Tests: probe every file in full, also those whose header gives every value.
  static void setFullProbe(bool full);

  int videoStream = -1;
  int audio_stream = -1;
  AVFormatContext* format_ctx = nullptr;
  AVCodecParameters* mAvCodecContext = nullptr;  // the audio stream's parameters
  int PicValided = -1;
  int piclength = 0;
  uint8_t* picdata = nullptr;
  int bitDepth = 0;
  int bitRate = 0;
  int sampleRate = 0;

 private:
  // `dsd`: the stream is DSD (a DSD codec, or a DSF or DFF file).
  void readStreamParameters(bool dsd);
  void readPicture(const char* path);
};

// The tag reader the system uses.
class AudioId3 {
 public:
  explicit AudioId3(const char* path);
  ~AudioId3();
  AudioId3(const AudioId3&) = delete;
  AudioId3& operator=(const AudioId3&) = delete;

  int GetTags(int key, char* value);
  // Sets piclength and picdata (a view of the reader's bytes) when a picture is usable.
  int PicValid();

  int piclength = 0;
  uint8_t* picdata = nullptr;
  int bitDepth = 0;
  int bitRate = 0;
  int sampleRate = 0;
  ID3INFO* mFFmepgId3;
};

}  // namespace zelio
