#include "platform/imaging/Blur.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/imaging/Parallel.h"
#include "platform/imaging/WideVectors.h"

namespace imaging {

namespace {

constexpr int kWeightBits = 14;

// The row pass for the values [from, to) of a row whose reach stays inside it, into `dst` with 8
// fraction bits. The weights are symmetric (w[reach - d] == w[reach + d]), so the two pixels at
// distance d are added first and multiplied once: the same integer sum in half the products. A
// weight fits 16 bits and a pair of pixels 9, so every product is a 16 x 16 -> 32-bit one.
IMAGING_WIDE_VECTORS
void RowPassInner(const uint8_t* src, ptrdiff_t step, const int32_t* w, int reach, size_t from, size_t to,
                  int32_t* sums, uint16_t* dst) {
  const uint16_t centre = uint16_t(w[reach]);
  // A piece of the run at a time, so its sums stay in the nearest cache.
  constexpr size_t kPiece = 1024;
  for (size_t start = from; start < to; start += kPiece) {
    const size_t stop = std::min(to, start + kPiece);
    for (size_t i = start; i < stop; ++i) sums[i] = int32_t(uint32_t(centre) * src[i]);
    for (int d = 1; d <= reach; ++d) {
      const uint16_t wd = uint16_t(w[reach + d]);
      const uint8_t* before = src - d * step;
      const uint8_t* after = src + d * step;
      for (size_t i = start; i < stop; ++i) sums[i] += int32_t(uint32_t(wd) * uint16_t(before[i] + after[i]));
    }
    for (size_t i = start; i < stop; ++i) {
      dst[i] = uint16_t((sums[i] + (1 << (kWeightBits - 9))) >> (kWeightBits - 8));
    }
  }
}

// Adds weight * row to the sums over n values.
IMAGING_WIDE_VECTORS
void AddWeightedRow(int32_t* acc, const uint16_t* row, uint16_t weight, size_t n) {
  for (size_t i = 0; i < n; ++i) acc[i] += int32_t(uint32_t(weight) * row[i]);
}

// The column pass's last step: the sums, 14 + 8 fraction bits, rounded to bytes.
IMAGING_WIDE_VECTORS
void SumsToBytes(const int32_t* acc, uint8_t* dst, size_t n) {
  constexpr int kShift = kWeightBits + 8;
  for (size_t i = 0; i < n; ++i) {
    dst[i] = uint8_t(std::min<int32_t>(255, (acc[i] + (1 << (kShift - 1))) >> kShift));
  }
}

#ifdef IMAGING_AVX2_KERNELS
// The sums of both passes taken two terms at a time by the processor's multiply-and-add of 16-bit
// pairs: the values of two terms interleaved, times their two weights, added into 32-bit sums held
// in registers across all the terms of 16 values. The integer sums are those of the plain loops,
// so the results are the same to the bit.

// Two terms' 16 values each (a with weight w0, b with w1, as packed in `weights`) into the sums of
// values 0-3, 8-11 (lo) and 4-7, 12-15 (hi): the order the packing back to 16 values undoes.
__attribute__((target("avx2"))) inline void AddPair(__m256i a, __m256i b, __m256i weights, __m256i& lo, __m256i& hi) {
  lo = _mm256_add_epi32(lo, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights));
  hi = _mm256_add_epi32(hi, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights));
}

// The two weights of a pair of terms as the multiply-and-add takes them.
__attribute__((target("avx2"))) inline __m256i PairWeights(int32_t w0, int32_t w1) {
  return _mm256_set1_epi32(int32_t((uint32_t(uint16_t(w1)) << 16) | uint16_t(w0)));
}

// Term t of the row pass at value i: the centre value (t 0), else the sum of the values t pixels
// before and after.
__attribute__((target("avx2"))) inline __m256i RowTerm(const uint8_t* src, size_t i, int t, ptrdiff_t step) {
  if (t == 0) return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  const __m256i before = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i - t * step)));
  const __m256i after = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + t * step)));
  return _mm256_add_epi16(before, after);
}

// 16 values of a row of the column pass, less 32768 each (as signed 16-bit lanes).
__attribute__((target("avx2"))) inline __m256i ColumnTerm(const uint16_t* values, __m256i flip) {
  return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)), flip);
}

// RowPassInner, 16 values at a time; the values left over at the end of the run take the plain
// loop. The terms: the centre value, then the pairs of values at distance d (their sum, at most
// 510, fits the 16-bit lanes).
__attribute__((target("avx2"))) size_t RowPassInnerAvx2(const uint8_t* src, ptrdiff_t step, const int32_t* w, int reach,
                                                        size_t from, size_t to, uint16_t* dst) {
  const int terms = reach + 1;
  size_t i = from;
  for (; i + 16 <= to; i += 16) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    int t = 0;
    for (; t + 1 < terms; t += 2)
      AddPair(RowTerm(src, i, t, step), RowTerm(src, i, t + 1, step), PairWeights(w[reach + t], w[reach + t + 1]), lo,
              hi);
    if (t < terms) AddPair(RowTerm(src, i, t, step), _mm256_setzero_si256(), PairWeights(w[reach + t], 0), lo, hi);
    const __m256i round = _mm256_set1_epi32(1 << (kWeightBits - 9));
    lo = _mm256_srai_epi32(_mm256_add_epi32(lo, round), kWeightBits - 8);
    hi = _mm256_srai_epi32(_mm256_add_epi32(hi, round), kWeightBits - 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi32(lo, hi));
  }
  return i;
}

