/*
 * Holds the list of tracks being played, moves the media player service through it, saves it for
 * the next start and edits the named playlists. The list is a set of parallel arrays: a library
 * track is kept as its row id and read into a small cache on demand, while a track the library
 * does not hold as given is kept as a full record. startPlay() leads to play(), which restarts the
 * running file, hands over to the armed gapless successor or builds a new player, and then arms
 * the next successor. Events of the player are posted to the message queue, and callbackPlay()
 * makes the step at a track's end. Edits raise a counter that saveChanges() compares with the last
 * saved one before it hands work to the writer thread.
 */
#include "player/playback/playlist.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "player/library/LibraryQueries.h"
#include "canvas/Brush.h"
#include "canvas/Canvas.h"
#include "party/Charset.h"
#include "party/DeviceRoot.h"
#include "party/File.h"
#include "party/KernelListener.h"
#include "party/Log.h"
#include "party/Message.h"
#include "party/MessageQueue.h"
#include "party/Party.h"
#include "party/Time.h"
#include "player/Protocol.h"
#include "player/device/SettingProvider.h"
#include "player/device/deviceManger.h"
#include "view/ListView.h"
#include "view/View.h"

namespace zelio {

// The destructor of the list it points to sets it back to null.
Playlist* gPlaylist = nullptr;

namespace {

constexpr const char* kWakeLockName = "playerlock";
constexpr const char* kNotePlayMode = "system_play_mode";
// Given to the player once a successor is armed. The user's gapless time decides whether to arm at
// all (above 0), not this length.
constexpr int kGaplessPrepareMs = 5000;
constexpr int kRestartMs = 600;
constexpr int kRepeatSeekMs = 60;
// Least time between the end of one play() and the next start.
constexpr int kStartSpacingMs = 200;
constexpr int kStepMs = 3000;
// A shorter file is treated like one that is not there.
constexpr int kMinimumFileBytes = 10;
// Positions up to and including one second are not worth a seek: 1000 starts at the beginning,
// 1001 seeks.
constexpr int kResumeThresholdMs = 1000;
// Counted in WCHARs without the terminator, for which wideOf() adds one more.
constexpr int kPathChars = 1024;

// Values of the device manager's USB jack multiplexer modes.
constexpr int kUsbJackMuxOtg = 1;
constexpr int kUsbHostXmos = 2;

// Turns a CString without a buffer into "", so the result can go straight into strcmp or a log
// format.
const char* text(const CString& string) {
  return string.getString() != nullptr ? string.getString() : "";
}

// Null stays null, so a text that was absent does not become an empty one. The copy comes from
// strdup and belongs to the caller.
char* duplicate(const char* text) { return text != nullptr ? strdup(text) : nullptr; }

// Used for differences between two calls; play() also allows for a difference below zero.
int64_t nowMs() { return static_cast<int64_t>(Time::getMicrosecond() / 1000); }

// The list's own copy of a track: every text but the genre, and every number.
void copyRecord(mediainfo& out, const mediainfo& in) {
  // Whatever out pointed to is overwritten without being freed, so out must be a fresh or already
  // freed record. The genre stays null from here.
  memset(&out, 0, sizeof out);
  out.id = in.id;
  out.path = duplicate(in.path);
  out.name = duplicate(in.name);
  out.name_key = duplicate(in.name_key);
  out.title = duplicate(in.title);
  out.title_key = duplicate(in.title_key);
  out.artist = duplicate(in.artist);
  out.artist_key = duplicate(in.artist_key);
  out.album = duplicate(in.album);
  out.album_key = duplicate(in.album_key);
  out.track = in.track;
  out.img_path = duplicate(in.img_path);
  out.coverimg_path = duplicate(in.coverimg_path);
  out.add_time = in.add_time;
  out.duration = in.duration;
  out.isInPlayList = in.isInPlayList;
  out.inPlay = in.inPlay;
  out.isPlayed = in.isPlayed;
  out.times = in.times;
  out.isCue = in.isCue;
  out.cueStart = in.cueStart;
  out.md5 = duplicate(in.md5);
  out.disc_num = in.disc_num;
}

// Two null paths do not match, unlike in sameText(): a track without a path equals no other.
bool samePath(const char* a, const char* b) {
  return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

// Size of the file at a device path; -1 when it cannot be examined.
int64_t fileSize(const char* devicePath) {
  // A directory or other special file gives -1 too, so play() refuses it like an absent file.
  struct stat info;
  if (stat(rootPath(devicePath).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

// The buffer has three bytes for each of kPathChars characters (1024 * 3 = 3072). Null gives an
// empty string.
std::string utf8Of(const WCHAR* path) {
  if (path == nullptr) return std::string();
  std::vector<char> bytes(3072);
  Charset::utf8_wcstombs(reinterpret_cast<unsigned char*>(bytes.data()), path,
                         static_cast<int>(bytes.size()));
  return std::string(bytes.data());
}

// The vector is zero-filled and one element longer than the conversion may use, so the result ends
// in a zero even for a path of kPathChars characters. Null gives an empty text rather than a null
// pointer.
std::vector<WCHAR> wideOf(const char* path) {
  std::vector<WCHAR> wide(kPathChars + 1, 0);
  if (path != nullptr) {
    Charset::utf8_mbstowcs(wide.data(), reinterpret_cast<const unsigned char*>(path), kPathChars);
  }
  return wide;
}

// For example 3 gives "Playlist3". The buffer holds the prefix and the longest int with room to
// spare.
std::string genPlaylistName(int i) {
  char name[32];
  snprintf(name, sizeof name, "Playlist%d", i);
  ZLOGI("i=%d,%s", i, name);
  return name;
}

}  // namespace

// ---- host defaults ----

int PlaylistHost::getNoteVariable(const char* name, int& value) {
  // 0 means that no value was found. The constructor then keeps the list's own default instead of
  // the untouched value.
  Party* party = Party::application();
  return party != nullptr ? party->getNoteVariable(name, value) : 0;
}

int PlaylistHost::setNoteVariable(const char* name, int value) {
  Party* party = Party::application();
  return party != nullptr ? party->setNoteVariable(name, value) : 0;
}

// setWakeLock() counts 0 as success, so without an application the lock is never marked as held.
int PlaylistHost::wakeLock(const char* name) {
  Party* party = Party::application();
  return party != nullptr ? party->wakeLock(name) : -1;
}

int PlaylistHost::wakeUnlock(const char* name) {
  Party* party = Party::application();
  return party != nullptr ? party->wakeUnlock(name) : -1;
}

// usleep takes microseconds and the product is 32 bits wide, so the argument has to stay below
// about 4.29 million. The calls here pass at most 200.
void PlaylistHost::sleepMs(uint32_t milliseconds) { usleep(milliseconds * 1000u); }

DevicePlaylistHost::DevicePlaylistHost(DeviceManager* devices, SettingProvider* settings)
    : mDevices(devices), mSettings(settings) {}

// -1 is neither of the states isLineOut() looks for, so without a device manager the output does
// not count as line out.
int DevicePlaylistHost::getHeadsetState() {
  return mDevices != nullptr ? mDevices->getHeadsetState() : -1;
}

int DevicePlaylistHost::getSPIFState() {
  return mDevices != nullptr ? mDevices->getSPIFState() : -1;
}

int DevicePlaylistHost::getHotplugDeviceStatus(int hotplugDeviceId) {
  return mDevices != nullptr ? mDevices->getHotplugDeviceStatus(hotplugDeviceId) : 0;
}

// False without a device manager. For a DSD track selectOutputInterface() passes that on, and
// freshStart() then skips prepare().
bool DevicePlaylistHost::setUSBJackMux(int mode) {
  return mDevices != nullptr && mDevices->setUSBJackMux(mode);
}

void DevicePlaylistHost::setLineOutVolume(int volume) {
  if (mDevices != nullptr) mDevices->setLineOutVolume(volume);
}

void DevicePlaylistHost::setVolume() {
  if (mDevices != nullptr) mDevices->_setVolume();
}

void DevicePlaylistHost::mute(int lineOutMute, int relayMute) {
  if (mDevices != nullptr) mDevices->mute(lineOutMute, relayMute);
}

// Without a settings provider or a row it returns false and leaves both outputs alone, so callers
// put their default into value first. Once a row is found, name is overwritten, with "" where the
// column is empty.
bool DevicePlaylistHost::querySetting(int row, int& value, std::string& name) {
  if (mSettings == nullptr) return false;
  Cursor rows;
  mSettings->queryCursor(row, rows);
  if (rows.getCount() < 1) return false;
  CString text;
  if (rows.getValueCstring(0, "value", text)) text.toIneger(value);
  name =
      rows.getValueCstring(0, "name", text) && text.getString() != nullptr ? text.getString() : "";
  return true;
}

void DevicePlaylistHost::updateSDcard(int value, const char* name, int row) {
  if (mSettings != nullptr) mSettings->updateSDcard(value, name, row);
}

void DevicePlaylistHost::updateSetting(int row, int value) {
  if (mSettings != nullptr) mSettings->update(row, value);
}

// The bands are zeroed first, so a caller gets ten defined levels even without a settings
// provider.
void DevicePlaylistHost::eqQuery(int type, int values[10]) {
  for (int i = 0; i < 10; ++i) values[i] = 0;
  if (mSettings != nullptr) mSettings->EqQuery(type, values);
}

// ---- saved playlist records ----

PlaylistItem::PlaylistItem(const PlaylistItem& other) { *this = other; }

// The copy constructor runs through here as well, so it relies on the members starting out as
// null. The self-assignment test is needed because remark is freed before it is copied.
PlaylistItem& PlaylistItem::operator=(const PlaylistItem& other) {
  if (this == &other) return *this;
  id = other.id;
  setName(other.name);
  free(remark);
  // A remark is copied only along with a name, the same pairing queryPlaylist() uses when it fills
  // an item.
  remark = other.name != nullptr && other.remark != nullptr ? strdup(other.remark) : nullptr;
  return *this;
}

PlaylistItem::~PlaylistItem() {
  free(name);
  free(remark);
}

// The copy is made before the old text is freed, so value may point into the current name.
void PlaylistItem::setName(const char* value) {
  char* copy = duplicate(value);
  free(name);
  name = copy;
}

void PlaylistItem::setRemark(const char* value) {
  char* copy = duplicate(value);
  free(remark);
  remark = copy;
}

ArrayPlayListItem::~ArrayPlayListItem() { clear(); }

// The capacity goes 0, 8, 16, 32 and the items are deep-copied on each growth. Pointers into mList
// end there, so item must not be an element of this same array.
void ArrayPlayListItem::addItem(const PlaylistItem& item) {
  if (mLen == mMax) {
    const int capacity = mMax == 0 ? 8 : mMax * 2;
    auto* grown = new PlaylistItem[capacity];
    for (int i = 0; i < mLen; ++i) grown[i] = mList[i];
    delete[] mList;
    mList = grown;
    mMax = capacity;
  }
  mList[mLen++] = item;
}

// Returns a new object that the caller has to delete. A position out of range gives a default
// item, not null.
PlaylistItem* ArrayPlayListItem::getItem(int pos) const {
  if (pos < 0 || pos >= mLen) return new PlaylistItem();
  return new PlaylistItem(mList[pos]);
}

void ArrayPlayListItem::clear() {
  delete[] mList;
  mList = nullptr;
  mLen = 0;
  mMax = 0;
}

// ---- construction ----

namespace {
// A function-local static is built on first use, so it is ready whatever the order of static
// initialisation.
PlaylistHost& defaultHost() {
  static PlaylistHost host;
  return host;
}
}  // namespace

// A null host or media selects the shared default. Both are kept as plain pointers and have to
// outlive the list.
Playlist::Playlist(PlaylistHost* host, mediaprovider* media)
    : mPlayingPath("null"),
      mHost(host != nullptr ? host : &defaultHost()),
      mMedia(media != nullptr ? media : &gmediaprovider) {
  if (gVantrelplayer == nullptr) {
    ZLOGI("gVantrelplayer == NULL\n");
    gVantrelplayer = vantrel::createMediaPlayer();
  }
  // The service keeps the address of this list; the destructor takes it back.
  gVantrelplayer->setEventCallback(&Playlist::MediaPlayerEventCallback, this);
  int value = 0;
  // A nonzero return means the variable exists. Otherwise the member keeps the default it was
  // declared with.
  if (mHost->getNoteVariable(kNoteGapless, value) != 0) mGaplessTime = value;
  value = 0;
  if (mHost->getNoteVariable(kNotePlayMode, value) != 0) mPlayMode = value;
  mHost->setVolume();

  // The equaliser as the user left it.
  int enable = 0;
  // With no settings rows both values stay 0: equaliser off, with the levels stored for type 0.
  int type = 0;
  std::string unused;
  mHost->querySetting(PLAYLIST_SETTING_EQ_ENABLE, enable, unused);
  mHost->querySetting(PLAYLIST_SETTING_EQ_TYPE, type, unused);
  int levels[10] = {};
  mHost->eqQuery(type, levels);
  gVantrelplayer->audioEqualizerEnable(enable != 0);
  if (!isLineOut()) setEq(levels, 10);
  loadReplayGain();
}

// ReplayGain as the user left it; a stored value out of range counts as off, or no pre-amp.
void Playlist::loadReplayGain() {
  // Both defaults are set first, so absent rows mean off and no pre-amp. A stored pre-amp of 1600
  // becomes 0 here, whereas setReplayGainPreamp() clamps 1600 to 1500.
  int mode = vantrel::REPLAYGAIN_OFF;
  int preamp = 0;
  std::string unused;
  mHost->querySetting(PLAYLIST_SETTING_REPLAYGAIN_MODE, mode, unused);
  mHost->querySetting(PLAYLIST_SETTING_REPLAYGAIN_PREAMP, preamp, unused);
  if (mode < vantrel::REPLAYGAIN_OFF || mode > vantrel::REPLAYGAIN_ALBUM) {
    ZLOGE("ReplayGain mode %d in the settings is not a mode: off", mode);
    mode = vantrel::REPLAYGAIN_OFF;
  }
  if (preamp < -vantrel::kReplayGainMaxPreamp || preamp > vantrel::kReplayGainMaxPreamp) {
    ZLOGE("ReplayGain pre-amp %d in the settings is out of range: none", preamp);
    preamp = 0;
  }
  mReplayGainMode = mode;
  mReplayGainPreamp = preamp;
  gVantrelplayer->setReplayGain(mode, preamp);
}

Playlist::~Playlist() {
  // The service outlives the list: it must not call back into a destroyed one.
  if (gVantrelplayer != nullptr) {
    gVantrelplayer->setEventCallback(nullptr, nullptr);
    gVantrelplayer->stop();
  }
  clearAllSong();
  if (gPlaylist == this) gPlaylist = nullptr;
}

// May be null, so callers test it. setSource(), freshStart(), gaplessHandOver(),
// restartSameTrack() and selectOutputInterface() do not: they rely on the test play() makes before
// it reaches them.
vantrel::MediaPlayerInterface* Playlist::service() { return gVantrelplayer; }

// ---- the list ----

namespace {

// Counts library records; the list's own records live in mOwn and take no place in the cache.
constexpr size_t kCachedRecords = 64;

// The pointer comparison also makes two null texts equal, while null and "" differ.
bool sameText(const char* a, const char* b) {
  return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0);
}

// The list's copy of `a` and of `b` would be the same record.
bool sameRecord(const mediainfo& a, const mediainfo& b) {
  // The two tables must name the same fields in the same order, since they are compared by
  // position. The genre is left out because copyRecord() does not keep it, and isPlayed because
  // the list keeps that in mPlayed.
  const char* const* ta[] = {&a.path,      &a.name,      &a.name_key,   &a.title,
                             &a.title_key, &a.artist,    &a.artist_key, &a.album,
                             &a.album_key, &a.img_path,  &a.coverimg_path, &a.md5};
  const char* const* tb[] = {&b.path,      &b.name,      &b.name_key,   &b.title,
                             &b.title_key, &b.artist,    &b.artist_key, &b.album,
                             &b.album_key, &b.img_path,  &b.coverimg_path, &b.md5};
  for (size_t i = 0; i < std::size(ta); ++i) {
    if (!sameText(*ta[i], *tb[i])) return false;
  }
  return a.id == b.id && a.track == b.track && a.add_time == b.add_time &&
         a.duration == b.duration && a.isInPlayList == b.isInPlayList && a.inPlay == b.inPlay &&
         a.times == b.times && a.isCue == b.isCue && a.cueStart == b.cueStart &&
         a.disc_num == b.disc_num;
}

// A null path hashes like an empty one.
uint64_t pathHash(const char* path) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (const char* p = path != nullptr ? path : ""; *p != '\0'; ++p) {
    // The cast keeps a byte above 127, common in UTF-8 paths, from being sign-extended into the
    // upper bits of the hash.
    hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  }
  return hash;
}

// Low bits of a track key given to the CUE start; the other 40 hold the low 40 bits of the path's
// hash.
constexpr uint64_t kCueBits = 24;

// The multiplication spreads the CUE start and the shift keeps the top 24 bits of the product:
// start 0 gives 0, start 1 gives 0x9E3779. The tracks of one CUE file thus share the upper 40 bits
// and differ, collisions aside, in the low 24.
uint64_t trackKey(const char* path, int cueStart) {
  const uint64_t cue = (static_cast<uint64_t>(static_cast<uint32_t>(cueStart)) *
                        0x9E3779B97F4A7C15ull) >> (64 - kCueBits);
  return (pathHash(path) << kCueBits) | cue;
}

// Shifting left and back drops the same top 24 hash bits that trackKey() loses. Different results
// prove different paths; equal ones only make a candidate, so samePathAt() still compares the
// texts.
bool samePathKey(uint64_t key, const char* path) {
  return (key >> kCueBits) == ((pathHash(path) << kCueBits) >> kCueBits);
}

// A track whose row went and was not found again: shown and played as an empty record
// (its file is "missing").
void placeholderRecord(mediainfo& out, int id) {
  // As in copyRecord(), earlier pointers are not freed. The texts become allocated empty strings,
  // so the record is released like a normal one and readers find no null.
  memset(&out, 0, sizeof out);
  out.id = id;
  for (char** text : {&out.path, &out.name, &out.name_key, &out.title, &out.title_key,
                      &out.artist, &out.artist_key, &out.album, &out.album_key, &out.img_path,
                      &out.coverimg_path, &out.md5}) {
    *text = strdup("");
  }
}

}  // namespace

// The record owns copies of its texts; deleting the struct alone would leak them.
void Playlist::RecordFree::operator()(mediainfo* record) const {
  if (record == nullptr) return;
  freeMediaInfo(*record);
  delete record;
}

// The list keeps ownership, and the pointer lasts until the record leaves the cache or the track
// leaves the list. An index of -1 or len, as the successor functions return for "none", gives
// null.
mediainfo* Playlist::getItem(int index) {
  return index >= 0 && index < len ? recordAt(index) : nullptr;
}

mediainfo* Playlist::getPlayingItem() { return getItem(mCurrent); }

// The index must be in range. A positive reference is a library row id, looked up in the cache by
// list index; 0 or below is a key into mOwn.
mediainfo* Playlist::recordAt(int index) {
  const int32_t ref = mTracks[static_cast<size_t>(index)];
  mediainfo* record = nullptr;
  if (ref <= 0) {
    record = mOwn[ref].get();
  } else {
    for (Cached& cached : mCache) {
      if (cached.index == index) {
        // mUses serves as a clock: the entry with the smallest stamp is the one used longest ago.
        cached.used = ++mUses;
        record = cached.record.get();
        break;
      }
    }
    if (record == nullptr) record = readRecord(index);
  }
  // The played mark lives in mPlayed, because a cached record can be dropped and read anew; it is
  // copied in at each access.
  record->isPlayed = mPlayed[static_cast<size_t>(index)] ? 1 : 0;
  return record;
}

// Reads the row of the track at `index` into the cache, dropping the record used longest
// ago (never the current track's) when the cache is full.
mediainfo* Playlist::readRecord(int index) {
  const int id = mTracks[static_cast<size_t>(index)];
  mediainfo row;
  bool found = mMedia->queryTrack(id, row);
  // A row that is gone may be back under a new id. findMovedRows() then rewrites mTracks, which is
  // why the second query takes the id from there and not from the local variable.
  if (!found && findMovedRows()) {
    freeMediaInfo(row);
    found = mMedia->queryTrack(mTracks[static_cast<size_t>(index)], row);
  }
  Record record(new mediainfo);
  if (found) {
    copyRecord(*record, row);
    // trackSave() puts the playing position into the row while the track plays. The resume value
    // the record had before is kept in mAddTimes, so reading the row again does not change it.
    const auto kept = mAddTimes.find(row.id);
    if (kept != mAddTimes.end()) record->add_time = kept->second;
  } else {
    ZLOGE("track %d of the playing list is no longer in the library", id);
    placeholderRecord(*record, id);
  }
  freeMediaInfo(row);
  if (mCache.size() >= kCachedRecords) {
    auto oldest = mCache.end();
    for (auto it = mCache.begin(); it != mCache.end(); ++it) {
      // Sparing the current track lets play() hold its record while it looks up the successor.
      if (it->index != mCurrent && (oldest == mCache.end() || it->used < oldest->used)) oldest = it;
    }
    if (oldest != mCache.end()) mCache.erase(oldest);
  }
  // The vector stores owning pointers, so growing it or erasing other entries does not move a
  // record a caller still holds.
  mCache.push_back({index, ++mUses, std::move(record)});
  return mCache.back().record.get();
}

// The row count and the highest id are packed into one number, 3 rows up to id 7 giving (3 << 32)
// + 7. While it equals the stamp of the last search nothing is searched, otherwise each lost track
// would cost two passes over the library.
bool Playlist::findMovedRows() {
  IntegerArray stamp;
  mMedia->queryIntegers("select count(_id), max(_id) from music", &stamp);
  const int64_t now = stamp.getCount() >= 2
                          ? (static_cast<int64_t>(stamp.getItem(0)) << 32) + stamp.getItem(1)
                          : 0;
  if (now == mLibraryStamp) return false;
  mLibraryStamp = now;
  // First pass: one bit for each row id that exists now.
  std::vector<bool> live;
  mMedia->forEachTrackPath([&](int id, const char*, int) {
    if (id < 0) return;
    if (static_cast<size_t>(id) >= live.size()) live.resize(static_cast<size_t>(id) + 1);
    live[static_cast<size_t>(id)] = true;
  });
  // Entries whose row has gone, by path and CUE start. A multimap, because two entries may carry
  // the same key.
  std::unordered_multimap<uint64_t, size_t> gone;
  for (size_t i = 0; i < mTracks.size(); ++i) {
    const int32_t id = mTracks[i];
    if (id > 0 && (static_cast<size_t>(id) >= live.size() || !live[static_cast<size_t>(id)])) {
      gone.emplace(mKeys[i], i);
    }
  }
  if (gone.empty()) return false;
  bool moved = false;
  // Second pass: a row whose key matches takes over one lost entry. That entry is erased at once,
  // so a further row with the same key goes to the next one.
  mMedia->forEachTrackPath([&](int id, const char* path, int cueStart) {
    const auto found = gone.find(trackKey(path, cueStart));
    if (found == gone.end()) return;
    mTracks[found->second] = id;
    gone.erase(found);
    moved = true;
  });
  if (moved) ZLOGI("the playing list found its tracks again under their new ids");
  return moved;
}

// A position outside the list is ignored. Playback is not touched.
void Playlist::moveToPosition(int pos) {
  if (pos >= 0 && pos < len) mCurrent = pos;
}

// The key rules out nearly every library track without a database read. Own tracks are stored with
// key 0, so they go straight to the text comparison.
bool Playlist::samePathAt(int index, const char* path) {
  const int32_t ref = mTracks[static_cast<size_t>(index)];
  if (ref > 0 && !samePathKey(mKeys[static_cast<size_t>(index)], path)) return false;
  return samePath(recordAt(index)->path, path);
}

// Returns the first match or -1. An id of -1 in info means comparing by path; otherwise library
// tracks match by id alone, and an own record by its id or, when its id is -1, by its path.
int Playlist::isItemExsit(const mediainfo& info) const {
  // Matching reads records only for a path's candidates; the cache is not part of the
  // list's value.
  auto& self = const_cast<Playlist&>(*this);
  for (int i = 0; i < len; ++i) {
    const int32_t ref = mTracks[static_cast<size_t>(i)];
    if (info.id == -1) {
      if (self.samePathAt(i, info.path)) return i;
    } else if (ref > 0) {
      if (ref == info.id) return i;
    } else {
      const mediainfo& own = *mOwn.at(ref);
      if (own.id == info.id || (own.id == -1 && samePath(own.path, info.path))) return i;
    }
  }
  return -1;
}

int Playlist::indexOfId(int id) const {
  for (int i = 0; i < len; ++i) {
    const int32_t ref = mTracks[static_cast<size_t>(i)];
    if (ref > 0 ? ref == id : mOwn.at(ref)->id == id) return i;
  }
  return -1;
}

// mTracks, mKeys, mPlayed and len must change together, since one index addresses the same track
// in all of them. Raising mEdits makes the next saveChanges() write the list.
void Playlist::appendTrack(int32_t ref, uint64_t key) {
  if (len == mMax) mMax = mMax == 0 ? 100 : mMax * 2;
  mTracks.push_back(ref);
  mKeys.push_back(key);
  mPlayed.push_back(false);
  ++len;
  ++mEdits;
}

// True when the row agrees with info in the fields the list keeps, so the id alone can stand for
// the track. A changed title or a different CUE start makes it false, and append() then keeps a
// full copy.
bool Playlist::libraryHolds(const mediainfo& info) {
  if (info.id < 1) return false;
  mediainfo row;
  bool same = false;
  if (mMedia->queryTrack(info.id, row)) {
    mediainfo kept;
    copyRecord(kept, row);
    kept.disc_num = row.disc_num;
    same = sameRecord(kept, info);
    freeMediaInfo(kept);
  }
  freeMediaInfo(row);
  return same;
}

// info is copied or reduced to its id, so the caller keeps ownership of what it passed.
void Playlist::append(const mediainfo& info) {
  if (libraryHolds(info)) {
    mAddTimes.erase(info.id);  // a position kept for an earlier entry of this row
    appendTrack(info.id, trackKey(info.path, info.cueStart));
    return;
  }
  // Own references run 0, -1, -2 and so on, so they cannot meet a row id, which is at least 1. A
  // number is not used again before clearAllSong().
  const int32_t ref = -mOwnCount++;
  Record own(new mediainfo);
  copyRecord(*own, info);
  own->isPlayed = 0;
  mOwn.emplace(ref, std::move(own));
  appendTrack(ref, 0);
}

// The ids of the list's tracks, marked by id, so that a long hand-over is not matched
// against the list track by track; `ownByPath` tells whether an own record with id -1
// (matched by its path) is among them.
struct Playlist::Present {
  std::vector<bool> ids;
  bool ownByPath = false;
  void mark(int id) {
    if (id < 1) return;
    if (static_cast<size_t>(id) >= ids.size()) ids.resize(static_cast<size_t>(id) + 1);
    ids[static_cast<size_t>(id)] = true;
  }
  bool has(int id) const { return id >= 1 && static_cast<size_t>(id) < ids.size() && ids[static_cast<size_t>(id)]; }
};

// Reads no rows: the id of a library track is its reference, and own records are in memory.
Playlist::Present Playlist::presentIds() const {
  Present present;
  for (int i = 0; i < len; ++i) {
    const int32_t ref = mTracks[static_cast<size_t>(i)];
    const int id = ref > 0 ? ref : mOwn.at(ref)->id;
    present.mark(id);
    present.ownByPath = present.ownByPath || (ref <= 0 && id == -1);
  }
  return present;
}

void Playlist::addArrayItem(const ArrayMediaInfo& array) {
  Present present = presentIds();
  for (int i = 0; i < array.getCount(); ++i) {
    const mediainfo* info = array.getMediaInfo(i);
    if (info == nullptr) continue;
    // The id marks are enough as long as no own record has to be matched by its path. Once one
    // with id -1 is in the list, isItemExsit() has to compare.
    if (info->id >= 1 && !present.ownByPath) {
      if (present.has(info->id)) continue;
    } else if (isItemExsit(*info) >= 0) {
      continue;
    }
    append(*info);
    // Marking here also drops repeats within the array: ids 5, 5 add one track.
    present.mark(info->id);
    // The track just added may itself be an own record with id -1, which switches the rest of the
    // loop to the comparison by path.
    const int32_t last = mTracks.back();
    present.ownByPath = present.ownByPath || (last <= 0 && mOwn.at(last)->id == -1);
  }
}

// Takes row ids of the library. Ids below 1, ids already in the list and ids without a row are
// skipped.
void Playlist::addTrackIds(const std::vector<int>& ids) {
  Present present = presentIds();
  // The rows' keys: one pass over the library for a long list, else a row per id.
  constexpr size_t kOnePassFrom = 256;
  std::vector<uint64_t> keyOf;  // by id
  std::vector<bool> inLibrary;
  if (ids.size() >= kOnePassFrom) {
    // The tables are indexed by id, so their size follows the highest id asked for, not the number
    // of ids.
    int highest = 0;
    for (const int id : ids) highest = std::max(highest, id);
    keyOf.assign(static_cast<size_t>(highest) + 1, 0);
    inLibrary.assign(keyOf.size(), false);
    mMedia->forEachTrackPath([&](int id, const char* path, int cueStart) {
      if (id < 1 || id > highest) return;
      keyOf[static_cast<size_t>(id)] = trackKey(path, cueStart);
      inLibrary[static_cast<size_t>(id)] = true;
    });
  }
  mTracks.reserve(mTracks.size() + ids.size());
  mKeys.reserve(mKeys.size() + ids.size());
  for (const int id : ids) {
    // This test also keeps a negative id from being used as an index into keyOf below.
    if (id < 1 || present.has(id)) continue;
    uint64_t key = 0;
    bool appended = false;
    if (!keyOf.empty()) {
      key = keyOf[static_cast<size_t>(id)];
      // The pass over the library yields no record to compare, so samePathOwn() reads the row, and
      // does so only when an own record is matched by its path.
      appended = inLibrary[static_cast<size_t>(id)] && (!present.ownByPath || !samePathOwn(id));
    } else {
      mediainfo row;
      if (mMedia->queryTrack(id, row)) {
        key = trackKey(row.path, row.cueStart);
        appended = !present.ownByPath || isItemExsit(row) < 0;
      }
      freeMediaInfo(row);
    }
    if (appended) {
      mAddTimes.erase(id);
      appendTrack(id, key);
    }
    // Marked even when nothing was appended, so a repeat of an id without a row is not looked up
    // again.
    present.mark(id);
  }
}

// Whether an own record with id -1 has the path of the library's row `id`.
bool Playlist::samePathOwn(int id) {
  mediainfo row;
  // addTrackIds() has already ruled out ids in the list, so a hit here comes from an own record
  // matched by its path.
  const bool found = mMedia->queryTrack(id, row) && isItemExsit(row) >= 0;
  freeMediaInfo(row);
  return found;
}

// Makes the track current, appending it when it is not in the list. It starts nothing; startPlay()
// does that.
int Playlist::playMediaInfo(const mediainfo& info) {
  const int index = isItemExsit(info);
  if (index >= 0) {
    mCurrent = index;
  } else {
    append(info);
    mCurrent = len - 1;
  }
  return 0;
}

int Playlist::playMediaInfo(const mediainfo& info, const WCHAR* path) {
  (void)path;
  const int index = isItemExsit(info);
  if (index >= 0) {
    mCurrent = index;
  } else {
    append(info);
  }
  return 0;
}

// Cache entries carry list indexes, which shift when a track goes: removing 3 drops the entry for
// 3 and turns 5 into 4. Otherwise recordAt() would return a neighbour's record.
void Playlist::forgetCached(int index) {
  for (auto it = mCache.begin(); it != mCache.end();) {
    if (it->index == index) {
      it = mCache.erase(it);
      continue;
    }
    if (it->index > index) --it->index;
    ++it;
  }
}

// mCurrent is not adjusted here, so the caller has to do it, as checkPlayintList() does.
void Playlist::removeItem(int n) {
  if (n < 0 || n >= len) return;
  ZLOGI("removeItem count=%d", len);
  const auto at = static_cast<size_t>(n);
  forgetCached(n);
  // Has to come before the erase below, because the key into mOwn is read from mTracks.
  if (mTracks[at] <= 0) mOwn.erase(mTracks[at]);
  mTracks.erase(mTracks.begin() + n);
  mKeys.erase(mKeys.begin() + n);
  mPlayed.erase(mPlayed.begin() + n);
  --len;
  ++mEdits;
}

// mCurrent stays as it is; with an empty list getItem() gives null for it. Numbering own records
// from 0 again is possible because mOwn is empty.
void Playlist::clearAllSong() {
  mCache.clear();
  mAddTimes.clear();
  mOwn.clear();
  mOwnCount = 0;
  mTracks.clear();
  mKeys.clear();
  mPlayed.clear();
  // A long list gives its memory back; a short one keeps it for the next.
  if (mTracks.capacity() > 4096) {
    mTracks.shrink_to_fit();
    mKeys.shrink_to_fit();
    mPlayed.shrink_to_fit();
  }
  len = 0;
  ++mEdits;
}

// Not counted as an edit: played marks are not part of what is saved.
void Playlist::setPlayed(int index, bool played) {
  if (index >= 0 && index < len) mPlayed[static_cast<size_t>(index)] = played;
}

// Without a current track or path info is left untouched, so the caller should fill it beforehand.
void Playlist::getAudioInfo(int info[3]) {
  const mediainfo* record = getPlayingItem();
  if (record == nullptr || record->path == nullptr) return;
  mMedia->getAudioInfo(record->path, &info[0], &info[1], &info[2]);
}

void Playlist::setPlayMode(int mode) {
  ZLOGI("mode=%d", mode);
  mPlayMode = mode;
  // Random order has no fixed successor to prepare, so an armed one is cancelled. For the other
  // modes arming waits for the next armGapless().
  if (mode == MODE_PLAY_RANDOM) {
    mNeedGapless = false;
    if (service() != nullptr) service()->setGaplessDuration(0);
  }
  mHost->setNoteVariable(kNotePlayMode, mode);
}

// 0 cancels an armed successor at once. A value above 0 allows arming, which happens when the next
// track starts.
void Playlist::setGaplessTime(int value) {
  if (value == 0) mNeedGapless = false;
  mGaplessTime = value;
  if (service() != nullptr) service()->setGaplessDuration(value);
  mHost->setNoteVariable(kNoteGapless, value);
}

// An invalid mode is ignored and the old one stays. The service takes mode and pre-amp as a pair,
// so the remembered pre-amp goes along.
void Playlist::setReplayGainMode(int mode) {
  if (mode < vantrel::REPLAYGAIN_OFF || mode > vantrel::REPLAYGAIN_ALBUM) return;
  mReplayGainMode = mode;
  if (service() != nullptr) service()->setReplayGain(mode, mReplayGainPreamp);
  mHost->updateSetting(PLAYLIST_SETTING_REPLAYGAIN_MODE, mode);
}

void Playlist::setReplayGainPreamp(int preamp) {
  mReplayGainPreamp =
      std::clamp(preamp, -vantrel::kReplayGainMaxPreamp, vantrel::kReplayGainMaxPreamp);
  if (service() != nullptr) service()->setReplayGain(mReplayGainMode, mReplayGainPreamp);
  mHost->updateSetting(PLAYLIST_SETTING_REPLAYGAIN_PREAMP, mReplayGainPreamp);
}

// False also when a track is current but the service has no player to ask.
bool Playlist::getReplayGain(vantrel::ReplayGainInfo& info) {
  return getPlayingItem() != nullptr && service() != nullptr && service()->getReplayGain(&info) != 0;
}

// ---- wake lock and stopping ----

void Playlist::setWakeLock() {
  // isWakeLock keeps taking and releasing in balance: repeated calls take the lock once, and a
  // failed attempt leaves the flag at 0, so the next call tries again.
  ZLOGI("Playinglist::setWakeLock isWakeLock=%d", isWakeLock);
  if (isWakeLock == 0 && mHost->wakeLock(kWakeLockName) == 0) isWakeLock = 1;
}

void Playlist::releaseWakeLock() {
  ZLOGI("Playinglist::releaseWakeLock isWakeLock=%d", isWakeLock);
  if (isWakeLock == 1 && mHost->wakeUnlock(kWakeLockName) == 0) isWakeLock = 0;
}

// Clearing inPause makes the next playPauseOrStart() start the track instead of resuming it. The
// wake lock is given up last, 100 ms after the stop.
void Playlist::stopWithRelease() {
  if (service() != nullptr) service()->stop();
  inPause = 0;
  mHost->sleepMs(100);
  releaseWakeLock();
}

void Playlist::stopPlayer() { stopWithRelease(); }

// "null" stands for no file. Afterwards play() cannot take the track for the one already running,
// so restartSameTrack() is not chosen.
void Playlist::clearIdentity() {
  mIsCue = 0;
  mPlayingPath = "null";
  mCueStart = 0;
}

// ---- random order ----

int Playlist::moveRandom(bool flag) {
  // Draws among the tracks not played yet. Once all are played the marks are cleared and the whole
  // list is open again, the track just heard included. This happens even when flag is false and
  // mCurrent stays.
  std::vector<int> candidates;
  for (int i = 0; i < len; ++i) {
    if (!mPlayed[static_cast<size_t>(i)]) candidates.push_back(i);
  }
  if (candidates.empty()) {
    ZLOGI("moveRandom getCount() reset");
    for (int i = 0; i < len; ++i) {
      mPlayed[static_cast<size_t>(i)] = false;
      candidates.push_back(i);
    }
  }
  // Reached with an empty list; the modulo below would divide by zero.
  if (candidates.empty()) return -1;
  // The seed is the time in whole seconds, so two calls within one second over the same candidates
  // draw the same track.
  srand48(static_cast<long>(time(nullptr)));
  const int picked = candidates[static_cast<size_t>(lrand48()) % candidates.size()];
  if (flag && picked >= 0 && picked < len) mCurrent = picked;
  return picked;
}

// With 5 tracks and the last one current, loop gives 0 and the other ordered modes give 5, for
// which getItem() returns null. Random mode draws without moving mCurrent.
int Playlist::nextIndex() {
  if (mPlayMode == MODE_PLAY_RANDOM) return len > 0 ? moveRandom(false) : -1;
  const int next = mCurrent + 1;
  if (next >= len) return mPlayMode == MODE_PLAY_LOOP ? 0 : len;
  return next;
}

// Leaves the played marks alone, unlike nextIndex() in random mode, which armGapless() excludes
// beforehand. In a loop of one track the successor is the track itself.
int Playlist::gaplessSuccessor() const {
  const int next = mCurrent + 1;
  if (next < len) return next;
  return mPlayMode == MODE_PLAY_LOOP ? 0 : -1;
}

// Offers the successor's path to the running player. mNeedGapless tells the next play() that the
// engine accepted it.
void Playlist::armGapless() {
  vantrel::MediaPlayerInterface* player = service();
  if (player == nullptr) return;
  if (mPlayMode != MODE_PLAY_RANDOM && mGaplessTime > 0 && len > 0) {
    const mediainfo* next = getItem(gaplessSuccessor());
    // Another CUE track of the playing file follows in the same player (the file goes on, or
    // a seek moves it): the engine is given no successor of its own.
    const bool sameFile = next != nullptr && next->isCue != 0 && mIsCue != 0 &&
                          samePath(next->path, text(mPlayingPath));
    if (next != nullptr && next->path != nullptr && !sameFile &&
        player->setNextSongForGapless(next->path) == 1) {
      mNeedGapless = true;
      player->setGaplessDuration(kGaplessPrepareMs);
      return;
    }
  }
  // Reached for random order, gapless off, no successor, a CUE track of the same file or a refusal
  // by the engine. What was armed for the track before must not stay in force.
  mNeedGapless = false;
  player->setGaplessDuration(0);
}

// ---- starting a track ----

int Playlist::setSource(const WCHAR* path) {
  // Has to run before selectOutputInterface(), which routes the output by mIsDsdSong.
  const std::string utf8 = utf8Of(path);
  mIsDsdSong = Path::matchSpec(utf8.c_str(), "*.dsf", 0) != 0 ||
               Path::matchSpec(utf8.c_str(), "*.dff", 0) != 0;
  const int result = service()->setSource(utf8.c_str());
  if (result == 1) {
    ZLOGI("setSource() success!");
  } else {
    ZLOGE("setSource() fail!");
  }
  return result;
}

// The track the service holds already, while it plays: restarted at 600 ms, or for another
// CUE track of the same file, moved to that track's start. When the file already plays
// inside that track (the one before ran up to its mark) it goes on without a seek, so
// consecutive CUE tracks join as their file does.
int Playlist::restartSameTrack(mediainfo& record) {
  vantrel::MediaPlayerInterface* player = service();
  if (record.isCue == 0 || record.cueStart == mCueStart) {
    player->seekTo(kRestartMs);
    return 0;
  }
  ZLOGI("cue playing");
  const int position = player->getCurrentPosition();
  // With a start of 180000 and a duration of 200000, positions from 180000 up to but not including
  // 380000 are inside. Without a known duration there is no upper bound.
  const bool inside = position >= record.cueStart &&
                      (record.duration <= 0 || position < record.cueStart + record.duration);
  if (inside) {
    ZLOGI("cue track %d goes on at %d ms without a seek", record.track, position);
  } else if (player->seekTo(record.cueStart) != 0) {
    ZLOGI("seek success **************");
  }
  // The file stays the same, but the CUE start changes, and the next call compares against it.
  mPlayingPath = record.path;
  mIsCue = record.isCue;
  mCueStart = record.cueStart;
  // A track of its own from here: its successor armed, marked played.
  const mediainfo* successor = getItem(nextIndex());
  const std::string successorPath =
      successor != nullptr && successor->path != nullptr ? successor->path : "";
  armGapless();
  mplayingNextPath = successorPath.c_str();
  setPlayed(mCurrent, true);
  mLastPlayTime = nowMs();
  return 0;
}

// The armed successor takes over in the running player.
void Playlist::gaplessHandOver(const mediainfo& record, const char* playPath) {
  // The running player is kept: no stop, no prepare and no new choice of output.
  vantrel::MediaPlayerInterface* player = service();
  ZLOGI("gaplessPlay");
  if (player->gaplessPlay(playPath) == 1) {
    ZLOGI("gaplessPlay sucess");
  } else {
    ZLOGE("gaplessPlay failed");
  }
  // The seek brings the file to the track's mark. One within the first second is left alone.
  if (record.isCue != 0 && record.cueStart > kResumeThresholdMs) player->seekTo(record.cueStart);
  setLineMute(isSilentFile(playPath));
}

// A new player for the track: source, output, prepare, start, then its CUE start or its
// saved resume position.
void Playlist::freshStart(mediainfo& record, const WCHAR* path, const char* playPath) {
  // The order matters: stop the old player, set the source (which tells whether it is DSD), route
  // the output by that, then prepare, place and start.
  vantrel::MediaPlayerInterface* player = service();
  if (player->stop() == 1) {
    ZLOGI("stop() success!");
  } else {
    ZLOGE("stop() fail!");
  }
  mIsSilentFile = isSilentFile(playPath);
  // A refused source would leave the previous file in the service: never rebuild that.
  const bool sourceSet = setSource(path) == 1;
  // The output is routed even when the source was refused, since the call stands first. prepare()
  // needs both to succeed.
  if (selectOutputInterface() && sourceSet) {
    if (player->prepare() == 1) {
      ZLOGI("prepare() success!");
    } else {
      ZLOGE("prepare() fail!");
    }
  }
  // A CUE track is placed at its mark before the output starts: started first, the file's
  // first samples would be heard before the jump (and a mark at 0 needs no seek at all).
  if (record.isCue != 0 && record.cueStart > 0 && player->seekTo(record.cueStart) != 0) {
    ZLOGI("seek success");
  }
  if (player->start() == 1) {
    ZLOGI("start() success!");
  } else {
    ZLOGE("start() fail!");
  }
  setLineMute(mIsSilentFile);
  if (record.isCue != 0) {
    // placed above
  } else if (record.add_time > kResumeThresholdMs) {
    // A resume position serves once. It is cleared in the row, in the kept copy and in the record,
    // so the next time this track starts at its beginning.
    player->seekTo(record.add_time);
    mMedia->updateAddTime(0, record.id);
    mAddTimes.erase(record.id);
    record.add_time = 0;
  }
}

// Plays the current track. path is that track's path in wide characters and is used for a fresh
// start only; the other decisions use the record's own path. Returns 0, or -3 without a track, a
// player or a usable file.
int Playlist::play(const WCHAR* path) {
  ZLOGI("play");
  mHost->sleepMs(100);
  mediainfo* record = getPlayingItem();
  vantrel::MediaPlayerInterface* player = service();
  if (record == nullptr || player == nullptr) {
    ZLOGE("play: no current track (mCurrent=%d len=%d)", mCurrent, len);
    return -3;
  }
  const char* playPath = record->path;
  if (player->isPlaying() == 1 && samePath(playPath, text(mPlayingPath))) {
    return restartSameTrack(*record);
  }

  mPlayingPath = playPath;
  mIsCue = record->isCue;
  mCueStart = record->cueStart;
  std::string successorPath;
  {
    const int current = mCurrent;
    // In random mode this is a draw of its own: playNext() and callbackPlay() draw again when they
    // move on.
    const mediainfo* successor = getItem(nextIndex());
    if (successor != nullptr && successor->path != nullptr) successorPath = successor->path;
    record = getItem(current);  // still cached: the current track's record is never dropped
  }

  // Tested before stop() is called. A file of 9 bytes is refused, one of 10 is accepted.
  if (playPath == nullptr || fileSize(playPath) < kMinimumFileBytes) {
    ZLOGE("play: %s is missing or too small", playPath != nullptr ? playPath : "(null)");
    return -3;
  }
  // A start 50 ms after the last one waits another 150. A negative difference, after the clock was
  // set back, is left out because it would turn into a long sleep.
  const int64_t elapsed = nowMs() - mLastPlayTime;
  if (elapsed >= 0 && elapsed < kStartSpacingMs) {
    mHost->sleepMs(static_cast<uint32_t>(kStartSpacingMs - elapsed));
  }
  ZLOGI("mNeedGapless=%d,mGaplessTime=%d,playPath =%s mplayingNextPath=%s", mNeedGapless ? 1 : 0,
        mGaplessTime, playPath, successorPath.empty() ? "null" : successorPath.c_str());

  // mplayingNextPath still holds the successor armed by the previous start. If the user picked
  // another track the paths differ and the track gets a fresh start.
  if (mNeedGapless && mGaplessTime > 0 && samePath(text(mplayingNextPath), playPath) &&
      player->isPlaying() == 1) {
    gaplessHandOver(*record, playPath);
  } else {
    freshStart(*record, path, playPath);
  }

  ZLOGI("mCurrent=======%d len===========%d", mCurrent, len);
  // The successor is given to the player now running, so this follows the start. mplayingNextPath
  // changes after it, once the comparison above is done.
  armGapless();
  mplayingNextPath = successorPath.c_str();
  setPlayed(mCurrent, true);
  mLastPlayTime = nowMs();
  setWakeLock();
  return 0;
}

// Starts the current track. Without one the path is empty and play() returns -3.
int Playlist::startPlay() {
  ZLOGI("playNext");
  const mediainfo* record = getPlayingItem();
  const std::vector<WCHAR> wide = wideOf(record != nullptr ? record->path : nullptr);
  const int result = play(wide.data());
  inPause = 0;
  return result;
}

// Returns 0 when there is nothing to play, 1 after starting a track, 2 after pausing and 3 after
// resuming.
int Playlist::playPauseOrStart() {
  vantrel::MediaPlayerInterface* player = service();
  if (player == nullptr) {
    ZLOGI("gVantrelplayer=NULL");
    if (len == 0) return 0;
    startPlay();
    return 1;
  }
  if (player->isPlaying() == 1) {
    ZLOGI("mVantrelplayer->isPlaying");
    player->pause();
    inPause = 1;
    releaseWakeLock();
    return 2;
  }
  if (inPause == 1) {
    ZLOGI("mVantrelplayer inPause");
    // Resumes by seeking to the host's playing time plus 500 ms. For a CUE track the start mark is
    // added to get a position in the file: 10000 with a mark at 180000 gives 190500.
    int position = mHost->playingTime() + 500;
    const mediainfo* record = getPlayingItem();
    if (record != nullptr && record->isCue != 0) position += record->cueStart;
    player->seekTo(position);
    inPause = 0;
    setWakeLock();
    return 3;
  }
  ZLOGI("mVantrelplayer startPlay");
  if (len == 0) return 0;
  startPlay();
  return 1;
}

// Outside random mode the last track is followed by the first, in ordered play too, where
// callbackPlay() would stop. With needstart false the list moves on and playback stops.
int Playlist::playNext(bool needstart) {
  if (len > 0) {
    if (mPlayMode == MODE_PLAY_RANDOM) {
      moveRandom(true);
    } else {
      mCurrent = mCurrent + 1 >= len ? 0 : mCurrent + 1;
    }
  }
  if (needstart && len > 0) {
    ZLOGI("playNext");
    startPlay();
    return 0;
  }
  stopWithRelease();
  return 0;
}

// Goes back by list position in random mode too; from the first track it goes to the last.
int Playlist::playPrev(bool needstart) {
  ZLOGI("playPrev###############");
  if (len > 0) mCurrent = mCurrent - 1 < 0 ? len - 1 : mCurrent - 1;
  if (needstart && len > 0) {
    startPlay();
    return 0;
  }
  stopWithRelease();
  return 0;
}

// The current track was heard to its end: a resume position saved while it played (a list
// edit, the periodic save) would start it there the next time it is picked. Posted behind
// those saves, so the writer thread writes it last.
void Playlist::forgetResumePosition() {
  const mediainfo* current = getPlayingItem();
  // A track without a library row has no position to clear.
  if (current == nullptr || current->id < 1) return;
  PlayingListSave save;
  // An empty file name makes the writer leave the library alone.
  save.libraryFile = mMedia->db != nullptr ? sqlite3_db_filename(mMedia->db, "main") : "";
  save.addTimes.emplace_back(current->id, 0);
  mWriter.post(std::move(save));
}

// The step at the end of a track. In ordered play the last track ends playback; the other modes go
// on from here.
int Playlist::callbackPlay() {
  vantrel::MediaPlayerInterface* player = service();
  forgetResumePosition();
  if (len == 0 || (mPlayMode == MODE_PLAY_ORDER && mCurrent >= len - 1)) {
    stopWithRelease();
    return 0;
  }
  switch (mPlayMode) {
    case MDOE_PLAY_REPEAT:
      clearIdentity();
      if (player != nullptr) {
        // Repeats within the running player. The gapless duration is set to 0 so that no successor
        // is due at the next end.
        player->seekTo(kRepeatSeekMs);
        player->setGaplessDuration(0);
      }
      return 0;
    case MODE_PLAY_RANDOM: {
      // The draw may hit the same track again; with the identity cleared it gets a fresh start
      // instead of a seek.
      clearIdentity();
      const bool wasPlaying = isPlaying() == 1;
      moveRandom(true);
      if (wasPlaying) {
        startPlay();
      } else {
        stopWithRelease();
      }
      return 0;
    }
    default: {
      ZLOGI("mCurrent=%d,len==%d", mCurrent, len);
      // Cleared when the list wraps, so a loop of one track starts afresh. Elsewhere the identity
      // stays, which lets restartSameTrack() run on from one CUE track to the next in the same
      // file.
      if (mCurrent >= len - 1) clearIdentity();
      const bool wasPlaying = isPlaying() == 1;
      mCurrent = mCurrent + 1 >= len ? 0 : mCurrent + 1;
      if (wasPlaying) {
        startPlay();
      } else {
        stopWithRelease();
      }
      return 0;
    }
  }
}

int Playlist::pause() {
  inPause = 1;
  if (service() != nullptr && service()->pause() == 1) {
    ZLOGI("pause() success!");
    return 1;
  }
  ZLOGE("pause() fail!");
  return -1;
}

// Stops the service alone. stopWithRelease() also clears inPause and gives the wake lock back.
int Playlist::stop() {
  if (service() != nullptr && service()->stop() == 1) {
    ZLOGI("stop() success!");
    return 1;
  }
  ZLOGE("stop() fail!");
  return -1;
}

int Playlist::isPlaying() { return service() != nullptr ? service()->isPlaying() : 0; }

int Playlist::seekTo(int millisecond) {
  if (service() != nullptr) service()->seekTo(millisecond);
  return 0;
}

int Playlist::getDuration() { return service() != nullptr ? service()->getDuration() : 0; }

int Playlist::getCurrentPosition() {
  return service() != nullptr ? service()->getCurrentPosition() : 0;
}

void Playlist::notifyPlayingView(uint32_t code) {
  View* view = mHost->playingView();
  if (view != nullptr) view->onNotify(nullptr, code, 0);
}

void Playlist::fastForward() {
  if (isPlaying() != 1) return;
  const int position = getCurrentPosition();
  const int duration = getDuration();
  ZLOGI("cur=%d,dur=%d", position / 1000, duration / 1000);
  int target = position + kStepMs;
  // Near the end the step is shortened: from 178000 in a track of 180000 it goes to 180000.
  if (target > duration) target = duration;
  service()->seekTo(target);
  notifyPlayingView(kNotifyTimeChanged);
}

void Playlist::fastRewind() {
  if (isPlaying() != 1) return;
  const int position = getCurrentPosition();
  // Within the first three seconds nothing happens: 3000 is ignored, 3001 goes to 1.
  if (position <= kStepMs) return;
  service()->seekTo(position - kStepMs);
  notifyPlayingView(kNotifyTimeChanged);
}

void Playlist::hideTimeshow() { notifyPlayingView(kNotifyHideTime); }

void Playlist::MediaPlayerEventCallback(void* calldata, int evnet, int param0, int param1) {
  (void)param1;
  ZLOGI("MediaPlayerEventCallback event=%d", evnet);
  if (evnet == vantrel::MEDIA_PLAYER_EOF) {
    printf("playback end, goodbye.\n");
  } else if (evnet == vantrel::MEDIA_PLAYER_GAPLESS_EOF) {
    printf("playback gapless end, goodbye.\n");
  } else {
    printf("bogus callback event : %d\n", evnet);
  }
  fflush(stdout);
  // Changes nothing in the list. The event goes to the playing view through the message queue,
  // because the engine may call from its own thread.
  auto* list = static_cast<Playlist*>(calldata);
  View* view = list != nullptr ? list->mHost->playingView() : nullptr;
  gMessageQueue.post(view, VM_MEDIAPLAYEVENT, static_cast<uint32_t>(evnet),
                     static_cast<uint32_t>(param0));
}

// ---- memory cards ----

std::string Playlist::getSdcardpath(const char* path) {
  // The root is the text before the third slash, with ASCII letters in lower case:
  // "/mnt/SDcard1/Music/a.mp3" gives "/mnt/sdcard1". A path with fewer slashes comes back whole.
  if (path == nullptr) return std::string();
  int slashes = 0;
  int i = 0;
  for (; path[i] != '\0'; ++i) {
    if (path[i] == '/' && ++slashes == 3) break;
  }
  ZLOGI("###########i=%d", i);
  std::string root(path, static_cast<size_t>(i));
  for (char& c : root) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return root;
}

void Playlist::stopForSdcardEject(const char* path) {
  ZLOGI("------------------Playinglist::stopForSdcardEject");
  if (isPlaying() != 1 && inPause != 1) return;
  ZLOGI("-----gVantrelplayer isplayong or pause");
  ZLOGI("-----gVantrelplayer getPlayingItem()");
  const mediainfo* record = getPlayingItem();
  if (record == nullptr) return;
  ZLOGI("info->path = %s", record->path != nullptr ? record->path : "(null)");
  // Compared exactly, so path has to be in the lower-case form getSdcardpath() returns.
  if (path != nullptr && getSdcardpath(record->path) == path) stopWithRelease();
}

// Removes the tracks under dir; a null dir removes every track.
void Playlist::checkPlayintList(const char* dir) {
  int i = 0;
  while (i < len) {
    const std::string root = getSdcardpath(recordAt(i)->path);
    ZLOGI("###################i=%d,dir=%s %s", i, dir != nullptr ? dir : "(null)", root.c_str());
    if (dir != nullptr && root != dir) {
      ++i;
      continue;
    }
    ZLOGI("checkPlayintList");
    // i is not advanced, since the next track moves into this place. mCurrent follows its track (5
    // becomes 4 when 2 goes) and returns to the first when the current track itself was removed.
    removeItem(i);
    if (i < mCurrent) {
      --mCurrent;
    } else if (i == mCurrent) {
      mCurrent = 0;
    }
  }
}

// ---- output routing, silent files, equaliser ----

bool Playlist::isLineOut() {
  // In these states no equaliser levels are sent, and selectOutputInterface() sets the line-out
  // volume to 255 instead of calling setVolume().
  const int state = mHost->getHeadsetState();
  return state == 2 || state == 3;
}

void Playlist::setLineMute(bool silent) { mHost->mute(silent ? 1 : 0, -1); }

bool Playlist::selectOutputInterface() {
  vantrel::MediaPlayerInterface* player = service();
  // An attached USB audio device comes first, and the jack, volume and equaliser steps below are
  // then skipped.
  if (mHost->getHotplugDeviceStatus(HOTPLUG_DEVICE_OTG_AUDIO) == 1) {
    player->selectAudioOutputinterface(vantrel::AUDIO_OUTPUT_INTERFACE_XMOS);
    return true;
  }
  bool switched = true;
  if (!mIsDsdSong) {
    mHost->setUSBJackMux(kUsbJackMuxOtg);
    const int spdif = mHost->getSPIFState();
    player->selectAudioOutputinterface(spdif != 0 ? vantrel::AUDIO_OUTPUT_INTERFACE_SPIF
                                                  : vantrel::AUDIO_OUTPUT_INTERFACE_I2S);
  } else {
    // The result counts for DSD alone: if the switch fails, false is returned and freshStart()
    // does not prepare the track. For other tracks the jack's answer does not matter.
    switched = mHost->setUSBJackMux(kUsbHostXmos);
    player->selectAudioOutputinterface(vantrel::AUDIO_OUTPUT_INTERFACE_XMOS);
    AudioEqualizerEnable(false);
  }
  if (isLineOut()) {
    mHost->setLineOutVolume(255);
  } else {
    mHost->setVolume();
  }
  if (!switched) ZLOGE("the USB audio bridge did not come up; the track stays silent");
  return switched;
}

// Guesses from three samples whether an MP3 or WAV file is silence, so that the line can be muted.
// Other types, unreadable files and sizes outside 64 KiB to 6 MiB count as not silent.
bool Playlist::isSilentFile(const char* path) {
  if (path == nullptr) return false;
  int type = SILENT_TYPE_NULL;
  if (Path::matchSpec(path, "*.mp3", 0) != 0) {
    type = SILENT_TYPE_MP3;
  } else if (Path::matchSpec(path, "*.wav", 0) != 0) {
    type = SILENT_TYPE_WAV;
  } else {
    return false;
  }
  const int64_t size = fileSize(path);
  if (size < 65536 || size > 6291456) return false;
  FILE* file = fopen(rootPath(path).c_str(), "rb");
  if (file == nullptr) return false;
  bool silent = true;
  unsigned char block[1024];
  for (int quarter = 1; quarter <= 3 && silent; ++quarter) {
    // Reads 1024 bytes at one, two and three quarters of the file: for 1000000 bytes at 250000,
    // 500000 and 750000. At the smallest size allowed the last block still fits.
    if (fseek(file, static_cast<long>(size * quarter / 4), SEEK_SET) != 0 ||
        fread(block, 1, sizeof block, file) != sizeof block) {
      silent = false;
      break;
    }
    int count = 0;
    for (unsigned char byte : block) {
      if (type == SILENT_TYPE_WAV ? byte == 0 : byte == 0xFF) ++count;
    }
    // A WAV block must be zero throughout. An MP3 block needs at least 912 bytes of 0xFF, which
    // leaves room for 112 others.
    silent = type == SILENT_TYPE_WAV ? count == 1024 : count >= 912;
  }
  fclose(file);
  return silent;
}

void Playlist::AudioEqualizerEnable(bool enable) {
  vantrel::MediaPlayerInterface* player = service();
  if (player == nullptr) return;
  if (!isLineOut()) player->audioEqualizerEnable(enable);
  // Comes last so that it wins: for a DSD track the equaliser ends up off whatever was asked, on
  // line out too.
  if (mIsDsdSong) player->audioEqualizerEnable(false);
}

void Playlist::setEq(const int* freqValue, int count) {
  (void)count;
  vantrel::MediaPlayerInterface* player = service();
  if (player == nullptr || freqValue == nullptr || isLineOut()) return;
  // Ten levels are read whatever count says, so freqValue must point to at least ten.
  for (int band = 0; band < 10; ++band) player->equalizerSetBandLevel(band, freqValue[band]);
}

void Playlist::setEqBandLevel(int index, int val) {
  vantrel::MediaPlayerInterface* player = service();
  if (player == nullptr || isLineOut()) return;
  player->equalizerSetBandLevel(index, val);
}

// ---- saved playlists ----

void Playlist::createTable(mediaprovider& media) {
  // The playingstate statement creates the table only where it does not exist yet, so a repeated
  // call keeps the saved rows.
  LibraryQueries::createPlaylistTables(media);
  media.querySqlCursor(PlayingListWriter::kCreateTable, nullptr);
}

bool Playlist::playlistExists(const char* name) {
  return LibraryQueries::playlistIdByName(*mMedia, name) >= 0;
}

int Playlist::insertPlaylist(const char* name) {
  return LibraryQueries::insertPlaylist(*mMedia, name) == SQLITE_OK ? 1 : 0;
}

// Takes the lowest free number: with "Playlist1" and "Playlist3" present it creates "Playlist2".
// Returns 1, or 0 when the insert fails.
int Playlist::newPlaylist() {
  for (int i = 1; i < 1000000; ++i) {
    const std::string name = genPlaylistName(i);
    if (!playlistExists(name.c_str())) return insertPlaylist(name.c_str());
  }
  return 0;
}

int Playlist::newPlaylist(const char* name) {
  if (name == nullptr) return 0;
  ZLOGI("name=%s", name);
  // A name already in use gives 0, the same as a failed insert.
  if (playlistExists(name)) return 0;
  return insertPlaylist(name);
}

int Playlist::queryPlaylist(ArrayPlayListItem* array, const char* arg, const SqlArgs& args) {
  return queryPlaylist(*mMedia, array, arg, args);
}

// arg is appended to the statement as it stands, for example a where clause; values belong in
// args. The array is emptied first, and the number of playlists read is returned.
int Playlist::queryPlaylist(mediaprovider& media, ArrayPlayListItem* array, const char* arg,
                            const SqlArgs& args) {
  if (array == nullptr) return 0;
  array->clear();
  std::string sql = "select * from playlist";
  if (arg != nullptr) sql += std::string(" ") + arg;
  Cursor rows;
  media.querySqlCursor(sql.c_str(), &rows, args);
  for (int i = 0; i < rows.getCount(); ++i) {
    const CursorItem* row = rows.getCursorItem(i);
    CString column;
    row->mKey.getCString(0, column);
    ZLOGI("argc=%d,szColName=%s", row->getCount(), text(column));
    PlaylistItem item;
    CString value;
    if (row->getValue("_id", value)) item.id = mediaprovider::str_to_int(text(value));
    if (row->getValue("name", value)) {
      item.setName(text(value));
      if (row->getValue("remark", value)) item.setRemark(text(value));
    }
    array->addItem(item);
  }
  return array->getCount();
}

int Playlist::insertToPlaylist(int playlist_id, const char* md5) {
  if (md5 == nullptr) return 0;
  return LibraryQueries::insertPlaylistMember(*mMedia, playlist_id, md5) == SQLITE_OK ? 1 : 0;
}

// The inserts share one transaction. If the commit fails, 0 is returned whatever was counted; a
// track without an md5 counts as 0.
int Playlist::insertToPlaylist(int playlist_id, const ArrayMediaInfo& tracks) {
  LibraryTransaction transaction(*mMedia);
  int added = 0;
  for (int i = 0; i < tracks.getCount(); ++i) {
    const mediainfo* track = tracks.getMediaInfo(i);
    if (track != nullptr) added += insertToPlaylist(playlist_id, track->md5);
  }
  return transaction.commit() ? added : 0;
}

int Playlist::queryPlaylistMem(ArrayMediaInfo* array, int playlist_id) {
  if (array == nullptr) return 0;
  array->clear();
  LibraryQueries::read(*mMedia, LibraryQueries::playlistTracks(playlist_id), *array);
  return array->getCount();
}

int Playlist::queryPlaylistMem(ArrayMediaInfo* array, int playlist_id, const char* md5) {
  if (array == nullptr) return 0;
  array->clear();
  // Tested after the clear, so the caller gets an empty array and not old contents.
  if (md5 == nullptr) return 0;
  LibraryQueries::read(*mMedia, LibraryQueries::playlistMember(playlist_id, md5), *array);
  return array->getCount();
}

int Playlist::queryMusic(ArrayMediaInfo* array, const char* path) {
  if (array == nullptr) return 0;
  array->clear();
  if (path == nullptr) return 0;
  // Matches the end of the path, so more than one track can come back.
  LibraryQueries::read(*mMedia, LibraryQueries::tracksByPathSuffix(path), *array);
  return array->getCount();
}

int Playlist::delPlaylist(int playlist_id) {
  ZLOGI("playlist_id=%d", playlist_id);
  LibraryTransaction transaction(*mMedia);
  LibraryQueries::deletePlaylist(*mMedia, playlist_id);
  return transaction.commit() ? 1 : 0;
}

// ---- the playlist grid ----

PlayListAdapter::PlayListAdapter(ListView* list, mediaprovider* media)
    : mList(list), mMedia(media != nullptr ? media : &gmediaprovider) {}

void PlayListAdapter::getview(Rect& rect, int x, int y) {
  (void)rect;
  (void)x;
  (void)y;
}

// The adapter holds one entry more than there are playlists: 3 playlists make 4 tiles.
// queryPlaylist() empties the array first, so the extra entry does not pile up over repeated
// calls.
void PlayListAdapter::refresh() {
  Playlist::queryPlaylist(*mMedia, &mArrayPlayList, nullptr);
  PlaylistItem placeholder;
  placeholder.id = -1;
  ZLOGI("mArrayPlayList.getcount=%d:item.id=%d", mArrayPlayList.getCount(), placeholder.id);
  mArrayPlayList.addItem(placeholder);
  ZLOGI("mArrayPlayList.getcount=%d", mArrayPlayList.getCount());
  if (mList == nullptr) return;
  mList->setAdapter(this);
  mList->deleteAllItems();
  CTRL_LISTVIEW_LAYOUT layout;
  layout.m_sizeItem = Size(160, 160);
  layout.m_sizeItemIcon = Size(0, 0);
  layout.m_sizeItemExtra = Size(0, 0);
  mList->setLayout(layout);
  for (int i = 0; i < mArrayPlayList.getCount(); ++i) {
    ListViewItem item;
    item.mask = LVIF_ADAPTER;
    item.iItem = i;
    item.iSubItem = 0;
    item.lParam = 5;
    item.paramType = 1;
    mList->insertItem(item);
  }
  mList->invalidateRect();
}

void PlayListAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) {
  (void)isRight;
  if (lvitem.iItem < 0 || lvitem.iItem >= mArrayPlayList.getCount()) return;
  // Taken by reference from the array, since getItem() would allocate a copy for each painting.
  const PlaylistItem& entry = mArrayPlayList.mList[lvitem.iItem];
  canvas.setTextColor(isSec ? 0xff0000ff : 0xffffffff);
  canvas.setTextSize(12);
  // The extra entry added by refresh() has id -1 and gets two images of its own, without frame or
  // name.
  if (entry.id < 1) {
    canvas.drawImageResource(2054, 21, 16, true);
    canvas.drawImageResource(2057, 21, 16, true);
    return;
  }
  Brush brush;
  brush.set(0, 0xc8969696, 0);
  // Two nested frames: the outer runs from (21, 16) to (151, 146), the inner lies one pixel inside
  // it.
  Rect frame(21, 16, 21 + 130, 16 + 130);
  canvas.frameRect(frame, brush);
  Rect inner(22, 17, 21 + 129, 16 + 129);
  canvas.frameRect(inner, brush);
  canvas.drawImageResource(2053, 22, 17, true);
  if (entry.name != nullptr)
    canvas.drawText(entry.name, static_cast<int>(strlen(entry.name)), 46, 146);
}

// ---- the playing list across restarts ----

void Playlist::savePlayintList() {
  ZLOGI("--------------------savePlayintList-----------count=%d", len);
  saveList();
  // At power-off nothing may be left unwritten.
  mWriter.wait();
}

void Playlist::waitForSaves() { mWriter.wait(); }

// Collects the current track and its resume position, without the list's ids. The mSaved members
// are set here, before anything is written; a failed write is reported through takeFailure().
PlayingListSave Playlist::trackSave() {
  PlayingListSave save;
  save.libraryFile = mMedia->db != nullptr ? sqlite3_db_filename(mMedia->db, "main") : "";
  save.orderBy = mOrderBy;
  mediainfo* current = getPlayingItem();
  // An empty list leaves hasTrack false, so the track row saved earlier stays in place.
  if (len == 0 || current == nullptr) return save;
  if ((isPlaying() == 1 || inPause == 1) && current->id >= 1) {
    const int position = getCurrentPosition();
    // The record keeps the resume position it had; the row's is for the next start.
    mAddTimes.emplace(current->id, current->add_time);
    save.addTimes.emplace_back(current->id, position < 0 ? 0 : position);
  }
  save.hasTrack = true;
  save.current = mCurrent;
  save.md5 = current->md5 != nullptr ? current->md5 : "";
  mSavedCurrent = mCurrent;
  mSavedId = current->id;
  mPositionSavedAt = nowMs();
  return save;
}

// The whole list on top of trackSave(). Own records go in with their own id, and the writer skips
// ids below 1.
void Playlist::saveList() {
  PlayingListSave save = trackSave();
  save.hasList = true;
  save.ids.resize(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i) {
    const int32_t ref = mTracks[static_cast<size_t>(i)];
    save.ids[static_cast<size_t>(i)] = ref > 0 ? ref : mOwn.at(ref)->id;
  }
  // trackSave() returned early and did not note the state, so it is noted here.
  if (!save.hasTrack) {
    mSavedCurrent = mCurrent;
    mSavedId = 0;
    mPositionSavedAt = nowMs();
  }
  // Noted with the ids just collected, so a later edit makes the counters differ again.
  mSavedEdits = mEdits;
  mWriter.post(std::move(save));
}

void Playlist::saveTrack() { mWriter.post(trackSave()); }

void Playlist::saveChanges() {
  // One more than the current count is certain to differ from it, which forces the full save
  // below.
  if (mWriter.takeFailure()) mSavedEdits = mEdits + 1;  // the whole again
  const mediainfo* current = getPlayingItem();
  const int currentId = current != nullptr ? current->id : 0;
  // At most one save per call: the list after an edit, else the current track after a change, else
  // the position once kPositionSaveMs have passed during playback.
  if (mEdits != mSavedEdits) {
    ZLOGI("saveChanges: the list of %d tracks", len);
    // The id is compared as well as the index, because another track can stand at the same
    // position.
    saveList();
  } else if (len > 0 && (mCurrent != mSavedCurrent || currentId != mSavedId)) {
    saveTrack();
  } else if (len > 0 && isPlaying() == 1 && nowMs() - mPositionSavedAt >= kPositionSaveMs) {
    saveTrack();
  }
}

// One saved row: the library's, saved with the list; the settings database's when the
// library has none (a database of an older player).
bool Playlist::savedRow(int row, int& value, std::string& name) {
  return PlayingListWriter::queryState(*mMedia, row, value, name) ||
         mHost->querySetting(row, value, name);
}

// Rebuilds the list after a start: the saved order setting, then the marked rows, then the current
// track. Without a saved setting mOrderBy keeps its value.
void Playlist::cursorInit() {
  int orderBy = mOrderBy;
  std::string unused;
  if (savedRow(PLAYLIST_SETTING_ORDER_BY, orderBy, unused)) mOrderBy = orderBy;
  const char* where = "where inplay>0 order by inplay";
  ZLOGI("where=%s", where);
  // The saved rows come back as the library holds them: by id, no record read.
  mMedia->forEachTrackPath(
      [&](int id, const char* path, int cueStart) { appendTrack(id, trackKey(path, cueStart)); },
      where);
  int index = 0;
  std::string md5;
  // The track is found again by its md5; the saved index itself is not used. If no track of the
  // list matches, mCurrent stays as it was.
  if (!savedRow(PLAYLIST_SETTING_POSITION, index, md5)) return;
  // The first track of that file (its CUE tracks share the md5).
  std::vector<bool> ofFile;
  Cursor rows;
  mMedia->querySqlCursor("select _id from music where md5=?", &rows, {md5});
  for (int i = 0; i < rows.getCount(); ++i) {
    CString id;
    if (!rows.getValueCstring(i, "_id", id)) continue;
    const int value = mediaprovider::str_to_int(id.getString());
    if (value < 1) continue;
    // One bit for each row id with this md5, so the loop below tests a list entry without a query.
    if (static_cast<size_t>(value) >= ofFile.size()) ofFile.resize(static_cast<size_t>(value) + 1);
    ofFile[static_cast<size_t>(value)] = true;
  }
  // Goes in list order, so among several tracks with the same md5 the earliest in the list becomes
  // current.
  for (int i = 0; i < len; ++i) {
    const int32_t id = mTracks[static_cast<size_t>(i)];
    if (id > 0 && static_cast<size_t>(id) < ofFile.size() && ofFile[static_cast<size_t>(id)]) {
      mCurrent = i;
      return;
    }
  }
}

}  // namespace zelio
