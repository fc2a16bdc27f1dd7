// respack: builds the player's resource file from the readable sources in assets/.
//
//   respack --assets DIR --out FILE [--cache DIR] [--manifest FILE] [--jobs N]
//
// DIR holds catalogue.tsv (one row per text id and image id), texts/NN-name.tsv (the texts of
// language NN, "id<TAB>text" per line) and images/*.svg. Every SVG is rendered by rsvg-convert
// at the size the catalogue gives, in parallel, into a cache keyed by the SVG's content and size
// (an unchanged image is never rendered twice). Any missing source, missing translation, bad
// UTF-8 or wrong picture size stops the build with a message naming the id.
//
// File layout written (little-endian): 32-byte header, the item table (12 bytes per item), then
// the item data. Item 0 is a 1x1 transparent image (id 0 is never drawn), items 1..N*L hold the
// texts (the L translations of one text are consecutive), the images follow.

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Usage.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Sets the number of text files required, numbered 00 to 13, and the number of consecutive items
// per text. It is also written to the header, and changing it moves the id at which images must
// start.
constexpr uint32_t kLanguages = 14;
constexpr uint32_t kTypeImage = 2;
constexpr uint32_t kTypeText = 6;

// One catalogue line. Width and height stay 0 for texts. The source is a path below the assets
// folder for a rendered image, or the word placeholder for an entry that has no content yet.
struct Row {
  std::string kind;
  int id = 0;
  std::string name;
  int width = 0;
  int height = 0;
  std::string source;
};

// Rows are packed without gaps, so pixels holds width * height * 4 bytes, first row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // B, G, R, A per pixel (0xAARRGGBB little-endian words)
};

// Ends the whole program with status 1. Because it never returns, callers can use a value right
// after the check, and toInt may end without a return.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "respack: error: %s\n", message.c_str());
  std::exit(1);
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // getline yields nothing after a final separator, so the empty last field is added here: a line
  // of "a", tab, "b", tab gives three parts. Without it a catalogue row with an empty last column
  // would fail the column count.
  if (!line.empty() && line.back() == sep) parts.emplace_back();
  return parts;
}

// nullopt means the file could not be opened, while an empty file gives an empty string, so
// callers can report a missing source.
std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int toInt(const std::string& text, const std::string& what) {
  try {
    size_t used = 0;
    int value = std::stoi(text, &used);
    // stoi stops at the first character it cannot use, so the length test rejects input such as
    // "12x". Empty and out-of-range input throws, and both cases end at the same message.
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  fail("bad number '" + text + "' in " + what);
}

std::vector<Row> readCatalogue(const fs::path& file) {
  auto text = readFile(file);
  if (!text) fail("cannot read " + file.string());
  std::vector<Row> rows;
  std::istringstream in(*text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // The counter has already advanced, so skipped lines still count and messages give the true
    // line of the file.
    if (lineNo == 1 || line.empty()) continue;  // header row
    auto f = split(line, '\t');
    std::string where = file.string() + ":" + std::to_string(lineNo);
    // All nine columns must be present, though only the first five and the last are read here.
    if (f.size() != 9) fail(where + ": expected 9 columns");
    Row row;
    row.kind = f[0];
    row.id = toInt(f[1], where);
    row.name = f[2];
    if (row.kind == "image") {
      row.width = toInt(f[3], where);
      row.height = toInt(f[4], where);
      if (row.width <= 0 || row.height <= 0) fail(where + ": image " + f[1] + " has no size");
    } else if (row.kind != "text") {
      fail(where + ": unknown kind " + row.kind);
    }
    row.source = f[8];
    rows.push_back(row);
  }
  return rows;
}

// Strict UTF-8 to UTF-32; nullopt on any malformed, overlong or surrogate sequence.
std::optional<std::u32string> decodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes follow: 110xxxxx means one, 1110xxxx two, 11110xxx three.
    // A continuation byte in the lead position matches none of these and gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) return std::nullopt;
    // The mask keeps the payload bits of the lead byte, 0x1F, 0x0F or 0x07. For C3 A9 that leaves
    // 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) return std::nullopt;
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (d & 0x3F);
    }
    // The smallest code that needs each length. C0 80 decodes to 0, which is below 0x80, and is
    // refused as overlong.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;
    }
    out.push_back(code);
    i += extra + 1;
  }
  return out;
}