// One row of the column pass over n values: `rows[k]` the row of term k (2 * reach + 1 of them,
// weights w[k]), into bytes. The 16-bit lanes are signed: each value goes in less 32768, and the
// weights times 32768 are added back to the sums at the end. Returns how many values were done (a
// multiple of 16); the rest take the plain loop.
__attribute__((target("avx2"))) size_t ColumnRowAvx2(const uint16_t* const* rows, const int32_t* w, int terms,
                                                     uint8_t* dst, size_t n) {
  int64_t total = 0;
  for (int k = 0; k < terms; ++k) total += w[k];
  // The sums of the real values stay below 2^30 (values below 2^16, weights adding up to 2^14).
  const __m256i back = _mm256_set1_epi32(int32_t(total * 32768 + (int64_t(1) << (kWeightBits + 7))));
  const __m256i flip = _mm256_set1_epi16(int16_t(-32768));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
    int k = 0;
    for (; k + 1 < terms; k += 2)
      AddPair(ColumnTerm(rows[k] + i, flip), ColumnTerm(rows[k + 1] + i, flip), PairWeights(w[k], w[k + 1]), lo, hi);
    if (k < terms) AddPair(ColumnTerm(rows[k] + i, flip), _mm256_setzero_si256(), PairWeights(w[k], 0), lo, hi);
    lo = _mm256_srai_epi32(_mm256_add_epi32(lo, back), kWeightBits + 8);
    hi = _mm256_srai_epi32(_mm256_add_epi32(hi, back), kWeightBits + 8);
    const __m256i words = _mm256_packs_epi32(lo, hi);  // 0..255 or a little over, in order per half
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0x08);  // the halves' low 8 bytes together
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_castsi256_si128(ordered));
  }
  return i;
}
#endif

// Memory for the picture between the two passes, `values` of them, kept from call to call on each
// thread in a mapping of its own: fresh memory of that size is mapped page by page as it is first
// written, which cost more than the row pass, and a block kept from the C library would leave its
// other large blocks (other effects' frames) to fresh pages. Null when it cannot be mapped.
uint16_t* PassMemory(size_t values) {
  struct Mapping {
    void* start = nullptr;
    size_t bytes = 0;
    ~Mapping() {
      if (start) munmap(start, bytes);
    }
  };
  thread_local Mapping kept;
  const size_t bytes = values * sizeof(uint16_t);
  if (bytes > kept.bytes) {
    if (kept.start) munmap(kept.start, kept.bytes);
    kept.start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    kept.bytes = bytes;
    if (kept.start == MAP_FAILED) kept = Mapping{};
  }
  return static_cast<uint16_t*>(kept.start);
}

}  // namespace

std::vector<int32_t> GaussianWeights(double sigma, int reach) {
  std::vector<double> w(size_t(2 * reach + 1));
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) {
    w[size_t(i + reach)] = std::exp(-(double(i) * i) / (2 * sigma * sigma));
    sum += w[size_t(i + reach)];
  }
  std::vector<int32_t> out(w.size());
  int32_t total = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    out[i] = int32_t(std::lround(w[i] / sum * (1 << kWeightBits)));
    total += out[i];
  }
  out[size_t(reach)] += (1 << kWeightBits) - total;  // the weights sum to exactly one
  return out;
}

