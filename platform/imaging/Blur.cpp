#include "platform/imaging/Blur.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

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
  std::vector<uint16_t> mid;  // the picture after the row pass, 8 fraction bits
  std::vector<int32_t> acc;
  try {
    mid.resize(rowValues * size_t(height));
    acc.resize(rowValues);
  } catch (const std::bad_alloc&) {
    return false;
  }

  // Rows.
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + y * stride;
    uint16_t* dst = mid.data() + size_t(y) * rowValues;
    if (!horizontal) {
      for (size_t i = 0; i < rowValues; ++i) dst[i] = uint16_t(src[i] << 8);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      const bool interior = x - reach >= 0 && x + reach < width;
      for (int c = 0; c < channels; ++c) {
        int32_t sum = 0;
        if (interior) {
          const uint8_t* p = src + (x - reach) * channels + c;
          for (int k = 0; k <= 2 * reach; ++k, p += channels) sum += w[size_t(k)] * *p;
        } else {
          for (int k = -reach; k <= reach; ++k) {
            const int sx = std::clamp(x + k, 0, width - 1);
            sum += w[size_t(k + reach)] * src[sx * channels + c];
          }
        }
        dst[x * channels + c] = uint16_t((sum + (1 << (kWeightBits - 9))) >> (kWeightBits - 8));
      }
    }
  }

  // Columns, a whole row of sums at a time.
  constexpr int kShift = kWeightBits + 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = pixels + y * stride;
    if (!vertical) {
      const uint16_t* m = mid.data() + size_t(y) * rowValues;
      for (size_t i = 0; i < rowValues; ++i) dst[i] = uint8_t((m[i] + 128) >> 8);
      continue;
    }
    std::fill(acc.begin(), acc.end(), 0);
    for (int k = -reach; k <= reach; ++k) {
      const int sy = std::clamp(y + k, 0, height - 1);
      const uint16_t* m = mid.data() + size_t(sy) * rowValues;
      const int32_t wk = w[size_t(k + reach)];
      int32_t* a = acc.data();
      for (size_t i = 0; i < rowValues; ++i) a[i] += wk * m[i];
    }
    for (size_t i = 0; i < rowValues; ++i) {
      dst[i] = uint8_t(std::min<int32_t>(255, (acc[i] + (1 << (kShift - 1))) >> kShift));
    }
  }
  return true;
}

}  // namespace imaging
