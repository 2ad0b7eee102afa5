/*
 * Draws shapes, gradients and labelled boxes with GDI+, loads pictures from files and resources,
 * saves them through GDI+ encoders, and changes or compares bitmap pixels. Fills and outlines take
 * their corner points from ShapePolygon; gradient and text boxes set a clip on the DC, draw inside
 * a short-lived Graphics, then clear the clip. Saving turns a MIME type into an encoder CLSID and
 * ends in SaveWithClsid, while whole-bitmap colour changes go through one locked loop in
 * ForEachPixel. GDI+ must be started before these functions run. RotateBitmap alone keeps state
 * between calls, a pixel buffer for each thread.
 */
#include "ReUse/GdiplusDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ReUse/FileManager.h"
#include "platform/res/Resources.h"

using namespace Gdiplus;

namespace {

// The polygon of a polygon kind on the sides (L, T, R, B); false for other kinds. Fractions of
// the width and height are integer divisions.
bool ShapePolygon(int kind, int L, int T, int R, int B, std::vector<Point>* out) {
  // Two thirds are computed as 2 * W / 3, not as twice W / 3, so the rounding differs: for W = 11
  // the points lie at 3 and 7, not 3 and 6.
  int W = R - L, H = B - T;
  switch (kind) {
    case 4: *out = {Point(L, T + H / 2), Point(R, T), Point(R, B)}; return true;
    case 5: *out = {Point(L, T), Point(R, T + H / 2), Point(L, B)}; return true;
    case 6: *out = {Point(L + W / 2, T), Point(R, B), Point(L, B)}; return true;
    case 7: *out = {Point(L, T), Point(R, T), Point(L + W / 2, B)}; return true;
    case 8:
      *out = {Point(L, T + H / 3),     Point(L + W / 3, T),     Point(L + 2 * W / 3, T), Point(R, T + H / 3),
              Point(R, T + 2 * H / 3), Point(L + 2 * W / 3, B), Point(L + W / 3, B),     Point(L, T + 2 * H / 3)};
      return true;
    case 9: *out = {Point(L, T + H / 2), Point(L + W / 2, T), Point(R, T + H / 2), Point(L + W / 2, B)}; return true;
    case 10:
      *out = {Point(L, T + H / 2), Point(L + W / 2, T), Point(R, T + H / 2), Point(R, B), Point(L, B)};
      return true;
    case 11:
      *out = {Point(L, T + H / 2), Point(L + W / 3, T),     Point(L + 2 * W / 3, T),
              Point(R, T + H / 2), Point(L + 2 * W / 3, B), Point(L + W / 3, B)};
      return true;
    // The third point is the centre of the rectangle, which makes this shape and kind 24 concave:
    // a triangle with a notch cut into its base.
    case 23: *out = {Point(L, T + H / 2), Point(R, T), Point(L + W / 2, T + H / 2), Point(R, B)}; return true;
    case 24: *out = {Point(L, T), Point(R, T + H / 2), Point(L, B), Point(L + W / 2, T + H / 2)}; return true;
    default: return false;
  }
}

// The head rectangle of the arrow kinds 17 to 20, and the triangle kind drawn in it.
CRect ArrowHead(int kind, int L, int T, int R, int B) {
  // The head is 6 units deep whatever the size of the rectangle, so in a narrower rectangle it
  // reaches past the opposite side. The default case serves kind 20; callers pass only 17 to 20.
  switch (kind) {
    case 17: return CRect(L, T, L + 6, B);
    case 18: return CRect(R - 6, T, R, B);
    case 19: return CRect(L, T, R, T + 6);
    default: return CRect(L, B - 6, R, B);
  }
}

// A null text becomes an empty string, which SaveWithClsid then refuses as a path.
std::wstring Widen(const char* text) { return CString(text ? text : "").ToWide(); }

// The bottom-right width x height part of a picture (the whole picture when both are below 1),
// or null when the part does not lie inside it.
Bitmap* BottomRightPart(Bitmap* source, int width, int height) {
  int sw = static_cast<int>(source->GetWidth()), sh = static_cast<int>(source->GetHeight());
  // Only when both sizes are below 1 is the whole picture meant. With one of them positive the
  // other goes to Clone as it is, and Clone then fails.
  if (width < 1 && height < 1) {
    width = sw;
    height = sh;
  }
  // An 800 x 600 picture with a wanted part of 200 x 100 is cut from (600, 500). The clone is a
  // new object that the caller must delete.
  return source->Clone(Rect(sw - width, sh - height, width, height), source->GetPixelFormat());
}

// Returns 1 only when GDI+ reports Ok, so an encoder that was not found and a file that cannot be
// written both come back as 0.
int SaveWithClsid(Image* image, const CLSID& clsid, const std::wstring& path) {
  if (!image || path.empty()) return 0;
  return image->Save(path.c_str(), &clsid, nullptr) == Ok ? 1 : 0;
}

}  // namespace

// ---- Shapes and fills ----

void CGdiplusDrawing::FillShape(Graphics* target, Brush* brush, FillMode fillMode, Rect* rect, int kind) {
  if (!target || !brush || !rect) return;
  // The cast turns negative kinds into large numbers, so one comparison rejects values on both
  // sides of the range.
  if (static_cast<unsigned>(kind) > 24) return;
  int L = rect->X, T = rect->Y, R = rect->X + rect->Width, B = rect->Y + rect->Height;
  if (kind == 0 || kind == 2) {
    target->FillRectangle(brush, rect->X, rect->Y, rect->Width, rect->Height);
    return;
  }
  if (kind == 15) kind = 9;  // only the diamond is filled
  // Of an arrow only the head is filled, not the shaft. Kinds 17 to 20 become the triangle kinds 4
  // to 7 by subtracting 13, and the sides shrink to the head rectangle first so that the triangle
  // is built inside it.
  if (kind >= 17 && kind <= 20) {
    CRect head = ArrowHead(kind, L, T, R, B);
    L = head.left;
    T = head.top;
    R = head.right;
    B = head.bottom;
    kind -= 13;
  }
  // Kinds without a polygon, such as the ellipses, the plus and the flower, make ShapePolygon
  // return false, and nothing is filled.
  std::vector<Point> points;
  if (ShapePolygon(kind, L, T, R, B, &points))
    target->FillPolygon(brush, points.data(), static_cast<INT>(points.size()), fillMode);
}

