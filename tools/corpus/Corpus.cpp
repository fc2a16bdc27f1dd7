/*
 * Produces media test files by two routes. One builds an argument list that begins with ffmpegFrom
 * and ends with the output path, then hands it to run, which waits for ffmpeg to exit. The other
 * assembles the bytes in a string, with le and be for the number fields, and hands it to
 * writeFile. makeFlacWithoutLength joins the two by patching what ffmpeg wrote, and makeLibrary
 * multiplies a few generated templates by copying or linking. The functions share no state in
 * memory, only the files on disk.
 */
#include "Corpus.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// POSIX leaves it to the program to declare this; passing it on gives the child the same
// environment, PATH included.
extern char** environ;

namespace zelio::corpus {
namespace fs = std::filesystem;

bool run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers borrow from the strings in argv, which outlive the spawn; the cast only satisfies
  // the char* signature.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file at once on its standard input, so it cannot wait for a terminal or
  // eat input meant for this process.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  // A child killed by a signal has no exit code, so WIFEXITED must be checked before WEXITSTATUS.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  makeDirs(fs::path(path).parent_path().string());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool makeDirs(const std::string& path) {
  // A bare file name such as "a.mp3" has an empty parent path; there is nothing to create, and
  // that counts as success.
  if (path.empty()) return true;
  std::error_code error;
  fs::create_directories(path, error);
  return !error;
}

namespace {

// ffmpeg, quiet and overwriting, reading the lavfi source `source`.
std::vector<std::string> ffmpegFrom(const std::string& source) {
  // ffmpeg applies options to the file named after them, so callers append their output options
  // next and the output path last.
  return {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
          "-y",     "-f",       "lavfi",        "-i",        source};
}

void addTags(std::vector<std::string>& argv, const Tags& tags) {
  for (const auto& [key, value] : tags) {
    argv.push_back("-metadata");
    // Key and value travel as one argument and no shell sees them, so spaces and quotes in a value
    // need no escaping.
    argv.push_back(key + "=" + value);
  }
}

}  // namespace

bool makeAudio(const std::string& path, double seconds, const std::vector<std::string>& codecArgs,
               const Tags& tags, int sampleRate, int channels) {
  makeDirs(fs::path(path).parent_path().string());
  std::vector<std::string> argv =
      ffmpegFrom("sine=frequency=440:sample_rate=" + std::to_string(sampleRate) +
                 ":duration=" + std::to_string(seconds));
  argv.insert(argv.end(), {"-ac", std::to_string(channels)});
  addTags(argv, tags);
  argv.insert(argv.end(), codecArgs.begin(), codecArgs.end());
  argv.push_back(path);
  return run(argv);
}