// texts[language][id], from texts/NN-name.tsv.
std::vector<std::map<int, std::u32string>> readTexts(const fs::path& dir) {
  // Indexed by language number, so the order in which the directory lists its files has no effect
  // on the output.
  std::vector<std::map<int, std::u32string>> texts(kLanguages);
  std::vector<bool> seen(kLanguages, false);
  if (!fs::is_directory(dir)) fail("no text folder " + dir.string());
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".tsv") continue;
    // The length is tested first, so the three character accesses stay inside the name.
    if (name.size() < 3 || !isdigit(name[0]) || !isdigit(name[1]) || name[2] != '-') {
      fail("text file " + name + " is not named NN-language.tsv");
    }
    int lang = (name[0] - '0') * 10 + (name[1] - '0');
    if (lang >= static_cast<int>(kLanguages))
      fail("text file " + name + ": no language " + name.substr(0, 2));
    if (seen[lang]) fail("two text files for language " + std::to_string(lang));
    seen[lang] = true;
    auto content = readFile(entry.path());
    if (!content) fail("cannot read " + entry.path().string());
    std::istringstream in(*content);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();  // CRLF files
      if (line.empty() || line[0] == '#') continue;
      std::string where = name + ":" + std::to_string(lineNo);
      // Only the first tab separates. A second one becomes part of the text and is then refused as
      // a control character.
      auto tab = line.find('\t');
      if (tab == std::string::npos) fail(where + ": expected id<TAB>text");
      int id = toInt(line.substr(0, tab), where);
      auto wide = decodeUtf8(line.substr(tab + 1));
      if (!wide) fail(where + ": text " + std::to_string(id) + " is not valid UTF-8");
      for (char32_t c : *wide) {
        if (c < 0x20 || c == 0x7F)
          fail(where + ": text " + std::to_string(id) + " holds a control character");
      }
      if (texts[lang].count(id)) fail(where + ": text " + std::to_string(id) + " given twice");
      texts[lang][id] = *wide;
    }
  }
  // Even a language without any translations needs its file, so a forgotten file is not mistaken
  // for empty texts.
  for (uint32_t l = 0; l < kLanguages; ++l) {
    if (!seen[l]) fail("no text file for language " + std::to_string(l));
  }
  return texts;
}

// Each byte is XORed in and the product wraps at 64 bits. The results name the cached PNGs, so
// changing either constant makes every image render again.
uint64_t fnv1a(const std::string& data, uint64_t hash = 1469598103934665603ull) {
  for (unsigned char c : data) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// Padded to 16 digits so that names have equal length; the 17th byte of the buffer holds the
// terminator.
std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// The renderer writes to tmp, and only a finished picture is renamed to png. The id serves the
// error messages.
struct RenderJob {
  int id;
  fs::path svg;
  fs::path png;
  fs::path tmp;
  int width;
  int height;
  pid_t pid = -1;
};

// Starts the renderer and returns without waiting; reap in renderAll collects the result. The
// local strings must live until posix_spawnp returns, because argv points into them.
pid_t spawnRender(const RenderJob& job) {
  std::string w = std::to_string(job.width), h = std::to_string(job.height);
  std::string svg = job.svg.string(), tmp = job.tmp.string();
  std::vector<char*> argv = {const_cast<char*>("rsvg-convert"),
                             const_cast<char*>("-w"),
                             w.data(),
                             const_cast<char*>("-h"),
                             h.data(),
                             const_cast<char*>("-f"),
                             const_cast<char*>("png"),
                             const_cast<char*>("-o"),
                             tmp.data(),
                             svg.data(),
                             nullptr};
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "rsvg-convert", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) fail("cannot run rsvg-convert: " + std::string(std::strerror(rc)));
  return pid;
}

