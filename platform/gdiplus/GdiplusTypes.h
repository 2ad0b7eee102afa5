// The plain types of the GDI+ layer: status codes, enumerations, colours, geometry, pixel formats,
// locked-bits records, colour matrices and codec descriptions. The numeric values are the ones the
// GDI+ documentation gives, so values stored or passed as integers keep their meaning.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/base/WinTypes.h"

#ifndef VOID
// Defined under the guard so that a VOID macro from the platform headers stands and is not
// redefined; PropertyItem declares its value pointer with this name.
#define VOID void
#endif

namespace Gdiplus {

typedef float REAL;
typedef DWORD ARGB;
typedef INT PixelFormat;
typedef DWORD GraphicsState;
typedef DWORD GraphicsContainer;
typedef ULONG_PTR GdiplusToken;

// Ok is zero and the failures are positive, but callers here compare with Ok by name. In the
// drawing code Ok also covers the case where nothing was visible and no pixel changed.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
  ProfileNotFound = 21,
};

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

enum QualityMode { QualityModeInvalid = -1, QualityModeDefault = 0, QualityModeLow = 1, QualityModeHigh = 2 };

// AntiAlias and AntiAlias8x4 share the value 4, so a switch can't list both.
// Graphics::SetSmoothingMode checks the range Default to AntiAlias8x8, that is 0 to 5, so a value
// added past the end needs that check widened too.
enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x4 = 4,
  SmoothingModeAntiAlias8x8 = 5,
};

// Graphics::SetInterpolationMode replaces the first three valid values before storing them:
// Default and LowQuality become Bilinear, HighQuality becomes HighQualityBicubic. The drawing code
// then picks a Cairo filter from what is left.
enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
  CompositingQualityInvalid = -1,
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4,
};

enum PixelOffsetMode {
  PixelOffsetModeInvalid = -1,
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4,
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};

// The order matters to range checks: a page unit must lie above UnitWorld and up to
// UnitMillimeter, while an image's source unit may also be UnitWorld, which counts as one pixel
// per unit.
enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};

enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};

enum WrapMode {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4
};

enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3,
};

enum BrushType {
  BrushTypeSolidColor = 0,
  BrushTypeHatchFill = 1,
  BrushTypeTextureFill = 2,
  BrushTypePathGradient = 3,
  BrushTypeLinearGradient = 4,
};

enum PenType {
  PenTypeSolidColor = 0,
  PenTypeHatchFill = 1,
  PenTypeTextureFill = 2,
  PenTypePathGradient = 3,
  PenTypeLinearGradient = 4,
  PenTypeUnknown = -1,
};

enum DashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5
};

enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };

enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };

// Plain caps lie below 0x10 and anchors start there. StrokePath treats the square and round
// anchors like the square and round caps, and draws the remaining anchors and the custom cap as
// flat ends.
enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xff,
};

enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x00000001,
  StringFormatFlagsDirectionVertical = 0x00000002,
  StringFormatFlagsNoFitBlackBox = 0x00000004,
  StringFormatFlagsDisplayFormatControl = 0x00000020,
  StringFormatFlagsNoFontFallback = 0x00000400,
  StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsLineLimit = 0x00002000,
  StringFormatFlagsNoClip = 0x00004000,
};

enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5,
};

enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };

// Bold, italic, underline and strikeout are separate bits to be combined with OR; BoldItalic is
// just 1 | 2 = 3. Test a style with a mask, since bold underlined text has the value 5 and equals
// no name here.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

// Sixteen names share eight values, because a flip in both directions equals a half turn.
// Rotate90FlipXY is 90 + 180 = 270 degrees without a flip, hence Rotate270FlipNone, 3. A switch
// needs just the eight numbered names; adding an alias as a further case doesn't compile.
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
  RotateNoneFlipY = Rotate180FlipX,
  Rotate90FlipY = Rotate270FlipX,
  Rotate180FlipY = RotateNoneFlipX,
  Rotate270FlipY = Rotate90FlipX,
  RotateNoneFlipXY = Rotate180FlipNone,
  Rotate90FlipXY = Rotate270FlipNone,
  Rotate180FlipXY = RotateNoneFlipNone,
  Rotate270FlipXY = Rotate90FlipNone,
};

