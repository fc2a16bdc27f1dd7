#pragma once

// FFmpeg's libraries are opened on the first call into them, not by the loader before
// main: the program links a forwarder for each FFmpeg function it calls (FfmpegLibraries.cpp)
// instead of the libraries, whose loading (about 140 shared objects with the codecs'
// own libraries) would otherwise come before the first frame. A library that cannot be
// opened is logged once; its functions then fail as FFmpeg's own do when out of memory
// (null, a negative error, nothing done).
namespace zelio::ffmpeg {

enum class Library { Avutil, Avcodec, Avformat, Swresample, Swscale };

// Whether the library has been opened by a call into it (tests and start-up figures).
bool opened(Library library);

}  // namespace zelio::ffmpeg