// Renders every job whose PNG is not cached yet, `jobs` processes at a time.
void renderAll(std::vector<RenderJob>& work, int jobs) {
  // Holds pointers into work, so that vector must not grow or shrink while renderers run.
  std::map<pid_t, RenderJob*> running;
  size_t next = 0;
  auto reap = [&]() {
    int status = 0;
    // Waits for whichever child ends first, so one slow image does not keep free slots idle. A
    // child that is not in the map is ignored.
    pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) fail("waitpid: " + std::string(std::strerror(errno)));
    auto it = running.find(pid);
    if (it == running.end()) return;
    RenderJob* job = it->second;
    running.erase(it);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      fail("image " + std::to_string(job->id) + ": rsvg-convert failed on " + job->svg.string());
    }
    std::error_code ec;
    // Both names are in the cache folder, so the rename is a single step and a PNG under its final
    // name is complete. An interrupted render therefore never passes for a cached picture.
    fs::rename(job->tmp, job->png, ec);
    if (ec) fail("image " + std::to_string(job->id) + ": " + ec.message());
  };
  // Fills the free slots first and blocks only when none is left or no job remains. Three images
  // with two slots run as start, start, reap, start, reap, reap. jobs must be at least 1, which
  // parseArgs ensures.
  while (next < work.size() || !running.empty()) {
    if (next < work.size() && static_cast<int>(running.size()) < jobs) {
      RenderJob& job = work[next++];
      job.pid = spawnRender(job);
      running[job.pid] = &job;
    } else {
      reap();
    }
  }
}

// Uses libpng's simplified interface, where the order matters: the version is set before the read
// begins, which fills in the dimensions, and the format is set before PNG_IMAGE_SIZE computes the
// buffer from both. The row stride of 0 asks for rows without gaps.
Image readPng(const fs::path& path, int id) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    fail("image " + std::to_string(id) + ": cannot read " + path.string() + ": " + png.message);
  }
  png.format = PNG_FORMAT_BGRA;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    fail("image " + std::to_string(id) + ": cannot decode " + path.string() + ": " + png.message);
  }
  return image;
}

// Written byte by byte, so the result does not depend on the byte order of the host.
void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// A 12-byte header and then the pixels: a 2x1 image takes 12 + 8 = 20 bytes.
std::string imageItem(const Image& image) {
  std::string data;
  put32(data, static_cast<uint32_t>(image.width));
  put32(data, static_cast<uint32_t>(image.height));
  put16(data, 1);   // type: 32-bit pixels with alpha
  put16(data, 32);  // bits per pixel
  data.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
  return data;
}

// Four bytes per character and no terminator, so the length follows from the item size: "Hi" takes
// 8 bytes.
std::string textItem(const std::u32string& text) {
  std::string data;
  for (char32_t c : text) put32(data, static_cast<uint32_t>(c));
  return data;
}

struct Options {
  fs::path assets;
  fs::path out;
  fs::path cache;
  fs::path manifest;
  int jobs = 0;
};

constexpr const char* kUsage =
    "usage: respack --assets DIR --out FILE [--cache DIR] [--manifest FILE] [--jobs N]\n"
    "  --assets DIR     the catalogue, texts and image sources\n"
    "  --out FILE       the resource file to write\n"
    "  --cache DIR      rendered images by content (default: .respack-cache beside FILE)\n"
    "  --manifest FILE  writes the list of the rendered images (id, width, height, PNG)\n"
    "  --jobs N         images rendered at once (default: the processors)\n";

