#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "party/CString.h"
#include "party/List.h"
#include "party/Object.h"
#include "party/String.h"
#include "player/Protocol.h"
#include "player/playback/MediaPlayerInterface.h"
#include "player/playback/PlaylistWriter.h"
#include "player/library/mediaprovider.h"
#include "view/BaseAdapter.h"

namespace zelio {

class View;
class DeviceManager;
class ListView;
class Canvas;
struct ListViewItem;
class SettingProvider;

enum PlayMode {
  MODE_PLAY_ORDER = 0,   // to the end of the list, then stop
  MODE_PLAY_LOOP = 1,    // wrap to the start
  MODE_PLAY_RANDOM = 2,  // every track once, in random order, then again
  MDOE_PLAY_REPEAT = 3,  // the current track again and again
};

enum SilentType {
  SILENT_TYPE_NULL = 0,
  SILENT_TYPE_WAV = 1,
  SILENT_TYPE_MP3 = 2,
};

// What the playing list needs from the rest of the player: the device manager, the
// settings provider, the notes, the wake lock, the now-playing screen and sleeping. The
// application derives one over its real objects; the defaults read the notes and wake
// locks of the application object and leave the hardware alone.
class PlaylistHost {
 public:
  virtual ~PlaylistHost() = default;

  // Device manager.
  virtual int getHeadsetState() { return -1; }  // 2 or 3: the line output is in use
  virtual int getSPIFState() { return -1; }
  virtual int getHotplugDeviceStatus(int hotplugDeviceId) {
    (void)hotplugDeviceId;
    return 0;
  }
  virtual bool setUSBJackMux(int mode) {
    (void)mode;
    return true;
  }
  virtual void setLineOutVolume(int volume) { (void)volume; }
  virtual void setVolume() {}  // the stored user volume
  virtual void mute(int lineOutMute, int relayMute) {
    (void)lineOutMute;
    (void)relayMute;
  }

  // Settings provider: one row's value and name; false when the row is absent.
  virtual bool querySetting(int row, int& value, std::string& name) {
    (void)row;
    (void)value;
    (void)name;
    return false;
  }
  virtual void updateSDcard(int value, const char* name, int row) {
    (void)value;
    (void)name;
    (void)row;
  }
  virtual void updateSetting(int row, int value) {
    (void)row;
    (void)value;
  }
  // The ten band levels of an equaliser preset.
  virtual void eqQuery(int type, int values[10]) {
    (void)type;
    for (int i = 0; i < 10; ++i) values[i] = 0;
  }

  // Notes and wake locks (default: the application object, when one exists).
  virtual int getNoteVariable(const char* name, int& value);
  virtual int setNoteVariable(const char* name, int value);
  virtual int wakeLock(const char* name);
  virtual int wakeUnlock(const char* name);

  // The now-playing screen and the time it shows, in milliseconds.
  virtual View* playingView() { return nullptr; }
  virtual int playingTime() { return 0; }

  virtual void sleepMs(uint32_t milliseconds);
};

// The playing list's surroundings on the device: the device manager, the settings
// provider, the application's notes and wake locks, and the now-playing screen the shell
// names through mPlayingView and mPlayingTime.
class DevicePlaylistHost : public PlaylistHost {
 public:
  DevicePlaylistHost(DeviceManager* devices, SettingProvider* settings);

  int getHeadsetState() override;
  int getSPIFState() override;
  int getHotplugDeviceStatus(int hotplugDeviceId) override;
  bool setUSBJackMux(int mode) override;
  void setLineOutVolume(int volume) override;
  void setVolume() override;
  void mute(int lineOutMute, int relayMute) override;
  bool querySetting(int row, int& value, std::string& name) override;
  void updateSDcard(int value, const char* name, int row) override;
  void updateSetting(int row, int value) override;
  void eqQuery(int type, int values[10]) override;
  View* playingView() override { return mPlayingView ? mPlayingView() : nullptr; }
  int playingTime() override { return mPlayingTime ? mPlayingTime() : 0; }

  std::function<View*()> mPlayingView;
  std::function<int()> mPlayingTime;

 private:
  DeviceManager* mDevices;
  SettingProvider* mSettings;
};

// One saved playlist.
class PlaylistItem : public Object {
 public:
  PlaylistItem() = default;
  PlaylistItem(const PlaylistItem& other);
  PlaylistItem& operator=(const PlaylistItem& other);
  ~PlaylistItem() override;

  void setId(int value) { id = value; }
  void setName(const char* text);
  void setRemark(const char* text);

  int id = 0;  // the playlist's _id; -1 for the tile that creates a new one
  char* name = nullptr;
  char* remark = nullptr;
  ListHead mList;
  WCHAR mPath[780] = {};
};

// Growable array of saved playlists; capacity 8, doubled when full.
class ArrayPlayListItem {
 public:
  ArrayPlayListItem() = default;
  ~ArrayPlayListItem();
  ArrayPlayListItem(const ArrayPlayListItem&) = delete;
  ArrayPlayListItem& operator=(const ArrayPlayListItem&) = delete;

