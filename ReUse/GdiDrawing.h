// CGdiDrawing: static GDI drawing helpers of the foundation library (shapes and fills, bitmaps,
// screen capture, .bmp files) and the frame difference coder of the recording format.
#pragma once

#include <cstdio>

#include "platform/base/base.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CGdiObject.h"

// The shapes DrawShape draws inside a rectangle.
enum ShapeKind {
  SHAPE_RECTANGLE = 0,
  SHAPE_ROUNDRECT = 1,
  SHAPE_FLAT_RECTANGLE = 2,
  SHAPE_FLAT_ROUNDRECT = 3,
  SHAPE_TRIANGLE_LEFT = 4,
  SHAPE_TRIANGLE_RIGHT = 5,
  SHAPE_TRIANGLE_UP = 6,
  SHAPE_TRIANGLE_DOWN = 7,
  SHAPE_OCTAGON = 8,
  SHAPE_DIAMOND = 9,
  SHAPE_PENTAGON = 10,
  SHAPE_HEXAGON = 11,
  SHAPE_ELLIPSE = 12,
  SHAPE_FLAT_ELLIPSE = 13,
  SHAPE_THREE_RINGS = 14,
  SHAPE_SQUARE_DIAMOND = 15,
  SHAPE_PLUS = 16,
  SHAPE_ARROW_LEFT = 17,
  SHAPE_ARROW_RIGHT = 18,
  SHAPE_ARROW_UP = 19,
  SHAPE_ARROW_DOWN = 20,
  SHAPE_ARROW_TOPLEFT = 21,
  SHAPE_FLOWER = 22,
  SHAPE_NOTCH_LEFT = 23,
  SHAPE_NOTCH_RIGHT = 24,
};

class CGdiDrawing {
 public:
  virtual ~CGdiDrawing() = default;

  // ---- Shapes, fills, bitmaps, screen capture and .bmp files ----

  // Shapes and fills.
  static void DrawShape(CDC* pDC, COLORREF lineColor, COLORREF fillColor, int kind, CRect* rect);
  static void DrawShadedRectWithFloor(CDC* pDC, CRect* rect, int direction, int red, int blue, int green, int step,
                                      int minRed, int minBlue, int minGreen);
  static void DrawShadedRect(CDC* pDC, CRect* rect, int direction, int red, int blue, int green, int step);
  static void DrawShadedRoundRect(CDC* pDC, CRect* rect, int direction, int radius, int red, int blue, int green,
                                  int step, int minRed, int minBlue, int minGreen);
  static void DrawRectOutline(CDC* pDC, CRect* rect);
  static void FillRectAlpha(CDC* pDC, CRect* rect, COLORREF color, int alpha);
  static int DeleteGdiObjects(CArray<HGDIOBJ, HGDIOBJ>& objects);
  static void DrawPolygon(CDC* pDC, COLORREF lineColor, COLORREF fillColor, POINT* points, int count);
  static HPALETTE CreateGradientPalette(int colorFlags);
  static void DrawGradientBands(HDC hdc, RECT* rect, int steps, int direction, int colorFlags, COLORREF color);
  static void DrawGradientBandsPlain(HDC hdc, RECT* rect, int steps, int direction, int colorFlags);
  static void DrawGradientBandsWithPalette(HDC hdc, RECT* rect, int steps, int direction, int colorFlags,
                                           COLORREF color);
  static void DrawGradientBandsWithPalettePlain(HDC hdc, RECT* rect, int steps, int direction, int colorFlags);
  static void AddEdgeNoise(CDC* pDC, CRect* rect);
  static void AddNoise(CDC* pDC, CRect* rect, int amount);
  static void CopyCellsReverse(CDC* pDC, CRect* rect, int x, int y, int cellSize);
  static void DrawDotGrid(CDC* pDC, CRect* rect, int dotSize, int columns, int rows);