enum ImageLockMode { ImageLockModeRead = 0x0001, ImageLockModeWrite = 0x0002, ImageLockModeUserInputBuf = 0x0004 };

enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6,
};

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

// The low three bits give the kind of point and the bits above are flags, so mask with
// PathTypeMask before comparing. A type of 0x83 is a Bezier point (0x83 & 0x07 = 3) that also
// closes its figure (0x80).
enum PathPointType {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  PathPointTypePathTypeMask = 0x07,
  PathPointTypeDashMode = 0x10,
  PathPointTypePathMarker = 0x20,
  PathPointTypeCloseSubpath = 0x80,
  PathPointTypeBezier3 = 3,
};

enum PaletteFlags { PaletteFlagsHasAlpha = 0x0001, PaletteFlagsGrayScale = 0x0002, PaletteFlagsHalftone = 0x0004 };

enum EncoderParameterValueType {
  EncoderParameterValueTypeByte = 1,
  EncoderParameterValueTypeASCII = 2,
  EncoderParameterValueTypeShort = 3,
  EncoderParameterValueTypeLong = 4,
  EncoderParameterValueTypeRational = 5,
  EncoderParameterValueTypeLongRange = 6,
  EncoderParameterValueTypeUndefined = 7,
  EncoderParameterValueTypeRationalRange = 8,
  EncoderParameterValueTypePointer = 9,
};

enum ImageCodecFlags {
  ImageCodecFlagsEncoder = 0x00000001,
  ImageCodecFlagsDecoder = 0x00000002,
  ImageCodecFlagsSupportBitmap = 0x00000004,
  ImageCodecFlagsSupportVector = 0x00000008,
  ImageCodecFlagsSeekableEncode = 0x00000010,
  ImageCodecFlagsBlockingDecode = 0x00000020,
  ImageCodecFlagsBuiltin = 0x00010000,
  ImageCodecFlagsSystem = 0x00020000,
  ImageCodecFlagsUser = 0x00040000,
};

// ---- Pixel formats: index in the low byte, bits per pixel in the second byte, flags above ----
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatExtended = 0x00100000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormatDontCare = 0;
// The parts add up without overlap: 1 | 0x100 | 0x10000 | 0x20000 = 0x30101, that is index 1, one
// bit per pixel, indexed and known to GDI.
constexpr PixelFormat PixelFormat1bppIndexed = (1 | (1 << 8) | PixelFormatIndexed | PixelFormatGDI);
constexpr PixelFormat PixelFormat4bppIndexed = (2 | (4 << 8) | PixelFormatIndexed | PixelFormatGDI);
constexpr PixelFormat PixelFormat8bppIndexed = (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI);
constexpr PixelFormat PixelFormat16bppGrayScale = (4 | (16 << 8) | PixelFormatExtended);
constexpr PixelFormat PixelFormat16bppRGB555 = (5 | (16 << 8) | PixelFormatGDI);
constexpr PixelFormat PixelFormat16bppRGB565 = (6 | (16 << 8) | PixelFormatGDI);
constexpr PixelFormat PixelFormat16bppARGB1555 = (7 | (16 << 8) | PixelFormatAlpha | PixelFormatGDI);
constexpr PixelFormat PixelFormat24bppRGB = (8 | (24 << 8) | PixelFormatGDI);
constexpr PixelFormat PixelFormat32bppRGB = (9 | (32 << 8) | PixelFormatGDI);
// Straight (not premultiplied) alpha, B, G, R, A bytes; 32bppPARGB is the premultiplied form.
constexpr PixelFormat PixelFormat32bppARGB =
    (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical);