  void addItem(const PlaylistItem& item);
  // A new heap copy (the caller deletes it); an empty item for a position outside.
  PlaylistItem* getItem(int pos) const;
  int getCount() const { return mLen; }
  void clear();

  PlaylistItem* mList = nullptr;
  int mLen = 0;
  int mMax = 0;
};

// Saved playlists as a grid of 160 by 160 tiles, ending with the tile that makes a new one.
class PlayListAdapter : public BaseAdapter {
 public:
  // `media` null: the application's music database.
  explicit PlayListAdapter(ListView* list, mediaprovider* media = nullptr);
  virtual ~PlayListAdapter() = default;

  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  void getview(Rect& rect, int x, int y) override;
  void refresh() override;
  int getCount() override { return mArrayPlayList.getCount(); }

  ArrayPlayListItem mArrayPlayList;
  CString mSql;
  ListView* mList;

 private:
  mediaprovider* mMedia;
};

// The playing list and transport controller: the tracks being listened to, the position
// in them, the play mode and every transport action over the media player service. All
// operations run on the main thread; the engine's thread only posts VM_MEDIAPLAYEVENT.
class Playlist : public Object {
 public:
  // `host` and `media` must outlive the list; null picks the defaults (a host that leaves
  // the hardware alone, the application's music database).
  explicit Playlist(PlaylistHost* host = nullptr, mediaprovider* media = nullptr);
  ~Playlist() override;
  Playlist(const Playlist&) = delete;
  Playlist& operator=(const Playlist&) = delete;

  // ---- the list ----
  int getCount() const { return len; }
  mediainfo* getItem(int index);
  mediainfo* getPlayingItem();
  void moveToPosition(int pos);
  int isItemExsit(const mediainfo& info) const;
  void addArrayItem(const ArrayMediaInfo& array);
  // The hand-over of a library list by row ids: appends, in order, every id not in the list
  // yet (as addArrayItem would the rows' records), without reading a record.
  void addTrackIds(const std::vector<int>& ids);
  // The list's position of the library track with this row id, -1 when it has none.
  int indexOfId(int id) const;
  int playMediaInfo(const mediainfo& info);
  int playMediaInfo(const mediainfo& info, const WCHAR* path);
  void removeItem(int n);
  void clearAllSong();
  void getAudioInfo(int info[3]);
  int getPlayMode() const { return mPlayMode; }
  void setPlayMode(int mode);
  int getGaplessTime() const { return mGaplessTime; }
  void setGaplessTime(int value);
  // ReplayGain (vantrel::ReplayGainMode) and its pre-amp for untagged tracks (1/100 dB):
  // stored in the settings and handed to the service, which applies them from the next step.
  int getReplayGainMode() const { return mReplayGainMode; }
  void setReplayGainMode(int mode);
  int getReplayGainPreamp() const { return mReplayGainPreamp; }
  void setReplayGainPreamp(int preamp);
  // The playing track's gains as its tags have them; false when nothing plays.
  bool getReplayGain(vantrel::ReplayGainInfo& info);

  // ---- transport ----
  int play(const WCHAR* path);
  int startPlay();
  int playPauseOrStart();
  int playNext(bool needstart);
  int playPrev(bool needstart);
  int callbackPlay();
  int pause();
  int stop();
  void stopPlayer();
  int isPlaying();
  int seekTo(int millisecond);
  int getDuration();
  int getCurrentPosition();
  void fastForward();
  void fastRewind();
  void hideTimeshow();
  void stopForSdcardEject(const char* path);
  void checkPlayintList(const char* dir);
  static void MediaPlayerEventCallback(void* calldata, int evnet, int param0, int param1);
  // The random pick; with `flag` it also becomes the current track.
  int moveRandom(bool flag);

  // ---- output routing, silent files, equaliser ----
  // False when the USB audio bridge could not be switched on (prepare is then skipped).
  bool selectOutputInterface();
  static bool isSilentFile(const char* path);
  void AudioEqualizerEnable(bool enable);
  void setEq(const int* freqValue, int count);
  void setEqBandLevel(int index, int val);

  // ---- saved playlists ----
  static void createTable(mediaprovider& media);
  int newPlaylist();
  // Creates the named playlist unless one of that name exists (the name is bound, never
  // pasted into the statement, so it is stored exactly as given).
  int newPlaylist(const char* name);
  // `arg` is a where-clause written by the caller; outside texts go in `args` ('?').
  int queryPlaylist(ArrayPlayListItem* array, const char* arg, const SqlArgs& args = {});
  // The same on any music database.
  static int queryPlaylist(mediaprovider& media, ArrayPlayListItem* array, const char* arg,
                           const SqlArgs& args = {});
  int insertToPlaylist(int playlist_id, const char* md5);
  // Every track of `tracks`, in one transaction: all are added or none. Returns the count.
  int insertToPlaylist(int playlist_id, const ArrayMediaInfo& tracks);
  int queryPlaylistMem(ArrayMediaInfo* array, int playlist_id);
  int queryPlaylistMem(ArrayMediaInfo* array, int playlist_id, const char* md5);
  // Every track whose path ends with `path` (compared as the database's LIKE does, with
  // '%' and '_' in `path` taken literally).
  int queryMusic(ArrayMediaInfo* array, const char* path);
  int delPlaylist(int playlist_id);

