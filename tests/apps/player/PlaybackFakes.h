/*
 * Fakes that let playback code run under test without a decoder, sound hardware or real waiting.
 * FakePlayer keeps a small state (built, playing, position) that decides its answers, while
 * FakeHost answers from plain fields and maps the test fills in. Both note requests as text in a
 * calls list of their own, so the order between a player request and a host request is not kept.
 * PlayerSwap puts a player behind the global gVantrelplayer for a scope, and track makes the
 * records to play. Time is one shared counter in microseconds that FakeHost::sleepMs moves
 * forward.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "party/Time.h"
#include "player/playback/MediaPlayerInterface.h"
#include "player/playback/playlist.h"

namespace zelio::test {

// A clock the tests move by hand; the fake host's sleeps advance it.
inline uint64_t gFakeMicroseconds = 1'000'000'000;
inline uint64_t fakeClock() { return gFakeMicroseconds; }

// A player that records what it is asked and answers as told.
class FakePlayer : public vantrel::MediaPlayerInterface {
 public:
  // The callback is kept but not called by the fake: a test fires player events itself through
  // callback and callbackData.
  int setEventCallback(vantrel::MediaPlayerEventCallback f, void* data) override {
    callback = f;
    callbackData = data;
    return 1;
  }
  int setSource(const char* url) override {
    source = url;
    calls.push_back("setSource " + source);
    return 1;
  }
  // Only a result of exactly 1 leaves the player built. With prepareResult set to 0, start and
  // pause then return 0, and duration and position read as -1.
  int prepare() override {
    calls.push_back("prepare");
    built = prepareResult == 1;
    playing = false;
    position = 0;
    return prepareResult;
  }
  int start() override {
    // Recorded before the check, so a start that is refused for lack of prepare still shows up in
    // calls.
    calls.push_back("start");
    if (!built) return 0;
    playing = true;
    return 1;
  }
  int stop() override {
    calls.push_back("stop");
    // Dropping built means prepare has to run again before start can succeed.
    built = playing = false;
    return 1;
  }
  // Goes through stop, so a release is recorded as "stop" and counts together with real stops.
  int release() override { return stop(); }
  int pause() override {
    calls.push_back("pause");
    if (!built) return 0;
    playing = false;
    return 1;
  }
  int isPlaying() override { return playing ? 1 : 0; }
  // Success is 0 and failure -1 here, unlike the 1 and 0 of start and pause. The position is not
  // checked against duration.
  int seekTo(int ms) override {
    calls.push_back("seek " + std::to_string(ms));
    if (!built) return -1;
    position = ms;
    playing = true;  // a seek resumes a paused player
    return 0;
  }
  int getDuration() override { return built ? duration : -1; }
  int getCurrentPosition() override { return built ? position : -1; }
  int audioEqualizerEnable(bool enable) override {
    calls.push_back(std::string("eq ") + (enable ? "on" : "off"));
    eqEnabled = enable;
    return 1;
  }
  int equalizerSetBandLevel(int band, int level) override {
    calls.push_back("band " + std::to_string(band) + "=" + std::to_string(level));
    return 1;
  }
  // nextSongResult matters only on a built player; otherwise the answer is 0 whatever the test
  // set.
  int setNextSongForGapless(const char* url) override {
    calls.push_back(std::string("next ") + url);
    return built ? nextSongResult : 0;
  }
  int gaplessPlay(const char* url) override {
    calls.push_back(std::string("gaplessPlay ") + url);
    return built ? 1 : 0;
  }
  int setGaplessDuration(int ms) override {
    // Stored even when the player is not built and 0 is returned; a negative length becomes 0.
    gaplessDuration = ms < 0 ? 0 : ms;
    return built ? 1 : 0;
  }
  int selectAudioOutputinterface(int iface) override {
    const int previous = outputInterface;
    outputInterface = iface;
    return previous;
  }

  // Compares whole texts, arguments included: "seek 5" does not match a recorded "seek 5000".
  int count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }
  bool called(const std::string& call) const { return count(call) > 0; }

  std::vector<std::string> calls;
  vantrel::MediaPlayerEventCallback callback = nullptr;
  void* callbackData = nullptr;
  std::string source;
  bool built = false;
  bool playing = false;
  bool eqEnabled = false;
  int position = 0;
  // In milliseconds, so four minutes.
  int duration = 240000;
  int setReplayGain(int mode, int preamp) override {
    replayGainMode = mode;
    replayGainPreamp = preamp;
    return 1;
  }
  int getReplayGain(vantrel::ReplayGainInfo* info) override {
    // When the player is not built, the caller's info stays as it was.
    if (!built) return 0;
    *info = replayGain;
    return 1;
  }

  int replayGainMode = -1;  // none set
  int replayGainPreamp = 0;
  vantrel::ReplayGainInfo replayGain;
  int prepareResult = 1;
  int nextSongResult = 1;
  int gaplessDuration = 0;
  int outputInterface = 0;
};

// The player's surroundings, recorded.
class FakeHost : public PlaylistHost {
 public:
  int getHeadsetState() override { return headset; }
  int getSPIFState() override { return spif; }
  int getHotplugDeviceStatus(int id) override { return id == 3 ? otgAudio : 0; }
  bool setUSBJackMux(int mode) override {
    calls.push_back("mux " + std::to_string(mode));
    return muxResult;
  }
  void setLineOutVolume(int volume) override {
    calls.push_back("lineout " + std::to_string(volume));
  }
  void setVolume() override { calls.push_back("volume"); }
  void mute(int line, int relay) override {
    calls.push_back("mute " + std::to_string(line) + " " + std::to_string(relay));
  }
  bool querySetting(int row, int& value, std::string& name) override {
    auto it = settings.find(row);
    // An unknown row leaves value and name untouched, so the caller's defaults survive.
    if (it == settings.end()) return false;
    value = it->second.first;
    name = it->second.second;
    return true;
  }
  void updateSDcard(int value, const char* name, int row) override {
    settings[row] = {value, name != nullptr ? name : ""};
  }
  // Keeps the name of an existing row; a row not yet there is created with an empty name.
  void updateSetting(int row, int value) override { settings[row].first = value; }
  void eqQuery(int type, int values[10]) override {
    // Gives each type its own recognisable values: type 2 yields 200 to 209.
    for (int i = 0; i < 10; ++i) values[i] = type * 100 + i;
  }
  int getNoteVariable(const char* name, int& value) override {
    auto it = notes.find(name);
    if (it == notes.end()) return 0;
    value = it->second;
    return 1;
  }
  int setNoteVariable(const char* name, int value) override {
    notes[name] = value;
    return 1;
  }
  int wakeLock(const char* name) override {
    calls.push_back(std::string("lock ") + name);
    return 0;
  }
  int wakeUnlock(const char* name) override {
    calls.push_back(std::string("unlock ") + name);
    return 0;
  }
  int playingTime() override { return shownTime; }
  View* playingView() override { return screen; }
  void sleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    // Widened to 64 bits before multiplying, since a 32-bit product would wrap above about 4,294
    // seconds. A sleep of 1500 ms adds 1,500,000.
    gFakeMicroseconds += uint64_t{ms} * 1000;
  }

  int count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call ? 1 : 0;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<uint32_t> sleeps;
  std::map<std::string, int> notes;
  std::map<int, std::pair<int, std::string>> settings;
  int headset = 0;
  int spif = 0;
  int otgAudio = 0;
  bool muxResult = true;
  int shownTime = 0;
  View* screen = nullptr;
};

// Swaps the application's player for another one for the life of the object.
class PlayerSwap {
 public:
  // The player is borrowed, not owned, and must outlive the swap. Nested swaps have to end in
  // reverse order for the first player to come back.
  explicit PlayerSwap(vantrel::MediaPlayerInterface* player) : mSaved(gVantrelplayer) {
    gVantrelplayer = player;
  }
  ~PlayerSwap() { gVantrelplayer = mSaved; }
  // A copy would put the saved player back a second time, at the end of its own life.
  PlayerSwap(const PlayerSwap&) = delete;
  PlayerSwap& operator=(const PlayerSwap&) = delete;

 private:
  vantrel::MediaPlayerInterface* mSaved;
};

// A track record with heap texts (freed by freeMediaInfo); every text is present, as in
// records read from the database.
inline mediainfo track(int id, const std::string& path, const std::string& md5 = "") {
  mediainfo info{};
  info.id = id;
  info.path = strdup(path.c_str());
  const size_t slash = path.rfind('/');
  // The part after the last slash: "/music/a.flac" gives "a.flac", and a path without a slash is
  // used whole.
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Each field gets its own copy, because a shared pointer would be freed more than once.
  for (char** text : {&info.name, &info.name_key, &info.title, &info.title_key}) {
    *text = strdup(name.c_str());
  }
  for (char** text : {&info.artist, &info.artist_key, &info.album, &info.album_key, &info.genre,
                      &info.genre_key, &info.img_path, &info.coverimg_path}) {
    *text = strdup("");
  }
  // Without a given md5 the id makes a distinct one, such as "MD5-7". The temporary string lives
  // until strdup has copied it.
  info.md5 = strdup(md5.empty() ? ("MD5-" + std::to_string(id)).c_str() : md5.c_str());
  return info;
}

}  // namespace zelio::test