// Draws the outline of a shape with an opaque pen; the unnamed parameters have no effect. Simple
// kinds are drawn and return inside the switch, while kinds that end in a polygon leave it with
// `kind` and the sides set for the ShapePolygon call at the end. For the arrow kinds 17 to 20 the
// caller's rectangle is replaced by the head rectangle.
void CGdiplusDrawing::DrawShapeOutline(HDC* dc, COLORREF lineColor, int, int lineWidth, int, int, int kind,
                                       CRect* rect) {
  if (!dc || !rect) return;
  Graphics g(*dc);
  Color color(255, GetRValue(lineColor), GetGValue(lineColor), GetBValue(lineColor));
  if (static_cast<unsigned>(kind) > 24) return;
  // The three helpers test the line width themselves, so a width of 0 or less draws nothing
  // although the switch still runs, including its change to *rect.
  auto drawRect = [&](int l, int t, int r, int b) {
    if (lineWidth <= 0) return;
    Pen pen(color, static_cast<REAL>(lineWidth));
    g.DrawRectangle(&pen, l, t, r - l, b - t);
  };
  auto drawEllipse = [&](int l, int t, int r, int b) {
    if (lineWidth <= 0) return;
    Pen pen(color, static_cast<REAL>(lineWidth));
    g.DrawEllipse(&pen, l, t, r - l, b - t);
  };
  auto drawPolygon = [&](const std::vector<Point>& pts) {
    if (lineWidth <= 0) return;
    Pen pen(color, static_cast<REAL>(lineWidth));
    g.DrawPolygon(&pen, pts.data(), static_cast<INT>(pts.size()));
  };
  int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
  int W = R - L, H = B - T;
  std::vector<Point> points;
  switch (kind) {
    case 0: drawRect(L, T, R, B); return;
    case 12:
    case 13: drawEllipse(L, T, R, B); return;
    case 14:
      drawEllipse(L, T, R, B);
      drawEllipse(L + 2, T + 2, R - 2, B - 2);
      drawEllipse(L + 4, T + 4, R - 4, B - 4);
      return;
    case 15:
      drawRect(L + W / 6, T + W / 6, R - W / 6, B - W / 6);
      // The rectangle is drawn already; leaving the switch as kind 9 adds the diamond over the
      // full sides.
      kind = 9;
      break;
    case 16:
      drawRect(L, T + H / 4, R, B - H / 4);
      drawRect(L + W / 4, T, R - W / 4, B);
      return;
    case 17:
    case 18:
    case 19:
    case 20: {
      if (kind == 17)
        drawRect(L + 3, T + H / 3, R, B - H / 3);
      else if (kind == 18)
        drawRect(L, T + H / 4, R, B - H / 4);
      else
        drawRect(L + W / 4, T, R - W / 4, B);
      *rect = ArrowHead(kind, L, T, R, B);
      // The sides are read back from *rect, which now holds the head: kind 18 on (0, 0, 40, 20)
      // leaves (34, 0, 40, 20) there. A caller that needs its rectangle afterwards must keep a
      // copy.
      L = rect->left;
      T = rect->top;
      R = rect->right;
      B = rect->bottom;
      kind -= 13;
      break;
    }
    // A slanting band forms the shaft and a triangle in the top left corner the head. On a 40 x 40
    // square at the origin the band is (0,10), (10,0), (40,30), (30,40) and the head (0,0),
    // (20,0), (0,20).
    case 21:
      drawPolygon({Point(L, T + H / 4), Point(L + W / 4, T), Point(R, B - H / 4), Point(R - W / 4, B)});
      drawPolygon({Point(L, T), Point(L + W / 2, T), Point(L, T + H / 2)});
      return;
    // A centre ellipse and four overlapping petals, drawn in the order top, bottom, right, left.
    case 22:
      drawEllipse(L + W / 3, T + H / 3, R - W / 3, B - H / 3);
      drawEllipse(L + W / 4, T, R - W / 4, B - H / 2);
      drawEllipse(L + W / 4, T + H / 2, R - W / 4, B);
      drawEllipse(L + W / 2, T + H / 4, R, B - H / 4);
      drawEllipse(L, T + H / 4, R - W / 2, B - H / 4);
      return;
    default: break;
  }
  // Reached by the plain polygon kinds and by kinds 15 and 17 to 20 after their remapping. Kinds
  // 1, 2 and 3 have neither a case nor a polygon, so they draw nothing.
  if (ShapePolygon(kind, L, T, R, B, &points)) drawPolygon(points);
}

namespace {
// Clips the DC to a GDI region made for the call (replacing any clip) and deletes the region.
void ClipTo(HDC dc, HRGN region) {
  // SelectClipRgn works with a copy of the region, which is why the handle can be deleted at once.
  // A null region, as after a failed creation, removes the clip instead of setting one.
  SelectClipRgn(dc, region);
  DeleteObject(region);
}
}  // namespace

