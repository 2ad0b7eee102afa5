// Image lists: rows of equal-sized pictures with a transparency mask, drawn with the ILD_ styles,
// icons made from them, and the one drag image of the desktop. The values are those Win32
// documents.
#pragma once

#include "platform/user/WinUser.h"

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u
#endif

struct IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Changes the size of the pictures; the list is emptied.
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Cuts the bitmap into pictures of the list's width (left to right). The mask bitmap, when given,
// is white where the picture is transparent; AddMasked takes the pixels of one colour instead.
// Both return the index of the first picture added, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// Index -1 removes every picture.
BOOL ImageList_Remove(HIMAGELIST list, int index);
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);

// Draws picture `index` at (x, y). ILD_TRANSPARENT (or a list background of CLR_NONE) leaves the
// masked pixels alone, otherwise they take the list's background colour; ILD_BLEND25/50 mix the
// picture with the selection colour (or `foreground`); ILD_MASK draws the mask in black and white.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// As Draw, limited to dx by dy pixels (0: the whole picture), with the background colour
// `background` (CLR_DEFAULT: the list's, CLR_NONE: transparent) and the blend colour `foreground`
// (CLR_DEFAULT: the selection colour).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style);

// Icons: a picture of a list as a handle of its own, and back.
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// Replaces picture `index` with the icon (-1: appends it); the index, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }

// Dragging a picture over the screen. BeginDrag copies picture `index` and its hot spot; the
// picture shows on DragEnter at (x, y) of `lock`'s window rectangle (the desktop: the screen) and
// follows DragMove; DragShowNolock hides or shows it; DragLeave hides it; EndDrag ends the drag.
BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();
// The list being dragged (null when none), with the drag position and the hot spot. The picture
// shows in a top-most window of the class "MontaroDragImage".
HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot);
