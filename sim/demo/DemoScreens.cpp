// The demo's screens: a welcome page on the wallpaper with texts of the current interface
// language, a page of sample lines in every interface language, a page of resource
// images, and the banner that shows the last key.

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

#include "DemoApp.h"
#include "canvas/Canvas.h"
#include "party/Log.h"
#include "party/Session.h"

namespace demo {

namespace {

using zelio::Canvas;
using zelio::Rect;

// Paints the demo's three pages and its key banner, mostly by stacking fills, resource images and
// text lines on a canvas. Each page's paint() lays down its background first and paintFrame()
// after it, since a later background would cover the frame, and then adds its content. The pages
// read the current language, wallpaper and last key anew on each paint, from the shared session
// and from DemoApp, and keep no copies. The banner is a view of its own that renders into a bitmap
// and turns itself off by timer. The make functions at the end hand the caller sole ownership.
constexpr int kCenteredLine =
    zelio::TEXT_FORMAT_CENTER | zelio::TEXT_FORMAT_VCENTER | zelio::TEXT_FORMAT_SINGLELINE;
// Sample lines can be wider than the page, so this format cuts them with an ellipsis, which the
// centred format does not ask for.
constexpr int kLeftLine =
    zelio::TEXT_FORMAT_VCENTER | zelio::TEXT_FORMAT_SINGLELINE | zelio::TEXT_FORMAT_END_ELLIPSIS;

// Works in bands of 4 pixels, so the cost is one fill for every four rows. With height 0 the loop
// body does not run, so the division by height is not reached.
void fillVerticalGradient(Canvas& canvas, int width, int height, uint32_t top, uint32_t bottom) {
  Rect clip(0, 0, width, height);
  for (int y = 0; y < height; y += 4) {
    // Blends one 8-bit channel and puts it back at its own position. For a height of 800, a top
    // value of 0x20 and a bottom value of 0, y = 400 gives 32 + (0 - 32) * 400 / 800 = 16. The
    // multiplication comes before the division; the other way round, the integer quotient would be
    // 0 for every band.
    auto mix = [&](int shift) {
      const int a = (top >> shift) & 0xFF;
      const int b = (bottom >> shift) & 0xFF;
      return static_cast<uint32_t>(a + (b - a) * y / height) << shift;
    };
    // When the height is no multiple of 4 the last band reaches past the bottom, and the clip
    // rectangle bounds it.
    Rect band(0, y, width, y + 4);
    canvas.fillRectColor(clip, band, 0xFF000000 | mix(16) | mix(8) | mix(0));
  }
}

// Size and colour stay set on the canvas afterwards, so code that draws text without this helper
// must set its own, as the resource texts on the welcome page do.
void drawLine(Canvas& canvas, const wchar_t* text, int size, uint32_t colour, Rect rect,
              int format) {
  canvas.setTextSize(size);
  canvas.setTextColor(colour);
  canvas.drawText(text, -1, rect, format);
}

// ---------------------------------------------------------------------------------------

struct LanguageSample {
  // Both texts are in the language itself, so that this table also exercises the glyphs of each
  // script.
  const wchar_t* name;
  const wchar_t* line;
};

// One line per interface language, in the order of the language list.
constexpr LanguageSample kSamples[] = {
    {L"English", L"My Music \u00b7 Now Playing \u00b7 Artists"},
    {L"\u7b80\u4f53\u4e2d\u6587",
     L"\u6211\u7684\u97f3\u4e50 \u00b7 \u6b63\u5728\u64ad\u653e "
     L"\u00b7 \u6b22\u8fce\u4f7f\u7528\u64ad\u653e\u5668"},
    {L"\u7e41\u9ad4\u4e2d\u6587",
     L"\u6211\u7684\u97f3\u6a02 \u00b7 \u6b63\u5728\u64ad\u653e "
     L"\u00b7 \u6b61\u8fce\u4f7f\u7528\u64ad\u653e\u5668"},
    {L"\u65e5\u672c\u8a9e",
     L"\u30df\u30e5\u30fc\u30b8\u30c3\u30af \u00b7 \u518d\u751f\u4e2d "
     L"\u00b7 \u3088\u3046\u3053\u305d"},
    {L"\ud55c\uad6d\uc5b4",
     L"\ub0b4 \uc74c\uc545 \u00b7 \uc9c0\uae08 \uc7ac\uc0dd \uc911 "
     L"\u00b7 \uc544\ud2f0\uc2a4\ud2b8"},
    {L"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",
     L"\u0e40\u0e1e\u0e25\u0e07\u0e02\u0e2d\u0e07\u0e09\u0e31\u0e19 \u00b7 "
     L"\u0e01\u0e33\u0e25\u0e31\u0e07\u0e40\u0e25\u0e48\u0e19"},
    {L"\u0420\u0443\u0441\u0441\u043a\u0438\u0439",
     L"\u041c\u043e\u044f \u043c\u0443\u0437\u044b\u043a\u0430 \u00b7 \u0421\u0435\u0439\u0447"
     L"\u0430\u0441 \u0438\u0433\u0440\u0430\u0435\u0442"},
    {L"Fran\u00e7ais", L"Ma musique \u00b7 Lecture en cours \u00b7 \u00c9coutez"},
    {L"Portugu\u00eas", L"M\u00fasicas \u00b7 Em reprodu\u00e7\u00e3o \u00b7 Can\u00e7\u00f5es"},
    {L"Deutsch", L"Meine Musik \u00b7 L\u00e4uft gerade \u00b7 K\u00fcnstler"},
    {L"Espa\u00f1ol", L"Mi m\u00fasica \u00b7 Reproduciendo \u00b7 \u00a1Ol\u00e9!"},
    {L"Nederlands", L"Mijn muziek \u00b7 Speelt nu \u00b7 Artiesten"},
    {L"Svenska", L"Min musik \u00b7 Spelas nu \u00b7 \u00c5tta sm\u00e5 h\u00e4star"},
    {L"Italiano", L"Musica \u00b7 In riproduzione \u00b7 Perch\u00e9 s\u00ec"},
};
// The pages index kSamples with language ids below kLanguageCount, so a language added to the
// framework without a row here stops the build instead of reading past the table.
static_assert(std::size(kSamples) == zelio::kLanguageCount);

// Texts of the current language from the resource file over the wallpaper, the
// transport icons, the last key.
class WelcomeScreen : public DemoScreen {
 public:
  explicit WelcomeScreen(DemoApp& app) : DemoScreen(app, L"Zelio framework demo") {}