bool GaussianBlurInterleaved(uint8_t* pixels, int width, int height, ptrdiff_t stride, int channels, double sigma,
                             int reach, bool horizontal, bool vertical) {
  if (!pixels || width <= 0 || height <= 0 || channels <= 0 || reach <= 0 || !(sigma > 0)) return true;
  if (!horizontal && !vertical) return true;
  reach = std::min(reach, std::max(width, height));
  const std::vector<int32_t> w = GaussianWeights(sigma, reach);
  const size_t rowValues = size_t(width) * channels;
  // The picture after the row pass, 8 fraction bits. Left unset: every value is written by the
  // row pass (on its own core) before the column pass reads it.
  uint16_t* const mid = PassMemory(rowValues * size_t(height));
  if (!mid) return false;

  // Rows, split over the cores. The sums are integers, so the order they are taken in does not
  // change the result: the pixels whose reach stays inside the row are summed one weight at a time
  // over the whole run of them (RowPassInner).
  std::vector<int32_t> rowSums;  // a row of sums for each range
  try {
    rowSums.resize(rowValues * size_t(ParallelWorkers()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int firstInner = reach, endInner = width - reach;  // x of the pixels reaching no border
  ParallelRanges(height, [&](int range, int begin, int end) {
    int32_t* sums = rowSums.data() + rowValues * size_t(range);
#ifdef IMAGING_AVX2_KERNELS
    std::vector<uint8_t> padded;
    if (HasAvx2() && horizontal) padded.resize(rowValues + 2 * size_t(reach) * channels);
#endif
    for (int y = begin; y < end; ++y) {
      const uint8_t* src = pixels + y * stride;
      uint16_t* dst = mid + size_t(y) * rowValues;
      if (!horizontal) {
        for (size_t i = 0; i < rowValues; ++i) dst[i] = uint16_t(src[i] << 8);
        continue;
      }
#ifdef IMAGING_AVX2_KERNELS
      if (HasAvx2()) {
        // The row with its edge pixels repeated `reach` times on each side, where the sums of the
        // pixels near the border read what the held places read: every value is then an inner one.
        uint8_t* const row = padded.data() + size_t(reach) * channels;
        std::memcpy(row, src, rowValues);
        for (int d = 1; d <= reach; ++d) {
          std::memcpy(row - ptrdiff_t(d) * channels, src, size_t(channels));
          std::memcpy(row + rowValues + size_t(d - 1) * channels, src + rowValues - channels, size_t(channels));
        }
        const size_t done = RowPassInnerAvx2(row, channels, w.data(), reach, 0, rowValues, dst);
        if (done < rowValues) RowPassInner(row, channels, w.data(), reach, done, rowValues, sums, dst);
        continue;
      }
#endif
      if (firstInner < endInner) {
        RowPassInner(src, channels, w.data(), reach, size_t(firstInner) * channels, size_t(endInner) * channels, sums,
                     dst);
      }
      for (int x = 0; x < width; ++x) {
        if (x >= firstInner && x < endInner) {
          x = endInner - 1;
          continue;
        }
        for (int c = 0; c < channels; ++c) {
          int32_t total = 0;
          for (int k = -reach; k <= reach; ++k) {
            const int sx = std::clamp(x + k, 0, width - 1);
            total += w[size_t(k + reach)] * src[sx * channels + c];
          }
          dst[x * channels + c] = uint16_t((total + (1 << (kWeightBits - 9))) >> (kWeightBits - 8));
        }
      }
    }
  });

  // Columns, the rows split over the cores. A strip of the row is taken down all the core's rows
  // before the next, so the strips of the rows in reach stay in the core's cache.
  auto columns = [&](int begin, int end, int32_t* acc) {
    if (!vertical) {
      for (int y = begin; y < end; ++y) {
        uint8_t* dst = pixels + y * stride;
        const uint16_t* m = mid + size_t(y) * rowValues;
        for (size_t i = 0; i < rowValues; ++i) dst[i] = uint8_t((m[i] + 128) >> 8);
      }
      return;
    }
    constexpr size_t kStrip = 2048;
#ifdef IMAGING_AVX2_KERNELS
    if (HasAvx2()) {
      const int terms = 2 * reach + 1;
      std::vector<const uint16_t*> rows(size_t(terms), nullptr);
      for (size_t from = 0; from < rowValues; from += kStrip) {
        const size_t n = std::min(kStrip, rowValues - from);
        for (int y = begin; y < end; ++y) {
          for (int k = 0; k < terms; ++k)
            rows[size_t(k)] = mid + size_t(std::clamp(y + k - reach, 0, height - 1)) * rowValues + from;
          uint8_t* dst = pixels + y * stride + from;
          for (size_t i = ColumnRowAvx2(rows.data(), w.data(), terms, dst, n); i < n; ++i) {
            int32_t sum = 0;
            for (int k = 0; k < terms; ++k) sum += w[size_t(k)] * rows[size_t(k)][i];
            dst[i] = uint8_t(std::min<int32_t>(255, (sum + (1 << (kWeightBits + 7))) >> (kWeightBits + 8)));
          }
        }
      }
      return;
    }
#endif
    for (size_t from = 0; from < rowValues; from += kStrip) {
      const size_t n = std::min(kStrip, rowValues - from);
      for (int y = begin; y < end; ++y) {
        std::fill(acc, acc + n, 0);
        for (int k = -reach; k <= reach; ++k) {
          const int sy = std::clamp(y + k, 0, height - 1);
          AddWeightedRow(acc, mid + size_t(sy) * rowValues + from, uint16_t(w[size_t(k + reach)]), n);
        }
        SumsToBytes(acc, pixels + y * stride + from, n);
      }
    }
  };
  std::vector<int32_t> acc;  // a row of sums for each range
  try {
    acc.resize(rowValues * size_t(ParallelWorkers()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  ParallelRanges(height,
                 [&](int range, int begin, int end) { columns(begin, end, acc.data() + rowValues * size_t(range)); });
  return true;
}

}  // namespace imaging
