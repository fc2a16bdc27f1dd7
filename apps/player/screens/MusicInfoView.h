#pragma once

#include <cstdint>
#include <memory>

#include "player/library/BitmapFactory.h"
#include "player/library/mediaprovider.h"
#include "player/widgets/ScreenKit.h"
#include "view/View.h"

namespace zelio {

class ImageView;
class TitleView;
class ValueTextView;

// The track information screen: cover, file name, title, album, artist, duration, sample
// rate, bit depth, bit rate, path and the ReplayGain of the track and its album.
class MusicInfoView : public ParentView {
 public:
  MusicInfoView(const WCHAR* title, View* parent, const Rect* rect, uint32_t style,
                int show = VIEW_SHOW_NORMAL);
  ~MusicInfoView() override;

  int onCreate() override;
  int onNotify(View* fromView, uint32_t code, uint32_t data) override;
  int onCommand(uint32_t id, uint32_t code, View* fromView) override;
  int onDraw() override;

  // Keeps a deep copy of the track.
  void setMusicInfo(const mediainfo* info);
  // Cover and values of the track.
  void initView();
  // Sample rate, bit rate, bit depth and the ReplayGain tags: the engine's, for the track
  // playing (a gain without a tag is "-"); " " otherwise.
  void updateAudioInfo();

  mediainfo mCurrentInfo{};
  TitleView* mTitle = nullptr;
  ValueTextView* mFilename = nullptr;
  ValueTextView* mMusicTitle = nullptr;
  ValueTextView* mAlbum = nullptr;
  ValueTextView* mArtist = nullptr;
  ValueTextView* mDuration = nullptr;
  ValueTextView* mSimpleRate = nullptr;
  ValueTextView* mSimpleBit = nullptr;
  ValueTextView* mSimpleBps = nullptr;
  ValueTextView* mMusicPath = nullptr;
  ValueTextView* mTrackGain = nullptr;
  ValueTextView* mAlbumGain = nullptr;
  ImageView* mAlbumImage = nullptr;
  std::unique_ptr<MSkBitmap> mMSkBitmap;
};

}  // namespace zelio