 protected:
  void paint(Canvas& canvas) override {
    // A result of 0 is taken to mean that no wallpaper was drawn, and the gradient then fills the
    // page. Without it the texts would land on whatever the canvas held before.
    if (canvas.drawImageResource(wallpaperId(mApp.wallpaper()), 0, 0, false) == 0) {
      fillVerticalGradient(canvas, width(), height(), 0xFF203050, 0xFF000000);
    }
    paintFrame(canvas, 0xFFFFFFFF);

    // My Music, Now Playing, Artists, Settings in the interface language.
    const int textIds[] = {2, 3, 5, 1};
    // The same y carries on through the page: four texts of 44 pixels run from 100 to 276, and the
    // language line starts at 276. Another id in the list moves that line down, while the icons
    // and hints below have fixed positions.
    int y = 100;
    canvas.setTextSize(28);
    canvas.setTextColor(0xFFFFE080);
    for (int id : textIds) {
      Rect line(0, y, width(), y + 44);
      canvas.drawTextResource(id, line, kCenteredLine);
      y += 44;
    }
    // The id counts from 0 and is shown from 1, so id 2 reads "3 of 14". It is checked against
    // both ends before it indexes kSamples, and an id outside the range shows "?" as its name.
    const int languageId = zelio::gSessionLocal.getLangId();
    wchar_t language[64];
    swprintf(
        language, std::size(language), L"Interface language %d of 14: %ls", languageId + 1,
        languageId >= 0 && languageId < zelio::kLanguageCount ? kSamples[languageId].name : L"?");
    drawLine(canvas, language, 20, 0xFFC0C0C0, Rect(0, y, width(), y + 30), kCenteredLine);

    // Previous, play, next as the player shows them.
    canvas.drawImageResource(2092, 60, 400, true);
    canvas.drawImageResource(2097, 190, 396, true);
    canvas.drawImageResource(2095, 327, 400, true);

    drawLine(canvas, L"Swipe left or right for the other screens", 20, 0xFFFFFFFF,
             Rect(0, 540, width(), 570), kCenteredLine);
    drawLine(canvas, L"Keys: - + language, prev next screen,", 20, 0xFFD0D0D0,
             Rect(0, 575, width(), 605), kCenteredLine);
    drawLine(canvas, L"play wallpaper, power screen off", 20, 0xFFD0D0D0,
             Rect(0, 605, width(), 635), kCenteredLine);

    wchar_t key[96] = L"No key pressed yet";
    // Key code 0 stands for no key so far, and the initial text then remains.
    if (mApp.lastKey() != 0) {
      // In a wide format %s takes a narrow string and %ls a wide one, which is why the key name
      // and the language name above use different specifiers.
      swprintf(key, std::size(key), L"Last key %u: %s", mApp.lastKey(), keyName(mApp.lastKey()));
    }
    drawLine(canvas, key, 20, 0xFF80FF80, Rect(0, 650, width(), 680), kCenteredLine);
  }
};

// ---------------------------------------------------------------------------------------

class LanguageScreen : public DemoScreen {
 public:
  explicit LanguageScreen(DemoApp& app) : DemoScreen(app, L"Languages") {}