  // Bitmaps.
  static void DrawBitmap(HBITMAP bitmap, HDC hdc, CRect* area, BOOL stretch);
  static void StretchBitmap(HBITMAP bitmap, HDC hdc, CRect* area);
  static void DrawBitmapTransparent(HBITMAP bitmap, HDC hdc, CRect* area);
  static HBITMAP CopyDCToBitmap(HDC* source, CRect* rect, BOOL as24Bit);
  static HBITMAP CaptureScreen(RECT* screenRect, BOOL withCursor);
  static HBITMAP CropBitmap(HBITMAP bitmap, RECT* rect);
  // Without `toClipboard`: CaptureScreen without the cursor. With it: the rectangle's part of the
  // given bitmap (a blank picture when none is given), a copy of which goes on the clipboard as
  // CF_BITMAP; the bitmap returned stays the caller's.
  static HBITMAP CaptureToClipboard(CBitmap* bitmap, RECT* rect, BOOL toClipboard);
  // Empties the clipboard and places the bitmap on it as CF_BITMAP (the clipboard owns it then);
  // 0 when the clipboard cannot be opened, else 1.
  static int PutBitmapOnClipboard(HBITMAP bitmap);
  static int BitmapToDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, BYTE** block, HGLOBAL* blockHandle);
  // The .bmp writers return 0 when the file cannot be made or a write fails.
  static int WriteBitmapToBmpFile(HBITMAP bitmap, FILE* file);
  static int WriteBitmapToBmpFileAtDepth(HBITMAP bitmap, FILE* file, int depth);
  static int SaveBitmapToBmpFile(HBITMAP bitmap, LPCTSTR path);
  static int SaveBitmapToBmpFileAtDepth(HBITMAP bitmap, LPCTSTR path, int depth);
  static int WritePixelsToBmpFile(LPCTSTR path, int width, int height, int bitsPerPixel, const BYTE* pixels, int size);
  static int AppendBitmapToBmpFile(HBITMAP bitmap, LPCTSTR path);
  static int AppendBitmapRecord(LPCTSTR path, HBITMAP* bitmap);
  static int SaveScreenToBmpFile(int width, int height, LPCTSTR path);
  static int CompareBitmapsByFile(HBITMAP first, HBITMAP second, LPCTSTR text);
  static int FadeBitmap(HDC* target, HBITMAP bitmap, BOOL fadeIn, int delayMs, float step);
  static void DrawBitmapDimmed(HDC* target, HBITMAP bitmap, int* level);
  static void FadeBitmapAlpha(CDC* target, HBITMAP* bitmap, BOOL fadeIn, int delayMs, float step);
  static void DrawTransparent(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, COLORREF transparent);

  // Icons. IconToBitmap: a new bitmap compatible with the screen, square with the side of the
  // icon's mask width, holding the icon's mask ANDed in and then its colour rows (the lower half
  // of the mask for a monochrome icon) XORed over black, so transparent parts are black; null for
  // a null icon. IconToBmpBytes: the same composition on white as a .bmp file image at the
  // display's depth, of which at most *size bytes are copied to `bytes` (*size then holds the
  // number copied); 0 for a null icon or buffer, else 1. DumpIconToFile: that .bmp written to
  // "IconDump.bmp" in the program's folder, for looking at an icon while debugging; 1 when
  // written.
  static HBITMAP IconToBitmap(HICON icon);
  static int IconToBmpBytes(HICON icon, int* size, BYTE* bytes);
  static int DumpIconToFile(HICON icon);
  // Members kept for callers of the class that do nothing but return 1.
  static int NoOpWithPath(LPCTSTR path);
  static int NoOpWithValues(int first, int second, int third, int fourth, int fifth);

  // The colour depth of .bmp files and DIBs written "at the display's depth": 1, 4, 8 or 24.
  static int DisplayDepth();

  // ---- Frame difference coding (GdiDrawingDiff.cpp) ----
  // A change list (FrameDiff) is a run of entries laid end to end, little-endian, in increasing
  // offset order. Two-level entries (sub-block count 2 or more, the form recordings store): int32
  // offset into the frame, int32 length n, then the n bytes of the new frame. Single-level entries
  // (sub-block count below 2, and the two older coders): int32 offset, then the bytes of the
  // piece, whose size the reader must know. The reported length of a change list is the bytes of
  // its entries plus one (a trailing zero byte that belongs to no entry), or 0 when nothing
  // differs.

  // Codes the difference of current against reference (both total bytes) into out. The frame is
  // cut into `blocks` blocks (the last one takes the rest); a differing block is written whole in
  // the single-level form, or cut into `subBlocks` sub-blocks (the last one takes the rest) whose
  // differing ones are written in the two-level form. Gives up (returns 0, *outLength unchanged)
  // once the list reaches 30 % of the frame after any sub-block or 75 % after any block, when an
  // entry would not fit in outCapacity bytes (when outCapacity is 0 or more), or for a null
  // pointer, a total below 1 or a block count below 1. Else returns 1 with the reported length
  // in *outLength (0 for equal frames).
  static int DiffFrameBuffers(int total, const BYTE* reference, const BYTE* current, int blocks, int subBlocks,
                              BYTE* out, int* outLength, int outCapacity = -1);

  // Rebuilds a frame from its key frame and a two-level change list of diffLength bytes: copies
  // the total bytes of reference into out (out may be reference itself) and then copies every
  // entry's bytes to its offset, while 8 or more bytes of the list remain. Returns 1; returns 0,
  // writing nothing, when an entry runs past the end of the list or outside the frame, or for a
  // null pointer or a negative size.
  static int ApplyFrameDiff(int total, const BYTE* reference, const BYTE* diff, int diffLength, BYTE* out);

  // Compares the two halves of the range [offset, offset + size) of the two frames (the first
  // half takes the odd byte); a differing half longer than minSize (at least 1) is searched the
  // same way, a shorter one is written as a single-level entry. *written counts the bytes
  // written to out so far and grows by each entry. The bytes written never exceed the size of
  // the range plus 4 per entry.
  static void DiffFrameRangeRecursive(const BYTE* reference, const BYTE* current, int offset, int size, int minSize,
                                      BYTE* out, int* written);

  // The same search over the whole frame, made level by level instead of by recursion, giving
  // the same entries. Returns 1 with the bytes written in *outLength, or 0 for a null pointer or
  // a total below 1.
  static int DiffFrameBuffersByHalving(int total, const BYTE* reference, const BYTE* current, int minSize, BYTE* out,
                                       int* outLength);
};

// The second drawing class: the same .bmp writers under another name.
class CGdiDrawing2 {
 public:
  virtual ~CGdiDrawing2() = default;
  static int SaveBitmapToBmpFile(HBITMAP bitmap, LPCTSTR path) {
    return CGdiDrawing::SaveBitmapToBmpFile(bitmap, path);
  }
  static int WritePixelsToBmpFile(LPCTSTR path, int width, int height, int bitsPerPixel, const BYTE* pixels, int size) {
    return CGdiDrawing::WritePixelsToBmpFile(path, width, height, bitsPerPixel, pixels, size);
  }
};
