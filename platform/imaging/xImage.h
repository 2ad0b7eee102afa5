// CxImage: the image object of the image kit that the video effects run through a bitmap handle.
//
// Storage. One packed device-independent bitmap (BITMAPINFOHEADER, colour table, pixel rows) at 1,
// 4, 8 or 24 bits per pixel, rows bottom-up and padded to 32 bits, as GetDIB() hands it out; an
// optional 8-bit alpha plane beside it (a 24-bit image with alpha is the kit's 32-bit image); an
// optional 8-bit selection plane (0 outside, 255 inside, values between select partly). Pixel
// coordinates count x from the left and y from the bottom row, as the rows are stored.
//
// Conventions of every operation:
// - false and the image as it was when the image is empty, an argument is out of range or a
//   working copy cannot be made;
// - with a selection, a pixel operation changes only the selected pixels (partly selected pixels
//   are mixed with their old value by the selection level); operations that change the size drop
//   the selection;
// - per-pixel colour maps on a paletted image without selection change the colour table;
//   neighbourhood and interpolating operations first turn a paletted image into 24 bits;
// - alpha is kept unless an operation says otherwise; random draws come from the C library
//   generator as rand() % 32768, the range every effect of the program relies on.
//
// Arithmetic of the operations:
// - Light(b, c): v' = clamp(trunc(b + 128 + (c + 100) * 0.01 * (v - 128) + 0.5)) per channel.
// - Noise(L): v' = clamp(v + trunc((r / 32767 - 0.5) * L)), a fresh draw r per channel.
// - GrayScale: g = (306 r + 601 g + 117 b) >> 10; the image becomes 8-bit with a grey table.
// - Negative: v' = 255 - v.  ShiftRGB: v' = clamp(v + shift).  Solarize(level, linked): a channel
//   above the level becomes 255 - v; linked, the pixel's grey decides for all three channels.
// - Gamma(g): v' = round(255 * (v / 255)^(1 / g)); GammaRGB per channel; g <= 0 fails.
// - Colorize(h, s, blend): hue h and saturation s (0..255 each) replace the pixel's own in HSL
//   (lightness kept); the result is mixed in at the blend ratio (1 = the new colour alone).
// - Saturate(d, space): space 1 adds d to the HSL saturation (0..255); space 2 scales the YUV
//   chroma by (100 + d) / 100.
// - ConvertColorSpace(dst, src): 0 RGB, 1 HSL, 2 YUV (Y, U, V in the red, green, blue bytes,
//   U and V centred on 128).
// - Threshold(level): 1-bit black and white, white where the grey value is above the level.
//   Threshold2(level, direction, colour, alpha): true colour kept; with direction true the pixels
//   whose grey is below the level, else those above it, take the colour (and alpha 0 when asked).
// - AdaptiveThreshold(method, box, mask, bias, balance): 1-bit; a pixel is white when its grey is
//   above balance * global mean + (1 - balance) * local mean of its box + bias (method 1 takes
//   medians instead of means); the contrast mask is not used.
// - Histogram(...): counts per level of red, green, blue and grey; returns the largest count.
//   HistogramStretch(method, t): levels from the t-th fraction of the darkest to that of the
//   brightest pixels are stretched to 0..255 (0 on luminance through YUV, 1 one range for the
//   three channels, 2 each channel its own range). HistogramEqualize: cumulative grey table
//   stretched so that its smallest non-zero entry maps to 0 and its largest to 255, applied to
//   the YUV luminance; a table whose smallest and largest entries are equal changes nothing.
//   HistogramNormalize: HistogramStretch(1, 0.01). HistogramLog: v' = 255 log(1 + v) / log(1 + m),
//   HistogramRoot: v' = 255 sqrt(v / m), m the image's highest channel value.
// - RedEyeRemove(s): where red exceeds both green and blue, red moves towards the mean of green and
//   blue by the strength s.
// - Filter(kernel, k, divisor, offset): k x k kernel (3 or 5), v' = clamp(sum / divisor + offset)
//   with an integer division (divisor 0 counts as 1); pixels beyond the border repeat the edge;
//   the kernel's first row lies over the row above the pixel; weights beyond 32 bits fail.
// - Erode / Dilate / Median(k): per channel minimum / maximum / median over the pixels up to k/2
//   away. Edge(k): maximum minus minimum over that neighbourhood. Contour: 255 minus the 3 x 3
//   maximum-minimum difference. Jitter(r): each pixel takes a random pixel up to r away.
// - GaussianBlur(r): separable Gaussian with sigma r, reaching 3 sigma. UnsharpMask(r, a, t):
//   v' = v + a (v - blurred) where |v - blurred| >= t. SelectiveBlur(r, t): mean of the pixels up
//   to r away whose grey is within t of the centre's. TextBlur(t, decay, depth, h, v): each pixel
//   is averaged with the neighbours up to depth pixels away along the chosen directions whose grey
//   differs from it by more than t, a neighbour d pixels away weighing decay^-d.
// - Rotate2(angle, interpolation, overflow, colour, ...): turns clockwise by the angle in degrees
//   about the centre, into the bounding box of the turned picture or at the original size.
// - Resample(w, h, mode): mode 0 nearest pixel, 1 bilinear, 2 bicubic. Resample2 with an
//   interpolation method below (kernels widened by the shrink factor when shrinking, unless
//   averaging is disabled). QIShrink: each target pixel the mean of its source box.
// - Interpolation methods: nearest, bilinear, cubic B-spline, bicubic (Keys a = -0.5), bicubic2
//   (Mitchell-Netravali 1/3, 1/3), Lanczos (3 lobes), Hermite. Overflow methods say what a sample
//   outside the picture reads: a given colour, the background colour, transparent white, the
//   picture wrapped, its edge repeated, or mirrored.
// - Skew(gx, gy, px, py, interpolate): pixel (x, y) reads (x + gx (y - py), y + gy (x - px));
//   bilinear with transparent white outside, or truncated with the outside colour.
// - CircleTransform(type, rmax, k): xm = W / 2, ym = H / 2, R = rmax or trunc(sqrt(xm² + ym²));
//   for dx = xm - x, dy = ym - y, r = |(dx, dy)| < R, phi = atan2(dy, dx): types 0 (r² / R), 1
//   (sqrt(R r)) and 2 (r, phi + r / k) read (xm + trunc(r' cos phi'), ym - trunc(r' sin phi'));
//   type 3 reads (|trunc(phi W / 2 pi)|, |trunc(H r / R)|); type 4 reads (x + x mod 32 - 16, y).
//   r >= R and sources outside read the outside colour. k = 0 counts as 1.
// - The outside colour of a pixel read beyond the picture: the background colour when one is set,
//   else the first stored pixel (column 0 of the bottom row).
// - Expand(l, t, r, b, colour): margins added around the picture in the colour.
// - DecreaseBpp(bits, diffuse, palette, n): to 1, 4 or 8 bits with the given palette of n entries
//   (or black and white, the 16 standard colours, or 3-3-2 levels), nearest colour, with
//   Floyd-Steinberg error diffusion when asked. IncreaseBpp(bits): to 4, 8 or 24 bits.
//   Dither(method): to 1 bit, method 0 Floyd-Steinberg, any other an ordered 4 x 4 Bayer matrix.
// - Trace(target, trace): from the first pixel of the target colour (bottom row first), walks the
//   outline of its region with the eight neighbour directions and paints it in the trace colour.
#pragma once

