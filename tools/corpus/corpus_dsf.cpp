// zelio-corpus-dsf: turns raw 16-bit stereo PCM into a DSF file, for benchmark corpora of
// real music (ffmpeg decodes the music; it cannot write DSF itself).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Corpus.h"

namespace {

void usage(FILE* out) {
  fprintf(out,
          "usage: zelio-corpus-dsf PCM RATE OUT.dsf [FRAME=TEXT...]\n"
          "  PCM    raw signed 16-bit little-endian stereo samples (ffmpeg -f s16le -ac 2)\n"
          "  RATE   their sample rate in Hz\n"
          "  FRAME  ID3v2 text frames for the tag at the end, e.g. TIT2=Title TPE1=Artist\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  if (argc < 4) {
    fprintf(stderr, "zelio-corpus-dsf: missing arguments (see --help)\n");
    return 2;
  }
  // atoi gives 0 for text that is not a number, so the range test below rejects that too.
  const int rate = atoi(argv[2]);
  if (rate <= 0) {
    fprintf(stderr, "zelio-corpus-dsf: bad sample rate %s (see --help)\n", argv[2]);
    return 2;
  }
  std::map<std::string, std::string> frames;
  for (int i = 4; i < argc; ++i) {
    const char* equals = strchr(argv[i], '=');
    // The first equals sign must follow exactly four characters, the length of a frame id.
    // TIT2=A=B is accepted with the text A=B, and a frame given twice keeps its last text.
    if (equals == nullptr || equals - argv[i] != 4) {
      fprintf(stderr, "zelio-corpus-dsf: bad frame %s (see --help)\n", argv[i]);
      return 2;
    }
    frames[std::string(argv[i], 4)] = equals + 1;
  }
  const std::string bytes = zelio::corpus::readFile(argv[1]);
  // An odd last byte is dropped. The bytes are copied unchanged, so the little-endian input needs
  // a little-endian host. An empty input gives no samples, which writeDsfFromPcm refuses, and the
  // program exits with 1; wrong arguments exit with 2.
  std::vector<int16_t> samples(bytes.size() / 2);
  memcpy(samples.data(), bytes.data(), samples.size() * 2);
  if (!zelio::corpus::writeDsfFromPcm(argv[3], samples, static_cast<uint32_t>(rate), frames)) {
    fprintf(stderr, "zelio-corpus-dsf: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
