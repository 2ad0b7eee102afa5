// CxImage neighbourhood filters: convolution, rank filters, blurs and jitter. Every filter reads
// the picture as it was before and writes a copy; pixels beyond the border repeat the edge.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/imaging/Blur.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/xImageInternal.h"

using imaging::Clamp8;
using imaging::Grey;

namespace {

constexpr long kMaxKernel = 15;
// Upper limit on the number of distinct sums for which Filter builds a lookup table.
constexpr int64_t kMaxTable = int64_t(1) << 20;

struct Tap {
  int dx, dy;  // dy counted upwards (kit rows)
  long weight;
};

}  // namespace

// Takes an odd, square kernel of at most 15 by 15, stored row by row. Each sum is divided by
// kfactor, with 0 treated as 1, and then koffset is added. The result is written in place, row by
// row.
bool CxImage::Filter(const long* kernel, long ksize, long kfactor, long koffset) {
  if (!IsValid() || !kernel || ksize < 1 || ksize > kMaxKernel || ksize % 2 == 0) return false;
  if (!MakeTrueColor()) return false;
  const int r = int(ksize / 2);
  const int64_t divisor = kfactor ? kfactor : 1;
  // The kernel reads as printed: its first row lies over the row above the pixel.
  std::vector<Tap> taps;
  // Negative weights extend the lower end and positive ones the upper end, each at channel value
  // 255. A weight of -1 and one of 9 give -255 to 2295. Partial sums stay inside this range too,
  // whatever the order of the taps.
  int64_t lowest = 0, highest = 0;  // the range a channel's sum can take
  for (int ky = 0; ky < ksize; ++ky) {
    for (int kx = 0; kx < ksize; ++kx) {
      const long w = kernel[ky * ksize + kx];
      // Zero weights add nothing, so sparse kernels cost only their used taps.
      if (!w) continue;
      if (w > INT32_MAX || w < INT32_MIN) return false;
      // Image rows count upwards while kernel rows are read downwards, so the first kernel row
      // gets the largest dy.
      taps.push_back(Tap{kx - r, r - ky, w});
      (w < 0 ? lowest : highest) += int64_t(w) * 255;
    }
  }
  const long w = long(m_width), h = long(m_height);
  const size_t values = size_t(w) * 3, paddedStride = size_t(w + 2 * r) * 3;
  // The rows still to be read, as they were, each padded with its repeated edge pixels so that a
  // tap adds a whole shifted row; results go straight into the image's own rows.
  std::vector<BYTE> ring, table;
  std::vector<int64_t> wide;
  std::vector<int32_t> narrow;
  CxImage before;
  // 32-bit sums are used when the whole range fits, otherwise 64-bit ones. The choice rests on the
  // range computed from the taps.
  const bool fits = highest < (int64_t(1) << 31) && lowest > -(int64_t(1) << 31);
  try {
    ring.resize(paddedStride * size_t(ksize));
    if (highest - lowest < kMaxTable) table.resize(size_t(highest - lowest + 1));
    if (fits) {
      narrow.resize(values);
    } else {
      wide.resize(values);
    }
    // A copy is needed only to restore unselected pixels afterwards, because rows are overwritten
    // as the filter proceeds.
    if (SelectionIsValid()) before.Copy(*this);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (SelectionIsValid() && !before.IsValid()) return false;
  auto load = [&](long row) {
    // The ring holds ksize rows, exactly the span from y - r to y + r, so a newly loaded row
    // replaces one that is no longer needed.
    BYTE* dst = ring.data() + size_t(row % ksize) * paddedStride;
    const BYTE* src = Row(row);
    for (int i = 0; i < r; ++i) {
      std::memcpy(dst + size_t(i) * 3, src, 3);
      std::memcpy(dst + size_t(r + w + i) * 3, src + size_t(w - 1) * 3, 3);
    }
    std::memcpy(dst + size_t(r) * 3, src, values);
  };
  // The quotient is limited to -1..256 before it is narrowed to int, so a huge sum cannot wrap and
  // still ends at 0 or 255.
  auto result = [&](int64_t sum) { return Clamp8(int(std::clamp<int64_t>(sum / divisor + koffset, -1, 256))); };
  // Entry i stands for the sum lowest + i, which replaces a division per channel value by a
  // lookup.
  for (size_t i = 0; i < table.size(); ++i) table[i] = result(lowest + int64_t(i));

  auto run = [&](auto& acc) {
    using Acc = typename std::remove_reference_t<decltype(acc)>::value_type;
    // The first output row needs itself and the r rows above it, fewer in a low picture.
    for (long row = 0; row <= std::min<long>(r, h - 1); ++row) load(row);
    for (long y = 0; y < h; ++y) {
      std::fill(acc.begin(), acc.end(), Acc(0));
      for (const Tap& t : taps) {
        // Rows beyond the border fall back on the edge row, which is still in the ring at that
        // moment.
        const long sy = std::clamp(y + t.dy, 0L, h - 1);
        // Moving the start by dx pixels lines up a whole source row with the output row, so the
        // inner loop is a plain multiply and add.
        const BYTE* __restrict src = ring.data() + size_t(sy % ksize) * paddedStride + size_t(t.dx + r) * 3;
        const Acc weight = Acc(t.weight);
        Acc* __restrict a = acc.data();
        for (size_t i = 0; i < values; ++i) a[i] += weight * Acc(src[i]);
      }
      BYTE* dst = Row(y);
      if (table.empty()) {
        for (size_t i = 0; i < values; ++i) dst[i] = result(int64_t(acc[i]));
      } else {
        for (size_t i = 0; i < values; ++i) dst[i] = table[size_t(int64_t(acc[i]) - lowest)];
      }
      // This row must be saved now, before the loop reaches it and overwrites it with results.
      if (y + 1 + r < h) load(y + 1 + r);
    }
  };
  if (fits) {
    run(narrow);
  } else {
    run(wide);
  }
  if (before.IsValid()) KeepUnselected(before);
  return true;
}

// Collects each channel's values from a square window and picks by kind: 0 the minimum, 1 the
// maximum, 2 the median, otherwise the spread between maximum and minimum. Channels are ranked
// separately, so a result can mix values of different pixels.
bool CxImage::RankFilter(long reach, int kind) {
  if (!IsValid()) return false;
  // A reach of at least 1 means that size 1 still works on 3 by 3 pixels, and an even size such as
  // 4 works on 5 by 5.
  reach = std::clamp(reach, 1L, kMaxKernel);
  std::vector<BYTE> values[3];
  for (auto& v : values) v.reserve(size_t((2 * reach + 1) * (2 * reach + 1)));
  return ReplaceEachPixel([&](long x, long y, BYTE* d) {
    for (auto& v : values) v.clear();
    for (long dy = -reach; dy <= reach; ++dy) {
      for (long dx = -reach; dx <= reach; ++dx) {
        const BYTE* p = ClampedPixel(x + dx, y + dy);
        for (int c = 0; c < 3; ++c) values[c].push_back(p[c]);
      }
    }
    for (int c = 0; c < 3; ++c) {
      auto& v = values[c];
      const auto [mn, mx] = std::minmax_element(v.begin(), v.end());
      switch (kind) {
        case 0: d[c] = *mn; break;
        case 1: d[c] = *mx; break;
        case 2:
          // The window count is odd, so the middle is exact: index 4 of 9 values at reach 1. Only
          // that element needs to be in its sorted place.
          std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
          d[c] = v[v.size() / 2];
          break;
        default: d[c] = BYTE(*mx - *mn); break;
      }
    }
  });
}

bool CxImage::Erode(long ksize) { return RankFilter(ksize / 2, 0); }
bool CxImage::Dilate(long ksize) { return RankFilter(ksize / 2, 1); }
bool CxImage::Median(long ksize) { return RankFilter(ksize / 2, 2); }
bool CxImage::Edge(long ksize) { return RankFilter(ksize / 2, 3); }

// The spread is 0 in flat areas and high at edges, so after inversion edges appear dark on white.
bool CxImage::Contour() {
  if (!RankFilter(1, 3)) return false;
  return Negative();
}

bool CxImage::Jitter(long radius) {
  if (!IsValid()) return false;
  if (radius <= 0) return true;
  radius = std::min<long>(radius, 1 << 14);
  const long span = 2 * radius + 1;
  return ReplaceEachPixel([&](long x, long y, BYTE* d) {
    // The remainder runs from 0 to 2 * radius, so the offset lies between -radius and radius.
    const long dx = imaging::Rand15() % span - radius;
    const long dy = imaging::Rand15() % span - radius;
    const BYTE* p = ClampedPixel(x + dx, y + dy);
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
  });
}

// With dest the work is done on a copy and this image stays unchanged. A radius that is not
// positive, NaN included, is a success without blurring.
bool CxImage::GaussianBlur(float radius, CxImage* dest) {
  if (!IsValid()) return false;
  if (dest) {
    CxImage work(*this);
    if (!work.GaussianBlur(radius, nullptr)) return false;
    dest->Transfer(work);
    return true;
  }
  if (!(radius > 0)) return true;
  if (!MakeTrueColor()) return false;
  CxImage out;
  if (!out.Copy(*this)) return false;
  // Three radii on each side are covered, so radius 2 reaches 6 pixels. The cap keeps the
  // conversion to int in range.
  const int reach = int(std::ceil(3.0 * std::min(double(radius), 4096.0)));
  if (!imaging::GaussianBlurInterleaved(out.Row(0), int(m_width), int(m_height), ptrdiff_t(m_stride), 3, radius, reach,
                                        true, true))
    return false;
  // The whole copy was blurred, so pixels outside the selection are put back from the unblurred
  // image.
  out.KeepUnselected(*this);
  Transfer(out);
  return true;
}

bool CxImage::UnsharpMask(float radius, float amount, int threshold) {
  if (!IsValid()) return false;
  if (!MakeTrueColor()) return false;
  CxImage blurred(*this);
  // Without a selection the blur covers the whole copy, so each difference is taken against
  // blurred values.
  blurred.SelectionDelete();
  if (!blurred.IsValid() || !blurred.GaussianBlur(radius)) return false;
  return ReplaceEachPixel([&](long x, long y, BYTE* d) {
    const BYTE* v = Row(y) + 3 * x;
    const BYTE* b = blurred.Row(y) + 3 * x;
    for (int c = 0; c < 3; ++c) {
      const int diff = int(v[c]) - int(b[c]);
      // Only differences that reach the threshold are amplified. A value of 120 over a blurred 100
      // becomes 130 with amount 0.5, while smaller differences keep their value.
      d[c] = std::abs(diff) >= threshold ? Clamp8(int(std::lround(v[c] + double(amount) * diff))) : v[c];
    }
  });
}

// Averages only those neighbours whose grey lies within the threshold of the centre pixel, which
// smooths flat areas and keeps strong edges.
bool CxImage::SelectiveBlur(float radius, BYTE threshold, CxImage* dest) {
  if (!IsValid()) return false;
  if (dest) {
    CxImage work(*this);
    if (!work.SelectiveBlur(radius, threshold, nullptr)) return false;
    dest->Transfer(work);
    return true;
  }
  const long reach = std::clamp(long(std::ceil(double(radius))), 1L, kMaxKernel);
  return ReplaceEachPixel([&](long x, long y, BYTE* d) {
    const BYTE* centre = Row(y) + 3 * x;
    const int g0 = Grey(centre[2], centre[1], centre[0]);
    long sum[3] = {0, 0, 0}, n = 0;
    for (long dy = -reach; dy <= reach; ++dy) {
      for (long dx = -reach; dx <= reach; ++dx) {
        const BYTE* p = ClampedPixel(x + dx, y + dy);
        if (std::abs(Grey(p[2], p[1], p[0]) - g0) > threshold) continue;
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
        ++n;
      }
    }
    // The centre always passes its own test, so n is at least 1. Adding n / 2 rounds to the
    // nearest value.
    for (int c = 0; c < 3; ++c) d[c] = BYTE((sum[c] + n / 2) / n);
  });
}

// Mixes each pixel with neighbours on its row and column whose grey differs by more than the
// threshold, the reverse of SelectiveBlur's test. Strokes therefore bleed into their surroundings
// while even areas stay.
bool CxImage::TextBlur(BYTE threshold, BYTE decay, BYTE maxDepth, bool horizontal, bool vertical, CxImage* dest) {
  if (!IsValid()) return false;
  if (dest) {
    CxImage work(*this);
    if (!work.TextBlur(threshold, decay, maxDepth, horizontal, vertical, nullptr)) return false;
    dest->Transfer(work);
    return true;
  }
  if (maxDepth == 0 || (!horizontal && !vertical)) return true;
  const double base = decay ? double(decay) : 1.0;
  std::vector<double> weight(size_t(maxDepth) + 1);
  // The weight falls by the decay factor with each step: decay 2 gives 0.5, 0.25, 0.125. A decay
  // of 0 counts as 1 and weighs all distances alike.
  for (int d = 1; d <= maxDepth; ++d) weight[size_t(d)] = std::pow(base, -d);
  return ReplaceEachPixel([&](long x, long y, BYTE* out) {
    const BYTE* centre = Row(y) + 3 * x;
    const int g0 = Grey(centre[2], centre[1], centre[0]);
    double sum[3] = {double(centre[0]), double(centre[1]), double(centre[2])}, total = 1;
    auto take = [&](long sx, long sy, double w) {
      if (!IsInside(sx, sy)) return;
      const BYTE* p = Row(sy) + 3 * sx;
      if (std::abs(Grey(p[2], p[1], p[0]) - g0) <= threshold) return;
      for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
      total += w;
    };
    for (long d = 1; d <= maxDepth; ++d) {
      if (horizontal) {
        take(x - d, y, weight[size_t(d)]);
        take(x + d, y, weight[size_t(d)]);
      }
      if (vertical) {
        take(x, y - d, weight[size_t(d)]);
        take(x, y + d, weight[size_t(d)]);
      }
    }
    // The centre has weight 1, so the total is never zero. A black pixel with one white neighbour
    // at weight 0.5 becomes 127.5 / 1.5 = 85.
    for (int c = 0; c < 3; ++c) out[c] = Clamp8(int(std::lround(sum[c] / total)));
  });
}
