/*
 * Turns library queries and the playing list into painted list rows. A library adapter first
 * stores a query; refresh() then hands it to the row store, and relist() fills the list view with
 * items that carry only a row number and a kind. PaintView later fetches the record for that
 * number, draws the background, then text and pictures over it, and draws nothing when there is no
 * record. Album adapters also cache thumbnails by row number, so that cache must be emptied
 * whenever the rows are listed again.
 */
#include "player/widgets/MediaAdapters.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "player/widgets/ScreenDraw.h"
#include "party/Log.h"
#include "player/playback/playlist.h"

namespace zelio {

namespace {

constexpr COLORREF kRowEdge = 0xc8000000;
constexpr COLORREF kRowLit = 0xc8000000;
constexpr COLORREF kRowDark = 0xc80f0f0f;
constexpr COLORREF kWhite = 0xffffff;
constexpr COLORREF kLitText = 255;
constexpr COLORREF kTrackArtist = 5395026;
constexpr COLORREF kDimText = 6710886;
constexpr int kThumbnailSize = 91;
constexpr int kCoverSize = 219;
constexpr int kNoThumbnailImage = 2043;
constexpr int kNoCoverImage = 2063;
constexpr int kEllipsis = TEXT_FORMAT_END_ELLIPSIS | TEXT_FORMAT_SINGLELINE;

// A null text draws nothing, so a record with a missing field leaves that part of its row blank.
void drawTextIn(Canvas& canvas, const char* text, Rect area, int size, COLORREF colour,
                int format = kEllipsis) {
  if (text == nullptr) return;
  canvas.setTextSize(size);
  canvas.setTextColor(colour);
  canvas.drawText(text, -1, area, format);
}

// Null matches nothing, not even another null, so two records that both lack an album do not count
// as the same album.
bool same(const char* a, const char* b) { return a != nullptr && b != nullptr && strcmp(a, b) == 0; }

const mediainfo* playingRecord() { return gPlaylist != nullptr ? gPlaylist->getPlayingItem() : nullptr; }

}  // namespace

void fillAdapterRows(ListView& list, int count, int kind) {
  for (int i = 0; i < count; ++i) {
    ListViewItem item;
    item.mask = LVIF_ADAPTER;
    item.iItem = i;
    item.lParam = kind;
    item.paramType = 1;
    list.insertItem(item);
  }
}

// ---- every library list ----

MediaAdapter::MediaAdapter(ListView* list, int kind, int id, Size rowSize)
    : mlist(list), mKind(kind), mRowSize(rowSize) {
  mId = id;
}

// The store gets the query before relist() asks for the count, so the items match the new result.
// Album adapters may share one store: a reset through one changes the rows behind the other, which
// then needs its own relist().
void MediaAdapter::refresh() {
  mRows->reset(mQuery);
  relist();
}

void MediaAdapter::relist() {
  if (mlist == nullptr) return;
  mlist->setAdapter(this);
  // Old items must go first, because the new ones are numbered from 0 again and would otherwise be
  // added to them.
  mlist->deleteAllItems();
  CTRL_LISTVIEW_LAYOUT layout;
  layout.m_sizeItem = mRowSize;
  mlist->setLayout(layout);
  fillAdapterRows(*mlist, mRows->count(), mKind);
  mlist->invalidateRect(nullptr);
}

// Each step moves in one pixel: a 480 x 110 row is framed at 0 and at 1, then filled from (2, 2)
// to (478, 108). The highlighted fill has the frame's colour, so the frame shows only on dark
// rows.
void paintRowBackground(Canvas& canvas, const Size& size, bool highlighted) {
  const Rect row(0, 0, size.cx, size.cy);
  frameRectColor(canvas, row, kRowEdge);
  const Rect inner(1, 1, size.cx - 1, size.cy - 1);
  frameRectColor(canvas, inner, kRowEdge);
  fillRectColor(canvas, Rect(2, 2, size.cx - 2, size.cy - 2), highlighted ? kRowLit : kRowDark);
}

// ---- tracks ----

void paintTrackRow(Canvas& canvas, int index, const mediainfo& info, bool highlighted,
                   COLORREF artistColour) {
  const int number = index + 1;
  char text[16];
  // Pads to three digits: index 8 gives " 009" and index 41 gives " 042". From 1000 on the leading
  // space is dropped, so the text stays four characters wide up to 9999.
  const char* format = number < 10 ? " 00%d" : number < 100 ? " 0%d" : number < 1000 ? " %d" : "%d";
  snprintf(text, sizeof text, format, number);
  drawTextIn(canvas, text, Rect(0, 0, 110, 110), 24, kWhite,
             TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER | TEXT_FORMAT_SINGLELINE);
  drawTextIn(canvas, info.name, Rect(110, 20, 480, 60), 30, highlighted ? kLitText : kWhite);
  drawTextIn(canvas, info.artist, Rect(110, 60, 480, 90), 22, artistColour);
}

MusicAdapter::MusicAdapter(ListView* list) : MediaAdapter(list, MUSIC_TYPE, ADAPTER_PLAYING, Size(480, 110)) {}

void MusicAdapter::setMusicOrderby(int order) {
  if (setOrder(order)) refresh();
}

// Nothing is assigned before a match, so an unknown order keeps both the former mOrderBy and the
// former query.
bool MusicAdapter::setOrder(int order) {
  static constexpr struct {
    int order;
    TrackOrder key;
  } kOrders[] = {{MEDIA_ORDER_TILE, TrackOrder::Name},
                 {MEDIA_ORDER_ALBUM, TrackOrder::Album},
                 {MEDIA_ORDER_ARTIST, TrackOrder::Artist},
                 {MEDIA_ORDER_TIME, TrackOrder::Time}};
  for (const auto& entry : kOrders) {
    if (entry.order != order) continue;
    mOrderBy = order;
    setQuery(LibraryQueries::allTracks(entry.key));
    return true;
  }
  return false;
}

void MusicAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  const mediainfo* info = record(lvitem.iItem);
  if (info == nullptr) return;
  const mediainfo* playing = playingRecord();
  // Tracks of one cue sheet can share a file path, so when the playing record is a cue track the
  // name must match too; by path alone, all of them would light up.
  const bool current = playing != nullptr && same(playing->path, info->path) &&
                       (playing->isCue == 0 || same(playing->name, info->name));
  const bool lit = isSec != 0 || current;
  paintRowBackground(canvas, mRowSize, lit);
  paintTrackRow(canvas, lvitem.iItem, *info, lit, kTrackArtist);
}

// ---- albums ----

AlbumAdapter::AlbumAdapter(ListView* list, Size rowSize)
    : MediaAdapter(list, ALBUM_TYPE, ADAPTER_ALBUM, rowSize) {
  setFilter("", "");
}

void AlbumAdapter::setFilter(const std::string& artist, const std::string& genre) {
  mArtist = artist;
  mGenre = genre;
  setQuery(LibraryQueries::albums(artist, genre));
}

// Copies the pointer, not the rows, so both adapters read one store. The filter and query come
// along so that a later refresh() here asks for the same result. Thumbnails stay separate because
// the two lists draw them at different sizes. Call relist() afterwards to show the rows.
void AlbumAdapter::shareRows(AlbumAdapter& other) {
  mRows = other.mRows;
  mArtist = other.mArtist;
  mGenre = other.mGenre;
  mQuery = other.mQuery;
}

void AlbumAdapter::refresh() {
  // A new result can put another album at the same row number, so no thumbnail may outlive the old
  // rows.
  mMSkBitmap.clear();
  MediaAdapter::refresh();
}

void AlbumAdapter::relist() {
  mMSkBitmap.clear();
  MediaAdapter::relist();
}

// The size counts only when a slot is first filled, so an adapter must keep to one size. The
// returned pointer is for drawing at once: a later call may evict the picture.
const MSkBitmap* AlbumAdapter::thumbnail(int row, const mediainfo& info, int size) {
  std::unique_ptr<MSkBitmap>& slot = mMSkBitmap[row];
  // The slot is kept even if no picture could be loaded, so repainting the row finds an empty
  // bitmap instead of trying the file again.
  if (!slot) {
    slot = std::make_unique<MSkBitmap>();
    if (info.img_path != nullptr && strcmp(info.img_path, "(null)") != 0) {
      BitmapFactory::genBitmapFromFile(*slot, info.img_path, size, size);
    }
  }
  const MSkBitmap* picture = slot->isEmpty() ? nullptr : slot.get();
  // Only the thumbnails of rows near this one stay: the farthest go first.
  while (mMSkBitmap.size() > static_cast<size_t>(LibraryRows::kWindowRows)) {
    // With rows 10 to 50 cached and row 45 being drawn, the distances are 35 and 5, so row 10
    // goes; a tie drops the last. The row being drawn is at distance 0 and survives while another
    // entry remains, which keeps `picture` valid.
    auto first = mMSkBitmap.begin();
    auto last = std::prev(mMSkBitmap.end());
    mMSkBitmap.erase(row - first->first > last->first - row ? first : last);
  }
  return picture;
}

bool AlbumAdapter::isPlayingAlbum(const mediainfo& info) const {
  const mediainfo* playing = playingRecord();
  return playing != nullptr && same(playing->album, info.album);
}

void AlbumAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  const mediainfo* info = record(lvitem.iItem);
  if (info == nullptr) return;
  paintRowBackground(canvas, mRowSize, isSec != 0);
  if (const MSkBitmap* picture = thumbnail(lvitem.iItem, *info, kThumbnailSize)) {
    Environment::drawPicture(canvas, *picture, 0, 5);
  } else {
    canvas.drawImageResource(kNoThumbnailImage, 0, 5, true);
  }
  // A playing album that is not selected keeps the dark background and changes only its title
  // colour.
  const bool lit = isSec != 0 || isPlayingAlbum(*info);
  drawTextIn(canvas, info->album, Rect(110, 20, 480, 60), 30, lit ? kLitText : kWhite);
  drawTextIn(canvas, info->artist, Rect(110, 60, 480, 90), 18, kDimText);
}

AlbumBigIonAdapter::AlbumBigIonAdapter(ListView* list) : AlbumAdapter(list, Size(240, 240)) {}

void AlbumBigIonAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  const mediainfo* info = record(lvitem.iItem);
  if (info == nullptr) return;
  // Here a playing album lights the whole tile, not just the title.
  const bool lit = isSec != 0 || isPlayingAlbum(*info);
  fillRectColor(canvas, Rect(0, 0, mRowSize.cx, mRowSize.cy), lit ? 0xc8525252 : kRowDark);
  if (const MSkBitmap* picture = thumbnail(lvitem.iItem, *info, kCoverSize)) {
    Environment::drawPicture(canvas, *picture, 14, 11);
  } else {
    canvas.drawImageResource(kNoCoverImage, 14, 11, true);
  }
  drawTextIn(canvas, info->album, Rect(14, 190, 233, 230), 24, lit ? 0xff0000ff : kWhite,
             kEllipsis | TEXT_FORMAT_CENTER | TEXT_FORMAT_VCENTER);
}

// ---- artists and genres ----

ArtistAdapter::ArtistAdapter(ListView* list) : MediaAdapter(list, ARTIST_TYPE, ADAPTER_ARTIST, Size(480, 110)) {
  setGenre("");
}

// The adapter id follows the filter, so the artists of one genre carry a different id from the
// full artist list. Only the query is stored; the rows change on the next refresh().
void ArtistAdapter::setGenre(const std::string& genre) {
  mGenre = genre;
  mId = genre.empty() ? ADAPTER_ARTIST : ADAPTER_ALBUM;
  setQuery(LibraryQueries::artists(genre));
}

void ArtistAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  const mediainfo* info = record(lvitem.iItem);
  if (info == nullptr) return;
  paintRowBackground(canvas, mRowSize, isSec != 0);
  canvas.drawImageResource(2045, 14, 11, true);
  canvas.drawImageResource(2044, 14, 11, true);
  drawTextIn(canvas, info->artist, Rect(115, 35, 480, 105), 40, kWhite);
}

GenreAdapter::GenreAdapter(ListView* list) : MediaAdapter(list, GENRE_TYPE, ADAPTER_GENER, Size(480, 110)) {
  setQuery(LibraryQueries::genres());
}

void GenreAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  const mediainfo* info = record(lvitem.iItem);
  if (info == nullptr) return;
  paintRowBackground(canvas, mRowSize, isSec != 0);
  canvas.drawImageResource(2047, 0, 1, true);
  drawTextIn(canvas, info->genre, Rect(110, 35, 480, 105), 40, kWhite);
}

// ---- the playing list ----

PlayingListAdapter::PlayingListAdapter(ListView* list) : mlist(list) { mId = ADAPTER_MUSIC; }

// Count and records come from the live playlist, so the list needs a refresh() when the playlist's
// length changes.
int PlayingListAdapter::getCount() { return gPlaylist != nullptr ? gPlaylist->getCount() : 0; }

void PlayingListAdapter::refresh() {
  if (mlist == nullptr) return;
  mlist->setAdapter(this);
  mlist->deleteAllItems();
  CTRL_LISTVIEW_LAYOUT layout;
  layout.m_sizeItem = Size(480, 110);
  mlist->setLayout(layout);
  fillAdapterRows(*mlist, getCount(), PLAYING_TYPE);
  mlist->invalidateRect(nullptr);
}

void PlayingListAdapter::PaintView(Canvas& canvas, ListViewItem& lvitem, int isSec, int) {
  if (gPlaylist == nullptr) return;
  const mediainfo* info = gPlaylist->getItem(lvitem.iItem);
  if (info == nullptr) return;
  // Compares positions, not paths, so a track queued twice lights only the row at the current
  // position.
  const bool lit = isSec != 0 || lvitem.iItem == gPlaylist->mCurrent;
  paintRowBackground(canvas, Size(480, 110), lit);
  paintTrackRow(canvas, lvitem.iItem, *info, lit, kDimText);
}

}  // namespace zelio