 protected:
  void paint(Canvas& canvas) override {
    fillVerticalGradient(canvas, width(), height(), 0xFF102040, 0xFF050510);
    paintFrame(canvas, 0xFFFFFFFF);
    const int current = zelio::gSessionLocal.getLangId();
    Rect clip(0, 0, width(), height());
    int y = 80;
    // Rows are 49 pixels apart but the highlight is 48 high, which leaves a one-pixel gap.
    // Starting at 80, the fourteenth row lies at 80 + 13 * 49 = 717 and ends at 765.
    for (int i = 0; i < zelio::kLanguageCount; ++i, y += 49) {
      // The highlight has to be filled before the two texts of its row, or it would cover them.
      if (i == current) {
        Rect band(0, y, width(), y + 48);
        canvas.fillRectColor(clip, band, 0xFF304878);
      }
      drawLine(canvas, kSamples[i].name, 16, 0xFFFFC040, Rect(16, y, width() - 16, y + 18),
               kLeftLine);
      drawLine(canvas, kSamples[i].line, 24, 0xFFFFFFFF, Rect(16, y + 18, width() - 8, y + 48),
               kLeftLine);
    }
  }
};

// ---------------------------------------------------------------------------------------

struct ImageRow {
  int top;     // row top
  int cell;    // cell width
  int height;  // room for the tallest image
  // Entries left out of an initializer are zero, so a row with fewer than eight ids ends by
  // itself; a full row of eight is ended by the count limit in paint().
  int ids[8];  // 0 ends the row
};

constexpr ImageRow kImageRows[] = {
    {76, 120, 80, {2065, 2067, 2069, 2072}},   {176, 120, 80, {2074, 2076, 2078, 2112}},
    {276, 120, 80, {2114, 2116, 2118, 2120}},  {376, 120, 80, {2122, 2126, 2130, 2137}},
    {478, 120, 46, {2081, 2082, 2083, 2084}},  {546, 80, 20, {2298, 2301, 2303, 2305, 2308, 2309}},
    {588, 120, 100, {2092, 2097, 2095, 2086}},
};

class ImageScreen : public DemoScreen {
 public:
  explicit ImageScreen(DemoApp& app) : DemoScreen(app, L"Resource images") {}

 protected:
  void paint(Canvas& canvas) override {
    fillVerticalGradient(canvas, width(), height(), 0xFF283028, 0xFF080808);
    paintFrame(canvas, 0xFFFFFFFF);
    for (const ImageRow& row : kImageRows) {
      int count = 0;
      while (count < 8 && row.ids[count] != 0) ++count;
      // Centres the row as a whole: four cells of 120 take 480 pixels, so a page 480 wide gives
      // left = 0, and three such cells would start at 60.
      const int left = (width() - count * row.cell) / 2;
      for (int i = 0; i < count; ++i) {
        const int id = row.ids[i];
        const int cellLeft = left + i * row.cell;
        int w = 0;
        int h = 0;
        imageSize(id, w, h);
        // Centres the image in its cell by halving the spare room. An image 100 wide in a cell of
        // 120 starts 10 pixels in; one wider than the cell gets a negative offset and spreads
        // equally over both neighbours.
        canvas.drawImageResource(id, cellLeft + (row.cell - w) / 2, row.top + (row.height - h) / 2,
                                 true);
        wchar_t label[8];
        swprintf(label, std::size(label), L"%d", id);
        drawLine(
            canvas, label, 12, 0xFFB0B0B0,
            Rect(cellLeft, row.top + row.height, cellLeft + row.cell, row.top + row.height + 16),
            kCenteredLine);
      }
    }
  }

