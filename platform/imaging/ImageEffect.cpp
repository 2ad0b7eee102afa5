// The colour, blur and fill filters of the filter kit.
#include "platform/imaging/ImageEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdiplus/detail/Pixels.h"
#include "platform/imaging/Blur.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/WideVectors.h"

using imaging::Clamp8;
using imaging::Grey;

namespace {

void BrightnessContrastTable(int brightness, int contrast, BYTE* table) {
  brightness = std::clamp(brightness, -100, 100);
  contrast = std::clamp(contrast, -100, 100);
  for (int v = 0; v < 256; ++v) {
    table[v] = Clamp8(int((v - 128) * (100.0 + contrast) / 100.0 + 128 + brightness + 0.5));
  }
}

void Blur32(FCObjImage& img, int radius, bool horizontal, bool vertical) {
  if (radius <= 0 || !img.IsValidImage()) return;
  radius = std::min(radius, 4096);
  const double sigma = radius / std::sqrt(2 * std::log(255.0));
  imaging::GaussianBlurInterleaved(img.GetBits(0), img.Width(), img.Height(), img.GetPitch(), img.ColorBits() / 8,
                                   sigma, radius, horizontal, vertical);
}

}  // namespace

// ---- Colour filters ----

void FCEffectGrayscale::ProcessPixel(FCObjImage&, int, int, BYTE* p) {
  const BYTE g = Grey(p[2], p[1], p[0]);
  p[0] = p[1] = p[2] = g;
}

FCEffectBrightnessContrast::FCEffectBrightnessContrast(int brightness, int contrast) {
  BrightnessContrastTable(brightness, contrast, m_table);
}

void FCEffectBrightnessContrast::ProcessPixel(FCObjImage&, int, int, BYTE* p) {
  p[0] = m_table[p[0]];
  p[1] = m_table[p[1]];
  p[2] = m_table[p[2]];
}

FCEffectHueSaturation::FCEffectHueSaturation(int hue, int saturation) {
  hue = std::clamp(hue, -100, 100);
  saturation = std::clamp(saturation, -100, 100);
  m_hueShift = (hue * 180 / 100) * 255 / 360;
  m_saturation = saturation;
}

void FCEffectHueSaturation::ProcessPixel(FCObjImage&, int, int, BYTE* p) {
  imaging::Hsl hsl = imaging::RgbToHsl(p[2], p[1], p[0]);
  int h = hsl.h + m_hueShift;
  if (h < 0) h += 255;
  if (h > 255) h -= 255;
  const int s = Clamp8((m_saturation * 255 / 100 + 255) * hsl.s / 255);
  if (h == hsl.h && s == hsl.s) return;
  hsl.h = h;
  hsl.s = s;
  int r, g, b;
  imaging::HslToRgb(hsl, &r, &g, &b);
  p[0] = BYTE(b);
  p[1] = BYTE(g);
  p[2] = BYTE(r);
}

FCEffectColorBalance::FCEffectColorBalance(bool preserveLuminosity, int toneRange, int cyanRed, int magentaGreen,
                                           int yellowBlue)
    : m_preserve(preserveLuminosity),
      m_range(std::clamp(toneRange, 0, 2)),
      m_amount{std::clamp(cyanRed, -100, 100) / 100.0, std::clamp(magentaGreen, -100, 100) / 100.0,
               std::clamp(yellowBlue, -100, 100) / 100.0} {}

