#pragma once

// The numbers the player's parts exchange: the commands and notification codes that the
// scanner, the playing list, the shell and the screens send one another, and the rows of
// the settings database that more than one of them reads. Each is defined here once, and
// sender and receiver both use its name. This header stands below every folder of the
// player and includes none of them.

#include <cstdint>

namespace zelio {

// ---- Commands (VM_COMMAND: the control id in the low 16 bits of parameter 1, a code in
// the high 16 bits) ----

// Parameter 1 of a command.
constexpr uint32_t commandParameter(uint32_t id, uint32_t code) { return code << 16 | id; }

// The back corner of a menu frame (and the menus' own back command).
constexpr uint32_t kBackCommand = 1;
// A horizontal swipe; its code says which way the finger went.
constexpr uint32_t kSwipeCommand = 4096;
constexpr uint32_t kSwipeLeft = 1;
constexpr uint32_t kSwipeRight = 2;
constexpr uint32_t kSwipeNone = 3;  // a touch that moved too little for either

// The now-playing screen's controls, also the commands other views send it (the cover's
// tap is PLAYING_IDB_ALBUM_IMAGE).
enum : uint32_t {
  PLAYING_IDB_NEXT = 10,
  PLAYING_IDB_PREV = 11,
  PLAYING_IDB_PLAY = 12,
  PLAYING_IDB_TRACKBAR = 13,
  PLAYING_IDB_ALBUM_IMAGE = 14,
  PLAYING_IDB_MUSIC_NAME = 15,
  PLAYING_IDB_PLAY_MODE = 16,
  PLAYING_IDB_PLAY_INFO = 17,
  PLAYING_IDB_PLAY_Add = 18,
};

// ---- Notifications without a sending view (onNotify(nullptr, code, value), or VM_NOTIFY
// posted from another thread) ----

// To the now-playing screen: from the playing list, fast forward or rewind moved the
// position, and the big time is to go; from the scanner, a scan started and ended.
constexpr uint32_t kNotifyTimeChanged = 9;
constexpr uint32_t kNotifyScanStart = 14;
constexpr uint32_t kNotifyScanEnd = 15;
constexpr uint32_t kNotifyHideTime = 19;

// To the scanning dialog: the scanner's progress in percent (the value), and the "scanning"
// text.
constexpr uint32_t kNotifyScanProgress = 26;
constexpr uint32_t kNotifyScanning = 5;

// To the library browser: the library changed under it, after a scan (from the now-playing
// screen) or when a card went (from the shell).
constexpr uint32_t kNotifyLibraryRefresh = 5;
constexpr uint32_t kNotifyLibraryRemoved = 2;

// ---- Rows of the settings database (SettingProvider) read and written by more than one
// part ----
enum PlaylistSettingRow {
  PLAYLIST_SETTING_EQ_TYPE = 5,    // selected equaliser preset
  PLAYLIST_SETTING_EQ_ENABLE = 6,  // equaliser on or off
  PLAYLIST_SETTING_POSITION = 7,   // value: current index, name: md5 of the current track
  PLAYLIST_SETTING_ORDER_BY = 13,  // library sort order saved with the list
  PLAYLIST_SETTING_REPLAYGAIN_MODE = 18,    // ReplayGain: 0 off, 1 track, 2 album
  PLAYLIST_SETTING_REPLAYGAIN_PREAMP = 19,  // its pre-amp for untagged tracks, 1/100 dB
};

// ---- Notes (the device's stored variables) read and written by more than one part ----
// The gapless setting: written by the playing list, read by it and by the shell at start-up.
constexpr const char* kNoteGapless = "system_gapless";

}  // namespace zelio
