#pragma once

// The library browser's lists: one adapter per kind of row. Each reads its rows on demand
// and keeps its own scroll offset; the row kind travels in the list item's parameter.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/library/BitmapFactory.h"
#include "player/library/LibraryQueries.h"
#include "player/library/LibraryRows.h"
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

// Rows read from the music database: the list's query, its rows read on demand (a window
// of records around the rows drawn, never the whole result) and the row kind. refresh()
// reads the rows afresh and re-lists them.
class MediaAdapter : public BaseAdapter {
 public:
  MediaAdapter(ListView* list, int kind, int id, Size rowSize);
  virtual ~MediaAdapter() = default;

  void getview(Rect& rect, int x, int y) override {}
  void refresh() override;
  int getCount() override { return mRows->count(); }
  void* getItem(int index) override { return const_cast<mediainfo*>(mRows->at(index)); }
  // The record of row `index`, or null; valid until the next row is asked for.
  const mediainfo* record(int index) { return mRows->at(index); }
  int kind() const { return mKind; }
  LibraryRows& rows() { return *mRows; }

  // The query the rows come from (read on the next refresh).
  void setQuery(LibraryQuery query) { mQuery = std::move(query); }
  const LibraryQuery& query() const { return mQuery; }
  // Lists the rows already read again (another view of the same result), without a query.
  virtual void relist();

  ListView* mlist;

 protected:
  LibraryQuery mQuery;
  std::shared_ptr<LibraryRows> mRows = std::make_shared<LibraryRows>();
  int mKind;
  Size mRowSize;
};

// Track rows: number, name and artist; the playing track is highlighted.
class MusicAdapter : public MediaAdapter {
 public:
  explicit MusicAdapter(ListView* list);
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  // The all-tracks order (MEDIA_ORDER_*): rebuilds the query and refreshes.
  void setMusicOrderby(int order);
  // The same without the refresh; false for an unknown order.
  bool setOrder(int order);

  int mOrderBy = MEDIA_ORDER_TILE;
};

// Album rows (and, below, the cover grid): thumbnail, album and artist.
class AlbumAdapter : public MediaAdapter {
 public:
  explicit AlbumAdapter(ListView* list, Size rowSize = Size(480, 110));
  void PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int isRight) override;
  void refresh() override;
  void relist() override;
  // Albums of an artist and/or a genre (empty: any).
  void setFilter(const std::string& artist, const std::string& genre);
  // Shows the rows of `other` (the album list and the cover grid are one result).
  void shareRows(AlbumAdapter& other);

  std::string mArtist;
  std::string mGenre;

 protected:
  // The row's thumbnail at `size`, decoded on first use and kept while the row is near the
  // rows drawn; null when the album has none.
  const MSkBitmap* thumbnail(int row, const mediainfo& info, int size);
  // Whether the playing track belongs to the row's album.
  bool isPlayingAlbum(const mediainfo& info) const;

  // Thumbnails of the rows drawn lately, by row (bounded: see thumbnail()).
  std::map<int, std::unique_ptr<MSkBitmap>> mMSkBitmap;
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