void FCEffectColorBalance::ProcessPixel(FCObjImage&, int, int, BYTE* p) {
  // GIMP's masks: each tone range weighs the correction by the pixel's lightness, with ramps of
  // width 0.25 at 1/3 and 2/3 that add up to one.
  constexpr double a = 0.25, b = 0.333, scale = 0.7;
  const int original = imaging::RgbToHsl(p[2], p[1], p[0]).l;
  const double lightness = original / 255.0;
  double weight;
  if (m_range == TONE_SHADOWS) {
    weight = std::clamp((lightness - b) / -a + 0.5, 0.0, 1.0);
  } else if (m_range == TONE_MIDTONES) {
    weight = std::clamp((lightness - b) / a + 0.5, 0.0, 1.0) * std::clamp((lightness + b - 1) / -a + 0.5, 0.0, 1.0);
  } else {
    weight = std::clamp((lightness + b - 1) / a + 0.5, 0.0, 1.0);
  }
  weight *= scale;
  int rgb[3] = {p[2], p[1], p[0]};
  for (int c = 0; c < 3; ++c) {
    const double v = std::clamp(rgb[c] / 255.0 + m_amount[c] * weight, 0.0, 1.0);
    rgb[c] = int(std::lround(v * 255));
  }
  if (m_preserve && (rgb[0] != p[2] || rgb[1] != p[1] || rgb[2] != p[0])) {
    imaging::Hsl hsl = imaging::RgbToHsl(rgb[0], rgb[1], rgb[2]);
    hsl.l = original;
    imaging::HslToRgb(hsl, &rgb[0], &rgb[1], &rgb[2]);
  }
  p[0] = BYTE(rgb[2]);
  p[1] = BYTE(rgb[1]);
  p[2] = BYTE(rgb[0]);
}

FCEffectTexture::FCEffectTexture(const FCObjImage& texture, int depth, bool tiled, bool inverted)
    : m_texture(texture), m_depth(depth), m_tiled(tiled), m_inverted(inverted) {}

bool FCEffectTexture::IsSupport(const FCObjImage& img) {
  return FCImageEffect::IsSupport(img) && m_texture.IsValidImage();
}

void FCEffectTexture::ProcessPixel(FCObjImage&, int x, int y, BYTE* p) {
  if (!m_tiled && !m_texture.IsInside(x, y)) return;
  const BYTE* t = m_texture.GetBits(x % m_texture.Width(), y % m_texture.Height());
  int e = (t[0] + t[1] + t[2] - 384) * m_depth / 765;
  if (m_inverted) e = -e;
  p[0] = Clamp8(p[0] - e);
  p[1] = Clamp8(p[1] - e);
  p[2] = Clamp8(p[2] - e);
}

FCEffectFillGrid::FCEffectFillGrid(RGBQUAD color1, RGBQUAD color2, int size, int alpha)
    : m_color1(color1), m_color2(color2), m_size(std::max(size, 1)) {
  m_color1.rgbReserved = m_color2.rgbReserved = BYTE(std::clamp(alpha, 0, 255));
}

void FCEffectFillGrid::ProcessPixel(FCObjImage&, int x, int y, BYTE* p) {
  const RGBQUAD& c = ((x / m_size + y / m_size) % 2 == 0) ? m_color1 : m_color2;
  const int a = p[3], b = c.rgbReserved;
  if (a == 0 && b == 0) {
    p[0] = p[1] = p[2] = 255;
    p[3] = 0;
    return;
  }
  if (b == 0) return;
  if (a == 0 || b == 255) {
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
    p[3] = BYTE(b);
    return;
  }
  const int under = a * 255 - a * b, over = b * 255, total = under + over;
  p[0] = BYTE((c.rgbBlue * over + p[0] * under) / total);
  p[1] = BYTE((c.rgbGreen * over + p[1] * under) / total);
  p[2] = BYTE((c.rgbRed * over + p[2] * under) / total);
  p[3] = BYTE(total / 255);
}

// ---- Blurs ----

FCEffectGaussianBlur::FCEffectGaussianBlur(int radius, bool horizontal, bool vertical)
    : m_radius(radius), m_horizontal(horizontal), m_vertical(vertical) {}

void FCEffectGaussianBlur::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  Blur32(img, m_radius, m_horizontal, m_vertical);
}

void FCEffectGaussianBlur::Render(BYTE* pixels, int w, int h, ptrdiff_t stride, int channels) const {
  if (m_radius <= 0 || !pixels || w <= 0 || h <= 0) return;
  const int radius = std::min(m_radius, 4096);
  imaging::GaussianBlurInterleaved(pixels, w, h, stride, channels, radius / std::sqrt(2 * std::log(255.0)), radius,
                                   m_horizontal, m_vertical);
}

FCEffectSoftGlow::FCEffectSoftGlow(int radius, int brightness, int contrast)
    : m_radius(radius), m_brightness(brightness), m_contrast(contrast) {}

void FCEffectSoftGlow::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  if (!img.IsValidImage() || img.ColorBits() != 32) return;
  Render(img.GetBits(0), img.Width(), img.Height(), img.GetPitch());
}

void FCEffectSoftGlow::Render(BYTE* pixels, int w, int h, ptrdiff_t stride, int bytes) const {
  if (!pixels || w <= 0 || h <= 0 || (bytes != 3 && bytes != 4)) return;
  // The blurred colours, three bytes a pixel: each channel is blurred on its own, so these are
  // the colours of the blurred 32-bit picture.
  thread_local std::vector<BYTE> kept;
  const size_t rowBytes = size_t(w) * 3;
  try {
    kept.resize(rowBytes * size_t(h));
  } catch (const std::bad_alloc&) {
    return;
  }
  BYTE* const glow = kept.data();  // this thread's, written by the rows' threads
  imaging::ParallelRows(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const BYTE* p = pixels + y * stride;
      BYTE* g = glow + size_t(y) * rowBytes;
      if (bytes == 3) {
        std::memcpy(g, p, rowBytes);
        continue;
      }
      for (int x = 0; x < w; ++x, p += 4, g += 3) {
        g[0] = p[0];
        g[1] = p[1];
        g[2] = p[2];
      }
    }
  });
  if (m_radius > 0) {
    const int radius = std::min(m_radius, 4096);
    const double sigma = radius / std::sqrt(2 * std::log(255.0));
    imaging::GaussianBlurInterleaved(glow, w, h, ptrdiff_t(rowBytes), 3, sigma, radius, true, true);
  }
  BYTE table[256];
  BrightnessContrastTable(m_brightness, m_contrast, table);
  imaging::ParallelRows(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      BYTE* p = pixels + y * stride;
      const BYTE* g = glow + size_t(y) * rowBytes;
      for (int x = 0; x < w; ++x, p += bytes, g += 3) {
        for (int c = 0; c < 3; ++c) p[c] = BYTE(255 - (255 - p[c]) * (255 - table[g[c]]) / 255);
      }
    }
  });
}

FCEffectPencilSketch::FCEffectPencilSketch(int penSize, int range) : m_penSize(penSize), m_range(range) {}

void FCEffectPencilSketch::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  FCObjImage blurred(img);
  if (!blurred.IsValidImage()) return;
  Blur32(blurred, m_penSize, true, true);
  BYTE table[256];
  BrightnessContrastTable(m_range, -m_range, table);
  imaging::ParallelRows(img.Height(), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      BYTE* p = img.GetBits(y);
      const BYTE* q = blurred.GetBits(y);
      for (int x = 0; x < img.Width(); ++x, p += 4, q += 4) {
        const int back = Grey(255 - table[q[2]], 255 - table[q[1]], 255 - table[q[0]]);
        const int g = Grey(p[2], p[1], p[0]);
        const BYTE out = BYTE(std::min(255, g * 256 / (256 - back)));
        p[0] = p[1] = p[2] = out;
      }
    }
  });
}

FCEffectBlurZoom::FCEffectBlurZoom(int length, double centreX, double centreY)
    : m_length(std::max(length, 1)), m_fx(std::clamp(centreX, -2.0, 2.0)), m_fy(std::clamp(centreY, -2.0, 2.0)) {}

void FCEffectBlurZoom::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  const FCObjImage src(img);
  if (!src.IsValidImage()) return;
  if (img.ColorBits() != 32) return;
  Render(src.GetBits(0), src.GetPitch(), img.Width(), img.Height(), img.GetBits(0), img.GetPitch(), false);
}

namespace {

constexpr int kZoomSteps = 16;

// Exact quotients by multiplication: floor(n * m / 2^k) with m = ceil(2^k / d) equals floor(n / d)
// while n * (m * d - 2^k) < 2^k, which holds for the sums the zoom blur divides (n up to
// 255 * 17 * 255 by d up to 17 * 255 with k = 33; n up to 17 * 255 by d up to 17 with k = 17).
struct ZoomQuotients {
  static constexpr uint32_t kMaxAlpha = (kZoomSteps + 1) * 255;
  uint64_t byAlpha[kMaxAlpha + 1];
  uint32_t byCount[kZoomSteps + 2];
  ZoomQuotients() {
    byAlpha[0] = 0;
    for (uint64_t d = 1; d <= kMaxAlpha; ++d) byAlpha[d] = ((uint64_t{1} << 33) + d - 1) / d;
    byCount[0] = 0;
    for (uint32_t d = 1; d < kZoomSteps + 2; ++d) byCount[d] = ((1u << 17) + d - 1) / d;
  }
};

#ifdef IMAGING_AVX2_KERNELS
// The opaque zoom blur of one row, eight pixels at a time: each sample's eight pixels gathered at
// once (the lanes whose sample lies outside the picture masked off and not counted), the channels
// summed in 16-bit lanes (17 pixels at most), each sum times the pixel's quotient of its count in
// 32-bit lanes and shifted as the plain loop does. `steps[k]` holds the columns of sample `taken[k]`
// for every pixel, -1 outside; `from[k]` its row. Returns how many pixels were done (a multiple of
// 8); the rest take the plain loop.
// The channel sums of pixels `first` and `first` + 1 (eight 16-bit lanes) in 32-bit lanes, times
// those pixels' quotients of their counts (lanes `first` and `first` + 1 of m), shifted back.
__attribute__((target("avx2"))) inline __m256i ZoomMeans(__m128i sums16, __m256i m, int first) {
  const __m256i sums = _mm256_cvtepu16_epi32(sums16);
  const __m256i q = _mm256_permutevar8x32_epi32(
      m, _mm256_setr_epi32(first, first, first, first, first + 1, first + 1, first + 1, first + 1));
  return _mm256_srli_epi32(_mm256_mullo_epi32(sums, q), 17);
}

__attribute__((target("avx2"))) int ZoomRowOpaqueAvx2(const BYTE* own, const BYTE* const* from,
                                                      const int32_t* const* steps, int inside, const uint32_t* byCount,
                                                      int w, BYTE* out) {
  const __m256i minusOne = _mm256_set1_epi32(-1), alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i mine = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + 4 * x));
    __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(mine));       // pixels 0-3
    __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(mine, 1));  // pixels 4-7
    __m256i n = _mm256_set1_epi32(1);
    for (int k = 0; k < inside; ++k) {
      const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps[k] + x));
      const __m256i in = _mm256_cmpgt_epi32(columns, minusOne);
      const __m256i got =
          _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(from[k]), columns, in, 4);
      n = _mm256_sub_epi32(n, in);
      lo = _mm256_add_epi16(lo, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(got)));
      hi = _mm256_add_epi16(hi, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(got, 1)));
    }
    const __m256i m = _mm256_i32gather_epi32(reinterpret_cast<const int*>(byCount), n, 4);
    const __m256i p01 = ZoomMeans(_mm256_castsi256_si128(lo), m, 0),
                  p23 = ZoomMeans(_mm256_extracti128_si256(lo, 1), m, 2);
    const __m256i p45 = ZoomMeans(_mm256_castsi256_si128(hi), m, 4),
                  p67 = ZoomMeans(_mm256_extracti128_si256(hi, 1), m, 6);
    const __m256i words = _mm256_packus_epi16(_mm256_packus_epi32(p01, p23), _mm256_packus_epi32(p45, p67));
    const __m256i pixels = _mm256_or_si256(_mm256_permutevar8x32_epi32(words, order), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), pixels);
  }
  return x;
}

// Adds eight pixels' colours times their alphas, and the alphas, to the sums.
__attribute__((target("avx2"))) inline void ZoomAddWeighted(__m256i px, __m256i low, __m256i& sb, __m256i& sg,
                                                            __m256i& sr, __m256i& sa) {
  const __m256i a = _mm256_srli_epi32(px, 24);
  sb = _mm256_add_epi32(sb, _mm256_mullo_epi32(_mm256_and_si256(px, low), a));
  sg = _mm256_add_epi32(sg, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(px, 8), low), a));
  sr = _mm256_add_epi32(sr, _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(px, 16), low), a));
  sa = _mm256_add_epi32(sa, a);
}

// The sums of the weighted zoom blur for eight pixels of a row from x: the own pixel and every
// sample inside the picture (gathered eight at once, the others masked off), each colour times its
// alpha, the alphas and the count, in 32-bit lanes (17 pixels at most). Stored into the arrays
// for the plain finish of each pixel.
__attribute__((target("avx2"))) void ZoomSumsAvx2(const BYTE* own, const BYTE* const* from, const int32_t* const* steps,
                                                  int inside, int x, uint32_t* b, uint32_t* g, uint32_t* r,
                                                  uint32_t* alpha, uint32_t* n) {
  const __m256i minusOne = _mm256_set1_epi32(-1), low = _mm256_set1_epi32(0xFF);
  __m256i sb = _mm256_setzero_si256(), sg = sb, sr = sb, sa = sb, count = _mm256_set1_epi32(1);
  ZoomAddWeighted(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + 4 * x)), low, sb, sg, sr, sa);
  for (int k = 0; k < inside; ++k) {
    const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(steps[k] + x));
    const __m256i in = _mm256_cmpgt_epi32(columns, minusOne);
    ZoomAddWeighted(
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(from[k]), columns, in, 4), low,
        sb, sg, sr, sa);
    count = _mm256_sub_epi32(count, in);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(b), sb);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(g), sg);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(r), sr);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(alpha), sa);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(n), count);
}
#endif

}  // namespace

