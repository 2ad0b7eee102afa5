#include "platform/imaging/Blur.h"

#include <algorithm>
#include <cmath>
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
  // Freed at the end, not kept for the next blur: the C library then serves the next large blocks
  // of the process (other effects' frames too) from memory already in use, where a kept block
  // leaves them to fresh pages, each a page fault at first touch.
  std::unique_ptr<uint16_t[]> midValues(new (std::nothrow) uint16_t[rowValues * size_t(height)]);
  if (!midValues) return false;
  uint16_t* const mid = midValues.get();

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
    for (int y = begin; y < end; ++y) {
      const uint8_t* src = pixels + y * stride;
      uint16_t* dst = mid + size_t(y) * rowValues;
      if (!horizontal) {
        for (size_t i = 0; i < rowValues; ++i) dst[i] = uint16_t(src[i] << 8);
        continue;
      }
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
