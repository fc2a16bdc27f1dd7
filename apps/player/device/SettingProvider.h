#pragma once

#include "party/Object.h"

struct sqlite3;

namespace zelio {

class Cursor;

// The equaliser's presets, numbered as the preset buttons of the equaliser screen.
enum EqButtonId {
  EQ_CUSTOM = 0,
  EQ_CLASSIC = 1,
  EQ_POP = 2,
  EQ_DANCE = 3,
  EQ_ROCK = 4,
  EQ_BASS = 5,
  EQ_END = 6,
  FUN_OFF = 7,    // the equaliser screen's on/off button
  FUN_RESET = 8,  // ... and its reset button
  SETTING_TITLE = 9,
};

constexpr int kEqPresetCount = 6;
constexpr int kEqBandCount = 10;

// Factory band levels (-12..12) of each preset, bands 0 to 9.
extern const int EqValue[kEqPresetCount][kEqBandCount];

// A small database of numbered settings and the equaliser presets in
// "/data/zeliosetting.db". Without a connection every statement fails and is logged;
// queries then report no values.
class SettingProvider : public Object {
 public:
  SettingProvider() = default;
  ~SettingProvider() override;
  SettingProvider(const SettingProvider&) = delete;
  SettingProvider& operator=(const SettingProvider&) = delete;

  // Opens the database and, on first use, creates the tables with their default rows.
  void initialize();
  // Closes the connection.
  void uninitialize();

  // Row 2 (the volume) also writes "/data/volume".
  void insert(int id, int value, const char* name);
  // Row 2 is stored with an offset of 300. Row 100 is set back to 100 afterwards.
  void update(int id, int value);
  // Sets row `id`'s value and name (a track's md5).
  void updateSDcard(int value, const char* buf, int id);
  // The row's value in `value` (-1 when there is none; row 2 without its offset, 170 when
  // that would be negative). Returns the number of integers read.
  int query(int id, int& value);
  // Appends the row to `cur` as column-name and value pairs.
  void queryCursor(int id, Cursor& cur);

  // The ten levels of preset `id` into value[0..9] (zeros when the preset is missing).
  // Returns the number of integers read.
  int EqQuery(int id, int* value);
  void EqInsert(int id, const int* value);
  void EqUpdate(int id, const int* value);

  // Row function of integer queries: every column of the row into the IntegerArray `use`.
  static int sql_callback(void* use, int argc, char** argv, char** szColName);

  bool isOpen() const { return db != nullptr; }

  sqlite3* db = nullptr;

 private:
  void saveVolume(int volume);
  bool exec(const char* sql, int (*callback)(void*, int, char**, char**) = nullptr,
            void* argument = nullptr);
  void insertDefaults();
};

extern SettingProvider gSettingProvider;

}  // namespace zelio
