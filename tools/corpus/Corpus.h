#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Test data made on demand with the installed ffmpeg tool or written by hand: audio files
// of the player's formats with and without tags and covers, pictures, DSF files, ID3v2
// tags, sparse files and generated libraries. All paths here are host paths.
namespace zelio::corpus {

using Tags = std::map<std::string, std::string>;

// Runs a program (looked up on PATH) without a shell; true when it exits with 0.
bool run(const std::vector<std::string>& argv);

bool writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool makeDirs(const std::string& path);

// Audio made by ffmpeg from a sine tone. `codecArgs` selects the encoding (for example
// {"-c:a", "flac", "-sample_fmt", "s32"}); tags are written with -metadata.
bool makeAudio(const std::string& path, double seconds, const std::vector<std::string>& codecArgs,
               const Tags& tags = {}, int sampleRate = 44100, int channels = 2);

// Common formats: "mp3", "flac16", "flac24", "wav16", "wav32", "ogg", "m4a", "opus" (48 kHz).
bool makeFormat(const std::string& path, const std::string& format, double seconds = 1.0,
                const Tags& tags = {});

// An MP3 with an embedded cover picture (attached picture stream) of the given file.
bool makeMp3WithCover(const std::string& path, const std::string& picture, const Tags& tags = {});

// A FLAC file whose header does not give its length (total samples 0), so the container
// has no duration.
bool makeFlacWithoutLength(const std::string& path, const Tags& tags = {});

// A solid-colour picture; the format follows the extension (jpg, png, bmp, gif, tiff).
bool makePicture(const std::string& path, int width, int height, const std::string& colour = "red");

// A stereo DSD file (DSF) of `seconds` of silence-like pattern at `dsdRate` bits per second
// per channel, written by hand.
bool writeDsf(const std::string& path, double seconds = 1.0, uint32_t dsdRate = 2822400);

// A stereo DSF file at 2.8224 MHz made from 16-bit stereo PCM (interleaved) by sigma-delta
// modulation, with an ID3v2 tag of the given text frames at its end (as DSF keeps it).
bool writeDsfFromPcm(const std::string& path, const std::vector<int16_t>& stereo, uint32_t pcmRate,
                     const std::map<std::string, std::string>& frames = {});

// An ID3v2.3 tag: text frames (TIT2, TPE1, TALB, TRCK, TCON, TPOS, ...) and an optional
// APIC frame with the given MIME type and picture bytes.
std::string id3v2Tag(const std::map<std::string, std::string>& frames, const std::string& mime = "",
                     const std::string& picture = "");
// MPEG audio frames without any tag (ffmpeg output with tags stripped).
std::string rawMp3Frames(double seconds = 1.0);

// A sparse file of `size` bytes (nothing but a hole).
bool makeSparse(const std::string& path, int64_t size);

// A library of `files` audio files spread over `folders` folders below `root`, made by
// copying (or, with `hardLinks`, hard-linking) one template per format (so it is fast);
// every third folder has a cover.jpg.
// Returns the number of audio files written.
int makeLibrary(const std::string& root, int files, int folders, bool hardLinks = false);

}  // namespace zelio::corpus
