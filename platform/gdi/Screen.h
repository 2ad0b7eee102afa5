// The screen as GDI sees it: the pixels behind the "DISPLAY" device context, its size for
// GetDeviceCaps, and the mouse cursor that screen captures draw. Until the window layer supplies
// the screen, a screen-sized surface of the module's own stands in.
#pragma once

#include "platform/gdi/DcTarget.h"

namespace gdi {

// Size of the stand-in screen surface.
constexpr int kDefaultScreenWidth = 1920;
constexpr int kDefaultScreenHeight = 1080;

// The window layer hands over the screen's pixel store (origin and clip are ignored); the store
// must outlive every "DISPLAY" DC drawn afterwards. A target with no bits goes back to the
// module's own surface.
void SetScreenStore(const DcTarget& screen);
// Width and height of the screen in pixels.
int ScreenWidth();
int ScreenHeight();

// Draws the current mouse cursor into `dc` with its image's top-left corner at (x, y); supplied by
// the window layer, which knows the cursor. FALSE when no painter is installed. The painter takes
// the window layer's state lock to read the cursor: call it between drawing calls, never while
// SharedPixelsMutex (DcTarget.h) is held, as no GDI call does.
using CursorPainter = BOOL (*)(HDC dc, int x, int y);
// The cursor's position in screen coordinates; FALSE when unknown.
using CursorLocator = BOOL (*)(POINT* pos);
void SetCursorSource(CursorLocator locate, CursorPainter paint);
BOOL GetScreenCursorPos(POINT* pos);
BOOL PaintScreenCursor(HDC dc, int x, int y);

}  // namespace gdi