// Carries the plain alpha flag as well as the premultiplied one, so IsAlphaPixelFormat is true for
// it too. Code that needs straight alpha has to compare the format itself.
constexpr PixelFormat PixelFormat32bppPARGB = (11 | (32 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatGDI);
constexpr PixelFormat PixelFormat48bppRGB = (12 | (48 << 8) | PixelFormatExtended);
constexpr PixelFormat PixelFormat64bppARGB =
    (13 | (64 << 8) | PixelFormatAlpha | PixelFormatCanonical | PixelFormatExtended);
constexpr PixelFormat PixelFormat64bppPARGB =
    (14 | (64 << 8) | PixelFormatAlpha | PixelFormatPAlpha | PixelFormatExtended);
// One past the highest index used above (14), so it can bound a table indexed by the low byte.
constexpr PixelFormat PixelFormatMax = 15;

// The cast to unsigned comes before the shift so that a negative value brings in no sign bits. For
// 24bppRGB, 0x21808 >> 8 is 0x218, and the mask leaves 0x18 = 24 bits. PixelFormatUndefined gives
// 0.
inline UINT GetPixelFormatSize(PixelFormat format) { return (static_cast<UINT>(format) >> 8) & 0xff; }
inline BOOL IsIndexedPixelFormat(PixelFormat format) { return (format & PixelFormatIndexed) != 0; }
inline BOOL IsAlphaPixelFormat(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }
inline BOOL IsCanonicalPixelFormat(PixelFormat format) { return (format & PixelFormatCanonical) != 0; }

// ---- Colours ----
class Color {
 public:
  // Fixed to the ARGB type so that values with the top bit set stay unsigned and go through the
  // ARGB constructor. Transparent is white with alpha 0, so dropping its alpha gives white, not
  // black.
  enum : ARGB {
    AliceBlue = 0xFFF0F8FF,
    Black = 0xFF000000,
    Blue = 0xFF0000FF,
    Cyan = 0xFF00FFFF,
    DarkGray = 0xFFA9A9A9,
    Gray = 0xFF808080,
    Green = 0xFF008000,
    LightGray = 0xFFD3D3D3,
    Lime = 0xFF00FF00,
    Magenta = 0xFFFF00FF,
    Orange = 0xFFFFA500,
    Red = 0xFFFF0000,
    Silver = 0xFFC0C0C0,
    Transparent = 0x00FFFFFF,
    White = 0xFFFFFFFF,
    Yellow = 0xFFFFFF00,
  };
  enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };
  enum : ARGB { AlphaMask = 0xff000000, RedMask = 0x00ff0000, GreenMask = 0x0000ff00, BlueMask = 0x000000ff };

  // A default colour is opaque black, not transparent.
  Color() : argb_(Black) {}
  Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}
  // The top byte is taken as alpha as it stands: 0x00FF0000 is a fully transparent red, and an
  // opaque one needs 0xFFFF0000.
  Color(ARGB argb) : argb_(argb) {}  // NOLINT: implicit as in GDI+

  // The cast to BYTE drops whatever lies above the wanted channel, so the getters need no mask
  // after the shift.
  BYTE GetAlpha() const { return static_cast<BYTE>(argb_ >> AlphaShift); }
  BYTE GetA() const { return GetAlpha(); }
  BYTE GetRed() const { return static_cast<BYTE>(argb_ >> RedShift); }
  BYTE GetR() const { return GetRed(); }
  BYTE GetGreen() const { return static_cast<BYTE>(argb_ >> GreenShift); }
  BYTE GetG() const { return GetGreen(); }
  BYTE GetBlue() const { return static_cast<BYTE>(argb_ >> BlueShift); }
  BYTE GetB() const { return GetBlue(); }
  ARGB GetValue() const { return argb_; }
  void SetValue(ARGB argb) { argb_ = argb; }
  // A COLORREF keeps red in its lowest byte and has no alpha, so the channels are taken out one by
  // one and alpha is set to 255. 0x000080FF (red 255, green 128) becomes 0xFFFF8000.
  void SetFromCOLORREF(COLORREF rgb) { argb_ = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
  // Alpha is lost here; a translucent colour sent through a COLORREF and back comes out opaque.
  COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }

  // The channels are widened before shifting, since a BYTE would be promoted to a signed int and
  // an alpha of 128 or more shifted by 24 would not fit in it.
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (static_cast<ARGB>(b) << BlueShift) | (static_cast<ARGB>(g) << GreenShift) |
           (static_cast<ARGB>(r) << RedShift) | (static_cast<ARGB>(a) << AlphaShift);
  }

 private:
  ARGB argb_;
};

// ---- Geometry ----
class SizeF;
class PointF;

class Size {
 public:
  Size() : Width(0), Height(0) {}
  Size(INT w, INT h) : Width(w), Height(h) {}
  Size operator+(const Size& s) const { return Size(Width + s.Width, Height + s.Height); }
  Size operator-(const Size& s) const { return Size(Width - s.Width, Height - s.Height); }
  BOOL Equals(const Size& s) const { return Width == s.Width && Height == s.Height; }
  // True just when both sides are zero: a Size of 0 x 5 is not Empty, although a Rect with those
  // sides has an empty area.
  BOOL Empty() const { return Width == 0 && Height == 0; }
  INT Width;
  INT Height;
};