 private:
  // Size of a resource image from its header (0 x 0 when it is missing).
  static void imageSize(int id, int& width, int& height) {
    // The load call wants room for the pixels although just the header is used here. The buffer is
    // static so that it is allocated once and not for every image on every paint, and all calls
    // share it.
    static std::vector<unsigned char> buffer(zelio::kImageBufferBytes);
    zelio::RESOURCEIMAGE_HEADER header{};
    if (zelio::gSessionLocal.mResource.loatBitmap(id, &header, buffer.data(),
                                                  static_cast<int>(buffer.size())) > 0) {
      width = header.m_iWidth;
      height = header.m_iHeight;
    } else {
      width = height = 0;
    }
  }
};

// ---------------------------------------------------------------------------------------

// A strip above every screen naming the last key; it hides itself after a while.
class KeyBanner : public zelio::View {
 public:
  // The view starts hidden. Its rectangle comes from a static function because the base class is
  // constructed before any member of this object exists.
  explicit KeyBanner(DemoApp& app)
      : View(L"key banner", nullptr, &bannerRect(), zelio::VS_TOPMOST, zelio::VIEW_SHOW_HIDE),
        mApp(app) {}

  // Showing the banner again while it is visible restarts the countdown, so a run of key presses
  // keeps it up until 2.5 seconds after the last one. Hiding cancels the timer, which makes it
  // fire once per showing.
  int onShow(int show) override {
    if (show == zelio::VIEW_SHOW_HIDE) {
      invalidateRect(nullptr);  // the screen below is drawn again
      killTimer(kHideTimer);
    } else {
      killTimer(kHideTimer);
      setTimer(kHideTimer, kShowMs);
    }
    View::onShow(show);
    return 0;
  }

  int onTimer(uint32_t id) override {
    if (id == kHideTimer) onShow(zelio::VIEW_SHOW_HIDE);
    return 0;
  }

  int onDraw() override {
    zelio::Bitmap* bitmap = mSurfaceEngine->getDrawBitmap(width(), height());
    if (bitmap == nullptr) return 0;
    // The session's canvas mutex is held from here to the end of the function, through the drawing
    // and the texture creation. The early return above happens before it is taken.
    zelio::AutoLock lock(zelio::gSessionLocal.mCanvasMutex);
    mCanvas.renew(nullptr);
    mCanvas.select(bitmap);
    mCanvas.mViewRect.set(0, 0, width(), height());
    Rect clip(0, 0, width(), height());
    Rect all(0, 0, width(), height());
    // The border is made by two fills: white over everything, then the dark colour inset by 2
    // pixels on each side.
    mCanvas.fillRectColor(clip, all, 0xFFFFFFFF);
    Rect inner(2, 2, width() - 2, height() - 2);
    mCanvas.fillRectColor(clip, inner, 0xFF1A1A60);
    mCanvas.setBkMode(zelio::TEXT_BK_TRANSPARENT);
    wchar_t text[96];
    swprintf(text, std::size(text), L"Key %u \u00b7 %s", mApp.lastKey(), keyName(mApp.lastKey()));
    drawLine(mCanvas, text, 20, 0xFFFFFFFF, Rect(0, 0, width(), height()), kCenteredLine);
    // The texture is made from the finished bitmap, so anything drawn after this call would be
    // missing from it.
    mTexture.create(*bitmap);
    return 0;
  }

 private:
  static constexpr uint32_t kHideTimer = 1;
  static constexpr uint32_t kShowMs = 2500;
  static const Rect& bannerRect() {
    static const Rect rect(16, 690, 464, 750);
    return rect;
  }
  DemoApp& mApp;
};

}  // namespace

std::unique_ptr<DemoScreen> makeWelcomeScreen(DemoApp& app) {
  return std::make_unique<WelcomeScreen>(app);
}
std::unique_ptr<DemoScreen> makeLanguageScreen(DemoApp& app) {
  return std::make_unique<LanguageScreen>(app);
}
std::unique_ptr<DemoScreen> makeImageScreen(DemoApp& app) {
  return std::make_unique<ImageScreen>(app);
}
std::unique_ptr<zelio::View> makeKeyBanner(DemoApp& app) {
  return std::make_unique<KeyBanner>(app);
}

}  // namespace demo
