/*
 * Tests the tile menus, the choice lists and the settings menu that opens such a list from a tile.
 * For the tiles, touch messages go through the message queue to a frame that only records what it
 * is told. For the lists, rows are chosen by calling onNotify() directly. A choice is written to
 * the shared playlist or to the device and power managers of gPlayer, and setHead() reads the
 * value in force from there to mark a row. Values must therefore be set before setHead() is
 * called.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "../../../../base/view/control_test_loop.h"
#include "../../../../base/view/drawing/image_session.h"
#include "../../PlaybackFakes.h"
#include "player/Protocol.h"
#include "player/shell/Player.h"
#include "player/screens/frameView.h"
#include "player/screens/optionView.h"
#include "player/playback/playlist.h"
#include "player/screens/settingsFrameView.h"
#include "player/widgets/titleView.h"
#include "view/ListView.h"

namespace zelio {
namespace {

// After the id come left, top, width and height. Tile 7 covers x 244 to 461 and y 30 to 247; tile
// 8 covers x 19 to 236 and y 254 to 471.
FrameItemData kTiles[] = {
    {7, 244, 30, 217, 217, 2076, 2077, 3},
    {8, 19, 254, 217, 217, 2067, 2068, 4},
};

// A menu of two tiles that records the tiles chosen and the commands it posts itself.
class RecordingFrame : public FrameView {
 public:
  RecordingFrame() : FrameView(L"frame", nullptr, nullptr, VS_FULLSCREEN) {
    mItems = kTiles;
    mItemCount = 2;
    mIitleImageId = 2064;
    mTitleTextId = 2;
  }
  // Only the id is kept, and nothing is opened, so a chosen tile leaves the frame as it was for
  // the next stroke.
  int onFunction(FrameItemData* item) override {
    chosen.push_back(item->id);
    return 0;
  }
  int onCommand(uint32_t id, uint32_t code, View*) override {
    // Command 4096 carries its meaning in the code, so the two are added into one number: code 3
    // is recorded as 4099. Other ids are kept as they are, such as the 1 of the back corner.
    commands.push_back(id == 4096 ? 4096 + code : id);
    return 0;
  }
  std::vector<int> chosen;
  std::vector<uint32_t> commands;
};

class MenuTest : public test::ControlLoopTest {
 protected:
  void SetUp() override {
    ControlLoopTest::SetUp();
    test::openImageSession();
    makeDir("/data");
    makeDir("/mnt/external_sd");
    list = std::make_unique<Playlist>();
    gPlaylist = list.get();
  }
  void TearDown() override {
    gPlaylist = nullptr;
    list.reset();
    ControlLoopTest::TearDown();
  }
  static void touchWithFlags(View* view, uint32_t id, int x, int y, uint32_t flags) {
    // The x goes into the low 16 bits and y into the high 16: 300, 100 becomes 0x0064012c. The
    // casts to 16 bits keep a negative x from spilling into y.
    const uint32_t p1 =
        static_cast<uint16_t>(x) | (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
    gMessageQueue.post(Message(view, id, p1, flags, Time::getMillisecond()));
  }
  // Only the release carries flags, since that is where the speed of a flick is reported. The
  // clock moves on between the two posts, so their time stamps differ.
  void stroke(View* view, int x0, int y0, int x1, int y1, uint32_t upFlags = 0) {
    touchWithFlags(view, VM_TOUCHDOWN, x0, y0, 0);
    advanceMs(50);
    touchWithFlags(view, VM_TOUCHUP, x1, y1, upFlags);
    runLoop();
  }
  // Gives -1 when the list has no marked row, which is a valid state for a value that no row
  // stands for.
  static int marked(OptionView& options) {
    ListViewItem* item = options.mListView->getSelectedItem();
    return item != nullptr ? item->iItem : -1;
  }
  // Chooses a row as a tap on the list reports it.
  void choose(OptionView& options, int row) {
    options.onNotify(options.mListView, LISTVIEW_NOTIFY_TAP, static_cast<uint32_t>(row));
  }
  void back(OptionView& options) { options.onNotify(options.mTitleView, 1, 0); }

  std::unique_ptr<Playlist> list;
};

TEST_F(MenuTest, OnlyATapThatStaysOnItsTileChoosesIt) {
  RecordingFrame frame;
  frame.onCreate();
  struct Case {
    int x0, y0, x1, y1;
    uint32_t flags;
    std::vector<int> chosen;
    uint32_t command;
  };
  // Code 1 follows a move to the left, 2 one to the right and 3 neither. The low byte of the flags
  // is a signed speed, so 256 - 20 means -20, to the left. In the last two strokes on tile 8 the
  // finger stays inside it, as the tile reaches to x 236; only the distance differs.
  const Case cases[] = {
      {300, 100, 310, 110, 0, {7}, 4096 + 3},              // a tap
      {300, 100, 100, 300, 0, {}, 4096 + 1},               // moved to the other tile, 200 px left
      {300, 100, 300, 100, 20, {}, 4096 + 2},              // a flick to the right
      {300, 100, 300, 100, 256 - 20, {}, 4096 + 1},        // a flick to the left
      {300, 100, 300, 100, 0x20000000 | 20, {7}, 4096 + 3},  // vertical: no horizontal speed
      {100, 300, 190, 300, 0, {8}, 4096 + 3},              // 90 px: still a tap
      {100, 300, 200, 300, 0, {8}, 4096 + 2},              // 100 px: a tap and a swipe
      {244, 100, 244, 100, 0, {}, 4096 + 3},               // on the tile's edge
  };
  for (const Case& c : cases) {
    frame.chosen.clear();
    frame.commands.clear();
    stroke(&frame, c.x0, c.y0, c.x1, c.y1, c.flags);
    EXPECT_EQ(frame.chosen, c.chosen) << c.x0 << "," << c.y0 << " flags " << c.flags;
    // Each stroke must post exactly one command, also when it chooses a tile as well.
    EXPECT_EQ(frame.commands, std::vector<uint32_t>{c.command}) << c.x0 << "," << c.y0;
  }
  frame.commands.clear();
  stroke(&frame, 40, 40, 40, 40);  // the back corner: command 1 at once, then the tap
  EXPECT_EQ(frame.commands, (std::vector<uint32_t>{1, 4096 + 3}));
}

TEST_F(MenuTest, TilesAreFramedAndTheTouchedOneIsLit) {
  RecordingFrame frame;
  frame.onCreate();
  runLoop();
  EXPECT_EQ(pixel(244, 100), 0xff525252u);
  EXPECT_EQ(pixel(246, 35), 0xff0f0f0fu);
  // No release follows, so the tile is still held when the loop draws the frame.
  touchWithFlags(&frame, VM_TOUCHDOWN, 300, 100, 0);
  runLoop();
  EXPECT_EQ(pixel(244, 100), 0xff969696u);
  // Column 249 lies five pixels inside the tile's left edge at 244, so the light reaches further
  // in than the edge itself.
  EXPECT_EQ(pixel(249, 35), 0xff969696u);
  EXPECT_EQ(pixel(40, 300), 0xff0f0f0fu);  // the other tile stays dark
}

TEST_F(MenuTest, ChoiceListsMarkTheChoiceInForceAndApplyANewOne) {
  OptionView options(L"Option View", nullptr, nullptr, VS_FULLSCREEN);
  options.onCreate();
  list->setGaplessTime(0);
  options.setHead(&gaplessHead);
  EXPECT_EQ(options.mListView->getItemCount(), 3);
  // Row 0 is empty, row 1 is off and row 2 is on.
  EXPECT_EQ(marked(options), 1);
  choose(options, 2);
  EXPECT_EQ(list->getGaplessTime(), 5000);
  EXPECT_EQ(marked(options), 2);
  choose(options, 0);  // the empty first row changes nothing
  EXPECT_EQ(list->getGaplessTime(), 5000);

  options.setHead(&playModeHead);
  choose(options, 2);
  EXPECT_EQ(list->getPlayMode(), MODE_PLAY_RANDOM);
  options.setHead(&digitalFilterHead);
  choose(options, 2);
  EXPECT_EQ(gPlayer.mDeviceManager.getDigitalFilter(), 1);
  gPlayer.mDeviceManager.setGainFilter(0);
  options.setHead(&GainFilterHead);
  // Row order does not follow the value: gain has "on" in row 1 and "off" in row 2, whereas row 2
  // of the digital filter switches it on.
  EXPECT_EQ(marked(options), 2);  // gain off
  choose(options, 1);
  EXPECT_EQ(gPlayer.mDeviceManager.getGainFilter(), 1);
}

// The gain list's ReplayGain row: a list of off, track and album and a pre-amp list, each
// marking what is in force; a choice reaches the service and the settings rows, and the next
// start hands the stored choice to the service again.
TEST_F(MenuTest, TheReplayGainRowStoresAndAppliesItsChoices) {
  test::FakePlayer player;
  test::PlayerSwap swap(&player);
  test::FakeHost host;
  // Each setting is a value with its name. Both are stored before the playlist is built, because
  // its constructor reads them and passes them to the player.
  host.settings[PLAYLIST_SETTING_REPLAYGAIN_MODE] = {vantrel::REPLAYGAIN_TRACK, "replaygainmode"};
  host.settings[PLAYLIST_SETTING_REPLAYGAIN_PREAMP] = {300, "replaygainpreamp"};
  {
    Playlist stored(&host);
    // The option lists work on the global playlist, so it has to be the one that uses the fake
    // host.
    gPlaylist = &stored;
    EXPECT_EQ(player.replayGainMode, vantrel::REPLAYGAIN_TRACK) << "applied at the start";
    EXPECT_EQ(player.replayGainPreamp, 300);
    OptionView options(L"Option View", nullptr, nullptr, VS_FULLSCREEN);
    options.onCreate();
    options.setHead(&GainFilterHead);
    // An empty row, on, off and, as row 3, the way into the ReplayGain list.
    EXPECT_EQ(options.mListView->getItemCount(), 4);
    choose(options, 3);
    ASSERT_EQ(options.mHead, &replayGainHead);
    // In this list row 1 is off, 2 is track, 3 is album and 4 leads to the pre-amp list.
    EXPECT_EQ(marked(options), 2) << "track";
    choose(options, 3);
    EXPECT_EQ(stored.getReplayGainMode(), vantrel::REPLAYGAIN_ALBUM);
    EXPECT_EQ(player.replayGainMode, vantrel::REPLAYGAIN_ALBUM);
    EXPECT_EQ(host.settings[PLAYLIST_SETTING_REPLAYGAIN_MODE].first, vantrel::REPLAYGAIN_ALBUM);
    EXPECT_EQ(marked(options), 3);
    choose(options, 4);
    ASSERT_EQ(options.mHead, &replayGainPreampHead);
    // The pre-amp is kept in hundredths of a decibel, so the stored 300 is the +3 dB row.
    EXPECT_EQ(marked(options), 2) << "+3 dB";
    choose(options, 4);  // -3 dB
    EXPECT_EQ(player.replayGainPreamp, -300);
    // A new pre-amp value must leave the mode chosen before it alone.
    EXPECT_EQ(player.replayGainMode, vantrel::REPLAYGAIN_ALBUM);
    EXPECT_EQ(host.settings[PLAYLIST_SETTING_REPLAYGAIN_PREAMP].first, -300);
    EXPECT_EQ(marked(options), 4);
    back(options);
    choose(options, 1);  // off
    EXPECT_EQ(player.replayGainMode, vantrel::REPLAYGAIN_OFF);
    EXPECT_EQ(host.settings[PLAYLIST_SETTING_REPLAYGAIN_MODE].first, vantrel::REPLAYGAIN_OFF);
    back(options);
    EXPECT_EQ(options.mHead, &GainFilterHead);
  }
  // Stored values that mean nothing: off, no pre-amp.
  host.settings[PLAYLIST_SETTING_REPLAYGAIN_MODE].first = 7;
  host.settings[PLAYLIST_SETTING_REPLAYGAIN_PREAMP].first = 99999;
  // A second playlist on the same host stands for the next start. The player still holds -300 from
  // the block above, so the 0 expected below shows that the corrected value is passed on to it.
  Playlist damaged(&host);
  EXPECT_EQ(damaged.getReplayGainMode(), vantrel::REPLAYGAIN_OFF);
  EXPECT_EQ(player.replayGainMode, vantrel::REPLAYGAIN_OFF);
  EXPECT_EQ(player.replayGainPreamp, 0);
  gPlaylist = list.get();
}

TEST_F(MenuTest, PowerTimersMarkTheirRowOrNone) {
  OptionView options(L"Option View", nullptr, nullptr, VS_FULLSCREEN);
  options.onCreate();
  // No row stands for 120, so none may be marked, not even the nearest.
  gPlayer.mPowerManager.setBacklightOffTime(120);
  options.setHead(&backlightOffHead);
  EXPECT_EQ(marked(options), -1);
  choose(options, 3);
  EXPECT_EQ(gPlayer.mPowerManager.getBacklightOffTime(), 300000);
  // Setting the head again rebuilds the list from the stored value, so the mark checked next comes
  // from the power manager and not from the tap.
  options.setHead(&backlightOffHead);
  EXPECT_EQ(marked(options), 3);

  options.setHead(&autoPowerOffHead);
  choose(options, 4);  // never
  // Here -1 is the stored value for "never", which has a row of its own; it is not the -1 that
  // marked() gives for no row.
  EXPECT_EQ(gPlayer.mPowerManager.getAutoPowerOffTime(), -1);
  options.setHead(&autoPowerOffHead);
  EXPECT_EQ(marked(options), 4);
  options.setHead(&forcePowerOffHead);
  choose(options, 2);
  EXPECT_EQ(gPlayer.mPowerManager.getForcePowerOffTime(), 3600000);
  options.setHead(&forcePowerOffHead);
  EXPECT_EQ(marked(options), 2);
}

TEST_F(MenuTest, SubListsOpenAndBackReturnsToTheParentList) {
  OptionView options(L"Option View", nullptr, nullptr, VS_FULLSCREEN);
  options.onCreate();
  gPlayer.mPowerManager.setBacklightOffTime(60);
  options.setHead(&advanceHead);
  EXPECT_EQ(options.mListView->getItemCount(), 6);
  choose(options, 2);  // power timers
  // mLevel counts the lists opened below the first one, and each step back takes one off.
  EXPECT_EQ(options.mLevel, 1);
  EXPECT_EQ(options.mHead, &powerMangerHead);
  choose(options, 0);  // backlight off
  EXPECT_EQ(options.mLevel, 2);
  // A list opened from its parent marks the value in force just as one set directly does: 60 is
  // row 1.
  EXPECT_EQ(marked(options), 1);
  back(options);
  EXPECT_EQ(options.mHead, &powerMangerHead);
  EXPECT_EQ(options.mListView->getItemCount(), 3);
  back(options);
  EXPECT_EQ(options.mHead, &advanceHead);
  EXPECT_EQ(options.mLevel, 0);
}

TEST_F(MenuTest, TheAdvancedTileOffersTheUpdateOnlyWithTheImageOnTheCard) {
  const Rect screenRect(0, 0, 480, 800);
  SettingsFrameView settings(L"Settings", nullptr, &screenRect, VS_FULLSCREEN);
  settings.onCreate();
  // The tile is handed straight to onFunction(), so no touch has to hit it.
  FrameItemData advanced{SETTINGS_ADVANCED, 318, 478, 143, 297, 2112, 2113, 12};
  settings.onFunction(&advanced);
  ASSERT_NE(settings.mOptionView, nullptr);
  EXPECT_EQ(settings.mOptionView->mListView->getItemCount(), 6);
  back(*settings.mOptionView);  // the top level: the view asks to be deleted
  // The option view is not deleted inside its own notification but by a later message, so the
  // pointer becomes null only once the loop has run.
  runLoop();
  EXPECT_EQ(settings.mOptionView, nullptr);

  // The card is looked at each time the list is opened. With the file there, the longer list of 7
  // rows takes the place of the one with 6.
  writeFile("/mnt/external_sd/update.img", "image");
  settings.onFunction(&advanced);
  ASSERT_NE(settings.mOptionView, nullptr);
  EXPECT_EQ(settings.mOptionView->mListView->getItemCount(), 7);
  FrameItemData gapless{SETTINGS_GAPLESS, 169, 254, 142, 217, 2122, 2123, 10};
  settings.onFunction(&gapless);  // an open option view keeps its list
  EXPECT_EQ(settings.mOptionView->mHead, &advanceHead_update);
}

}  // namespace
}  // namespace zelio