void FCEffectBlurZoom::Render(const BYTE* source, ptrdiff_t sourceStride, int w, int h, BYTE* out, ptrdiff_t stride,
                              bool overOpaqueBlack, bool opaqueSource) const {
  if (w <= 0 || h <= 0 || !source || !out) return;
  const int64_t cx = int64_t(w * (1 + m_fx) / 2 * 65536), cy = int64_t(h * (1 + m_fy) / 2 * 65536);
  const int64_t length = m_length;
  // Each sample's offset shrinks towards the centre along each axis on its own: the columns of a
  // pixel's samples depend on its column only, their rows on its row only. Both are worked out
  // once, -1 marking a sample outside the picture.
  auto steps = [length](int64_t o, int64_t centre, int size, int32_t* at) {
    for (int i = 0; i < kZoomSteps; ++i) {
      o -= ((o / 16) * length) / 1024;
      const int64_t s = (o + centre + 0x8000) >> 16;
      at[i] = s >= 0 && s < size ? int32_t(s) : -1;
    }
  };
  std::vector<int32_t> columns(size_t(w) * kZoomSteps), rows(size_t(h) * kZoomSteps);
  for (int x = 0; x < w; ++x) steps((int64_t(x) << 16) - cx, cx, w, &columns[size_t(x) * kZoomSteps]);
  for (int y = 0; y < h; ++y) steps((int64_t(y) << 16) - cy, cy, h, &rows[size_t(y) * kZoomSteps]);
  static const ZoomQuotients q;
  // The columns again, sample by sample (the wide loop reads eight pixels' columns of one sample at
  // once).
  std::vector<int32_t> byStep;
#ifdef IMAGING_AVX2_KERNELS
  if (imaging::HasAvx2()) {
    byStep.resize(size_t(w) * kZoomSteps);
    for (int x = 0; x < w; ++x) {
      for (int i = 0; i < kZoomSteps; ++i)
        byStep[size_t(i) * size_t(w) + size_t(x)] = columns[size_t(x) * kZoomSteps + size_t(i)];
    }
  }
#endif
  imaging::ParallelRows(h, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      // The rows this row's samples come from, those inside the picture only.
      const BYTE* from[kZoomSteps];
      int taken[kZoomSteps];
      int inside = 0;
      for (int i = 0; i < kZoomSteps; ++i) {
        const int32_t sy = rows[size_t(y) * kZoomSteps + size_t(i)];
        if (sy < 0) continue;
        from[inside] = source + sy * sourceStride;
        taken[inside++] = i;
      }
      const BYTE* own = source + y * sourceStride;
      BYTE* o = out + ptrdiff_t(y) * stride;
      if (opaqueSource) {
        // Every weight is 255: the weighted mean is the plain mean, floor(S * 255 / (n * 255)) =
        // floor(S / n), and the alpha 255. The channels are summed side by side in 16-bit lanes of
        // one word (B, R, G, A), 17 pixels at most.
        auto spread = [](const BYTE* p) {
          uint32_t v;
          std::memcpy(&v, p, 4);
          return uint64_t(v & 0x00FF00FFu) | uint64_t(v & 0xFF00FF00u) << 24;
        };
        int x = 0;
#ifdef IMAGING_AVX2_KERNELS
        if (!byStep.empty()) {
          const int32_t* steps[kZoomSteps];
          for (int k = 0; k < inside; ++k) steps[k] = &byStep[size_t(taken[k]) * size_t(w)];
          x = ZoomRowOpaqueAvx2(own, from, steps, inside, q.byCount, w, o);
          o += 4 * x;
        }
#endif
        for (; x < w; ++x, o += 4) {
          uint64_t sum = spread(own + 4 * x);
          uint32_t n = 1;
          const int32_t* column = &columns[size_t(x) * kZoomSteps];
          for (int k = 0; k < inside; ++k) {
            const int32_t sx = column[taken[k]];
            if (sx < 0) continue;
            sum += spread(from[k] + 4 * sx);
            ++n;
          }
          const uint32_t m = q.byCount[n];
          o[0] = BYTE(((sum & 0xFFFF) * m) >> 17);
          o[1] = BYTE((((sum >> 32) & 0xFFFF) * m) >> 17);
          o[2] = BYTE((((sum >> 16) & 0xFFFF) * m) >> 17);
          o[3] = 255;
        }
        continue;
      }
#ifdef IMAGING_AVX2_KERNELS
      const int32_t* steps[kZoomSteps];
      for (int k = 0; k < inside && !byStep.empty(); ++k) steps[k] = &byStep[size_t(taken[k]) * size_t(w)];
      uint32_t sums[5][8];
#endif
      for (int x = 0; x < w; ++x, o += 4) {
        // Sums of at most 17 pixels: 32 bits hold them.
        uint32_t b, g, r, alpha, n;
#ifdef IMAGING_AVX2_KERNELS
        if (!byStep.empty() && (x & ~7) + 8 <= w) {
          if ((x & 7) == 0) ZoomSumsAvx2(own, from, steps, inside, x, sums[0], sums[1], sums[2], sums[3], sums[4]);
          b = sums[0][x & 7];
          g = sums[1][x & 7];
          r = sums[2][x & 7];
          alpha = sums[3][x & 7];
          n = sums[4][x & 7];
        } else
#endif
        {
          const BYTE* p = own + 4 * x;
          uint32_t a = p[3];
          b = p[0] * a, g = p[1] * a, r = p[2] * a, alpha = a, n = 1;
          const int32_t* column = &columns[size_t(x) * kZoomSteps];
          for (int k = 0; k < inside; ++k) {
            const int32_t sx = column[taken[k]];
            if (sx < 0) continue;
            p = from[k] + 4 * sx;
            a = p[3];
            b += p[0] * a;
            g += p[1] * a;
            r += p[2] * a;
            alpha += a;
            ++n;
          }
        }
        if (alpha == 0) {
          const BYTE c = overOpaqueBlack ? 0 : 255;
          o[0] = o[1] = o[2] = c;
          o[3] = overOpaqueBlack ? 255 : 0;
          continue;
        }
        const uint64_t m = q.byAlpha[alpha];
        o[0] = BYTE((b * m) >> 33);
        o[1] = BYTE((g * m) >> 33);
        o[2] = BYTE((r * m) >> 33);
        o[3] = BYTE((alpha * q.byCount[n]) >> 17);
        if (overOpaqueBlack && o[3] != 255) {
          uint32_t px;
          std::memcpy(&px, o, 4);
          Gdiplus::detail::PremultiplyRow(&px, &px, 1);
          px |= 0xFF000000u;
          std::memcpy(o, &px, 4);
        }
      }
    }
  });
}
