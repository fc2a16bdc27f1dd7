#pragma once

// The readable sources of the resource file (assets/catalogue.tsv and assets/texts/*.tsv),
// read independently of the packer so the tests compare the packed file with them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zelio::test {

struct CatalogueRow {
  std::string kind;  // "text" or "image"
  int id = 0;
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::pair<int, int>> fits;  // (font size, max width) per use of a text
  std::string source;
  bool placeholder() const { return source == "placeholder"; }
};

// Empty fields are kept so that column positions hold: "a\t\tb" gives "a", "" and "b".
inline std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// Paths joined by std::filesystem: GCC 12 at -O2 takes a std::string built by operator+ for
// a write past its small buffer (a false -Warray-bounds on 32-bit ARM).
inline std::filesystem::path assetsDir() { return ZELIO_SOURCE_DIR "/assets"; }

inline std::vector<CatalogueRow> readCatalogue() {
  std::ifstream in(assetsDir() / "catalogue.tsv");
  std::vector<CatalogueRow> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    auto f = splitTabs(line);
    if (f.size() != 9) continue;
    CatalogueRow r;
    r.kind = f[0];
    r.id = std::stoi(f[1]);
    r.name = f[2];
    if (!f[3].empty()) r.width = std::stoi(f[3]);
    if (!f[4].empty()) r.height = std::stoi(f[4]);
    std::stringstream fits(f[5]);
    std::string fit;
    while (std::getline(fits, fit, ',')) {
      auto colon = fit.find(':');
      r.fits.emplace_back(std::stoi(fit.substr(0, colon)), std::stoi(fit.substr(colon + 1)));
    }
    r.source = f[8];
    rows.push_back(r);
  }
  return rows;
}

inline std::u32string fromUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes. For C3 B6, n is 1, the mask 0x3F >> 1 keeps 3 from
    // the lead byte, and (3 << 6) | 0x36 gives U+00F6. The bound on i + k stops a sequence cut off
    // at the end from reading past the string.
    int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t code = n == 0 ? c : c & (0x3F >> n);
    for (int k = 1; k <= n && i + k < s.size(); ++k) code = (code << 6) | (s[i + k] & 0x3F);
    out.push_back(code);
    i += n + 1;
  }
  return out;
}

inline std::string toUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

constexpr int kLanguages = 14;

// texts[language][id] from assets/texts/NN-*.tsv.
inline std::vector<std::map<int, std::u32string>> readTexts() {
  std::vector<std::map<int, std::u32string>> texts(kLanguages);
  for (const auto& entry : std::filesystem::directory_iterator(assetsDir() / "texts")) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".tsv") continue;
    int lang = std::stoi(name.substr(0, 2));
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      auto tab = line.find('\t');
      texts.at(lang)[std::stoi(line.substr(0, tab))] = fromUtf8(line.substr(tab + 1));
    }
  }
  return texts;
}

// The device image the test fixture built; the test is skipped without one.
inline std::string imageDir() {
  const char* dir = std::getenv("ZELIO_TEST_IMAGE");
  return dir ? dir : "";
}

}  // namespace zelio::test