bool makeFormat(const std::string& path, const std::string& format, double seconds,
                const Tags& tags) {
  if (format == "mp3")
    return makeAudio(path, seconds, {"-c:a", "libmp3lame", "-b:a", "128k"}, tags);
  if (format == "flac16")
    return makeAudio(path, seconds, {"-c:a", "flac", "-sample_fmt", "s16"}, tags);
  if (format == "flac24") {
    // ffmpeg's FLAC encoder takes 24-bit audio in 32-bit samples, so the real depth is given
    // separately. This is also the format made at 96 kHz.
    return makeAudio(path, seconds,
                     {"-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, tags,
                     96000);
  }
  if (format == "wav16") return makeAudio(path, seconds, {"-c:a", "pcm_s16le"}, tags);
  if (format == "wav32") return makeAudio(path, seconds, {"-c:a", "pcm_s32le"}, tags);
  if (format == "ogg") return makeAudio(path, seconds, {"-c:a", "libvorbis"}, tags);
  if (format == "m4a") return makeAudio(path, seconds, {"-c:a", "aac", "-b:a", "96k"}, tags);
  if (format == "opus")
    return makeAudio(path, seconds, {"-c:a", "libopus", "-b:a", "64k"}, tags, 48000);
  // An unknown format name fails before anything is created.
  return false;
}

bool makeFlacWithoutLength(const std::string& path, const Tags& tags) {
  if (!makeFormat(path, "flac16", 1.0, tags)) return false;
  std::string bytes = readFile(path);
  // "fLaC", the metadata block header, then STREAMINFO: the 36-bit sample count starts in
  // the low nibble of its byte 13.
  if (bytes.size() < 8 + 18 || bytes.compare(0, 4, "fLaC") != 0) return false;
  // The high nibble of this byte still belongs to the bits-per-sample field, so only the low one
  // is cleared. One second at 44100 Hz has its count, 0xAC44, in bytes 16 and 17, which the loop
  // below zeroes. FLAC defines a count of 0 as unknown.
  bytes[8 + 13] = static_cast<char>(bytes[8 + 13] & 0xF0);
  for (int i = 14; i < 18; ++i) bytes[8 + i] = 0;
  return writeFile(path, bytes);
}

bool makeMp3WithCover(const std::string& path, const std::string& picture, const Tags& tags) {
  makeDirs(fs::path(path).parent_path().string());
  std::vector<std::string> argv = ffmpegFrom("sine=frequency=440:duration=1");
  // With two inputs the streams are mapped by hand: the tone is input 0 and the picture input 1.
  // Copying the video stream embeds the picture without encoding it again.
  argv.insert(argv.end(),
              {"-i", picture, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "copy",
               "-id3v2_version", "3", "-disposition:v", "attached_pic"});
  addTags(argv, tags);
  argv.push_back(path);
  return run(argv);
}

bool makePicture(const std::string& path, int width, int height, const std::string& colour) {
  makeDirs(fs::path(path).parent_path().string());
  std::vector<std::string> argv = ffmpegFrom("color=c=" + colour + ":s=" + std::to_string(width) +
                                             "x" + std::to_string(height));
  // The colour source has no end of its own; this limit is what lets ffmpeg finish.
  argv.insert(argv.end(), {"-frames:v", "1"});
  // The comparison is exact and case-sensitive; for other extensions, such as .png, ffmpeg picks
  // the pixel format itself.
  const std::string ext = fs::path(path).extension().string();
  if (ext == ".gif") {
    argv.insert(argv.end(), {"-pix_fmt", "rgb8"});
  } else if (ext == ".tiff" || ext == ".tif") {
    argv.insert(argv.end(), {"-pix_fmt", "rgb24"});
  } else if (ext == ".bmp") {
    argv.insert(argv.end(), {"-pix_fmt", "bgr24"});
  } else if (ext == ".jpg") {
    argv.insert(argv.end(), {"-pix_fmt", "yuvj420p"});
  }
  if (ext == ".gif") {
    argv.insert(argv.end(), {"-c:v", "gif", "-f", "gif", path});
  } else {
    argv.insert(argv.end(), {"-f", "image2", path});
  }
  return run(argv);
}

namespace {

// Appends the low `bytes` bytes of value, lowest first, as DSF stores numbers: le(out, 28, 4)
// gives 1C 00 00 00.
void le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The same with the highest byte first, as ID3v2 stores numbers: be(out, 5, 4) gives 00 00 00 05.
void be(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool writeDsf(const std::string& path, double seconds, uint32_t dsdRate) {
  const uint32_t channels = 2;
  const uint32_t block = 4096;
  const uint64_t samples = static_cast<uint64_t>(seconds * dsdRate);
  // DSF stores whole blocks per channel. One second at 2822400 Hz is 352800 bytes, so 87 blocks of
  // 4096 and 712704 data bytes for both channels.
  const uint64_t blocks = (samples / 8 + block - 1) / block;
  const uint64_t dataBytes = blocks * block * channels;
  std::string out;
  out += "DSD ";
  le(out, 28, 8);
  // The file size is the sum of the DSD chunk (28), the fmt chunk (52), the data chunk's own
  // header (12) and the audio: 712796 in the example above.
  le(out, 28 + 52 + 12 + dataBytes, 8);
  le(out, 0, 8);  // no metadata
  out += "fmt ";
  le(out, 52, 8);
  le(out, 1, 4);  // version
  le(out, 0, 4);  // DSD raw
  le(out, 2, 4);  // stereo
  le(out, channels, 4);
  le(out, dsdRate, 4);
  le(out, 1, 4);  // bits per sample: LSB first
  le(out, samples, 8);
  le(out, block, 4);
  le(out, 0, 4);
  out += "data";
  le(out, 12 + dataBytes, 8);
  // 0x69 has four ones and four zeros, so it averages to silence. As every byte is equal, the
  // channels need no interleaving here.
  out.append(static_cast<size_t>(dataBytes), static_cast<char>(0x69));  // idle pattern
  return writeFile(path, out);
}

bool writeDsfFromPcm(const std::string& path, const std::vector<int16_t>& stereo, uint32_t pcmRate,
                     const std::map<std::string, std::string>& frames) {
  const uint32_t dsdRate = 2822400;
  const uint32_t block = 4096;
  const uint64_t frameCount = stereo.size() / 2;
  if (frameCount == 0 || pcmRate == 0) return false;
  // Multiplying before dividing keeps rates that do not divide evenly: 44100 Hz gives 64 bits a
  // frame, 48000 Hz gives 58.8.
  const uint64_t samples = frameCount * dsdRate / pcmRate;
  const uint64_t blocks = (samples / 8 + block - 1) / block;
  const uint64_t dataBytes = blocks * block * 2;
  // Channel data: per channel, blocks of 4096 bytes, least significant bit first in time.
  std::vector<std::string> channel(2, std::string(static_cast<size_t>(blocks * block), '\x69'));
  for (int c = 0; c < 2; ++c) {
    // Second-order sigma-delta modulation of the linearly interpolated PCM.
    double i1 = 0, i2 = 0;
    for (uint64_t n = 0; n < samples; ++n) {
      const double at = static_cast<double>(n) * pcmRate / dsdRate;
      const uint64_t k = static_cast<uint64_t>(at);
      const double f = at - static_cast<double>(k);
      // The index is clamped, so past the last frame both ends of the interpolation hold the last
      // sample. At 44100 Hz, n = 32 falls at 0.5, halfway between frames 0 and 1.
      const double a = stereo[std::min(k, frameCount - 1) * 2 + c] / 32768.0;
      const double b = stereo[std::min(k + 1, frameCount - 1) * 2 + c] / 32768.0;
      // Halving keeps the loudest sample within half of the one-bit output's range of -1 to 1,
      // headroom that a second-order loop needs to stay bounded.
      const double x = 0.5 * (a + (b - a) * f);
      // The output is decided before the integrators are updated, and i2 then takes the new i1.
      // Silence shows the loop: from zero it yields 1, -1, -1, 1 and returns to zero, so the bits
      // repeat as byte 0x99, half of them ones.
      const double y = i2 >= 0 ? 1.0 : -1.0;
      i1 += x - y;
      i2 += i1 - y;
      const size_t byte = static_cast<size_t>(n / 8);
      const int bit = static_cast<int>(n % 8);
      // The buffer starts full of the idle pattern, so each byte is cleared before its first bit
      // is set; bytes after the last sample stay idle as padding.
      if (bit == 0) channel[c][byte] = 0;
      if (y > 0) channel[c][byte] = static_cast<char>(channel[c][byte] | (1 << bit));
    }
  }
  const std::string tag = frames.empty() ? std::string() : id3v2Tag(frames);
  const uint64_t total = 28 + 52 + 12 + dataBytes + tag.size();
  std::string out;
  out += "DSD ";
  le(out, 28, 8);
  le(out, total, 8);
  // The offset of the tag, which directly follows the audio; 0 tells a reader there is none.
  le(out, tag.empty() ? 0 : 28 + 52 + 12 + dataBytes, 8);
  out += "fmt ";
  le(out, 52, 8);
  le(out, 1, 4);
  le(out, 0, 4);
  le(out, 2, 4);
  le(out, 2, 4);
  le(out, dsdRate, 4);
  le(out, 1, 4);
  le(out, samples, 8);
  le(out, block, 4);
  le(out, 0, 4);
  out += "data";
  le(out, 12 + dataBytes, 8);
  // Blocks alternate between the channels: first block of the left, first of the right, second of
  // the left, and so on.
  for (uint64_t b = 0; b < blocks; ++b) {
    for (int c = 0; c < 2; ++c) out.append(channel[c], static_cast<size_t>(b * block), block);
  }
  out += tag;
  return writeFile(path, out);
}

std::string id3v2Tag(const std::map<std::string, std::string>& frames, const std::string& mime,
                     const std::string& picture) {
  std::string body;
  for (const auto& [id, text] : frames) {
    // Identifiers must have four characters; longer ones are cut, but a shorter one would shift
    // the rest of the frame header.
    body += id.substr(0, 4);
    // The size counts the encoding byte but not the 10-byte frame header: "Song" gives 5. The text
    // goes out as given, so it must already be ISO-8859-1.
    be(body, text.size() + 1, 4);
    be(body, 0, 2);
    body.push_back('\0');  // ISO-8859-1
    body += text;
  }
  // The MIME type decides whether there is a cover; a picture passed without one is ignored.
  if (!mime.empty()) {
    std::string apic;
    apic.push_back('\0');
    apic += mime;
    apic.push_back('\0');
    apic.push_back('\3');  // front cover
    apic.push_back('\0');  // empty description
    apic += picture;
    body += "APIC";
    be(body, apic.size(), 4);
    be(body, 0, 2);
    body += apic;
  }
  std::string tag = "ID3";
  tag.push_back('\3');
  tag.push_back('\0');
  tag.push_back('\0');
  const uint32_t size = static_cast<uint32_t>(body.size());
  // Unlike the plain frame sizes, the tag size has 7 bits in each byte, so that no byte looks like
  // an MPEG sync. It leaves out the 10-byte header. A body of 300 bytes gives 00 00 02 2C, as 2 *
  // 128 + 44.
  for (int shift = 21; shift >= 0; shift -= 7)
    tag.push_back(static_cast<char>((size >> shift) & 0x7f));
  return tag + body;
}

std::string rawMp3Frames(double seconds) {
  const std::string tmp =
      fs::temp_directory_path() / ("corpus-raw-" + std::to_string(getpid()) + ".mp3");
  // Besides the tags, the Xing header is switched off, since it would add a first frame that holds
  // information instead of sound. The process id in the name keeps parallel processes apart.
  makeAudio(tmp, seconds,
            {"-c:a", "libmp3lame", "-b:a", "128k", "-write_xing", "0", "-id3v2_version", "0",
             "-write_id3v1", "0", "-map_metadata", "-1", "-f", "mp3"});
  std::string bytes = readFile(tmp);
  fs::remove(tmp);
  return bytes;
}

bool makeSparse(const std::string& path, int64_t size) {
  makeDirs(fs::path(path).parent_path().string());
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0) return false;
  // O_TRUNC has emptied the file, so extending it writes no data and it reads back as zeros. A
  // negative size fails here.
  const bool ok = ftruncate(fd, size) == 0;
  close(fd);
  return ok;
}

int makeLibrary(const std::string& root, int files, int folders, bool hardLinks) {
  // The templates live below root so that they share its file system, which hard links require.
  const std::string templates = root + "/.templates";
  static const char* const kFormats[] = {"mp3", "flac16", "ogg", "m4a", "wav16"};
  // Runs parallel to kFormats: the same index must name the matching extension.
  static const char* const kExtensions[] = {"mp3", "flac", "ogg", "m4a", "wav"};
  for (int f = 0; f < 5; ++f) {
    const std::string t = templates + "/t." + kExtensions[f];
    if (!fs::exists(t)) {
      makeFormat(t, kFormats[f], 0.5,
                 {{"title", "Song"},
                  {"artist", "Artist"},
                  {"album", "Album"},
                  {"genre", "Pop"},
                  {"track", "1"}});
    }
  }
  const std::string cover = templates + "/cover.jpg";
  if (!fs::exists(cover)) makePicture(cover, 300, 300, "blue");
  int written = 0;
  for (int i = 0; i < files; ++i) {
    // folders must be at least 1. With 3 folders, file 7 becomes artist1/album1/track7.ogg. When
    // folders is a multiple of 5, each folder holds a single format, because the format also
    // cycles by 5.
    const int folder = i % folders;
    const std::string dir =
        root + "/artist" + std::to_string(folder % 50) + "/album" + std::to_string(folder);
    makeDirs(dir);
    if (folder % 3 == 0 && !fs::exists(dir + "/cover.jpg")) {
      fs::copy_file(cover, dir + "/cover.jpg", fs::copy_options::overwrite_existing);
    }
    const int f = i % 5;
    const std::string target = dir + "/track" + std::to_string(i) + "." + kExtensions[f];
    std::error_code error;
    if (hardLinks) {
      // Linked tracks of one format share their data, so changing one in place changes them all.
      // An existing target is an error here and is not counted, whereas the copy below overwrites
      // it.
      fs::create_hard_link(templates + "/t." + kExtensions[f], target, error);
    } else {
      fs::copy_file(templates + "/t." + kExtensions[f], target,
                    fs::copy_options::overwrite_existing, error);
    }
    if (!error) ++written;
  }
  // Hard-linked tracks survive this, since the data stays as long as one name refers to it.
  fs::remove_all(templates);
  return written;
}

}  // namespace zelio::corpus