class SizeF {
 public:
  SizeF() : Width(0), Height(0) {}
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
  SizeF operator+(const SizeF& s) const { return SizeF(Width + s.Width, Height + s.Height); }
  SizeF operator-(const SizeF& s) const { return SizeF(Width - s.Width, Height - s.Height); }
  // An exact comparison with no tolerance, so sizes reached by different float arithmetic may
  // differ, and a NaN side makes the result false.
  BOOL Equals(const SizeF& s) const { return Width == s.Width && Height == s.Height; }
  BOOL Empty() const { return Width == 0 && Height == 0; }
  REAL Width;
  REAL Height;
};

class Point {
 public:
  Point() : X(0), Y(0) {}
  Point(INT x, INT y) : X(x), Y(y) {}
  explicit Point(const Size& s) : X(s.Width), Y(s.Height) {}
  Point operator+(const Point& p) const { return Point(X + p.X, Y + p.Y); }
  Point operator-(const Point& p) const { return Point(X - p.X, Y - p.Y); }
  BOOL Equals(const Point& p) const { return X == p.X && Y == p.Y; }
  INT X;
  INT Y;
};

class PointF {
 public:
  PointF() : X(0), Y(0) {}
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  // Left implicit because the integer overloads in Graphics build a vector of PointF straight from
  // a range of Point. A float holds whole numbers exactly up to 16777216; larger coordinates may
  // be rounded.
  PointF(const Point& p) : X(static_cast<REAL>(p.X)), Y(static_cast<REAL>(p.Y)) {}  // NOLINT
  explicit PointF(const SizeF& s) : X(s.Width), Y(s.Height) {}
  PointF operator+(const PointF& p) const { return PointF(X + p.X, Y + p.Y); }
  PointF operator-(const PointF& p) const { return PointF(X - p.X, Y - p.Y); }
  BOOL Equals(const PointF& p) const { return X == p.X && Y == p.Y; }
  REAL X;
  REAL Y;
};

