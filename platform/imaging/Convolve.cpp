#include "platform/imaging/Convolve.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/imaging/Parallel.h"
#include "platform/imaging/WideVectors.h"

namespace imaging {

namespace {

// One row of the picture laid over white, padded with one repeated edge pixel each side: the
// values the kernel reads. The fourth byte of each pixel is not used.
IMAGING_WIDE_VECTORS
void PrepareRow(const uint8_t* src, int width, uint8_t* padded) {
  uint8_t* dst = padded + 4;
  uint8_t opaque = 255;
  for (int x = 0; x < width; ++x) opaque &= src[4 * x + 3];
  if (opaque == 255) {
    std::memcpy(dst, src, size_t(width) * 4);
  } else {
    for (int x = 0; x < width; ++x) {
      const uint32_t a = src[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        const uint32_t v = src[4 * x + c];
        dst[4 * x + c] = uint8_t(a == 255 ? v : (v * a + 255 * (255 - a) + 127) / 255);
      }
      dst[4 * x + 3] = 0;
    }
  }
  std::memcpy(padded, dst, 4);
  std::memcpy(dst + size_t(width) * 4, dst + size_t(width - 1) * 4, 4);
}

// The kernel's sum for each of the n values of a row from the padded rows above, own and below,
// plus `offset`, held to 0..255; T holds every such sum. The divisor is 1 (its sign is in w).
template <typename T>
[[gnu::always_inline]] inline void UnitRowBody(const uint8_t* __restrict above, const uint8_t* __restrict own,
                                               const uint8_t* __restrict below, const int32_t* w, int32_t offset,
                                               size_t n, uint8_t* __restrict dst) {
  const T w0 = T(w[0]), w1 = T(w[1]), w2 = T(w[2]), w3 = T(w[3]), w4 = T(w[4]), w5 = T(w[5]), w6 = T(w[6]),
          w7 = T(w[7]), w8 = T(w[8]), o = T(offset);
  for (size_t i = 0; i < n; ++i) {
    const T sum =
        T(w0 * T(above[i]) + w1 * T(above[i + 4]) + w2 * T(above[i + 8]) + w3 * T(own[i]) + w4 * T(own[i + 4]) +
          w5 * T(own[i + 8]) + w6 * T(below[i]) + w7 * T(below[i + 4]) + w8 * T(below[i + 8]) + o);
    dst[i] = uint8_t(sum < 0 ? 0 : sum > 255 ? 255 : sum);
  }
}

IMAGING_WIDE_VECTORS
void UnitRow16(const uint8_t* above, const uint8_t* own, const uint8_t* below, const int32_t* w, int32_t offset,
               size_t n, uint8_t* dst) {
  UnitRowBody<int16_t>(above, own, below, w, offset, n, dst);
}

IMAGING_WIDE_VECTORS
void UnitRow32(const uint8_t* above, const uint8_t* own, const uint8_t* below, const int32_t* w, int32_t offset,
               size_t n, uint8_t* dst) {
  UnitRowBody<int32_t>(above, own, below, w, offset, n, dst);
}

// The same with any divisor: sum / divisor + offset, the division truncating.
void DividedRow(const uint8_t* above, const uint8_t* own, const uint8_t* below, const int32_t* w, int64_t divisor,
                int64_t offset, size_t n, uint8_t* dst) {
  const uint8_t* lines[3] = {above, own, below};
  for (size_t i = 0; i < n; ++i) {
    int32_t sum = 0;
    for (int k = 0; k < 9; ++k) sum += w[k] * int32_t(lines[k / 3][i + size_t(k % 3) * 4]);
    dst[i] = uint8_t(std::clamp<int64_t>(sum / divisor + offset, 0, 255));
  }
}

}  // namespace

bool ConvolveOverWhite3x3(uint8_t* pixels, int width, int height, ptrdiff_t stride, const long kernel[9], long divisor,
                          long offset) {
  if (!pixels || !kernel || width <= 0 || height <= 0) return false;
  int32_t weights[9];
  int64_t lowest = 0, highest = 0;  // the range a sum can take
  for (int k = 0; k < 9; ++k) {
    if (kernel[k] > INT32_MAX || kernel[k] < INT32_MIN) return false;
    weights[k] = int32_t(kernel[k]);
    (kernel[k] < 0 ? lowest : highest) += int64_t(kernel[k]) * 255;
  }
  if (highest >= (int64_t(1) << 31) || lowest <= -(int64_t(1) << 31)) return false;
  const int64_t div = divisor ? divisor : 1;
  // A divisor of 1 or -1 is a sign on the weights; the offset then joins the sum, held to 16 bits
  // where every sum fits them (twice as many values a step), else to 32.
  const bool unit = div == 1 || div == -1;
  if (unit && div == -1) {
    for (int32_t& w : weights) w = -w;
    std::swap(lowest, highest);
    lowest = -lowest;
    highest = -highest;
  }
  // Past 2^40 either way the offset decides every result alone (0 or 255), as it does held there.
  const int64_t off = std::clamp<int64_t>(offset, -(int64_t(1) << 40), int64_t(1) << 40);
  const int64_t unitLow = lowest + off, unitHigh = highest + off;
  const bool unit16 = unit && unitLow >= INT16_MIN && unitHigh <= INT16_MAX;
  const bool unit32 = unit && unitLow > INT32_MIN && unitHigh < INT32_MAX;

  const size_t values = size_t(width) * 4, paddedValues = values + 8;
  auto row = [&](int y) { return pixels + ptrdiff_t(y) * stride; };
  // Bands of rows, one per core. The row just above and just below each band belong to its
  // neighbours, which change them: they are laid out before any band starts.
  const int bands = std::min(height, ParallelWorkers());
  auto bandStart = [&](int b) { return int(int64_t(height) * b / bands); };
  // Each band's two rows from its neighbours and the three rows it reads in turn, taken before
  // any pixel changes.
  std::vector<uint8_t> work;
  try {
    work.resize(size_t(bands) * 5 * paddedValues);
  } catch (const std::bad_alloc&) {
    return false;
  }
  auto haloAbove = [&](int b) { return work.data() + size_t(b) * 5 * paddedValues; };
  auto haloBelow = [&](int b) { return haloAbove(b) + paddedValues; };
  for (int b = 0; b < bands; ++b) {
    const int y0 = bandStart(b), y1 = bandStart(b + 1);
    if (y0 > 0) PrepareRow(row(y0 - 1), width, haloAbove(b));
    if (y1 < height) PrepareRow(row(y1), width, haloBelow(b));
  }
  ParallelRows(bands, [&](int firstBand, int endBand) {
    for (int b = firstBand; b < endBand; ++b) {
      const int y0 = bandStart(b), y1 = bandStart(b + 1);
      uint8_t* const ring = haloAbove(b) + 2 * paddedValues;
      uint8_t* const own[3] = {ring, ring + paddedValues, ring + 2 * paddedValues};
      PrepareRow(row(y0), width, own[0]);
      // The rows above, own and below the pixel's, and the ring buffer the next row goes into.
      const uint8_t* lines[3] = {y0 > 0 ? haloAbove(b) : own[0], own[0], nullptr};
      int next = 1;
      for (int y = y0; y < y1; ++y) {
        if (y + 1 < y1) {
          PrepareRow(row(y + 1), width, own[next]);
          lines[2] = own[next];
          next = (next + 1) % 3;
        } else {
          lines[2] = y + 1 < height ? haloBelow(b) : lines[1];
        }
        uint8_t* dst = row(y);
        if (unit16) {
          UnitRow16(lines[0], lines[1], lines[2], weights, int32_t(off), values, dst);
        } else if (unit32) {
          UnitRow32(lines[0], lines[1], lines[2], weights, int32_t(off), values, dst);
        } else {
          DividedRow(lines[0], lines[1], lines[2], weights, unit ? 1 : div, off, values, dst);
        }
        for (int x = 0; x < width; ++x) dst[4 * x + 3] = 255;
        lines[0] = lines[1];
        lines[1] = lines[2];
      }
    }
  });
  return true;
}

}  // namespace imaging
