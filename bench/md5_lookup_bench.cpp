// The scanner's "already in the library" lookup, once per file found: the library's
// reused statement against preparing "select *" for every lookup, on a library of 5000
// rows with the md5 index; the time is that of one lookup (half found, half not).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <string>

#include "DeviceRootFixture.h"
#include "party/DeviceRoot.h"
#include "player/library/mediaprovider.h"

namespace zelio {
namespace {

constexpr int kRows = 5000;

std::string md5Of(int i) { return "0123456789ABCDEF0123456789" + std::to_string(100000 + i); }

struct Library {
  test::TempDir dir;
  mediaprovider media;
  Library() {
    setDeviceRoot(dir.path());
    mkdir((dir.path() + "/data").c_str(), 0755);
    media.initialize();
    media.exec("begin;", nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const std::string sql = "insert into music (path, md5) values ('/mnt/firstsd/" +
                              std::to_string(i) + ".flac', '" + md5Of(i) + "');";
      media.exec(sql.c_str(), nullptr, nullptr);
    }
    media.exec("commit;", nullptr, nullptr);
  }
  ~Library() {
    media.close();
    setDeviceRoot("");
  }
};

template <typename Lookup>
void lookups(benchmark::State& state, Lookup lookup) {
  int i = 0;
  int found = 0;
  for (auto _ : state) {
    found += lookup(md5Of(i % (2 * kRows))) ? 1 : 0;  // every other md5 is missing
    ++i;
  }
  benchmark::DoNotOptimize(found);
}

void BM_Md5LookupReusedStatement(benchmark::State& state) {
  Library library;
  lookups(state, [&](const std::string& md5) { return library.media.isInLibrary(md5); });
}
BENCHMARK(BM_Md5LookupReusedStatement)->Unit(benchmark::kMicrosecond);

// The former way: a statement prepared for each lookup, every column read.
void BM_Md5LookupPreparedEachTime(benchmark::State& state) {
  Library library;
  sqlite3* db = library.media.db;
  lookups(state, [&](const std::string& md5) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "select * from music where md5 = ?;", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, md5.c_str(), -1, SQLITE_TRANSIENT);
    bool found = false;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      found = true;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
      }
    }
    sqlite3_finalize(statement);
    return found;
  });
}
BENCHMARK(BM_Md5LookupPreparedEachTime)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelio
