/*
 * Shows the details of one track. setMusicInfo stores a copy, and initView then fills the cover
 * and the text lines from it, so they must be called in that order. Format and gain values come
 * instead from the engine through gPlaylist, and only while the stored track is the one playing.
 * The children are built from a table, and the back button posts their destruction and hides the
 * screen.
 */
#include "player/screens/MusicInfoView.h"

#include <cstdio>

#include "player/library/Mstring.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/widgets/ValueTextView.h"
#include "party/Log.h"
#include "player/playback/playlist.h"
#include "player/widgets/titleView.h"
#include "view/ImageView.h"

namespace zelio {

namespace {

constexpr int kTitleText = 11;
constexpr int kCoverSize = 139;
constexpr int kNoCoverImage = 2033;
constexpr uint32_t kAlbumImageId = 2;

// The value lines: field, id, title, rectangle (x, y, width, height) and key string.
struct Line {
  // A pointer to the member that holds this line's view, so one loop in onCreate can test, create
  // and store them all.
  ValueTextView* MusicInfoView::*field;
  uint32_t id;
  const WCHAR* title;
  int x, y, w, h;
  int keyId;
};
// The position is given with a size, not a right and bottom edge: mAlbum at 31, 348 with 225 by 20
// becomes the rectangle 31, 348, 256, 368.
constexpr Line kLines[] = {
    {&MusicInfoView::mFilename, 1, L"mFilename", 31, 280, 280, 20, 22},
    {&MusicInfoView::mMusicTitle, 1, L"mMusicTitle", 31, 314, 280, 20, 23},
    {&MusicInfoView::mAlbum, 1, L"mAlbum", 31, 348, 225, 20, 24},
    {&MusicInfoView::mArtist, 1, L"mArtist", 31, 382, 280, 20, 25},
    {&MusicInfoView::mDuration, 1, L"mDuration", 197, 106, 225, 20, 29},
    {&MusicInfoView::mSimpleRate, 1, L"mSimpleRate", 197, 140, 280, 20, 26},
    {&MusicInfoView::mSimpleBit, 1, L"mSimpleBit", 197, 174, 280, 20, 27},
    {&MusicInfoView::mSimpleBps, 28, L"mSimpleBps", 197, 208, 280, 20, 28},
    {&MusicInfoView::mMusicPath, 1, L"mMusicPath", 31, 416, 400, 40, 30},
    {&MusicInfoView::mTrackGain, 1, L"mTrackGain", 31, 470, 280, 20, 90},
    {&MusicInfoView::mAlbumGain, 1, L"mAlbumGain", 31, 504, 280, 20, 103},
};

// A null value is written as a space, so the line loses the text of the track shown before.
void setValue(ValueTextView* line, const char* value) {
  if (line != nullptr) line->setTextString(value != nullptr ? value : " ");
}

// A gain in 1/100 dB as "-6.00 dB", or a dash when the track has no such tag.
void setGain(ValueTextView* line, bool tagged, int centiDb) {
  char text[32];
  // The plus flag prints the sign of gains too: 150 gives "+1.50 dB". Dividing by 100.0 keeps the
  // fraction that an integer division would drop.
  snprintf(text, sizeof text, "%+.2f dB", centiDb / 100.0);
  setValue(line, tagged ? text : "-");
}

}  // namespace

MusicInfoView::MusicInfoView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                             int show)
    : ParentView(title, parent, rect, style, show) {}

// The record is a deep copy owned by this view, so its strings are released here.
MusicInfoView::~MusicInfoView() { freeMediaInfo(mCurrentInfo); }

// Makes the children that are missing: all of them the first time; after the back button
// destroyed them, each one whose deletion has come back (VM_DELETE, onDelete).
int MusicInfoView::onCreate() {
  if (mTitle == nullptr) mChildren.adopt(mTitle, makeTitleBar(this, kTitleText));
  if (mAlbumImage == nullptr) {
    const Rect imageRect(31, 98, 31 + kCoverSize, 98 + kCoverSize);
    mChildren.adopt(mAlbumImage, new ImageView(kAlbumImageId, L"mAlbumImage", this, &imageRect, 0));
  }
  for (const Line& line : kLines) {
    if (this->*line.field != nullptr) continue;
    const Rect r(line.x, line.y, line.x + line.w, line.y + line.h);
    // adopt hands back the new view, which lets the key string be set in the same statement.
    mChildren.adopt(this->*line.field, new ValueTextView(line.id, line.title, this, &r, 0))
        ->setTextResoure(line.keyId);
  }
  invalidateRect(nullptr);
  return 0;
}

void MusicInfoView::setMusicInfo(const mediainfo* info) {
  // The former copy is released before the new one is made, so `info` must not point at
  // mCurrentInfo itself.
  freeMediaInfo(mCurrentInfo);
  if (info != nullptr) copyMediaInfo(mCurrentInfo, *info);
  ZLOGI("mCurrentInfo.img_path =%s", mCurrentInfo.img_path != nullptr ? mCurrentInfo.img_path : "");
}

void MusicInfoView::initView() {
  Mstring duration;
  duration.setPlayTime(mCurrentInfo.duration);
  mMSkBitmap = std::make_unique<MSkBitmap>();
  ZLOGI("BitmapFactory::genBitmapFromFile over mCurrentInfo.img_path=%s",
        mCurrentInfo.img_path != nullptr ? mCurrentInfo.img_path : "");
  // Decoded for the size of the cover field, 139 by 139; whether it worked is seen from isEmpty
  // below.
  BitmapFactory::genBitmapFromFile(*mMSkBitmap, mCurrentInfo.img_path, kCoverSize, kCoverSize);
  ZLOGI("BitmapFactory::genBitmapFromFile over");
  if (mAlbumImage != nullptr) {
    if (mMSkBitmap->isEmpty()) {
      ZLOGI("mMSkBitmap->isVaild() #############");
      mMSkBitmap.reset();
      // The type is spelled out because it cannot be deduced from nullptr. Clearing the pointer
      // matters, since the bitmap it referred to has just been released.
      mAlbumImage->setMSkBitmap<MSkBitmap>(nullptr);
      mAlbumImage->setImageResoure(kNoCoverImage);
    } else {
      ZLOGI("mMSkBitmap->isVaild()");
      // The image view gets a plain pointer while mMSkBitmap keeps ownership, so the bitmap must
      // stay alive as long as it is shown.
      mAlbumImage->setMSkBitmap(mMSkBitmap.get());
    }
    mAlbumImage->invalidateRect(nullptr);
  }
  ZLOGI("mCurrentInfo->path=%s", mCurrentInfo.path != nullptr ? mCurrentInfo.path : "");
  setValue(mMusicPath, mCurrentInfo.path);
  setValue(mFilename, mCurrentInfo.name);
  setValue(mMusicTitle, mCurrentInfo.title);
  setValue(mAlbum, mCurrentInfo.album);
  setValue(mArtist, mCurrentInfo.artist);
  setValue(mDuration, duration.c_str());
  // Runs last and fills the remaining five lines, which do not come from the stored record.
  updateAudioInfo();
}

void MusicInfoView::updateAudioInfo() {
  const mediainfo* playing = gPlaylist != nullptr ? gPlaylist->getPlayingItem() : nullptr;
  // Compared by library id, because mCurrentInfo is a copy and its address says nothing about the
  // track.
  if (playing != nullptr && playing->id == mCurrentInfo.id) {
    ZLOGI("show playing music info.");
    int info[3] = {0, 0, 0};  // bit depth, sample rate, bit rate
    gPlaylist->getAudioInfo(info);
    char text[32];
    // 44100 Hz gives "44.1KHz". The bit rate below uses integer division, so 1411200 becomes
    // "1411Kbps" with the remainder dropped.
    snprintf(text, sizeof text, "%.1fKHz", info[1] * 0.001);
    setValue(mSimpleRate, text);
    snprintf(text, sizeof text, "%dKbps", info[2] / 1000);
    setValue(mSimpleBps, text);
    snprintf(text, sizeof text, "%dBit", info[0]);
    setValue(mSimpleBit, text);
    vantrel::ReplayGainInfo gain;
    gPlaylist->getReplayGain(gain);
    setGain(mTrackGain, gain.hasTrackGain, gain.trackGain);
    setGain(mAlbumGain, gain.hasAlbumGain, gain.albumGain);
  } else {
    // Blanked rather than left alone, as the lines may still hold the values of a track that was
    // playing earlier.
    for (ValueTextView* line : {mSimpleRate, mSimpleBps, mSimpleBit, mTrackGain, mAlbumGain}) {
      setValue(line, " ");
    }
  }
  ZLOGI("PlayingView::updateAudioInfo end");
  ZLOGI("PlayingView::updateAudioInfo end");
}

int MusicInfoView::onNotify(View* fromView, uint32_t code, uint32_t) {
  if (code == 1 && fromView != nullptr && fromView == mTitle) {
    // The destruction is only queued, so the view still exists for the hide call and the return.
    postMessage(this, VM_DESTROY, 0, 0);
    gPlayer.hideMusicInfoView();
  }
  return 0;
}

int MusicInfoView::onCommand(uint32_t, uint32_t, View*) { return 0; }

int MusicInfoView::onDraw() {
  ZLOGI("MediaViewinfo onDraw");
  return drawBlackScreen(*this);
}

}  // namespace zelio
