#pragma once

#include "party/CString.h"

namespace zelio {

// One track of a CUE sheet.
struct song_t {
  int star = 0;  // start inside the audio file, milliseconds
  int len = 0;   // to the next track's mark, milliseconds; 0 for the last track
  CString m_strname;
  CString m_strart;
  CString m_strpath;  // not filled by the parser
};

// Parser of CUE sheets (raw bytes, lines ending with CR LF or a bare LF, at most 128 tracks).
class CCue {
 public:
  static constexpr int kMaxSongs = 128;
  static constexpr int kMaxSheetBytes = 10000;

  CCue() = default;
  virtual ~CCue();
  CCue(const CCue&) = delete;
  CCue& operator=(const CCue&) = delete;

  // Reads and parses the device path; 0 (also without tracks), -1 when the file cannot be
  // opened, is 10000 bytes or longer, or cannot be read whole.
  int file_load(const char* path);
  // Parses the sheet text already held (the body of file_load after reading).
  int parse(const char* text, int length);
  int song_parser(int offset, int index);
  int get_cert_song(int index, song_t& song);
  int getTotal() const { return m_total_song; }

  int m_total_song = 0;
  int m_index_song = 0;
  song_t m_songs[kMaxSongs];
  CString m_strbuff;
  // The sheet's "REM GENRE" (before its first track), empty when it gives none.
  CString m_strgenre;

 private:
  // The value of a TITLE or PERFORMER line whose keyword ends at `from`; false when the
  // line has no end.
  bool lineValue(int from, CString& value) const;
  // Position of the end of the line holding `from` (its CR LF or bare LF), -1 when none.
  int lineEnd(int from) const;
};

}  // namespace zelio