#include <vector>

#include "platform/gdi/WinGdi.h"

enum InterpolationMethod : int {
  IM_NEAREST_NEIGHBOUR = 1,
  IM_BILINEAR = 2,
  IM_BSPLINE = 3,
  IM_BICUBIC = 4,
  IM_BICUBIC2 = 5,
  IM_LANCZOS = 6,
  IM_HERMITE = 8,
};

enum OverflowMethod : int {
  OM_COLOR = 1,
  OM_BACKGROUND = 2,
  OM_TRANSPARENT = 3,
  OM_WRAP = 4,
  OM_REPEAT = 5,
  OM_MIRROR = 6,
};

class CxImage {
 public:
  CxImage() = default;
  CxImage(DWORD width, DWORD height, DWORD bpp) { Create(width, height, bpp); }
  CxImage(const CxImage& src) { Copy(src); }
  CxImage& operator=(const CxImage& src);
  virtual ~CxImage() = default;

  // ---- Storage ----
  // A new image of 1, 4, 8 or 24 bits, filled with 0 (a grey table for 8 bits or fewer); the
  // first row's bits, or null when the size or depth is not supported.
  void* Create(DWORD width, DWORD height, DWORD bpp);
  bool Destroy();
  bool IsValid() const { return !m_dib.empty(); }
  bool Copy(const CxImage& src, bool copyPixels = true, bool copySelection = true, bool copyAlpha = true);
  // Takes over the other image's contents; the other image becomes empty.
  void Transfer(CxImage& from);