  // ---- the playing list across restarts ----
  void savePlayintList();
  void cursorInit();
  // Saves what changed since the last save, so that a process killed at any moment comes
  // back with the list and its track: the list with its track as soon as either changed,
  // the resume position every 30 seconds while a track plays. Called by the now-playing
  // screen's timer (main thread).
  void saveChanges();
  // Blocks until what the saves above handed to the writer thread is written (tests; the
  // power-off save waits by itself).
  void waitForSaves();
  static constexpr int64_t kPositionSaveMs = 30000;

  // The card root of a track path: up to its third "/", lower-cased.
  static std::string getSdcardpath(const char* path);

  // Fields in the order the system uses. `mMax` is the capacity the list grows by (100,
  // then doubled), kept as the list's record array had it.
  int mCurrent = 0;
  int len = 0;
  int mMax = 0;
  bool mIsDsdSong = false;
  int mIsCue = 0;
  int mCueStart = 0;
  CString mPlayingPath;
  CString mplayingNextPath;
  bool mNeedGapless = false;
  int mOrderBy = -1;
  int inPause = 0;
  int64_t mLastPlayTime = 0;
  int isWakeLock = 0;
  int mGaplessTime = 0;
  int mReplayGainMode = vantrel::REPLAYGAIN_OFF;
  int mReplayGainPreamp = 0;
  int mPlayMode = MODE_PLAY_ORDER;
  bool mIsSilentFile = false;

 private:
  struct RecordFree {
    void operator()(mediainfo* record) const;
  };
  using Record = std::unique_ptr<mediainfo, RecordFree>;
  // A record of the library read lately, by its place in the list.
  struct Cached {
    int index;
    uint64_t used;
    Record record;
  };

  struct Present;
  Present presentIds() const;
  void append(const mediainfo& info);
  void appendTrack(int32_t ref, uint64_t key);
  // Whether the library's row `info.id` is exactly the record the list would keep of `info`.
  bool libraryHolds(const mediainfo& info);
  mediainfo* recordAt(int index);
  mediainfo* readRecord(int index);
  // After a rescan gave the list's rows new ids: finds each track whose row has gone again by
  // its path and CUE start (once per change of the library).
  bool findMovedRows();
  void forgetCached(int index);
  bool samePathAt(int index, const char* path);
  bool samePathOwn(int id);
  void setPlayed(int index, bool played);
  // The phases of play.
  int restartSameTrack(mediainfo& record);
  void gaplessHandOver(const mediainfo& record, const char* playPath);
  void freshStart(mediainfo& record, const WCHAR* path, const char* playPath);
  // The current track (row 7) and its resume position, taken for a save.
  PlayingListSave trackSave();
  void saveList();   // the list with its track, handed to the writer
  void saveTrack();  // the track alone
  void forgetResumePosition();  // the current track's saved position, after its end
  bool savedRow(int row, int& value, std::string& name);

  void setWakeLock();
  void releaseWakeLock();
  void stopWithRelease();
  void clearIdentity();
  int nextIndex();               // successor for the log line and gapless preparation
  int gaplessSuccessor() const;  // -1 when none
  void loadReplayGain();
  void armGapless();
  bool isLineOut();
  void setLineMute(bool silent);
  int setSource(const WCHAR* path);
  void notifyPlayingView(uint32_t code);
  bool playlistExists(const char* name);
  int insertPlaylist(const char* name);
  static vantrel::MediaPlayerInterface* service();

  PlaylistHost* mHost;
  mediaprovider* mMedia;

  // The tracks, in order, each a row id of the library (above 0) or -k for the k-th
  // record the list keeps itself (a track the library does not hold as it was handed over).
  // Main thread only, like every member.
  std::vector<int32_t> mTracks;
  // Per track: its path's hash (upper 40 bits) and its CUE start's (lower 24), to find its
  // row again after a rescan; 0 for the list's own records.
  std::vector<uint64_t> mKeys;
  std::vector<bool> mPlayed;  // random-mode marks, per track
  std::unordered_map<int32_t, Record> mOwn;
  int32_t mOwnCount = 0;
  std::vector<Cached> mCache;  // the current track's record is never dropped
  uint64_t mUses = 0;
  // Resume positions the list holds for rows whose stored one a save has overwritten since.
  std::unordered_map<int, int> mAddTimes;
  // The library's row count and highest id when findMovedRows last looked.
  int64_t mLibraryStamp = -1;
  // What the last save wrote: the list's edit count, the current index and track.
  uint64_t mEdits = 0;
  uint64_t mSavedEdits = 0;
  int mSavedCurrent = -1;
  int mSavedId = 0;
  int64_t mPositionSavedAt = 0;
  // Last: its destructor writes a save still pending while the list's host still lives.
  PlayingListWriter mWriter{*mHost};
};

// The application's playing list (created at start-up).
extern Playlist* gPlaylist;

}  // namespace zelio
