// The filter objects of the filter kit, applied with FCObjImage::ApplyEffect to 32-bit images
// (blue, green, red, alpha; y counted from the top). Each filter is one class; its arithmetic:
//
// - FCEffectGrayscale: every pixel becomes the grey (306 r + 601 g + 117 b) >> 10; alpha kept.
// - FCEffectBrightnessContrast(b, c), both clamped to -100..100:
//   v' = clamp(trunc((v - 128) * (100 + c) / 100 + 128 + b + 0.5)) per channel; alpha kept.
// - FCEffectHueSaturation(h, s), both clamped to -100..100, in HSL with hue, saturation and
//   lightness held as 0..255 (hue 255 a full turn): hue + (h * 180 / 100) * 255 / 360, wrapped by
//   255; saturation clamp((s * 255 / 100 + 255) * S / 255), integer divisions; lightness kept; a
//   pixel whose hue and saturation come out unchanged keeps its exact colour.
// - FCEffectColorBalance(preserve, range, cyan-red, magenta-green, yellow-blue): GIMP's colour
//   balance for one tone range (0 shadows, 1 midtones, 2 highlights), values -100..100 as -1..1:
//   each channel (0..1) gains amount * 0.7 * the range's mask of the pixel's HSL lightness L
//   (shadows clamp((L - 0.333) / -0.25 + 0.5), highlights clamp((L - 0.667) / 0.25 + 0.5),
//   midtones the product of the two opposite ramps); with preserve the result takes the HSL
//   lightness of the original pixel.
// - FCEffectGaussianBlur(radius, horizontal, vertical): a Gaussian reaching `radius` pixels each
//   side whose weight there is 1/255 of the centre's (sigma = radius / sqrt(2 ln 255)), over all
//   four channels, pixels beyond the border repeating the edge.
// - FCEffectSoftGlow(radius, b, c): the picture blurred as above, passed through the
//   brightness/contrast change (b, c) and screened with the original:
//   255 - (255 - original) * (255 - glow) / 255; alpha of the original.
// - FCEffectPencilSketch(pen, range): the blurred picture through the brightness/contrast change
//   (range, -range), inverted and made grey (value B); the output grey is
//   min(255, g * 256 / (256 - B)) with g the original's grey; alpha of the original.
// - FCEffectFillGrid(c1, c2, size, alpha): cells of size x size from the top-left corner, c1 where
//   x / size + y / size is even, else c2, both with the given alpha, composited over the pixel.
// - FCEffectRowJitter(level), level at least 2: each row, top to bottom, draws s = rand() % level
//   and a second number; the row moves by +s when that number is odd, -s when it is even.
// - FCEffectTexture(texture, depth, tiled, inverted): with t the texture pixel at (x mod tw,
//   y mod th) (only inside the texture when not tiled), e = (t.r + t.g + t.b - 384) * depth / 765
//   is subtracted from blue, green and red (added when inverted); alpha kept.
// - FCEffectBlurZoom(length, fx, fy): zoom blur towards the centre (W (1 + fx) / 2, H (1 + fy) / 2)
//   in 16.16 fixed point: the offset from the centre is shrunk 16 times by o -= ((o / 16) * L) / 1024
//   and the pixel and every shrunk point inside the image are averaged weighted by alpha.
// - FCEffectColumnWave(swing, frequency): A = H * swing * 75 / 100 / 100; column x is shifted by
//   (1 - cos(x * (f * pi / 10) / W)) * A / 2 and reads the picture, its top trunc(A) rows cleared,
//   at (x, y + A - shift).
// - FCEffectScatter(n), n at least 3: each pixel copies the pixel at (x + rand() % n - n / 2,
//   y + rand() % n - n / 2), clamped to the image.
// - FCEffectWave(wavelength, amplitude, sine): rows shift sideways by a sin(2 pi y / wavelength),
//   or the triangle floor((|(y mod wavelength) / wavelength * 4 - 2| - 1) * a), wrapping around.
// - FCEffectRipple(wavelength, amplitude, phase): with the kit wavelength 2 * max(1, wavelength),
//   scales making the picture square and r the scaled distance from the centre,
//   t = a sin(2 pi r / kit wavelength + phase) displaces the read point by t along both axes.
// - FCEffectTileReflection(size, curvature, angle): squares of `size` (2..200) turned by `angle`
//   (-45..45 degrees) about the centre; inside each square the offset o from its centre reads the
//   picture at o * (1 - k / 2 * (1 - |o|² / (2 h²))), h half the square and k = curvature / 20
//   (curvature -20..20, 0 counting as 1), so each square bends its content like a curved glass
//   tile.
//
// Sampling where a filter reads between pixels is bilinear over the four neighbours; a read point
// outside the picture gives white with alpha 0 unless the filter clamps it. Random draws come from
// the C library generator as rand() % 32768 and are never reseeded here.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/imaging/ObjImage.h"