// An integer rectangle stored as corner and size, with the right and bottom edges outside it.
// Nothing forbids negative sizes: they count as empty, and Intersect can produce them. Edge sums
// are plain INT arithmetic, so X + Width and Y + Height must fit in an INT.
class Rect {
 public:
  Rect() : X(0), Y(0), Width(0), Height(0) {}
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
  Rect(const Point& p, const Size& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}
  // The copy is allocated with new and belongs to the caller, who deletes it.
  Rect* Clone() const { return new Rect(X, Y, Width, Height); }
  void GetLocation(Point* p) const {
    if (p) *p = Point(X, Y);
  }
  void GetSize(Size* s) const {
    if (s) *s = Size(Width, Height);
  }
  void GetBounds(Rect* r) const {
    if (r) *r = *this;
  }
  INT GetLeft() const { return X; }
  INT GetTop() const { return Y; }
  INT GetRight() const { return X + Width; }
  INT GetBottom() const { return Y + Height; }
  BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  BOOL Equals(const Rect& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  // Half-open test: Rect(10, 10, 5, 5) contains x = 14 but not x = 15, so rectangles placed side
  // by side share no point.
  BOOL Contains(INT x, INT y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  BOOL Contains(const Point& p) const { return Contains(p.X, p.Y); }
  BOOL Contains(const Rect& r) const {
    return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
  }
  // Both sides move, so the size changes by twice the amount: (10, 10, 20, 20) inflated by (2, 3)
  // is (8, 7, 24, 26). Negative amounts shrink it and may leave a negative size.
  void Inflate(INT dx, INT dy) {
    X -= dx;
    Y -= dy;
    Width += 2 * dx;
    Height += 2 * dy;
  }
  void Inflate(const Point& p) { Inflate(p.X, p.Y); }
  BOOL Intersect(const Rect& r) { return Intersect(*this, *this, r); }
  // The edges are worked out before c is written, so c may be a or b, as the member version needs.
  // Rectangles that don't meet give FALSE and still overwrite c: x ranges 0-10 and 20-25 leave X =
  // 20 and Width = -10.
  static BOOL Intersect(Rect& c, const Rect& a, const Rect& b) {
    INT right = std::min(a.GetRight(), b.GetRight()), bottom = std::min(a.GetBottom(), b.GetBottom());
    INT left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
    c = Rect(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  // The comparisons are strict, so rectangles that merely share an edge don't intersect.
  BOOL IntersectsWith(const Rect& r) const {
    return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
  }
  // Gives the smallest rectangle round both, not their exact union: (0, 0, 2, 2) and (8, 8, 2, 2)
  // give (0, 0, 10, 10). An empty input is not skipped, so its position still stretches the
  // result.
  static BOOL Union(Rect& c, const Rect& a, const Rect& b) {
    INT right = std::max(a.GetRight(), b.GetRight()), bottom = std::max(a.GetBottom(), b.GetBottom());
    INT left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    c = Rect(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  void Offset(INT dx, INT dy) {
    X += dx;
    Y += dy;
  }
  void Offset(const Point& p) { Offset(p.X, p.Y); }
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

class RectF {
 public:
  RectF() : X(0), Y(0), Width(0), Height(0) {}
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  RectF(const PointF& p, const SizeF& s) : X(p.X), Y(p.Y), Width(s.Width), Height(s.Height) {}
  RectF(const Rect& r)  // NOLINT: GDI+ converts integer rectangles implicitly where it takes RectF
      : X(static_cast<REAL>(r.X)),
        Y(static_cast<REAL>(r.Y)),
        Width(static_cast<REAL>(r.Width)),
        Height(static_cast<REAL>(r.Height)) {}
  RectF* Clone() const { return new RectF(X, Y, Width, Height); }
  void GetLocation(PointF* p) const {
    if (p) *p = PointF(X, Y);
  }
  void GetSize(SizeF* s) const {
    if (s) *s = SizeF(Width, Height);
  }
  void GetBounds(RectF* r) const {
    if (r) *r = *this;
  }
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  // A NaN size compares false and so doesn't count as empty; callers that can receive one test
  // with isfinite first.
  BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  BOOL Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  BOOL Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  BOOL Contains(const PointF& p) const { return Contains(p.X, p.Y); }
  BOOL Contains(const RectF& r) const {
    return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
  }
  void Inflate(REAL dx, REAL dy) {
    X -= dx;
    Y -= dy;
    Width += 2 * dx;
    Height += 2 * dy;
  }
  void Inflate(const PointF& p) { Inflate(p.X, p.Y); }
  BOOL Intersect(const RectF& r) { return Intersect(*this, *this, r); }
  static BOOL Intersect(RectF& c, const RectF& a, const RectF& b) {
    REAL right = std::min(a.GetRight(), b.GetRight()), bottom = std::min(a.GetBottom(), b.GetBottom());
    REAL left = std::max(a.X, b.X), top = std::max(a.Y, b.Y);
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  BOOL IntersectsWith(const RectF& r) const {
    return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
  }
  static BOOL Union(RectF& c, const RectF& a, const RectF& b) {
    REAL right = std::max(a.GetRight(), b.GetRight()), bottom = std::max(a.GetBottom(), b.GetBottom());
    REAL left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  void Offset(REAL dx, REAL dy) {
    X += dx;
    Y += dy;
  }
  void Offset(const PointF& p) { Offset(p.X, p.Y); }
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};

// ---- Pixels ----
class BitmapData {
 public:
  UINT Width = 0;
  UINT Height = 0;
  // Bytes from one row to the next, signed: row y starts at Scan0 + y * Stride, and a negative
  // value describes rows stored bottom-up.
  INT Stride = 0;
  // Declared INT because the field takes the name of the PixelFormat type and hides it inside this
  // class.
  INT PixelFormat = 0;  // a PixelFormat value
  void* Scan0 = nullptr;
  UINT_PTR Reserved = 0;
};

// Entries is the start of a longer array, so the struct is allocated with room for Count colours:
// 16 colours take 8 + 16 * 4 = 72 bytes. Copying it by value carries a single entry.
struct ColorPalette {
  UINT Flags;
  UINT Count;
  ARGB Entries[1];
};

// Used with row vectors: m[i][j] is how much of input channel i goes into output j, in the order
// red, green, blue, alpha. Row 4 holds offsets in the 0 to 1 scale, so m[4][0] = 0.5 adds half of
// full red.
struct ColorMatrix {
  REAL m[5][5];
};

// ---- Property items of a picture's file ----
typedef ULONG PROPID;

// One property item: `length` bytes of `type` at `value`, which points into the caller's buffer
// just after the item.
struct PropertyItem {
  PROPID id;
  ULONG length;
  WORD type;
  VOID* value;
};

constexpr WORD PropertyTagTypeShort = 3;
// How the stored picture is turned or mirrored to be shown (EXIF orientation, a SHORT of 1 to 8).
constexpr PROPID PropertyTagOrientation = 0x0112;

// ---- Codecs ----
struct EncoderParameter {
  GUID Guid;
  ULONG NumberOfValues;
  ULONG Type;
  void* Value;
};

// Count may exceed the one Parameter declared; further ones follow it in the same allocation, as
// with ColorPalette.
struct EncoderParameters {
  UINT Count;
  EncoderParameter Parameter[1];
};

class ImageCodecInfo {
 public:
  CLSID Clsid;
  GUID FormatID;
  const WCHAR* CodecName;
  const WCHAR* DllName;
  const WCHAR* FormatDescription;
  const WCHAR* FilenameExtension;
  const WCHAR* MimeType;
  DWORD Flags;
  DWORD Version;
  DWORD SigCount;
  DWORD SigSize;
  const BYTE* SigPattern;
  const BYTE* SigMask;
};

// Encoder parameter categories.
constexpr GUID EncoderQuality = {0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
constexpr GUID EncoderCompression = {0xe09d739d, 0xccd4, 0x44ee, {0x8e, 0xba, 0x3f, 0xbf, 0x8b, 0xe4, 0xfc, 0x58}};
constexpr GUID EncoderColorDepth = {0x66087055, 0xad66, 0x4c7c, {0x9a, 0x18, 0x38, 0xa2, 0x31, 0x0b, 0x83, 0x37}};

// Image file formats.
constexpr GUID ImageFormatMemoryBMP = {0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
constexpr GUID ImageFormatTIFF = {0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

// The format identifiers above differ just in Data1, so comparing the integers first settles a
// mismatch between them before the byte loop starts.
inline bool IsEqualGUID(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

namespace detail {
// A coordinate as an integer, kept in a range where sums of two cannot overflow (NaN gives 0).
inline INT ToInt(double v) {
  // A NaN is the one value unequal to itself. It has to go before the clamp, which would pass it
  // on to an integer cast with no defined result.
  if (!(v == v)) return 0;
  // The limit is 2^30 - 1, so two results add up to at most 2147483646, one below the INT maximum.
  // The cast cuts towards zero (-2.7 gives -2), so callers that need an outer or inner edge apply
  // floor or ceil first.
  return static_cast<INT>(std::clamp(v, -1073741823.0, 1073741823.0));
}
// Whether the rectangle lies inside a width x height picture and is not empty.
inline bool InsidePicture(const Rect& r, INT width, INT height) {
  // The sums are made in 64 bits, so an X near the INT maximum plus a width can't wrap round to a
  // small number and pass the test.
  return r.Width > 0 && r.Height > 0 && r.X >= 0 && r.Y >= 0 && int64_t{r.X} + r.Width <= width &&
         int64_t{r.Y} + r.Height <= height;
}
}  // namespace detail

// ---- Start-up ----
typedef BOOL (*DebugEventProc)(int level, CHAR* message);
typedef BOOL (*ImageAbort)(void* data);
typedef ImageAbort GetThumbnailImageAbort;

struct GdiplusStartupInput {
  UINT GdiplusVersion;
  DebugEventProc DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
  // With defaults for its parameters this also serves as the default constructor, giving version
  // 1, no callback and nothing suppressed.
  GdiplusStartupInput(DebugEventProc cb = nullptr, BOOL suppressThread = FALSE, BOOL suppressCodecs = FALSE)
      : GdiplusVersion(1),
        DebugEventCallback(cb),
        SuppressBackgroundThread(suppressThread),
        SuppressExternalCodecs(suppressCodecs) {}
};

struct GdiplusStartupOutput {
  void* NotificationHook;
  void* NotificationUnhook;
};

}  // namespace Gdiplus