  DWORD GetWidth() const { return m_width; }
  DWORD GetHeight() const { return m_height; }
  WORD GetBpp() const { return m_bpp; }
  DWORD GetEffWidth() const { return m_stride; }
  DWORD GetNumColors() const { return m_colors; }
  DWORD GetPaletteSize() const { return m_colors * 4; }
  // The packed bitmap (header, colour table, rows) and its size in bytes; null when empty.
  void* GetDIB() { return m_dib.empty() ? nullptr : m_dib.data(); }
  DWORD GetSize() const { return DWORD(m_dib.size()); }
  // Row `row` counted from the bottom; null outside the image.
  BYTE* GetBits(DWORD row = 0);
  const BYTE* GetBits(DWORD row = 0) const;

  // ---- Colour table ----
  RGBQUAD* GetPalette();
  RGBQUAD GetPaletteColor(BYTE index) const;
  bool SetPalette(const RGBQUAD* palette, DWORD count);
  void SetGrayPalette();
  void SetStdPalette();
  BYTE GetNearestIndex(RGBQUAD color) const;
  bool IsGrayScale() const;
  void AlphaPaletteEnable(bool enable) { m_alphaPalette = enable; }
  bool AlphaPaletteIsEnabled() const { return m_alphaPalette; }

  // ---- Pixels ----
  bool IsInside(long x, long y) const { return x >= 0 && y >= 0 && x < long(m_width) && y < long(m_height); }
  // Outside the image: the outside colour (see above).
  RGBQUAD GetPixelColor(long x, long y, bool getAlpha = true) const;
  BYTE GetPixelIndex(long x, long y) const;
  void SetPixelColor(long x, long y, RGBQUAD color, bool setAlpha = false);
  void SetPixelColor(long x, long y, COLORREF color);
  void SetPixelIndex(long x, long y, BYTE index);
  // The colour a read beyond the picture gives.
  RGBQUAD GetOutsideColor() const;

  // ---- Background and transparency ----
  long GetTransIndex() const { return m_transIndex; }
  void SetTransIndex(long index) { m_transIndex = index; }
  RGBQUAD GetTransColor() const;
  void SetTransColor(RGBQUAD color) {
    m_transColor = color;
    m_transColorSet = true;
  }
  bool IsTransparent() const { return m_transIndex >= 0 || m_transColorSet; }
  long GetBkgndIndex() const { return m_bkgndIndex; }
  void SetBkgndIndex(long index) { m_bkgndIndex = index; }
  void SetBkgndColor(RGBQUAD color) {
    m_bkgndColor = color;
    m_bkgndColorSet = true;
  }

  // ---- Alpha plane ----
  bool AlphaCreate();
  void AlphaDelete() { m_alpha.clear(); }
  bool AlphaIsValid() const { return !m_alpha.empty(); }
  BYTE AlphaGet(long x, long y) const;
  void AlphaSet(long x, long y, BYTE level);
  void AlphaSet(BYTE level);

  // ---- Selection ----
  bool SelectionIsValid() const { return !m_selection.empty(); }
  bool SelectionCreate();
  bool SelectionDelete();
  BYTE SelectionGet(long x, long y) const;
  bool SelectionIsInside(long x, long y) const { return SelectionGet(x, y) != 0; }
  // The selection as an 8-bit grey image; false without a selection.
  bool SelectionGetMask(CxImage& dest) const;
  // The selection from an image of this image's size: each pixel's grey value is its level (the
  // index of an 8-bit grey image).
  bool SelectionSet(const CxImage& from);

