#include "player/library/Cue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

constexpr const char* kLineEnd = "\r\n";

struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// The decimal number at the start of `count` bytes from `from` (bytes past `limit` are
// not read); 0 when they do not start with one.
int numberAt(const char* text, int from, int count, int limit) {
  std::string digits;
  for (int i = from; i < from + count && i < limit; ++i) {
    if (i >= 0) digits += text[i];
  }
  return atoi(digits.c_str());
}

std::string lowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A CUE track's genre: the sheet's, else the file's own tag, else the text "(null)" the
// library stores for an unknown genre.
void setGenre(mediainfo& record, const CString& sheetGenre, const mediainfo& file) {
  std::string genre = "(null)";
  if (sheetGenre.getLen() > 0) {
    genre = sheetGenre.getString();
    mediaprovider::slqCheck(genre.data());
  } else if (file.genre != nullptr && file.genre[0] != '\0') {
    genre = file.genre;
  }
  free(record.genre);
  free(record.genre_key);
  record.genre = strdup(genre.c_str());
  record.genre_key = strdup(lowerAscii(genre).c_str());
}

bool isDigitAt(const char* text, int i) {
  return i >= 0 && isdigit(static_cast<unsigned char>(text[i])) != 0;
}

}  // namespace

CCue::~CCue() { ZLOGI("------~CCue-------"); }

int CCue::file_load(const char* path) {
  if (path == nullptr) return -1;
  // Opened without waiting: a FIFO named like a sheet would block an open for reading.
  const int fd = open(rootPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  std::unique_ptr<FILE, FileCloser> file(fdopen(fd, "rb"));
  if (!file) {
    close(fd);
    return -1;
  }
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= kMaxSheetBytes) {
    return -1;
  }
  std::vector<char> text(static_cast<size_t>(st.st_size) + 1, '\0');
  if (fread(text.data(), 1, static_cast<size_t>(st.st_size), file.get()) !=
      static_cast<size_t>(st.st_size)) {
    return -1;
  }
  return parse(text.data(), static_cast<int>(st.st_size));
}

int CCue::parse(const char* text, int length) {
  std::string copy(text != nullptr ? text : "", text != nullptr ? length : 0);
  m_strbuff = copy.c_str();  // the sheet is searched as a zero-terminated text
  m_total_song = 0;
  m_strgenre = static_cast<const char*>(nullptr);
  const int genre = m_strbuff.Find("REM GENRE", 0);
  const int firstTrack = m_strbuff.Find("TRACK", 0);
  if (genre >= 0 && (firstTrack < 0 || genre < firstTrack)) lineValue(genre + 9, m_strgenre);
  int offset = 0;
  while (m_total_song < kMaxSongs) {
    const int hit = m_strbuff.Find("TRACK", offset);
    if (hit < 0) break;
    offset = hit + 5;
    m_songs[m_total_song] = song_t();
    if (song_parser(offset, m_total_song) == 0) ++m_total_song;
  }
  if (m_total_song < kMaxSongs) m_songs[m_total_song] = song_t();
  // A track ends at the next one's mark, so a sheet's tracks together are their file. Marks
  // that repeat or go backwards give no length (0, as for the last track): such a track
  // plays on to the end of the file.
  for (int i = 0; i + 1 < m_total_song; ++i) {
    m_songs[i].len = std::max(m_songs[i + 1].star - m_songs[i].star, 0);
  }
  if (m_total_song > 0) m_songs[m_total_song - 1].len = 0;
  ZLOGI("songs_parser m_total_song=%d", m_total_song);
  return 0;
}

int CCue::lineEnd(int from) const {
  const int crlf = m_strbuff.Find(kLineEnd, from);
  const char* text = m_strbuff.getString();
  const int length = m_strbuff.getLen();
  if (text == nullptr || from < 0 || from >= length) return crlf;
  // A bare line feed before the next CR LF ends the line too (sheets saved with Unix line
  // ends); a line feed that follows a carriage return is that CR LF.
  const void* lf = memchr(text + from, '\n', static_cast<size_t>(length - from));
  const int bare = lf != nullptr ? static_cast<int>(static_cast<const char*>(lf) - text) : -1;
  return bare >= 0 && (crlf < 0 || bare < crlf) ? bare : crlf;
}

bool CCue::lineValue(int from, CString& value) const {
  const char* text = m_strbuff.getString();
  const int end = lineEnd(from);
  if (end < 0 || text == nullptr) return false;
  const int quote = m_strbuff.Find("\"", from);
  int begin;
  int stop;
  if (quote >= 0 && quote < end) {
    begin = quote + 1;
    const int close = m_strbuff.Find("\"", begin);
    stop = (close >= 0 && close < end) ? close : end;
  } else {
    begin = from + 1;  // past the blank after the keyword
    stop = end;
  }
  if (stop > begin) {
    value = std::string(text + begin, stop - begin).c_str();
  } else {
    value = static_cast<const char*>(nullptr);
  }
  return true;
}

