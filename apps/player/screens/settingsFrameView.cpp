/*
 * Builds the grid of settings tiles and turns a tapped tile into a child screen. The tile table
 * gives each tile an id, and onFunction switches on that id to open the equaliser, balance or
 * track information screen, or an OptionView. Five of the tiles go through showOptionView, which
 * keeps a single OptionView and passes it a head describing its content when it is made. A back
 * command or a right swipe returns to the playing screen.
 */
#include "player/screens/settingsFrameView.h"

#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/widgets/ScreenDraw.h"
#include "player/screens/MusicInfoView.h"
#include "player/screens/balanceView.h"
#include "player/screens/eqView.h"
#include "player/screens/optionView.h"
#include "player/playback/playlist.h"
#include "party/DeviceRoot.h"
#include "party/Log.h"
#include "party/Session.h"

#include <unistd.h>

namespace zelio {

namespace {

// The numbers after the id work as left, top, width and height: 244 + 217 and 318 + 143 both end
// at 461, and 478 + 297 meets 630 + 145 at 775. Moving one tile means checking its neighbours. Row
// order is free, because onFunction goes by id and not by position.
FrameItemData settingsItems[] = {
    {SETTINGS_EQ, 244, 30, 217, 217, 2118, 2119, 8},
    {SETTINGS_BALANCE, 19, 254, 143, 217, 2114, 2115, 128},
    {SETTINGS_GAPLESS, 169, 254, 142, 217, 2122, 2123, 10},
    {SETTINGS_GAIN_SETTING, 318, 254, 143, 217, 2120, 2121, 133},
    {SETTINGS_MUSIC_INFO, 19, 478, 142, 145, 2137, 2125, 11},
    {SETTINGS_USB_SETTING, 169, 478, 142, 145, 2130, 2131, 120},
    {SETTINGS_MUSIC_MODE, 19, 630, 142, 145, 2126, 2127, 9},
    {SETTINGS_DIGITAL_FILTER, 169, 630, 142, 145, 2116, 2117, 124},
    {SETTINGS_ADVANCED, 318, 478, 143, 297, 2112, 2113, 12},
};

constexpr const char* kUpdateImage = "/mnt/external_sd/update.img";

// F_OK asks only whether the path exists, not whether the file is readable or complete.
bool updateImageExists() { return ::access(rootPath(kUpdateImage).c_str(), F_OK) == 0; }

}  // namespace

SettingsFrameView::SettingsFrameView(const WCHAR* title, View* parent, const Rect* rect,
                                     uint32_t style, int show)
    : FrameView(title, parent, rect, style, show) {
  // The table has static storage, so it outlives any view that refers to it.
  setTiles(settingsItems);
  mIitleImageId = 2111;
  mBackGroundImageId = 2071;
  mTitleTextId = 1;
}

void SettingsFrameView::showOptionView(const tagOptionHead* head) {
  ZLOGI("showOptionView");
  if (mOptionView == nullptr) {
    mChildren.adopt(mOptionView, new OptionView(L"Option View", this, &mRect, VS_FULLSCREEN));
    ZLOGI("mOptionView");
    // onCreate runs before setHead, so the view is set up by the time it receives its head.
    mOptionView->onCreate();
    ZLOGI("mOptionView oncreate");
    mOptionView->setHead(head);
  } else {
    ZLOGI("mOptionView not NULL");
    raise(mOptionView);
  }
  present(mOptionView);
}

int SettingsFrameView::onFunction(FrameItemData* item) {
  switch (item->id) {
    case SETTINGS_EQ:
      showChild(mEqView,
                [this] { return created(new EqView(L"EQ", this, &mRect, VS_FULLSCREEN)); });
      break;
    case SETTINGS_BALANCE:
      showChild(mBalanceView, [this] {
        return created(new BalanceView(L"Balance", this, &mRect, VS_FULLSCREEN));
      });
      break;
    case SETTINGS_MUSIC_INFO: {
      // Read before showChild, which fills the field; afterwards a new screen could no longer be
      // told from an existing one, and initView is meant for a new one only.
      const bool made = mMusicInfoView == nullptr;
      showChild(mMusicInfoView, [this] {
        auto* info = new MusicInfoView(L"MusicInfoView", this, &mRect, VS_FULLSCREEN);
        // The track is handed over before created() gets the view; without a playlist it is null.
        info->setMusicInfo(gPlaylist != nullptr ? gPlaylist->getPlayingItem() : nullptr);
        return created(info);
      });
      if (made) mMusicInfoView->initView();
      break;
    }
    case SETTINGS_GAPLESS:
      showOptionView(&gaplessHead);
      break;
    case SETTINGS_GAIN_SETTING:
      showOptionView(&GainFilterHead);
      break;
    case SETTINGS_USB_SETTING:
      showOptionView(&computerConnetionModeHead);
      break;
    case SETTINGS_MUSIC_MODE:
      showOptionView(&playModeHead);
      break;
    case SETTINGS_DIGITAL_FILTER:
      showOptionView(&digitalFilterHead);
      break;
    case SETTINGS_ADVANCED:
      if (updateImageExists()) {
        ZLOGI("update.img");
        showOptionView(&advanceHead_update);
      } else {
        showOptionView(&advanceHead);
      }
      break;
    default:
      break;
  }
  return 0;
}

int SettingsFrameView::onCommand(uint32_t id, uint32_t code, View*) {
  // The code matters for swipes only; a back command leaves the screen whatever its code.
  if (id == kBackCommand || (id == kSwipeCommand && code == kSwipeRight)) {
    // Set before the switch, so the direction is in place when showPlayingView runs.
    setSceneSwitchType(SCENE_SWITCH_RIGHT_MOVE);
    gPlayer.showPlayingView();
  }
  return 0;
}

int SettingsFrameView::onDelete(View* view, uint32_t) { return mChildren.remove(view) ? 0 : -1; }

}  // namespace zelio