// Draws a rising staircase of bars from left to right, all standing on `bottom`. Bar i is i *
// stepHeight high: with left 0, bottom 100, barWidth 4, gap 2 and stepHeight 3, bar 2 starts at x
// = 12 and covers 94 to 100. The clip cuts off what rises above `top` or passes `right`.
void CGdiplusDrawing::DrawLevelBars(CDC* target, int left, int top, int right, int bottom, int barWidth, int gap,
                                    int stepHeight, Color topColor, Color bottomColor) {
  if (!target) return;
  HDC dc = target->GetSafeHdc();
  ClipTo(dc, CreateRectRgn(left, top, right, bottom));
  {
    // The inner block ends the Graphics before the DC is used through GDI again, because calls of
    // both kinds should not be mixed on one DC while a Graphics is alive.
    Graphics g(dc);
    int pitch = barWidth + gap;
    for (int i = 0;; ++i) {
      int x = left + i * pitch;
      if (x > right) break;
      int height = i * stepHeight;
      Rect bar(x, bottom - height, barWidth, height);
      // Bar 0 has height 0, and a gradient brush cannot be made on an empty rectangle. The brush
      // is made anew for each bar, so every visible bar runs through the full range from topColor
      // to bottomColor.
      if (height > 0 && barWidth > 0) {
        LinearGradientBrush brush(bar, topColor, bottomColor, LinearGradientModeVertical);
        g.FillRectangle(&brush, bar);
      }
      // Bars that do not move right would repeat for ever.
      if (pitch <= 0) break;
    }
  }
  // This leaves the DC without a clip region; one that the caller had selected before the call is
  // not restored.
  SelectClipRgn(dc, nullptr);
}

// The fill is a plain rectangle; the round corners come only from the clip region, whose corner
// ellipses are 6 x 6. The clip must therefore be set before the Graphics is made and removed after
// it has ended.
void CGdiplusDrawing::FillRoundRectGradient(CDC* target, CRect* rect, Color topColor, Color bottomColor) {
  if (!target || !rect) return;
  HDC dc = target->GetSafeHdc();
  ClipTo(dc, CreateRoundRectRgn(rect->left, rect->top, rect->right, rect->bottom, 6, 6));
  {
    Graphics g(dc);
    Rect r(rect->left, rect->top, rect->Width(), rect->Height());
    LinearGradientBrush brush(r, topColor, bottomColor, LinearGradientModeVertical);
    g.FillRectangle(&brush, r);
  }
  SelectClipRgn(dc, nullptr);
}

void CGdiplusDrawing::FillRoundRectGradientTwin(CDC* target, CRect* rect, Color topColor, Color bottomColor) {
  FillRoundRectGradient(target, rect, topColor, bottomColor);
}

// The colours are taken by reference but handed on by value, so the caller's objects stay as they
// are.
void CGdiplusDrawing::FillRoundRectGradientRef(CDC* target, CRect* rect, Color& topColor, Color& bottomColor) {
  FillRoundRectGradient(target, rect, topColor, bottomColor);
}

// Fills a box with rounded corners in one colour and writes the text at its left, centred
// vertically, in the font selected in the DC.
void CGdiplusDrawing::FillRoundRectWithText(CDC* target, CRect* rect, CString text, Color fillColor,
                                            COLORREF textColor) {
  if (!target || !rect) return;
  HDC dc = target->GetSafeHdc();
  ClipTo(dc, CreateRoundRectRgn(rect->left, rect->top, rect->right, rect->bottom, 6, 6));
  {
    Graphics g(dc);
    SolidBrush brush(fillColor);
    g.FillRectangle(&brush, rect->left, rect->top, rect->Width(), rect->Height());
  }
  SelectClipRgn(dc, nullptr);
  // The text is drawn with GDI after the Graphics has ended and the clip is gone; DrawText still
  // cuts it at the rectangle.
  if (text.IsEmpty()) return;
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF oldColor = SetTextColor(dc, textColor);
  RECT r = *rect;
  // DT_VCENTER works only together with DT_SINGLELINE, so line breaks in the text do not start new
  // lines.
  DrawText(dc, text, -1, &r, DT_VCENTER | DT_SINGLELINE);
  // The text colour and background mode go back to what the caller had selected.
  SetTextColor(dc, oldColor);
  SetBkMode(dc, oldMode);
}

// Draws the text box in grey with white text, then adds a triangle pointing down at its right end.
// The box must come first, since its fill would cover the triangle.
void CGdiplusDrawing::DrawDropDownBox(CDC* target, CRect* rect, CString text, Color arrowColor) {
  if (!target || !rect) return;
  FillRoundRectWithText(target, rect, text, Color(255, 180, 180, 180), RGB(255, 255, 255));
  int H = rect->Height(), R = rect->right, T = rect->top;
  // The triangle is equilateral with a third of the box height as its side. For H = 30 the side is
  // 10, the height 8.66 and the inset trunc(21.34 / 2) = 10, so with T = 0 the points are (R-10,
  // 10), (R-15, 18) and (R-20, 10).
  int side = H / 3;
  double height = side * std::sin(3.14159265358979323846 / 3);
  int inset = static_cast<int>(std::trunc((H - height) / 2));
  Point pts[3] = {Point(R - inset, T + inset),
                  Point(R - inset - side / 2, static_cast<int>(std::trunc(T + inset + height))),
                  Point(R - inset - side, T + inset)};
  Graphics g(target->GetSafeHdc());
  SolidBrush brush(arrowColor);
  g.FillPolygon(&brush, pts, 3, FillModeWinding);
}