int CCue::song_parser(int offset, int index) {
  if (index < 0 || index >= kMaxSongs) return -1;
  song_t& song = m_songs[index];
  const char* text = m_strbuff.getString();
  const int length = m_strbuff.getLen();

  const int title = m_strbuff.Find("TITLE", offset);
  if (title < 0) return -1;
  CString name;
  if (!lineValue(title + 5, name)) return -1;
  if (name.getLen() > 0) song.m_strname = name;

  const int performer = m_strbuff.Find("PERFORMER", offset);
  if (performer >= 0) {
    CString artist;
    if (!lineValue(performer + 9, artist)) return -1;
    if (artist.getLen() > 0) song.m_strart = artist;
  }

  const int index01 = m_strbuff.Find("INDEX 01", offset);
  if (index01 < 0) return -1;
  const int end = lineEnd(index01 + 8);
  const int colon = m_strbuff.Find(":", index01 + 8);
  if (end < 0 || colon < 0 || end - colon < 2) return -1;
  int minutes;
  if (isDigitAt(text, colon - 3)) {
    minutes = numberAt(text, colon - 3, 3, length);
  } else if (isDigitAt(text, colon - 2)) {
    minutes = numberAt(text, colon - 2, 2, length);
  } else {
    minutes = numberAt(text, colon - 1, 1, length);
  }
  const int seconds = numberAt(text, colon + 1, 2, length);
  const int frames = numberAt(text, colon + 4, 2, length);
  if (minutes < 0 || seconds < 0 || frames < 0) return -1;
  song.star = (minutes * 60 + seconds) * 1000 + frames * 1000 / 75;
  return 0;
}

int CCue::get_cert_song(int index, song_t& song) {
  if (index < 0 || index >= m_total_song) return -1;
  song = m_songs[index];
  m_index_song = index;
  return 0;
}

// ---- CUE tracks in the library ----

bool mediaprovider::cueCheckCursor(const CursorItem& item, const char* path) {
  if (path == nullptr) return false;
  const std::string audio = path;
  const size_t dot = audio.rfind('.');
  const size_t slash = audio.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string sheet = audio.substr(0, dot + 1) + "cue";
  struct stat st {};
  if (stat(rootPath(sheet).c_str(), &st) != 0) return false;
  CursorMediaInfo record;
  record.setCursorItem(item);
  // The record leaves the genre out; a CUE track falls back to its file's own tag.
  CString genre;
  if (item.getValue("genre", genre) && genre.getLen() > 0) {
    free(record.mInfo.genre);
    record.mInfo.genre = strdup(genre.getString());
  }
  return loadCueFile(sheet.c_str(), record.mInfo);
}

bool mediaprovider::loadCueFile(const char* path, const mediainfo& info) {
  CCue cue;
  const int ret = cue.file_load(path);
  ZLOGI("ret=%d,count=%d,file=%s", ret, cue.m_total_song, path != nullptr ? path : "");
  if (ret != 0 || cue.m_total_song == 0) return false;
  for (int i = 0; i < cue.m_total_song; ++i) {
    song_t song;
    cue.get_cert_song(i, song);
    mediainfo record;
    copyMediaInfo(record, info);
    setGenre(record, cue.m_strgenre, info);
    record.isCue = 1;
    record.cueStart = song.star;
    // The rest of the file for the last track and for one without a length, and never more
    // than the file holds: a mark past the file's end gives 0.
    const int rest = std::max(info.duration - song.star, 0);
    if (song.len <= 0) {
      record.duration = rest;
    } else {
      record.duration = info.duration > 0 ? std::min(song.len, rest) : song.len;
    }
    record.track = i + 1;
    record.disc_num = 1000;
    auto replace = [](char*& field, const std::string& text) {
      free(field);
      field = strdup(text.c_str());
    };
    const auto keyOf = lowerAscii;
    if (song.m_strname.getLen() > 0) {
      std::string title = song.m_strname.getString();
      slqCheck(title.data());
      replace(record.name, title);
      replace(record.title, title);
      replace(record.name_key, keyOf(title));
      replace(record.title_key, keyOf(title));
    }
    if (song.m_strart.getLen() > 0) {
      std::string artist = song.m_strart.getString();
      slqCheck(artist.data());
      replace(record.artist, artist);
      replace(record.artist_key, keyOf(artist));
    }
    insert("music", &record);
    freeMediaInfo(record);
  }
  return true;
}

}  // namespace zelio