class FCProgressObserver {
 public:
  virtual ~FCProgressObserver() = default;
  // False stops the filter.
  virtual bool OnProgressUpdate(int percent) = 0;
};

class FCImageEffect {
 public:
  enum ProcessType { PROCESS_TYPE_PIXEL, PROCESS_TYPE_WHOLE };

  virtual ~FCImageEffect() = default;
  virtual bool IsSupport(const FCObjImage& img) { return img.IsValidImage() && img.ColorBits() == 32; }
  virtual void OnBeforeProcess(FCObjImage& /*img*/) {}
  virtual ProcessType QueryProcessType() { return PROCESS_TYPE_PIXEL; }
  virtual void ProcessPixel(FCObjImage& /*img*/, int /*x*/, int /*y*/, BYTE* /*pixel*/) {}
  // True when ProcessPixel changes only its own pixel, reads nothing another pixel changes and
  // keeps no state between calls, so rows may run at the same time on several cores.
  virtual bool RowsIndependent() const { return false; }
  virtual void ProcessWholeImage(FCObjImage& /*img*/, FCProgressObserver* /*progress*/) {}
  virtual void OnAfterProcess(FCObjImage& /*img*/) {}
};

// ---- Colour filters ----

class FCEffectGrayscale : public FCImageEffect {
 public:
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }
};

class FCEffectBrightnessContrast : public FCImageEffect {
 public:
  FCEffectBrightnessContrast(int brightness, int contrast);
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }

 private:
  BYTE m_table[256];
};

class FCEffectHueSaturation : public FCImageEffect {
 public:
  FCEffectHueSaturation(int hue, int saturation);
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }

 private:
  int m_hueShift, m_saturation;
};

class FCEffectColorBalance : public FCImageEffect {
 public:
  enum ToneRange { TONE_SHADOWS = 0, TONE_MIDTONES = 1, TONE_HIGHLIGHTS = 2 };
  FCEffectColorBalance(bool preserveLuminosity, int toneRange, int cyanRed, int magentaGreen, int yellowBlue);
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }

 private:
  bool m_preserve;
  int m_range;
  double m_amount[3];  // cyan-red, magenta-green, yellow-blue, as -1..1
};

class FCEffectTexture : public FCImageEffect {
 public:
  FCEffectTexture(const FCObjImage& texture, int depth = 100, bool tiled = true, bool inverted = false);
  bool IsSupport(const FCObjImage& img) override;
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }

 private:
  FCObjImage m_texture;
  int m_depth;
  bool m_tiled, m_inverted;
};

class FCEffectFillGrid : public FCImageEffect {
 public:
  FCEffectFillGrid(RGBQUAD color1, RGBQUAD color2, int size, int alpha);
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }

 private:
  RGBQUAD m_color1, m_color2;
  int m_size;
};

// ---- Blurs ----

class FCEffectGaussianBlur : public FCImageEffect {
 public:
  explicit FCEffectGaussianBlur(int radius, bool horizontal = true, bool vertical = true);
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;
  // The blur over h rows of w pixels of `channels` interleaved bytes, `stride` bytes apart, in
  // place: each channel is blurred on its own, so the colours of 24-bit pixels come out as those of
  // the same pixels in a 32-bit image.
  void Render(BYTE* pixels, int w, int h, ptrdiff_t stride, int channels) const;

 private:
  int m_radius;
  bool m_horizontal, m_vertical;
};

class FCEffectSoftGlow : public FCImageEffect {
 public:
  FCEffectSoftGlow(int radius, int brightness, int contrast);
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;
  // The glow over h rows of w blue, green, red (, alpha) pixels of `bytes` 4 or 3 bytes, `stride`
  // bytes apart, in place (the colours ProcessWholeImage gives a 32-bit image of them). The blur
  // takes the three colours only, in memory kept from call to call on the calling thread: the
  // alpha plays no part.
  void Render(BYTE* pixels, int w, int h, ptrdiff_t stride, int bytes = 4) const;

 private:
  int m_radius, m_brightness, m_contrast;
};

class FCEffectPencilSketch : public FCImageEffect {
 public:
  FCEffectPencilSketch(int penSize, int range);
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;

 private:
  int m_penSize, m_range;
};

class FCEffectBlurZoom : public FCImageEffect {
 public:
  explicit FCEffectBlurZoom(int length, double centreX = 0, double centreY = 0);
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;
  // The blur of a w x h picture of 32-bit pixels (`source`, rows `sourceStride` bytes apart)
  // written into other rows of the same size (`out`, `stride` bytes apart), rows on the cores. With
  // `overOpaqueBlack`, each pixel is written as the kit's drawing of it over opaque black gives it:
  // opaque, its colour premultiplied by its alpha. `opaqueSource` says that every source pixel
  // is opaque (the sums then need no weights).
  void Render(const BYTE* source, ptrdiff_t sourceStride, int w, int h, BYTE* out, ptrdiff_t stride,
              bool overOpaqueBlack, bool opaqueSource = false) const;