// Gives a square of side `size` centred on the middle of one edge: 0 top, 1 bottom, 2 left, 3
// right. For the rectangle (0, 0, 100, 50), size 6 and edge 3 it is (97, 22, 103, 28). With an odd
// size the extra unit falls to the right and below. Another edge number or a null rectangle gives
// a default CRect.
CRect CGdiplusDrawing::GetEdgeHandleRect(CRect* rect, int size, int edge) {
  if (!rect) return CRect();
  int W = rect->Width(), H = rect->Height();
  int x, y;
  switch (edge) {
    case 0:
      x = rect->left + W / 2 - size / 2;
      y = rect->top - size / 2;
      break;
    case 1:
      x = rect->left + W / 2 - size / 2;
      y = rect->bottom - size / 2;
      break;
    case 2:
      x = rect->left - size / 2;
      y = rect->top + H / 2 - size / 2;
      break;
    case 3:
      x = rect->right - size / 2;
      y = rect->top + H / 2 - size / 2;
      break;
    default: return CRect();
  }
  return CRect(x, y, x + size, y + size);
}

// ---- Images ----

Image* CGdiplusDrawing::LoadImageFile(CString path) {
  // An unreadable file does not give null but an object whose GetLastStatus is not Ok, so callers
  // have to check both. The caller owns the object.
  std::wstring wide = path.ToWide();
  // Made as a Bitmap, so callers may use it with the bitmap operations.
  return new (std::nothrow) Bitmap(wide.c_str(), FALSE);
}

namespace {

// The resource's picture into *out (see LoadImageFromResource); *out is cleared first only when
// asked.
int LoadResourcePicture(UINT id, LPCSTR type, Bitmap** out, bool clearFirst) {
  // Finds the entry by kind and id, reads its file into memory and decodes it through a stream.
  // Each failure up to the making of the stream returns 0.
  if (!out) return 0;
  if (clearFirst) *out = nullptr;
  res::ImageKind kind;
  if (!res::ImageKindFromType(type, &kind)) return 0;
  // Resource ids are 16 bits wide, so only the low word takes part in the search.
  const res::ImageEntry* entry = res::FindImage(res::BuiltinModule(), LOWORD(id), kind);
  if (!entry) return 0;
  std::ifstream in(entry->path, std::ios::binary);
  if (!in) return 0;
  std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // SHCreateMemStream takes its size as a 32-bit UINT; a larger file would be cut short by the
  // cast.
  if (bytes.size() > 0xFFFFFFFFu) return 0;
  IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
  if (!stream) return 0;
  auto* image = new (std::nothrow) Bitmap(stream, FALSE);
  // The stream has its own copy of the bytes and the Bitmap holds its own reference to the stream,
  // so both the vector and this reference may go.
  stream->Release();
  if (kind == res::ImageKind::Bitmap) {
    // A bitmap resource becomes a copy in its own pixel format.
    if (image && image->GetLastStatus() == Ok)
      *out = image->Clone(Rect(0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())),
                          image->GetPixelFormat());
    delete image;
  } else {
    *out = image;
  }
  // The result is 1 even when the picture could not be decoded. A bitmap resource then leaves *out
  // as it was, and other kinds store an object with a failed status, or null when memory ran out.
  return 1;
}

}  // namespace

// *out is set to null before anything else, so after a return of 0 it is null and not an old
// pointer.
int CGdiplusDrawing::LoadImageFromResource(UINT id, LPCSTR type, Bitmap** out) {
  return LoadResourcePicture(id, type, out, true);
}

// Unlike LoadImageFromResource, this leaves *out untouched on failure, so the caller should set it
// before the call.
int CGdiplusDrawing::LoadImageFromResourceStream(UINT id, LPCSTR type, Bitmap** out) {
  return LoadResourcePicture(id, type, out, false);
}

