#pragma once

// The library browser's lists: one adapter per kind of row. Each keeps the records of its
// rows and its own scroll offset; the row kind travels in the list item's parameter.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/library/BitmapFactory.h"
#include "player/library/mediaprovider.h"
#include "util/Size.h"
#include "view/BaseAdapter.h"
#include "view/ListView.h"

namespace zelio {

// Kind of a row, which decides what a tap and a long press do.
enum : int {
  MUSIC_TYPE = 0,
  ALBUM_TYPE = 1,
  ARTIST_TYPE = 2,
  GENRE_TYPE = 3,
  PLAYING_TYPE = 4,
  PLAYLIST_TPYE = 5,
};

// Adapter ids.
enum : int {
  ADAPTER_PLAYING = 61632,
  ADAPTER_ALBUM = 61634,
  ADAPTER_ARTIST = 61635,
  ADAPTER_MUSIC = 61636,
  ADAPTER_GENER = 61637,
};

// Orders of the all-tracks list (also the ids of its order buttons).
enum : int {
  MEDIA_ORDER_TILE = 17,
  MEDIA_ORDER_ALBUM = 18,
  MEDIA_ORDER_ARTIST = 19,
  MEDIA_ORDER_TIME = 20,
};

// Rows read from the music database: the records behind the rows, the query that gives
// them and the row kind. refresh() re-reads and re-lists them.
class MediaAdapter : public BaseAdapter {
 public:
  MediaAdapter(ListView* list, int kind, int id, Size rowSize);
  virtual ~MediaAdapter() = default;

  void getview(Rect& rect, int x, int y) override {}
  void refresh() override;
  int getCount() override { return mMusicArrayList.getCount(); }
  void* getItem(int index) override { return mMusicArrayList.getMediaInfo(index); }
  // The record of row `index`, or null.
  mediainfo* record(int index) { return mMusicArrayList.getMediaInfo(index); }
  int kind() const { return mKind; }

  // The where-clause (with '?' for each value of `args`) the rows come from.
  void setQuery(std::string where, SqlArgs args = {});

  ListView* mlist;
  ArrayMediaInfo mMusicArrayList;

 protected:
  virtual void query();

  std::string mWhere;
  SqlArgs mArgs;
  int mKind;
  Size mRowSize;
};

// Track rows: number, name and artist; the playing track is highlighted.
class MusicAdapter : public MediaAdapter {
 public:
  explicit MusicAdapter(ListView* list);
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  // The all-tracks order (MEDIA_ORDER_*): rebuilds the clause and refreshes.
  void setMusicOrderby(int order);
  // The same without the refresh; false for an unknown order.
  bool setOrder(int order);
  // A complete select read with queryArrayMedia instead of the clause.
  void setSql(std::string sql, SqlArgs args = {});

  std::string mSql;
  int mOrderBy = MEDIA_ORDER_TILE;

 protected:
  void query() override;
};

// Album rows (and, below, the cover grid): thumbnail, album and artist.
class AlbumAdapter : public MediaAdapter {
 public:
  explicit AlbumAdapter(ListView* list, Size rowSize = Size(480, 110));
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  void refresh() override;
  // Albums of an artist and/or a genre (empty: any).
  void setFilter(const std::string& artist, const std::string& genre);

  std::vector<std::unique_ptr<MSkBitmap>> mMSkBitmap;  // one thumbnail per row, read once
  std::string mArtist;
  std::string mGenre;

 protected:
  // The row's thumbnail at `size`, decoded on first use; null when the album has none.
  const MSkBitmap* thumbnail(int row, int size);
  // Whether the playing track belongs to the row's album.
  bool isPlayingAlbum(const mediainfo& info) const;
};

class AlbumBigIonAdapter : public AlbumAdapter {
 public:
  explicit AlbumBigIonAdapter(ListView* list);
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
};

class ArtistAdapter : public MediaAdapter {
 public:
  explicit ArtistAdapter(ListView* list);
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  void setGenre(const std::string& genre);

  std::string mGenre;
};

class GenreAdapter : public MediaAdapter {
 public:
  explicit GenreAdapter(ListView* list);
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
};

// The playing list, one row per item; the current position is highlighted.
class PlayingListAdapter : public BaseAdapter {
 public:
  explicit PlayingListAdapter(ListView* list);
  virtual ~PlayingListAdapter() = default;
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  void getview(Rect& rect, int x, int y) override {}
  void refresh() override;
  int getCount() override;

  ListView* mlist;
};

// Frames a row twice and fills it: black when highlighted, dark grey otherwise.
void paintRowBackground(Canvas& canvas, const Size& size, bool highlighted);

// Draws a track row (shared by the track lists and the playing list).
void paintTrackRow(Canvas& canvas, int index, const mediainfo& info, bool highlighted,
                   COLORREF artistColour);

// The list items of `count` adapter-painted rows of `kind`.
void fillAdapterRows(ListView& list, int count, int kind);

}  // namespace zelio
