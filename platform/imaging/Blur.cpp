#include "platform/imaging/Blur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/imaging/Parallel.h"

namespace imaging {

namespace {

constexpr int kWeightBits = 14;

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
  std::unique_ptr<uint16_t[]> midValues(new (std::nothrow) uint16_t[rowValues * size_t(height)]);
  if (!midValues) return false;
  uint16_t* const mid = midValues.get();

  // Rows, split over the cores. The sums are integers, so the order they are taken in does not
  // change the result: the pixels whose reach stays inside the row are summed one weight at a time
  // over the whole run of them, which the compiler turns into vector arithmetic.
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
        const size_t from = size_t(firstInner) * channels, to = size_t(endInner) * channels;
        std::fill(sums + from, sums + to, 0);
        for (int k = 0; k <= 2 * reach; ++k) {
          // A weight fits 16 bits: a 16 x 16 -> 32-bit product, which plain SSE2 has.
          const uint16_t wk = uint16_t(w[size_t(k)]);
          const uint8_t* p = src + ptrdiff_t(k - reach) * channels;
          for (size_t i = from; i < to; ++i) sums[i] += int32_t(uint32_t(wk) * uint16_t(p[i]));
        }
        for (size_t i = from; i < to; ++i) dst[i] = uint16_t((sums[i] + (1 << (kWeightBits - 9))) >> (kWeightBits - 8));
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

  // Columns, a whole row of sums at a time, the rows split over the cores.
  constexpr int kShift = kWeightBits + 8;
  auto columns = [&](int begin, int end, int32_t* acc) {
    for (int y = begin; y < end; ++y) {
      uint8_t* dst = pixels + y * stride;
      if (!vertical) {
        const uint16_t* m = mid + size_t(y) * rowValues;
        for (size_t i = 0; i < rowValues; ++i) dst[i] = uint8_t((m[i] + 128) >> 8);
        continue;
      }
      std::fill(acc, acc + rowValues, 0);
      for (int k = -reach; k <= reach; ++k) {
        const int sy = std::clamp(y + k, 0, height - 1);
        const uint16_t* m = mid + size_t(sy) * rowValues;
        const uint16_t wk = uint16_t(w[size_t(k + reach)]);
        for (size_t i = 0; i < rowValues; ++i) acc[i] += int32_t(uint32_t(wk) * m[i]);
      }
      for (size_t i = 0; i < rowValues; ++i) {
        dst[i] = uint8_t(std::min<int32_t>(255, (acc[i] + (1 << (kShift - 1))) >> kShift));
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