// Returns the index of the encoder with this MIME type, or -1 with *out unchanged. The comparison
// is case-sensitive, and GDI+ lists its types in lower case.
int CGdiplusDrawing::FindEncoderClsid(const WCHAR* mimeType, CLSID* out) {
  UINT count = 0, size = 0;
  if (GetImageEncodersSize(&count, &size) != Ok || size == 0) return -1;
  // The block must have the size GDI+ reports, not count * sizeof(ImageCodecInfo): the strings
  // that the entries point to lie in the same block. They are valid only while it lives, so the
  // CLSID is copied out.
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]);
  if (!block) return -1;
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(block.get());
  if (GetImageEncoders(count, size, codecs) != Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (mimeType && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
      if (out) *out = codecs[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Finds the encoder for a MIME type in any letter case and writes the lower-case form back into
// the caller's buffer, which must therefore be writable. "image/JPG" becomes "image/jpg" in the
// buffer and is looked up as "image/jpeg".
CLSID CGdiplusDrawing::GetEncoderClsidForMime(char* mimeType) {
  // Lower-cased in the caller's buffer (ASCII letters only: MIME types are ASCII).
  if (mimeType)
    for (char* p = mimeType; *p; ++p)
      if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  CString mime(mimeType ? mimeType : "");
  if (mime == "image/jpg") mime = "image/jpeg";
  CLSID clsid{};
  std::wstring wide = mime.ToWide();
  // Without a matching encoder the result is a zeroed CLSID; the failure shows only when a save is
  // tried with it.
  if (FindEncoderClsid(wide.c_str(), &clsid) < 0) clsid = CLSID{};
  return clsid;
}

// Works on a copy because the other overload writes into its argument. copy.data() is a char*, so
// the call picks that overload and not this one again.
CLSID CGdiplusDrawing::GetEncoderClsidForMime(const char* mimeType) {
  std::string copy(mimeType ? mimeType : "");
  return GetEncoderClsidForMime(copy.data());
}

// The other SaveImageAs overloads end here: they copy a constant MIME type into a writable buffer
// or turn a plain path into a CString. The format follows from mimeType alone, not from the
// extension of the path.
int CGdiplusDrawing::SaveImageAs(Image* image, char* mimeType, CString path) {
  CLSID clsid = GetEncoderClsidForMime(mimeType);
  return SaveWithClsid(image, clsid, path.ToWide());
}

int CGdiplusDrawing::SaveImageAs(Image* image, const char* mimeType, CString path) {
  std::string copy(mimeType ? mimeType : "");
  return SaveImageAs(image, copy.data(), path);
}

int CGdiplusDrawing::SaveImageAs(Image* image, char* mimeType, const char* path) {
  return SaveImageAs(image, mimeType, CString(path ? path : ""));
}

int CGdiplusDrawing::SaveImageAs(Image* image, const char* mimeType, const char* path) {
  return SaveImageAs(image, mimeType, CString(path ? path : ""));
}

int CGdiplusDrawing::ConvertImageFile(const char* sourcePath, const char* destPath, const char* mimeType, int width,
                                      int height) {
  std::string copy(mimeType ? mimeType : "");
  return ConvertImageFile(sourcePath, destPath, copy.data(), width, height);
}

// Reads a picture file and writes it in the format of mimeType. Width and height do not scale:
// they choose the bottom-right part to keep, and two values below 1 keep the whole picture.
int CGdiplusDrawing::ConvertImageFile(const char* sourcePath, const char* destPath, char* mimeType, int width,
                                      int height) {
  CLSID clsid = GetEncoderClsidForMime(mimeType);
  std::wstring source = Widen(sourcePath), dest = Widen(destPath);
  Bitmap bitmap(source.c_str(), FALSE);
  if (bitmap.GetLastStatus() != Ok) return 0;
  std::unique_ptr<Bitmap> part(BottomRightPart(&bitmap, width, height));
  // The part is null when the wanted size does not fit inside the picture, and no file is written
  // then.
  if (!part) return 0;
  return SaveWithClsid(part.get(), clsid, dest);
}

// The picture is stretched to width x height without regard to its proportions.
void CGdiplusDrawing::DrawImageOnDC(HDC dc, Image* image, int x, int y, int width, int height) {
  if (!image) return;
  Graphics g(dc);
  g.DrawImage(image, x, y, width, height);
}

// Turns the picture in place about the given centre, clockwise for positive degrees. The size
// stays the same, so corners turned outside are lost and uncovered areas become black.
void CGdiplusDrawing::RotateBitmap(Bitmap* bitmap, float centerX, float centerY, float degrees) {
  if (!bitmap || !std::isfinite(degrees)) return;
  // Into one turn: 450 -> 90, -90 -> 270, -450 -> 270.
  double a = std::fabs(static_cast<double>(degrees));
  // The whole turns are found from the integer part, while the fraction stays in `angle`: for
  // 450.5, n is 450, k is 360 and the angle 90.5. For -450.5, adding k gives -90.5 and the next
  // step 269.5.
  double n = std::trunc(a);
  double k = n - std::fmod(n, 360.0);
  double angle = degrees;
  if (degrees >= -0.0001f)
    angle -= k;
  else
    angle += k;
  if (angle < 0) angle += 360;
  Matrix m;
  m.RotateAt(static_cast<REAL>(angle), PointF(centerX, centerY));
  int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  // A 32-bit ARGB picture is copied into memory kept from call to call on this thread: fresh
  // memory of a frame's size is mapped page by page as it is first written, which cost more than
  // the drawing.
  thread_local std::vector<uint32_t> scratch;
  std::unique_ptr<Bitmap> copy;
  BitmapData data{};
  Rect all(0, 0, w, h);
  // A separate copy is needed because the bitmap is cleared and drawn over below. Other pixel
  // formats, and a lock that fails, take the Clone path instead.
  if (bitmap->GetPixelFormat() == PixelFormat32bppARGB && w > 0 && h > 0 &&
      bitmap->LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data) == Ok) {
    bool made = true;
    try {
      scratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) {
        // Rows are copied one at a time because the locked stride may differ from w * 4, which is
        // the stride of the scratch buffer.
        std::memcpy(scratch.data() + static_cast<ptrdiff_t>(y) * w,
                    static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                    static_cast<size_t>(w) * 4);
      }
    } catch (const std::bad_alloc&) {
      // With too little memory `copy` stays null, and the function returns further down with the
      // picture unchanged.
      made = false;
    }
    // The lock must be released before a Graphics can draw on the bitmap.
    bitmap->UnlockBits(&data);
    // This Bitmap only points into `scratch` and does not own it. It has to be gone before the
    // buffer is resized again, which holds because `copy` dies with the call.
    if (made)
      copy = std::make_unique<Bitmap>(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE*>(scratch.data()));
  } else {
    copy.reset(bitmap->Clone(Rect(0, 0, w, h), bitmap->GetPixelFormat()));
  }
  if (!copy || copy->GetLastStatus() != Ok) return;
  Graphics g(bitmap);
  // GDI+ cannot draw on some formats, such as indexed ones. Leaving before Clear keeps the picture
  // intact in that case.
  if (g.GetLastStatus() != Ok) return;
  g.Clear(Color(0xFF000000));
  g.SetTransform(&m);
  // The size is given explicitly so that the resolution stored in the picture does not scale it.
  g.DrawImage(copy.get(), 0, 0, w, h);
}

// Hands out a new bitmap of exactly width x height that the caller must delete; proportions are
// not kept. *out is null when the bitmap cannot be made, for example for a size of 0.
void CGdiplusDrawing::ResizeImage(Image* source, int width, int height, Bitmap** out) {
  if (!source || !out) return;
  *out = nullptr;
  Bitmap empty(width, height, source->GetPixelFormat());
  if (empty.GetLastStatus() != Ok) return;
  // A thumbnail copy of the empty bitmap is the picture handed out (always a Bitmap).
  std::unique_ptr<Image> copy(empty.GetThumbnailImage(static_cast<UINT>(width), static_cast<UINT>(height)));
  if (!copy) return;
  Bitmap* result = static_cast<Bitmap*>(copy.get());
  {
    // The block ends the Graphics, and with it the drawing, before the bitmap is handed to the
    // caller.
    Graphics g(result);
    g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    g.DrawImage(source, 0, 0, width, height);
  }
  *out = static_cast<Bitmap*>(copy.release());
}

namespace {
// Runs `change` over every pixel of the bitmap as straight ARGB, through one lock.
template <typename F>
void ForEachPixel(Bitmap* bitmap, F change) {
  if (!bitmap) return;
  Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
  BitmapData data;
  // GDI+ converts to 32-bit ARGB for the lock and back to the bitmap's own format on UnlockBits,
  // so a format without alpha loses the alpha that `change` sets. When the lock fails nothing is
  // changed.
  if (bitmap->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok) return;
  for (UINT y = 0; y < data.Height; ++y) {
    // The stride may be negative, so the row offset is computed as a signed value.
    auto* row = reinterpret_cast<ARGB*>(static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride);
    for (UINT x = 0; x < data.Width; ++x) row[x] = change(row[x]);
  }
  bitmap->UnlockBits(&data);
}
}  // namespace

// Makes opaque pixels transparent by `percent`: 30 gives trunc(70 * 255 / 100.0) = 178, 100 gives
// 0. Only pixels with an alpha of 254 or more change, so parts that are already translucent keep
// their value, and a second call does not alter what a first one set to 178.
void CGdiplusDrawing::SetBitmapTransparency(Bitmap* bitmap, int percent) {
  percent = std::clamp(percent, 0, 100);
  BYTE alpha = static_cast<BYTE>(std::trunc((100 - percent) * 255 / 100.0));
  ForEachPixel(bitmap, [alpha](ARGB c) { return (c >> 24) >= 254 ? (c & 0x00FFFFFFu) | (ARGB(alpha) << 24) : c; });
}

// Adds delta to red, green and blue and keeps alpha. The limits apply even when delta is 0, and
// the maximum wins when the two cross: 200 with delta 100 and maximum 240 gives 240.
void CGdiplusDrawing::AdjustBitmapBrightness(Bitmap* bitmap, int delta, int minimum, int maximum) {
  auto adjust = [=](int channel) {
    int v = channel + delta;
    if (v < minimum) v = minimum;
    if (v > maximum) v = maximum;
    // The final clamp keeps each value within 8 bits; otherwise the shifts below would carry it
    // into the neighbouring channel.
    return static_cast<ARGB>(std::clamp(v, 0, 255));
  };
  ForEachPixel(bitmap, [&](ARGB c) {
    return (c & 0xFF000000u) | (adjust((c >> 16) & 0xff) << 16) | (adjust((c >> 8) & 0xff) << 8) | adjust(c & 0xff);
  });
}

// Copies the pixels in the wanted format into data->Scan0. The caller sets Scan0 either to null,
// and then frees the new array with delete[], or to a buffer with room for stride * height bytes.
// Stride is always computed here, never taken from the caller.
int CGdiplusDrawing::CopyBitmapPixels(Bitmap* bitmap, PixelFormat format, BitmapData* data) {
  if (!bitmap || !data) return 0;
  INT width = static_cast<INT>(bitmap->GetWidth()), height = static_cast<INT>(bitmap->GetHeight());
  if (width <= 0 || height <= 0) return 0;
  // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which gives 16
  // bytes. The 64-bit arithmetic keeps a wide picture from overflowing before the range check.
  int64_t stride = ((static_cast<int64_t>(GetPixelFormatSize(format)) * width + 31) / 32) * 4;
  if (stride <= 0 || stride > INT32_MAX) return 0;
  data->Stride = static_cast<INT>(stride);
  bool allocated = false;
  if (!data->Scan0) {
    data->Scan0 = new (std::nothrow) BYTE[static_cast<size_t>(stride) * static_cast<size_t>(height)];
    if (!data->Scan0) return 0;
    allocated = true;
  }
  Rect all(0, 0, width, height);
  // ImageLockModeUserInputBuf makes GDI+ write into the buffer given in `data` instead of one of
  // its own, so the pixels remain there after UnlockBits.
  if (bitmap->LockBits(&all, ImageLockModeRead | ImageLockModeUserInputBuf, format, data) != Ok) {
    // Only an array made in this call is freed; a buffer of the caller stays with the caller.
    if (allocated) {
      delete[] static_cast<BYTE*>(data->Scan0);
      data->Scan0 = nullptr;
    }
    return 0;
  }
  bitmap->UnlockBits(data);
  return 1;
}

// Compares raw bytes in the bitmap's own pixel format and returns 0 for equal, in the manner of
// memcmp. A null argument or a failed lock counts as different.
int CGdiplusDrawing::CompareBitmapPixels(Bitmap* bitmap, const void* pixels) {
  if (!bitmap || !pixels) return 1;
  Rect all(0, 0, static_cast<INT>(bitmap->GetWidth()), static_cast<INT>(bitmap->GetHeight()));
  BitmapData data;
  if (bitmap->LockBits(&all, ImageLockModeRead, bitmap->GetPixelFormat(), &data) != Ok) return 1;
  // Three bytes a pixel are expected. A format with fewer, such as 8 bits, supplies fewer bytes
  // than this, and the result is then never 0.
  size_t want = static_cast<size_t>(data.Width) * data.Height * 3;
  int result;
  if (data.Stride > 0) {
    // The rows as they lie from the first one on, padding included.
    size_t have = static_cast<size_t>(data.Stride) * data.Height;
    result = std::memcmp(pixels, data.Scan0, std::min(want, have));
    if (result == 0 && have < want) result = 1;
  } else {
    // With a negative stride each next row lies at a lower address, so the rows are first gathered
    // from top to bottom to match the order of `pixels`.
    std::vector<BYTE> rows(static_cast<size_t>(-data.Stride) * data.Height);
    for (UINT y = 0; y < data.Height; ++y)
      std::memcpy(&rows[static_cast<size_t>(y) * static_cast<size_t>(-data.Stride)],
                  static_cast<BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                  static_cast<size_t>(-data.Stride));
    result = std::memcmp(pixels, rows.data(), std::min(want, rows.size()));
    if (result == 0 && rows.size() < want) result = 1;
  }
  bitmap->UnlockBits(&data);
  return result;
}

// Reads numbers as alternating x and y into a new array, which the caller frees with delete[].
// Mode 0 shifts each point by (dx, dy); mode 1 shifts the first and treats later ones as steps
// from the point before. "10,20,30,40" with dx = dy = 5 gives (15,25), (35,45) in mode 0 and
// (15,25), (45,65) in mode 1.
void CGdiplusDrawing::ParsePointList(CString text, CString separator, float dx, float dy, int mode, PointF** points,
                                     int* count) {
  if (!points || !count) return;
  text.Trim();
  int length = text.GetLength();
  // Two one-digit numbers with their separators take four characters, so a third of the length
  // gives enough points. The array handed out has this size and may be longer than *count.
  std::vector<PointF> pts(static_cast<size_t>(std::max(3, length / 3)));
  int sepLength = separator.GetLength();
  *count = 0;
  // An empty separator could never move the read position on. The caller still gets an array to
  // free, with a count of 0.
  if (length == 0 || sepLength == 0) {
    *points = new PointF[pts.size()];
    return;
  }
  bool hasSeparator = text.Find(separator) >= 0;
  int pos = 0;
  size_t i = 0;
  bool end = false;
  PointF saved(0, 0);
  // The next non-empty piece from the read position; false when the text has none left.
  auto nextPiece = [&](CString* piece) {
    for (;;) {
      int at = text.Find(separator, pos);
      if (at < 0) {
        end = true;
        *piece = text.Mid(pos);
        pos = length;
      } else {
        *piece = text.Mid(pos, at - pos);
        pos = at + sepLength;
      }
      piece->Trim();
      // Empty pieces are skipped, so "1,,2" reads as 1 and 2, and a separator at the end adds no
      // point.
      if (!piece->IsEmpty()) return true;
      if (end) return false;
    }
  };
  size_t begun = 0;
  for (;;) {
    CString piece;
    if (!nextPiece(&piece)) break;
    if (i >= pts.size()) pts.resize(pts.size() * 2);
    // A point counts as soon as its x is read: "1,2,3" gives two points, and in mode 0 the second
    // keeps a y of 0.
    begun = i + 1;
    // atof gives 0 for a piece that does not begin with a number, so bad text yields a coordinate
    // and no error.
    float x = static_cast<float>(std::atof(piece));
    if (i == 0 && mode != 0) {
      pts[0].X = x + dx;
      saved.X = pts[0].X;
    } else if (mode == 0) {
      pts[i].X = x + dx;
      if (!hasSeparator) pts[i].Y = x + dy;  // a single number gives both coordinates
    } else if (mode == 1) {
      pts[i].X = x + saved.X;
      saved.X = pts[i].X;
    } else if (mode == 2) {
      pts[i].X = x + pts[i - 1].X;
    }
    if (end) break;
    if (!nextPiece(&piece)) break;
    float y = static_cast<float>(std::atof(piece));
    if (i == 0 && mode != 0) {
      pts[0].Y = y + dy;
      saved.Y = pts[0].Y;
    } else if (mode == 0) {
      pts[i].Y = y + dy;
    } else if (mode == 1) {
      pts[i].Y = y + saved.Y;
      saved.Y = pts[i].Y;
    } else if (mode == 2) {
      pts[i].Y = y + saved.Y;
    }
    if (end) break;
    ++i;
  }
  *points = new PointF[pts.size()];
  std::copy(pts.begin(), pts.end(), *points);
  *count = static_cast<int>(begun);
}

// ---- Image helpers that nothing calls ----

Status CGdiplusDrawing::DrawImageOnGraphics(Graphics* g, Image* image, int x, int y, int width, int height) {
  if (!g || !image) return InvalidParameter;
  // The whole picture is named as the source in pixels, so its stored resolution has no influence
  // on the scaling.
  return g->DrawImage(image, Rect(x, y, width, height), 0, 0, static_cast<INT>(image->GetWidth()),
                      static_cast<INT>(image->GetHeight()), UnitPixel);
}

void CGdiplusDrawing::DrawBitmapOverItself(Bitmap* bitmap, int percent) {
  if (!bitmap) return;
  INT w = static_cast<INT>(bitmap->GetWidth()), h = static_cast<INT>(bitmap->GetHeight());
  std::unique_ptr<Bitmap> copy(bitmap->Clone(Rect(0, 0, w, h), bitmap->GetPixelFormat()));
  Bitmap work(w, h, PixelFormat32bppARGB);
  if (!copy) return;
  // The fourth diagonal entry scales alpha: a percent of 40 draws the copy at 0.4 of its own
  // opacity over the original.
  ColorMatrix m = {
      {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, percent / 100.0f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&m);
  Graphics g(bitmap);
  g.DrawImage(copy.get(), Rect(0, 0, w, h), 0, 0, w, h, UnitPixel, &attributes);
}

// Saves the bottom-right part of a GDI bitmap, or all of it when both sizes are below 1. The
// palette pointer may be null, and the HBITMAP stays with the caller.
int CGdiplusDrawing::SaveHBitmapWithEncoder(HBITMAP* bitmap, HPALETTE* palette, const char* path, CLSID encoder,
                                            int width, int height) {
  if (!bitmap) return 0;
  Bitmap source(*bitmap, palette ? *palette : nullptr);
  if (source.GetLastStatus() != Ok) return 0;
  std::unique_ptr<Bitmap> part(BottomRightPart(&source, width, height));
  return part ? SaveWithClsid(part.get(), encoder, Widen(path)) : 0;
}

int CGdiplusDrawing::SaveHBitmapAs(HBITMAP* bitmap, HPALETTE* palette, const char* path, char* mimeType, int width,
                                   int height) {
  return SaveHBitmapWithEncoder(bitmap, palette, path, GetEncoderClsidForMime(mimeType), width, height);
}

int CGdiplusDrawing::SaveHBitmapAs(HBITMAP* bitmap, HPALETTE* palette, const char* path, const char* mimeType,
                                   int width, int height) {
  std::string copy(mimeType ? mimeType : "");
  return SaveHBitmapAs(bitmap, palette, path, copy.data(), width, height);
}

int CGdiplusDrawing::SaveImageFileAsDialog(CString sourcePath) {
  // Pairs of a label and a pattern, each ended by a NUL; the closing NUL of the literal itself
  // ends the list.
  static const char kFilter[] =
      "BMP(*.bmp)\0*.BMP\0GIF(*.gif)\0*.GIF\0JPEG(*.jpg)\0*.JPG\0Exif(*.exif)\0*.Exif\0PNG(*.png)\0*.PNG\0"
      "TIFF(*.tiff)\0*.TIFF\0";
  char name[260] = {};
  // A cancelled dialog also returns 1, so the result does not tell whether a file was written.
  if (!CFileManager::ChooseSaveFile(nullptr, kFilter, name, sizeof name) || !name[0]) return 1;
  // The extension counts only when its dot comes after the last slash, so the dot of a folder name
  // is not mistaken for one. "/out/pic.JPG" gives "image/JPG", which the encoder search
  // lower-cases and reads as JPEG.
  const char* dot = std::strrchr(name, '.');
  const char* slash = std::strrchr(name, '/');
  // A name without an extension names no encoder: the conversion then writes nothing.
  std::string mime = "image/" + std::string(dot && (!slash || dot > slash) ? dot + 1 : "");
  ConvertImageFile(sourcePath, name, mime.data(), -1, -1);
  return 1;
}

int CGdiplusDrawing::VisitBitmapPixels(Bitmap* bitmap) {
  if (!bitmap) return 1;
  const INT w = static_cast<INT>(bitmap->GetWidth()), h = static_cast<INT>(bitmap->GetHeight());
  Color pixel;
  for (INT y = 0; y < h; ++y)
    for (INT x = 0; x < w; ++x) bitmap->GetPixel(x, y, &pixel);
  return 1;
}

int CGdiplusDrawing::NoOpWithImage(Image*) { return 1; }

int CGdiplusDrawing::NoOpWithPath(CString) { return 1; }

int CGdiplusDrawing::RotateImageToFit(Image* image, float degrees) {
  if (!image) return 0;
  double a = degrees * 3.14159265358979323846 / 180.0;
  double w = image->GetWidth(), h = image->GetHeight();
  // These are the sides of the upright box around the turned picture, rounded up: 100 x 50 at 30
  // degrees needs 112 x 94.
  int bw = static_cast<int>(std::ceil(std::fabs(w * std::cos(a)) + std::fabs(h * std::sin(a))));
  int bh = static_cast<int>(std::ceil(std::fabs(w * std::sin(a)) + std::fabs(h * std::cos(a))));
  {
    Bitmap work(std::max(bw, 1), std::max(bh, 1), PixelFormat32bppARGB);
    Graphics g(&work);
    g.DrawImage(image, 0, 0, static_cast<INT>(w), static_cast<INT>(h));
  }
  // The function takes over the image and deletes it, so the caller must not use the pointer
  // afterwards.
  delete image;
  return 0;
}

void CGdiplusDrawing::SetRoundWindowRegion(CWnd* window) {
  if (!window || !::IsWindow(window->m_hWnd)) return;
  CRect rc;
  window->GetClientRect(&rc);
  HDC dc = ::GetDC(window->m_hWnd);
  if (!dc) return;
  ::SetBkMode(dc, TRANSPARENT);
  ::BeginPath(dc);
  ::RoundRect(dc, rc.left + 1, rc.top + 1, rc.right, rc.bottom, 10, 10);
  ::EndPath(dc);
  // The round rectangle between BeginPath and EndPath is recorded and not painted, and the path
  // becomes the region here. After a successful SetWindowRgn the system owns the region, so it is
  // deleted only when that call fails.
  if (HRGN rgn = ::PathToRegion(dc); rgn && !::SetWindowRgn(window->m_hWnd, rgn, TRUE)) ::DeleteObject(rgn);
  ::ReleaseDC(window->m_hWnd, dc);
}

// Scales a picture evenly, up or down, until it touches the box in one direction, and centres it
// in the other. For a box of 200 x 100 at the origin and a picture of 400 x 100 the scale is
// min(0.5, 1) = 0.5, giving 200 x 50 at (0, 25).
Gdiplus::RectF FitPictureInto(const Gdiplus::RectF& box, float width, float height) {
  // Written as !(x > 0) so that NaN is caught along with zero and negative sizes; the box itself
  // is returned then.
  if (!(width > 0) || !(height > 0) || !(box.Width > 0) || !(box.Height > 0)) return box;
  const float scale = std::min(box.Width / width, box.Height / height);
  const float w = width * scale, h = height * scale;
  return Gdiplus::RectF(box.X + (box.Width - w) / 2, box.Y + (box.Height - h) / 2, w, h);
}