  // ---- Bitmap handles ----
  // Reads the bitmap with GetDIBits at its own depth (1, 4 and 8 bits keep their table, deeper
  // bitmaps become 24 bits; with transparency a 32-bit bitmap's fourth byte becomes alpha).
  bool CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr, bool transparency = false);
  // A new bitmap of the image's size and pixels, owned by the caller; with transparency and an
  // alpha plane a 32-bit DIB section with premultiplied alpha. Null when empty.
  HBITMAP MakeBitmap(HDC dc = nullptr, bool transparency = false) const;

  // ---- Geometry ----
  bool Mirror(bool mirrorSelection = false, bool mirrorAlpha = true);
  bool Flip(bool flipSelection = false, bool flipAlpha = true);
  bool RotateLeft(CxImage* dest = nullptr);
  bool RotateRight(CxImage* dest = nullptr);
  bool Rotate2(float angle, InterpolationMethod interpolation = IM_BILINEAR, OverflowMethod overflow = OM_BACKGROUND,
               const RGBQUAD* replacement = nullptr, bool optimizeRightAngles = true, bool keepOriginalSize = false);
  // left, top, right and bottom counted from the top-left corner, right and bottom excluded.
  bool Crop(long left, long top, long right, long bottom, CxImage* dest = nullptr);
  bool Expand(long left, long top, long right, long bottom, RGBQUAD canvasColor, CxImage* dest = nullptr);
  bool Resample(long newWidth, long newHeight, int mode = 1, CxImage* dest = nullptr);
  bool Resample2(long newWidth, long newHeight, InterpolationMethod interpolation = IM_BICUBIC2,
                 OverflowMethod overflow = OM_REPEAT, CxImage* dest = nullptr, bool disableAveraging = false);
  bool QIShrink(long newWidth, long newHeight, CxImage* dest = nullptr);
  bool Skew(float xgain, float ygain, long xpivot = 0, long ypivot = 0, bool interpolate = false);
  bool CircleTransform(int type, long rmax = 0, float koeff = 1.0f);
  bool Trace(RGBQUAD target, RGBQUAD trace);

  // ---- Colours ----
  bool Negative();
  bool GrayScale();
  bool Light(long brightness, long contrast = 0);
  bool Noise(long level);
  bool Colorize(BYTE hue, BYTE saturation, float blend = 1.0f);
  bool Solarize(BYTE level = 128, bool linkedChannels = false);
  bool ShiftRGB(long red, long green, long blue);
  bool Gamma(float gamma);
  bool GammaRGB(float red, float green, float blue);
  bool Saturate(long saturation, long colorSpace = 1);
  bool ConvertColorSpace(long dstColorSpace, long srcColorSpace);
  bool Threshold(BYTE level);
  bool Threshold2(BYTE level, bool direction, RGBQUAD background, bool setAlpha = false);
  bool AdaptiveThreshold(long method = 0, long boxSize = 64, const CxImage* contrastMask = nullptr, long bias = 0,
                         float globalLocalBalance = 0.5f);
  bool RedEyeRemove(float strength = 0.8f);
  long Histogram(long* red, long* green = nullptr, long* blue = nullptr, long* gray = nullptr,
                 long colorSpace = 0) const;
  bool HistogramStretch(long method = 0, double threshold = 0);
  bool HistogramEqualize();
  bool HistogramNormalize();
  bool HistogramLog();
  bool HistogramRoot();

  // ---- Neighbourhood filters ----
  bool Filter(const long* kernel, long ksize, long kfactor, long koffset);
  bool Erode(long ksize = 2);
  bool Dilate(long ksize = 2);
  bool Median(long ksize = 3);
  bool Edge(long ksize = 2);
  bool Contour();
  bool Jitter(long radius = 2);
  bool GaussianBlur(float radius = 1.0f, CxImage* dest = nullptr);
  bool UnsharpMask(float radius = 5.0f, float amount = 0.5f, int threshold = 0);
  bool SelectiveBlur(float radius = 1.0f, BYTE threshold = 25, CxImage* dest = nullptr);
  bool TextBlur(BYTE threshold = 100, BYTE decay = 2, BYTE maxDepth = 5, bool horizontal = true, bool vertical = true,
                CxImage* dest = nullptr);

  // ---- Depth ----
  bool DecreaseBpp(DWORD bits, bool errorDiffusion, const RGBQUAD* palette = nullptr, DWORD colorCount = 0);
  bool IncreaseBpp(DWORD bits);
  bool Dither(long method = 0);

 private:
  BITMAPINFOHEADER* Header() { return reinterpret_cast<BITMAPINFOHEADER*>(m_dib.data()); }
  BYTE* Row(long y) { return m_dib.data() + m_bitsOffset + size_t(y) * m_stride; }
  const BYTE* Row(long y) const { return m_dib.data() + m_bitsOffset + size_t(y) * m_stride; }
  // Colour and index of a pixel known to be inside.
  RGBQUAD RawColor(long x, long y) const;
  BYTE RawIndex(long x, long y) const;
  void RawSetIndex(long x, long y, BYTE index);
  void RawSetColor(long x, long y, RGBQUAD c);

  // Turns a paletted image into 24 bits (alpha and selection kept).
  bool MakeTrueColor();
  // Maps every colour: through the table when paletted without selection, else pixel by pixel
  // inside the selection.
  template <class Map>
  bool MapColors(Map map);
  // Restores the pixels (and alpha) outside the selection from `before`, mixing partly selected
  // pixels; nothing without a selection.
  void KeepUnselected(const CxImage& before);
  // Takes the transparent and background index or colour and the table-alpha switch.
  void CopyAttributes(const CxImage& from);
  bool RotateQuarter(bool left, CxImage* dest);
  // Places `result` into `dest` (or this image when dest is null).
  bool Deliver(CxImage& result, CxImage* dest);
  // A 24-bit pixel with its coordinates clamped to the picture.
  const BYTE* ClampedPixel(long x, long y) const {
    x = x < 0 ? 0 : (x >= long(m_width) ? long(m_width) - 1 : x);
    y = y < 0 ? 0 : (y >= long(m_height) ? long(m_height) - 1 : y);
    return Row(y) + 3 * x;
  }
  // Turns the image into 24 bits and gives every pixel of a copy the value fn(x, y, dst) writes,
  // reading this image; pixels outside the selection stay.
  template <class PixelFn>
  bool ReplaceEachPixel(PixelFn fn);
  // Copies pixel (sx, sy) of an image of the same depth and table to (x, y), alpha included.
  void CopyPixel(const CxImage& src, long sx, long sy, long x, long y);
  // Sets (x, y) to a colour (the nearest entry when paletted) and its alpha when there is a plane.
  void PutColor(long x, long y, RGBQUAD c);
  // A colour read at (x, y) with an interpolation method; samples beyond the picture follow the
  // overflow method.
  RGBQUAD Sample(double x, double y, InterpolationMethod interpolation, OverflowMethod overflow,
                 RGBQUAD replacement) const;
  RGBQUAD OverflowColor(long x, long y, OverflowMethod overflow, RGBQUAD replacement) const;
  // Minimum (0), maximum (1), median (2) or maximum minus minimum (3) of each channel over the
  // pixels up to `reach` away.
  bool RankFilter(long reach, int kind);

  friend struct CxImageAccess;

  std::vector<BYTE> m_dib;        // header, colour table, rows
  std::vector<BYTE> m_alpha;      // width x height, bottom-up; empty: none
  std::vector<BYTE> m_selection;  // width x height, bottom-up; empty: none
  DWORD m_width = 0, m_height = 0, m_stride = 0, m_colors = 0;
  WORD m_bpp = 0;
  size_t m_bitsOffset = 0;
  long m_transIndex = -1;
  RGBQUAD m_transColor{};
  bool m_transColorSet = false;
  long m_bkgndIndex = -1;
  RGBQUAD m_bkgndColor{};
  bool m_bkgndColorSet = false;
  bool m_alphaPalette = false;
};
