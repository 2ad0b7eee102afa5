// CGdiplusDrawing: static GDI+ drawing helpers of the foundation library. The shape side fills and
// outlines the numbered shapes (ShapeKind); the image side loads, saves and converts pictures,
// finds encoders by MIME type, rotates, resizes, fades and brightens bitmaps, copies and compares
// raw pixels, and parses point lists. CGdiplusDrawing2 carries the two image operations that the
// media layer calls with plain character paths.
#pragma once

#include "platform/base/base.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CWnd.h"

class CGdiplusDrawing {
 public:
  CGdiplusDrawing() = default;
  virtual ~CGdiplusDrawing() = default;

  // ---- Shapes and fills ----

  // Fills the shape of that kind inside the rectangle (X, Y, Width, Height) with the caller's
  // brush; polygons with the fill mode. The rectangle is only read. Kinds without a fill of their
  // own, and kinds outside 0..24, draw nothing.
  static void FillShape(Gdiplus::Graphics* target, Gdiplus::Brush* brush, Gdiplus::FillMode fillMode,
                        Gdiplus::Rect* rect, int kind);
  // Outlines the shape of that kind on the DC that `dc` points to, with an opaque pen of the
  // colour and width (nothing when the width is below 1). Kinds 17 to 20 leave the caller's
  // rectangle set to their head rectangle. The ignored arguments keep their places.
  static void DrawShapeOutline(HDC* dc, COLORREF lineColor, int unused1, int lineWidth, int unused2, int unused3,
                               int kind, CRect* rect);
  // A row of bars standing on `bottom`, each `stepHeight` taller than the one before (the first
  // has no height), `barWidth` wide and `gap` apart, each filled with a vertical gradient, clipped
  // to (left, top, right, bottom). The DC is left without a clip region.
  static void DrawLevelBars(CDC* target, int left, int top, int right, int bottom, int barWidth, int gap,
                            int stepHeight, Gdiplus::Color topColor, Gdiplus::Color bottomColor);
  // A vertical gradient over the rectangle, clipped to its rounded shape (6 x 6 corners). The DC
  // is left without a clip region.
  static void FillRoundRectGradient(CDC* target, CRect* rect, Gdiplus::Color topColor, Gdiplus::Color bottomColor);
  static void FillRoundRectGradientTwin(CDC* target, CRect* rect, Gdiplus::Color topColor, Gdiplus::Color bottomColor);
  static void FillRoundRectGradientRef(CDC* target, CRect* rect, Gdiplus::Color& topColor, Gdiplus::Color& bottomColor);
  // The rounded rectangle filled with the colour, then the text on one line, vertically centred.
  static void FillRoundRectWithText(CDC* target, CRect* rect, CString text, Gdiplus::Color fillColor,
                                    COLORREF textColor);
  // A grey rounded box with white text and a small triangle pointing down near its right edge.
  static void DrawDropDownBox(CDC* target, CRect* rect, CString text, Gdiplus::Color arrowColor);
  // The square of side `size` centred on the middle of one edge (0 top, 1 bottom, 2 left,
  // 3 right) of the rectangle; an empty rectangle for other edges.
  static CRect GetEdgeHandleRect(CRect* rect, int size, int edge);
  // Gives the window a rounded shape: the rounded rectangle (L + 1, T + 1, R, B) of its client
  // rectangle with 10 x 10 corners becomes its window region (which the window then owns).
  static void SetRoundWindowRegion(CWnd* window);

  // ---- Images ----

