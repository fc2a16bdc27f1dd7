// zelio-codepage OUTDIR: writes the nine language code page tables into OUTDIR.
//
// A table is 65792 little-endian 16-bit entries. Entry b (0..255) is 0xFFFE when byte b
// starts a two-byte character, otherwise the character of that single byte (or the byte
// itself when the code page has none); entry 256 + L * 256 + T is the character of lead
// byte L and trail byte T, 0xFFFD for a pair the code page does not define.
#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Usage.h"

namespace {

constexpr int kEntries = 65792;
constexpr uint16_t kLeadByte = 0xFFFE;
constexpr uint16_t kUndefined = 0xFFFD;

struct CodePage {
  const char* charset;  // iconv name
  const char* file;
};

constexpr CodePage kCodePages[] = {
    {"CP936", "c_936.bin"},    {"CP950", "c_950.bin"},    {"CP932", "c_932.bin"},
    {"CP949", "c_949_kr.bin"}, {"CP874", "c_874_th.bin"}, {"CP866", "c_866_ru.bin"},
    {"CP850", "c_850_la.bin"}, {"CP860", "c_860_pu.bin"}, {"IBM280", "c_20280_it.bin"},
};

enum class Result { kCharacter, kIncomplete, kInvalid };

class Converter {
 public:
  explicit Converter(const char* charset) : mCd(iconv_open("UCS-4LE", charset)) {}
  ~Converter() {
    if (ok()) iconv_close(mCd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return mCd != reinterpret_cast<iconv_t>(-1); }

  // Converts the bytes as one character; `character` gets it when the bytes are exactly
  // one character of the Basic Multilingual Plane.
  Result convert(const unsigned char* bytes, size_t count, uint16_t& character) {
    iconv(mCd, nullptr, nullptr, nullptr, nullptr);
    char input[4];
    for (size_t i = 0; i < count; ++i) input[i] = static_cast<char>(bytes[i]);
    unsigned char output[16];
    char* in = input;
    size_t inLeft = count;
    char* out = reinterpret_cast<char*>(output);
    size_t outLeft = sizeof output;
    size_t done = iconv(mCd, &in, &inLeft, &out, &outLeft);
    size_t produced = (sizeof output - outLeft) / 4;
    if (done == static_cast<size_t>(-1)) {
      if (errno == EINVAL && produced == 0) return Result::kIncomplete;
      return Result::kInvalid;
    }
    if (inLeft != 0 || produced != 1) return Result::kInvalid;
    uint32_t value =
        output[0] | (output[1] << 8) | (output[2] << 16) | (static_cast<uint32_t>(output[3]) << 24);
    if (value > 0xFFFF || value == kLeadByte) return Result::kInvalid;
    character = static_cast<uint16_t>(value);
    return Result::kCharacter;
  }

 private:
  iconv_t mCd;
};

bool buildTable(const char* charset, std::vector<uint16_t>& table) {
  Converter converter(charset);
  if (!converter.ok()) {
    std::fprintf(stderr, "zelio-codepage: iconv has no %s\n", charset);
    return false;
  }
  table.assign(kEntries, 0);
  for (int lead = 0; lead < 256; ++lead) {
    unsigned char bytes[2] = {static_cast<unsigned char>(lead), 0};
    uint16_t character = 0;
    Result result = converter.convert(bytes, 1, character);
    if (result == Result::kCharacter) {
      table[lead] = character;
      continue;
    }
    if (result == Result::kInvalid) {
      table[lead] = static_cast<uint16_t>(lead);
      continue;
    }
    table[lead] = kLeadByte;
    for (int trail = 0; trail < 256; ++trail) {
      bytes[1] = static_cast<unsigned char>(trail);
      uint16_t pair = kUndefined;
      if (converter.convert(bytes, 2, pair) != Result::kCharacter) pair = kUndefined;
      table[256 + lead * 256 + trail] = pair;
    }
  }
  return true;
}

// Writes through a temporary file and a rename, so a reader never sees half a table.
bool writeTable(const std::filesystem::path& path, const std::vector<uint16_t>& table) {
  std::vector<char> bytes(table.size() * 2);
  for (size_t i = 0; i < table.size(); ++i) {
    bytes[2 * i] = static_cast<char>(table[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(table[i] >> 8);
  }
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "zelio-codepage: can't write %s\n", temporary.c_str());
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::fprintf(stderr, "zelio-codepage: can't rename to %s: %s\n", path.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zelio::tools::checkOperands(argc, argv, "zelio-codepage",
                              "usage: zelio-codepage OUTDIR\n"
                              "  writes the language code page tables into OUTDIR\n",
                              1);
  std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "zelio-codepage: can't create %s: %s\n", folder.c_str(),
                 error.message().c_str());
    return 1;
  }
  std::vector<uint16_t> table;
  for (const CodePage& codePage : kCodePages) {
    if (!buildTable(codePage.charset, table) || !writeTable(folder / codePage.file, table))
      return 1;
  }
  return 0;
}
