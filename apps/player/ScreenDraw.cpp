/*
 * Draws the shared background, frames and fills for the player's screens, taking the wallpaper
 * choice from gPlayer at each call.
 */
#include "ScreenDraw.h"

#include "BitmapFactory.h"
#include "Player.h"
#include "canvas/Brush.h"

namespace zelio {

void drawScreenWallpaper(Canvas& canvas) {
  if (gPlayer.WallPaperID != WALLPAPER_USER) {
    canvas.drawImageResource(gPlayer.WallPaperID, 0, 0, true);
  } else {
    Environment::drawWallpaper(canvas);
  }
}

void frameRectColor(Canvas& canvas, const Rect& rect, COLORREF colour) {
  Brush brush;
  brush.set(0, colour, 0);
  Rect frame = rect;
  canvas.frameRect(frame, brush);
}

void fillRectColor(Canvas& canvas, const Rect& rect, COLORREF colour) {
  Rect clip;
  // Without a clip rectangle there is nothing to bound the fill, so nothing is drawn.
  if (!canvas.getClipRect(clip)) return;
  Rect area = rect;
  canvas.fillRectColor(clip, area, colour);
}

}  // namespace zelio
