// The decoder's source cut at block boundaries: the same samples as decoded frame by frame,
// every piece ending at a multiple of the boundary (also after a seek and at the end).
#include "Source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceRootFixture.h"
#include "EngineTestSupport.h"

namespace omxal::test {
namespace {

struct Decoded {
  std::vector<uint8_t> pcm;
  std::vector<int64_t> starts, ends;  // of every piece, in frames from the file's start
};

// Decodes to the end from `ms` (none: from the start), pieces cut at `boundary` (0: none).
Decoded decodeAll(const std::string& path, int64_t boundary, int64_t ms = -1) {
  XAresult result = XA_RESULT_SUCCESS;
  std::unique_ptr<Source> source = Source::open(path, &result);
  EXPECT_NE(source, nullptr);
  if (!source) return {};
  source->setOutput(source->naturalFormat(0));
  if (ms >= 0) {
    EXPECT_TRUE(source->seek(ms));
  }
  Decoded d;
  PcmBuffer out;
  for (int64_t n; (n = source->decode(out, boundary)) > 0;) {
    EXPECT_EQ(out.size(), static_cast<size_t>(n * source->output().bytesPerFrame()));
    d.pcm.insert(d.pcm.end(), out.begin(), out.end());
    d.starts.push_back(source->nextFrame() - n);
    d.ends.push_back(source->nextFrame());
    out.clear();
  }
  return d;
}

struct Case {
  const char* name;
  std::vector<std::string> options;  // for ffmpeg
  int64_t boundary;
};

class SourceBoundaryTest : public ::testing::TestWithParam<Case> {
 protected:
  zelio::test::TempDir mDir;
};

TEST_P(SourceBoundaryTest, PiecesEndAtTheBoundaryAndJoinToTheSameSamples) {
  const Case& c = GetParam();
  const std::string path = mDir.path() + "/" + c.name;
  std::vector<std::string> args = {
      "ffmpeg",       "-nostdin",
      "-hide_banner", "-loglevel",
      "error",        "-y",
      "-f",           "lavfi",
      "-i",           "sine=frequency=440:duration=1.3:sample_rate=44100"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(path);
  ASSERT_EQ(runProgram(args), 0);

  for (const int64_t ms : {-1, 0, 517}) {
    SCOPED_TRACE(ms);
    const Decoded whole = decodeAll(path, 0, ms);
    const Decoded cut = decodeAll(path, c.boundary, ms);
    ASSERT_FALSE(whole.pcm.empty());
    EXPECT_EQ(cut.pcm, whole.pcm);
    EXPECT_EQ(cut.starts.front(), whole.starts.front());
    EXPECT_EQ(cut.ends.back(), whole.ends.back());
    // The pieces follow each other, none runs past the boundary after its start, and the
    // decoder's frames that cross one are split there.
    int split = 0;
    for (size_t i = 0; i < cut.ends.size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(cut.starts[i], cut.ends[i - 1]) << "piece " << i;
      }
      const int64_t next = (cut.starts[i] / c.boundary + 1) * c.boundary;
      EXPECT_LE(cut.ends[i], next) << "piece " << i;
      if (cut.ends[i] == next) ++split;
    }
    EXPECT_GE(split, static_cast<int>((cut.ends.back() - cut.starts.front()) / c.boundary));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, SourceBoundaryTest,
    ::testing::Values(Case{"flac.flac", {"-ac", "2", "-sample_fmt", "s16"}, 3000},
                      Case{"mp3.mp3", {"-ac", "2", "-b:a", "192k"}, 1000},
                      Case{"wav.wav", {"-ac", "2", "-c:a", "pcm_s16le"}, 8820}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace omxal::test
