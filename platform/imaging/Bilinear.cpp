#include "platform/imaging/Bilinear.h"

#include "platform/imaging/WideVectors.h"

namespace imaging {

namespace {

#ifdef IMAGING_AVX2_KERNELS
// The four bytes of a pixel as doubles.
__attribute__((target("avx2"))) inline __m256d PixelDoubles(const uint8_t* p) {
  int32_t word;
  __builtin_memcpy(&word, p, 4);
  return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(word)));
}

// BilinearRead with the channels side by side: a + (b - a) * f and its mixes, each step the
// scalar one (the differences of bytes are exact in doubles), then + 0.5, truncated and held to
// 0..255. Four opaque pixels mix to 255 in the alpha as the scalar read sets it.
__attribute__((target("avx2"))) void BilinearReadRowAvx2(const uint8_t* pixels, ptrdiff_t stride, int w, int h,
                                                         const double* xs, const double* ys, int n, uint8_t* out) {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi32(255);
  for (int i = 0; i < n; ++i) {
    const double x = xs[i], y = ys[i];
    const int x0 = int(x), y0 = int(y);
    const int x1 = x0 + 1 < w - 1 ? x0 + 1 : w - 1, y1 = y0 + 1 < h - 1 ? y0 + 1 : h - 1;
    const double fx = x - x0, fy = y - y0;
    const uint8_t* row0 = pixels + ptrdiff_t(y0) * stride;
    __m256d v;
    if (fy == 0 || fx == 0) {
      const __m256d a = PixelDoubles(row0 + 4 * x0);
      const __m256d b = PixelDoubles(fy == 0 ? row0 + 4 * x1 : pixels + ptrdiff_t(y1) * stride + 4 * x0);
      v = _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), _mm256_set1_pd(fy == 0 ? fx : fy)));
    } else {
      const uint8_t* row1 = pixels + ptrdiff_t(y1) * stride;
      const __m256d p00 = PixelDoubles(row0 + 4 * x0), p10 = PixelDoubles(row0 + 4 * x1);
      const __m256d p01 = PixelDoubles(row1 + 4 * x0), p11 = PixelDoubles(row1 + 4 * x1);
      const __m256d vx = _mm256_set1_pd(fx);
      const __m256d t = _mm256_add_pd(p00, _mm256_mul_pd(_mm256_sub_pd(p10, p00), vx));
      const __m256d b = _mm256_add_pd(p01, _mm256_mul_pd(_mm256_sub_pd(p11, p01), vx));
      v = _mm256_add_pd(t, _mm256_mul_pd(_mm256_sub_pd(b, t), _mm256_set1_pd(fy)));
    }
    __m128i q = _mm256_cvttpd_epi32(_mm256_add_pd(v, half));
    q = _mm_min_epi32(_mm_max_epi32(q, zero), top);
    q = _mm_packus_epi16(_mm_packus_epi32(q, q), zero);
    const int32_t word = _mm_cvtsi128_si32(q);
    __builtin_memcpy(out + 4 * size_t(i), &word, 4);
  }
}
#endif

}  // namespace

void BilinearReadRow(const uint8_t* pixels, ptrdiff_t stride, int w, int h, const double* xs, const double* ys, int n,
                     uint8_t* out) {
#ifdef IMAGING_AVX2_KERNELS
  if (HasAvx2()) {
    BilinearReadRowAvx2(pixels, stride, w, h, xs, ys, n, out);
    return;
  }
#endif
  const auto rows = [pixels, stride](int y) { return pixels + ptrdiff_t(y) * stride; };
  for (int i = 0; i < n; ++i) BilinearRead(rows, w, h, xs[i], ys[i], out + 4 * size_t(i));
}

}  // namespace imaging