 private:
  int m_length;
  double m_fx, m_fy;
};

// ---- Displacements ----

// The filters below read a copy of the picture made before the first pixel.
class FCEffectDisplace : public FCImageEffect {
 public:
  void OnBeforeProcess(FCObjImage& img) override { m_source = img; }
  void OnAfterProcess(FCObjImage& /*img*/) override { m_source.Destroy(); }

 protected:
  // Bilinear read of the copy at (x, y); white with alpha 0 outside it.
  void Sample(double x, double y, BYTE* out) const;
  FCObjImage m_source;
};

class FCEffectRowJitter : public FCEffectDisplace {
 public:
  explicit FCEffectRowJitter(int level);
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;

 private:
  int m_level, m_shift = 0;
};

// Processed whole: the rows are shared over the cores, each reading its own stretch of one run of
// the draws that ProcessPixel, called pixel after pixel, would make.
class FCEffectScatter : public FCEffectDisplace {
 public:
  explicit FCEffectScatter(int blockSize);
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;

 private:
  int m_size;
};

// Processed whole: the rows are shared over the cores, each row's read places worked out first and
// read together (the same bytes as ProcessPixel pixel by pixel).
class FCEffectColumnWave : public FCEffectDisplace {
 public:
  FCEffectColumnWave(int swing, int frequency);
  void OnBeforeProcess(FCObjImage& img) override;
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }

 private:
  double Shift(int x, int width) const;

  int m_swing, m_frequency;
  double m_amplitude = 0;
  std::vector<double> m_shifts;  // per column of the image being processed
};

class FCEffectWave : public FCEffectDisplace {
 public:
  FCEffectWave(int wavelength, int amplitude, bool sine);
  void OnBeforeProcess(FCObjImage& img) override;
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }
  // How far row y moves, and the column that pixel x of a row moved by `shift` reads in a picture
  // `width` wide.
  double Shift(int y) const;
  static double SourceX(int x, int width, double shift);

 private:
  int m_wavelength, m_amplitude;
  bool m_sine;
  std::vector<double> m_shifts;  // per row of the image being processed
};

// Processed whole: t depends on the distance from the centre alone, so each sine serves the up to
// four pixels placed alike about the centre (x and width - x, y and height - y), each of them read
// as ProcessPixel reads it.
class FCEffectRipple : public FCEffectDisplace {
 public:
  FCEffectRipple(int wavelength, int amplitude, double phase = 0);
  ProcessType QueryProcessType() override { return PROCESS_TYPE_WHOLE; }
  void ProcessWholeImage(FCObjImage& img, FCProgressObserver* progress) override;
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }
  // The ripple of a 32-bit `source` written into `dest`, rows of the same size `stride` bytes
  // apart: ProcessWholeImage's work for a caller that keeps the result elsewhere. Nothing is
  // written when memory for its table of sines is missing.
  void Ripple(const FCObjImage& source, BYTE* dest, ptrdiff_t stride) const;

 private:
  int m_wavelength, m_amplitude;
  double m_phase;
};

class FCEffectTileReflection : public FCEffectDisplace {
 public:
  FCEffectTileReflection(int squareSize, int curvature, int angle);
  void ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) override;
  bool RowsIndependent() const override { return true; }
  // Where pixel (x, y) of a picture of width x height reads, held within the picture (inline:
  // the frame's fast path calls it at every pixel).
  void SourceOf(int width, int height, int x, int y, double* sx, double* sy) const {
    const double cx = width / 2.0, cy = height / 2.0, half = m_size / 2.0;
    const double dx = x - cx, dy = y - cy;
    // Into the turned grid, bent about the centre of the square, and back.
    const double u = dx * m_cos + dy * m_sin, v = -dx * m_sin + dy * m_cos;
    const double tu = std::floor(u / m_size) * m_size + half, tv = std::floor(v / m_size) * m_size + half;
    const double ou = u - tu, ov = v - tv;
    const double f = 1 - m_curvature / 2 * (1 - (ou * ou + ov * ov) / (2 * half * half));
    const double su = tu + ou * f, sv = tv + ov * f;
    *sx = std::clamp(su * m_cos - sv * m_sin + cx, 0.0, double(width - 1));
    *sy = std::clamp(su * m_sin + sv * m_cos + cy, 0.0, double(height - 1));
  }

 private:
  int m_size;
  double m_curvature, m_cos, m_sin;
};
