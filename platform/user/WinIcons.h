// Icons and cursors of the program's own: made from bitmaps (CreateIconIndirect) or read from
// icon, cursor and animated cursor files and from PNG or BMP pictures (LoadImage with
// LR_LOADFROMFILE, LoadCursorFromFile), or from the ICON and CURSOR images of a resource module
// (LoadIcon, LoadCursor, LoadImage). An icon handle is also a cursor handle, as on Windows.
//
// Drawing follows Windows: a picture whose pixels carry alpha is blended over the target; any
// other is drawn through its AND mask and then its colour rows with XOR, so that a mask pixel
// with a black colour shows the target and one with another colour inverts it.
//
// What it lacks: the system's own icons (LoadIcon with a null module and an IDI_ id gives null),
// LR_SHARED caching (every load makes a handle of its own) and icon resources of other programs.
#pragma once

#include "platform/base/WinTypes.h"

struct ICONINFO {
  BOOL fIcon;  // TRUE for an icon, FALSE for a cursor
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // the AND mask; twice as high when hbmColor is null (mask above, XOR below)
  HBITMAP hbmColor;  // the colour rows (32-bit, with alpha when the picture has it), or null
};
typedef ICONINFO* PICONINFO;

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008

// A new icon (fIcon) or cursor from a mask and colour bitmap, which stay the caller's; null for a
// missing mask or a size that the two bitmaps do not share.
HICON CreateIconIndirect(PICONINFO info);
// New copies of the icon's mask and colour bitmaps (the caller deletes them) and its hot spot.
BOOL GetIconInfo(HICON icon, PICONINFO info);
HICON CopyIcon(HICON icon);
inline HCURSOR CopyCursor(HCURSOR cursor) { return CopyIcon(cursor); }
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// Width and height of the icon's first picture.
BOOL GetIconSize(HICON icon, int* cx, int* cy);
// Draws the icon at (x, y) in cx x cy (0: its own size, or the system size with DI_DEFAULTSIZE;
// at most 2048 pixels a side);
// `step` picks the picture of an animated cursor (FALSE past its last step) and is ignored for
// others; a brush first fills the area.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);
inline BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

// IMAGE_ICON and IMAGE_CURSOR from a file (LR_LOADFROMFILE; `name` is its path) or from the ICON
// or CURSOR image `name` of a resource module (null: the built-in module), in cx x cy (0: the
// picture's own size, or the system size with LR_DEFAULTSIZE). Null when there is no such file or
// image, or it cannot be read, and for IMAGE_BITMAP, which no caller here asks for.
HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
inline HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  return LoadImage(instance, name, type, cx, cy, flags);
}
// The ICON image of a resource module at the system icon size; null for the system's icons.
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
inline HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return LoadIcon(instance, name); }
// A cursor from a .cur, .ani or .ico file at the system cursor size.
HCURSOR LoadCursorFromFile(LPCSTR path);
inline HCURSOR LoadCursorFromFileA(LPCSTR path) { return LoadCursorFromFile(path); }