  // A new picture from the file (the caller deletes it). Never null for lack of a file: a missing
  // or unreadable file gives an object whose status reports the failure and whose size is 0.
  static Gdiplus::Image* LoadImageFile(CString path);
  // Sets *out to a new picture made from the image resource of that id and type (a type name such
  // as "png", or RT_BITMAP) of the program's own module, or to null. 1 when the resource was found
  // and its file read; 0 when there is no such resource or its file cannot be read. A picture that
  // cannot be decoded still gives 1, with a failed status (null for RT_BITMAP).
  static int LoadImageFromResource(UINT id, LPCSTR type, Gdiplus::Bitmap** out);
  // The index of the first encoder whose MIME type equals the text exactly, with its class id in
  // *out; -1 when there is none (*out untouched).
  static int FindEncoderClsid(const WCHAR* mimeType, CLSID* out);
  // The class id of the encoder for the MIME type: the caller's text is lower-cased in place,
  // then "image/jpg" is taken as "image/jpeg" (the caller's text keeps "image/jpg"). An id that
  // names no encoder when nothing matches, so that a save with it fails. A constant text (a
  // literal) is matched through a lower-cased copy.
  static CLSID GetEncoderClsidForMime(char* mimeType);
  static CLSID GetEncoderClsidForMime(const char* mimeType);
  // Saves with the encoder of the MIME type (a writable MIME text is lower-cased in place); 1 when
  // the file was written, 0 otherwise (no encoder, a path that cannot be written, no picture). An
  // existing file is only replaced once the new one is complete.
  static int SaveImageAs(Gdiplus::Image* image, char* mimeType, CString path);
  static int SaveImageAs(Gdiplus::Image* image, const char* mimeType, CString path);
  static int SaveImageAs(Gdiplus::Image* image, char* mimeType, const char* path);
  static int SaveImageAs(Gdiplus::Image* image, const char* mimeType, const char* path);
  // Loads the source, keeps its bottom-right width x height part (the whole picture when both are
  // below 1) and saves it with the encoder of the MIME type (lower-cased in place when writable);
  // 1 when the file was written, else 0.
  static int ConvertImageFile(const char* sourcePath, const char* destPath, char* mimeType, int width, int height);
  static int ConvertImageFile(const char* sourcePath, const char* destPath, const char* mimeType, int width,
                              int height);
  // Draws the whole picture scaled into (x, y, width, height) of the DC; nothing for no picture.
  static void DrawImageOnDC(HDC dc, Gdiplus::Image* image, int x, int y, int width, int height);
  // Redraws the bitmap in place turned by the angle (clockwise on screen) about the centre;
  // uncovered pixels become opaque black, the size stays.
  static void RotateBitmap(Gdiplus::Bitmap* bitmap, float centerX, float centerY, float degrees);
  // A new bitmap of width x height with the source drawn into it with high-quality bicubic
  // interpolation (null when it cannot be made); *out is left alone for a null source.
  static void ResizeImage(Gdiplus::Image* source, int width, int height, Gdiplus::Bitmap** out);
  // Gives every opaque pixel (alpha 254 or 255) the alpha of 100 - percent; others keep theirs.
  static void SetBitmapTransparency(Gdiplus::Bitmap* bitmap, int percent);
  // Adds delta to red, green and blue of every pixel, kept within minimum..maximum.
  static void AdjustBitmapBrightness(Gdiplus::Bitmap* bitmap, int delta, int minimum, int maximum);
  // Copies the whole bitmap, converted to the format, into data's buffer with rows padded to 32
  // bits (data->Stride is set). A null data->Scan0 gets a new block of height x stride bytes that
  // the caller frees with delete[]. 1 on success; 0 when the pixels cannot be read (a block made
  // here is then freed again and Scan0 is null).
  static int CopyBitmapPixels(Gdiplus::Bitmap* bitmap, Gdiplus::PixelFormat format, Gdiplus::BitmapData* data);
  // memcmp of the caller's pixels against the first width x height x 3 bytes of the bitmap's own
  // pixel rows (0 when equal); non-zero when the bitmap cannot be read.
  static int CompareBitmapPixels(Gdiplus::Bitmap* bitmap, const void* pixels);
  // Reads pairs of numbers from the text into a new array (*points, freed with delete[]) and sets
  // *count. Mode 0: absolute points moved by (dx, dy); 1: each point relative to the one before;
  // 2: x relative to the point before, y relative to the first point.
  static void ParsePointList(CString text, CString separator, float dx, float dy, int mode, Gdiplus::PointF** points,
                             int* count);

  // ---- Image helpers that nothing calls ----
  // LoadImageFromResource, except that *out is left as it was when the resource is missing or
  // cannot be read; a picture made from the resource bytes reads them from a stream that owns a
  // copy of them.
  static int LoadImageFromResourceStream(UINT id, LPCSTR type, Gdiplus::Bitmap** out);
  // Asks for a destination with the save dialog (BMP, GIF, JPEG, Exif, PNG and TIFF patterns) and
  // converts the source picture to it with the encoder named by the chosen name's extension
  // ("image/" and the text after its last dot). Returns 1 in every case.
  static int SaveImageFileAsDialog(CString sourcePath);
  // Members kept for callers of the class that do nothing but return 1; the first visits every
  // pixel of the bitmap without changing it.
  static int VisitBitmapPixels(Gdiplus::Bitmap* bitmap);
  static int NoOpWithImage(Gdiplus::Image* image);
  static int NoOpWithPath(CString path);
  static Gdiplus::Status DrawImageOnGraphics(Gdiplus::Graphics* g, Gdiplus::Image* image, int x, int y, int width,
                                             int height);
  static void DrawBitmapOverItself(Gdiplus::Bitmap* bitmap, int percent);
  static int SaveHBitmapWithEncoder(HBITMAP* bitmap, HPALETTE* palette, const char* path, CLSID encoder, int width,
                                    int height);
  static int SaveHBitmapAs(HBITMAP* bitmap, HPALETTE* palette, const char* path, char* mimeType, int width, int height);
  static int SaveHBitmapAs(HBITMAP* bitmap, HPALETTE* palette, const char* path, const char* mimeType, int width,
                           int height);
  static int RotateImageToFit(Gdiplus::Image* image, float degrees);
};

// The largest rectangle of the proportions of `width` x `height` that fits `box`, centred in it;
// `box` itself when either size is not above 0.
Gdiplus::RectF FitPictureInto(const Gdiplus::RectF& box, float width, float height);

class CGdiplusDrawing2 {
 public:
  static int SaveImageAs(Gdiplus::Image* image, const char* mimeType, const char* path) {
    return CGdiplusDrawing::SaveImageAs(image, mimeType, path);
  }
  static void ResizeImage(Gdiplus::Image* source, int width, int height, Gdiplus::Bitmap** out) {
    CGdiplusDrawing::ResizeImage(source, width, height, out);
  }
};