Options parseArgs(int argc, char** argv) {
  using zelio::tools::wrongUsage;
  if (zelio::tools::wantsHelp(argc, argv)) zelio::tools::printUsage(kUsage);
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the current option and moves the loop index past it, so a value is
    // not read as an option itself.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) wrongUsage("respack", "missing value after " + a);
      return argv[++i];
    };
    if (a == "--assets")
      o.assets = value();
    else if (a == "--out")
      o.out = value();
    else if (a == "--cache")
      o.cache = value();
    else if (a == "--manifest")
      o.manifest = value();
    else if (a == "--jobs")
      o.jobs = toInt(value(), "--jobs");
    else
      wrongUsage("respack", "unknown argument \"" + a + "\"");
  }
  if (o.assets.empty() || o.out.empty()) wrongUsage("respack", "--assets and --out are needed");
  // With a bare file name for --out the parent is empty, and the cache lands in the working
  // directory.
  if (o.cache.empty()) o.cache = o.out.parent_path() / ".respack-cache";
  // Zero, a negative number and a missing option all select the processor count. sysconf may
  // return -1, which the maximum turns into 1.
  if (o.jobs <= 0) o.jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt = parseArgs(argc, argv);
  std::vector<Row> rows = readCatalogue(opt.assets / "catalogue.tsv");

  std::map<int, Row> textRows, imageRows;
  for (const Row& r : rows) {
    // readCatalogue lets only the kinds text and image through, so the other branch is certain to
    // be an image.
    auto& table = r.kind == "text" ? textRows : imageRows;
    if (!table.emplace(r.id, r).second)
      fail(r.kind + " " + std::to_string(r.id) + " catalogued twice");
  }
  if (textRows.empty() || imageRows.empty()) fail("the catalogue needs texts and images");
  const int firstText = textRows.begin()->first, lastText = textRows.rbegin()->first;
  const int firstImage = imageRows.begin()->first, lastImage = imageRows.rbegin()->first;
  if (firstText != 1) fail("texts must start at id 1");
  // An id is also a position in the output, so a gap would shift everything behind it. The same
  // holds for the images below.
  for (int id = firstText; id <= lastText; ++id) {
    if (!textRows.count(id)) fail("text " + std::to_string(id) + " is not in the catalogue");
  }
  for (int id = firstImage; id <= lastImage; ++id) {
    if (!imageRows.count(id)) fail("image " + std::to_string(id) + " is not in the catalogue");
  }
  // Text t in language l becomes item 1 + (t - 1) * 14 + l. With 100 texts that makes 1400 items,
  // and the first image must have id 1401.
  const uint32_t textItems = static_cast<uint32_t>(lastText - firstText + 1) * kLanguages;
  if (static_cast<uint32_t>(firstImage) != 1 + textItems) {
    fail("images must start at item " + std::to_string(1 + textItems) + ", right after the texts");
  }

  // Texts: every catalogued text in every language, non-empty; placeholders may be omitted.
  auto texts = readTexts(opt.assets / "texts");
  std::vector<std::u32string> textData;
  for (int id = firstText; id <= lastText; ++id) {
    bool placeholder = textRows[id].source == "placeholder";
    for (uint32_t l = 0; l < kLanguages; ++l) {
      auto it = texts[l].find(id);
      if (it == texts[l].end() || it->second.empty()) {
        if (!placeholder) {
          fail("text " + std::to_string(id) + " (" + textRows[id].name +
               ") has no text in language " + std::to_string(l));
        }
        // A placeholder text still takes up its item, because leaving it out would move all later
        // texts and images.
        textData.push_back(U"-");
      } else {
        textData.push_back(it->second);
      }
    }
  }
  // The opposite check: the loop above looks up only catalogued ids, so a translation with an
  // unknown id would otherwise be dropped without a message.
  for (uint32_t l = 0; l < kLanguages; ++l) {
    for (const auto& [id, text] : texts[l]) {
      if (!textRows.count(id)) {
        fail("text " + std::to_string(id) + " of language " + std::to_string(l) +
             " is not catalogued");
      }
    }
  }

  // Images: render what the cache does not hold yet, then read every picture back.
  std::error_code ec;
  fs::create_directories(opt.cache, ec);
  if (ec) fail("cannot create cache " + opt.cache.string() + ": " + ec.message());
  std::vector<RenderJob> work;
  std::map<int, fs::path> pngOf;
  for (const auto& [id, row] : imageRows) {
    if (row.source == "placeholder") continue;
    fs::path svg = opt.assets / row.source;
    auto content = readFile(svg);
    if (!content)
      fail("image " + std::to_string(id) + " (" + row.name + "): source " + row.source +
           " is missing");
    // The size is part of the key because one SVG used at two sizes needs two pictures. Editing
    // the SVG or its catalogue size gives a new name, so cached files need no date check.
    std::string key =
        hex(fnv1a(std::to_string(row.width) + "x" + std::to_string(row.height) + "\n" + *content));
    fs::path png = opt.cache / (key + ".png");
    pngOf[id] = png;
    if (!fs::exists(png)) {
      // The process id in the temporary name keeps two builds that share a cache from writing to
      // the same file.
      work.push_back({id, svg, png, opt.cache / (key + ".tmp." + std::to_string(getpid())),
                      row.width, row.height});
    }
  }
  // Two ids with the same source and size render once.
  std::map<fs::path, bool> queued;
  std::vector<RenderJob> unique;
  for (auto& job : work) {
    // Equal jobs also share their temporary file. Rendered together, they would write over each
    // other and the second rename would find nothing to move.
    if (!queued[job.png]) {
      queued[job.png] = true;
      unique.push_back(job);
    }
  }
  renderAll(unique, opt.jobs);

  std::map<int, Image> images;
  for (const auto& [id, row] : imageRows) {
    Image image;
    if (row.source == "placeholder") {
      image.width = row.width;
      image.height = row.height;
      // All zero bytes, so a placeholder is a fully transparent image of the catalogued size.
      image.pixels.assign(static_cast<size_t>(row.width) * row.height * 4, 0);
    } else {
      image = readPng(pngOf[id], id);
      // Applies to cached pictures as well as to those rendered in this run.
      if (image.width != row.width || image.height != row.height) {
        fail("image " + std::to_string(id) + " rendered " + std::to_string(image.width) + "x" +
             std::to_string(image.height) + ", catalogue says " + std::to_string(row.width) + "x" +
             std::to_string(row.height));
      }
    }
    // Tests the size of the finished item, pixels plus the 12 header bytes; a 300x300 image counts
    // 360012. The cast makes the product size_t, as int could overflow.
    if (static_cast<size_t>(image.width) * image.height * 4 + 12 > 1536032) {
      fail("image " + std::to_string(id) + " is larger than a screen");
    }
    images[id] = std::move(image);
  }

  // Assemble: item 0, the texts, the images.
  std::vector<std::string> items;
  items.push_back(imageItem(Image{1, 1, {0, 0, 0, 0}}));
  // Runs parallel to items: each push to one needs a push to the other, since the table below
  // reads both with the same index.
  std::vector<uint32_t> types{kTypeImage};
  for (const auto& t : textData) {
    items.push_back(textItem(t));
    types.push_back(kTypeText);
  }
  // The map yields ascending ids without gaps, so each image lands at the position equal to its
  // id.
  for (const auto& [id, image] : images) {
    items.push_back(imageItem(image));
    types.push_back(kTypeImage);
  }

  const uint32_t count = static_cast<uint32_t>(items.size());
  const uint32_t offsetOfItem = 32;
  const uint32_t offsetOfData = offsetOfItem + 12 * count;
  std::string table, data;
  for (uint32_t i = 0; i < count; ++i) {
    // Taken before the item is appended, so it is the item's start, counted from the beginning of
    // the data area and not of the file. Item 0 takes 12 + 4 bytes, so item 1 starts at 16.
    put32(table, static_cast<uint32_t>(data.size()));
    put32(table, static_cast<uint32_t>(items[i].size()));
    put32(table, types[i]);
    data += items[i];
  }
  // Four characters and seven 32-bit numbers make the 32 bytes that offsetOfItem relies on; a
  // further field has to change both.
  std::string header = "ZRES";
  put32(header, 32);
  put32(header, count);
  put32(header, static_cast<uint32_t>(offsetOfData + data.size()));
  put32(header, offsetOfItem);
  put32(header, offsetOfData);
  put32(header, 1);
  put32(header, kLanguages);

  // The error is not examined here: a bare file name has no parent to create, and a folder that is
  // really missing makes the write below fail.
  fs::create_directories(opt.out.parent_path(), ec);
  // Writing beside the target and renaming afterwards keeps the previous resource file intact
  // until the new one has been written. The inner block closes the stream before the rename.
  fs::path tmp = opt.out;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << header << table << data;
    if (!out) fail("cannot write " + tmp.string());
  }
  fs::rename(tmp, opt.out, ec);
  if (ec) fail("cannot write " + opt.out.string() + ": " + ec.message());

  if (!opt.manifest.empty()) {
    std::ofstream m(opt.manifest, std::ios::trunc);
    m << "# id\twidth\theight\tpng\n";
    for (const auto& [id, row] : imageRows) {
      // Placeholders have no entry in pngOf, so they are left out of the manifest.
      if (pngOf.count(id))
        m << id << '\t' << row.width << '\t' << row.height << '\t' << pngOf[id].string() << '\n';
    }
  }
  std::printf("respack: %u items (%d texts x %u languages, %zu images, %zu rendered) -> %s\n",
              count, lastText - firstText + 1, kLanguages, images.size(), unique.size(),
              opt.out.c_str());
  return 0;
}
