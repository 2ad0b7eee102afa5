#include "Montaro/VideoEffect/GeometryRemap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Montaro/VideoEffect/FrameAccess.h"
#include "Montaro/VideoEffect/ImageKitPass.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/WideVectors.h"

using namespace Gdiplus;

namespace fx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// Working memory of the calling thread, kept from one frame to the next: a frame's worth of
// fresh memory costs more to have the system map than the remap itself. Left unfilled.
class Scratch {
 public:
  uint32_t* Get(size_t words) {
    if (words > size_) {
      data_.reset();
      size_ = 0;
      data_.reset(new (std::nothrow) uint32_t[words]);
      if (!data_) return nullptr;
      size_ = words;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<uint32_t[]> data_;
  size_t size_ = 0;
};

thread_local Scratch tPictureMemory, tResultMemory;

// The rectangle's pixels laid over white, read with the kit's coordinates (rows from the bottom).
class Picture {
 public:
  bool Load(PixelLock& lock) {
    w_ = lock.width();
    h_ = lock.height();
    pixels_ = tPictureMemory.Get(size_t(w_) * size_t(h_));
    if (!pixels_) return false;
    imaging::ParallelRows(h_, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const uint32_t* in = lock.Row(y);
        uint32_t* out = &pixels_[size_t(y) * size_t(w_)];
        for (int x = 0; x < w_; ++x) out[x] = OverWhite(in[x]);
      }
    });
    return true;
  }
  long width() const { return w_; }
  long height() const { return h_; }
  bool Inside(long x, long y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  // The pixel at column x of row y counted from the bottom; it must lie inside.
  const uint32_t& At(long x, long y) const { return pixels_[size_t(h_ - 1 - y) * size_t(w_) + size_t(x)]; }
  // What a read outside the picture takes: the first stored pixel.
  uint32_t Outside() const { return At(0, 0); }
  // The result of a read at (u, v), opaque, and of one outside.
  uint32_t Read(long u, long v) const { return Inside(u, v) ? kOpaque | At(u, v) : OutsideValue(); }
  uint32_t OutsideValue() const { return kOpaque | Outside(); }

 private:
  long w_ = 0, h_ = 0;
  uint32_t* pixels_ = nullptr;
};

// Where the result goes: its rows, counted from the top.
struct Target {
  uint32_t* (*row)(void* owner, int y);
  void* owner;
};

// The kit's truncation that does not lose a whole unit to rounding error (imaging::TruncTolerant),
// worked out without a call into the maths library: the same whole number for every value.
inline int Whole(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);
  if (!(v < kLimit)) return 1 << 30;
  const int t = int(v);
  const double f = v - double(t);  // exact, within (-1, 1)
  if (f >= 0) return 1.0 - f < 1e-9 ? t + 1 : t;
  return 1.0 + f < 1e-9 ? t - 1 : t;
}

// The circle and the picture's centre.
struct Circle {
  long w, h, xm, ym;
  double R, k;
};

// The reads of types 0 to 2 as offsets from the centre: the pixel (dx, dy) from it reads at
// (xm + p, ym - q); false when it lies outside the circle. The kit's polar reads (r' at the angle
// phi', phi = atan2(dy, dx)) are taken through the direction (dx, dy) / r itself, and the twist
// turns it by r / k through one sine and cosine: the same places but for rounding far below the
// kit's tolerance of whole pixels. Every step is odd in (dx, dy), so the pixel at (-dx, -dy) reads
// at (xm - p, ym + q).
template <int Type>
inline bool Offsets(const Circle& c, double dx, double dy, long& p, long& q) {
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r < c.R)) return false;
  if constexpr (Type == 2) {
    const double a = r / c.k;
    const double cosine = std::cos(a), sine = std::sin(a);
    p = Whole(dx * cosine - dy * sine);
    q = Whole(dy * cosine + dx * sine);
  } else {
    const double rr = Type == 0 ? r * r / c.R : std::sqrt(c.R * r);
    double cosine = 1, sine = 0;
    if (r > 0) {
      cosine = dx / r;
      sine = dy / r;
    }
    p = Whole(rr * cosine);
    q = Whole(rr * sine);
  }
  return true;
}

// The cylinder's read (u, v) for the pixel (dx, dy) from the centre, as the kit takes it; false
// outside the circle. Even in dy: the kit's arc tangent is odd in it, and so is the truncation.
inline bool CylinderRead(const Circle& c, double dx, double dy, long& u, long& v) {
  const double r = std::sqrt(dx * dx + dy * dy);
  if (!(r < c.R)) return false;
  const double phi = std::atan2(dy, dx);
  u = std::labs(long(Whole(phi * double(c.w) / (2 * kPi))));
  v = std::labs(long(Whole(double(c.h) * r / c.R)));
  return true;
}

// The places of a picture of w x h as its memory holds them (rows from the top), read as Picture
// reads them: a remap worked out on these gives, for each pixel of the result, the place of the
// picture it takes.
class Places {
 public:
  Places(long w, long h) : w_(w), h_(h) {}
  long width() const { return w_; }
  long height() const { return h_; }
  uint32_t Read(long u, long v) const {
    return u >= 0 && v >= 0 && u < w_ && v < h_ ? uint32_t(size_t(h_ - 1 - v) * size_t(w_) + size_t(u))
                                                : OutsideValue();
  }
  uint32_t OutsideValue() const { return uint32_t(size_t(h_ - 1) * size_t(w_)); }

 private:
  long w_, h_;
};

// The result at pixel (x, y) of the picture, y from the bottom.
template <int Type, class Source>
inline uint32_t CirclePixel(const Source& src, const Circle& c, long x, long y, uint32_t outside) {
  const double dx = double(c.xm - x), dy = double(c.ym - y);
  long u, v;
  if constexpr (Type == 3) {
    if (!CylinderRead(c, dx, dy, u, v)) return outside;
  } else {
    long p, q;
    if (!Offsets<Type>(c, dx, dy, p, q)) return outside;
    u = c.xm + p;
    v = c.ym - q;
  }
  return src.Read(u, v);
}

// The circle transform of the picture rows y in [begin, end) (from the bottom, at most ym), each
// with its mirror row 2 ym - y above the centre: the twist, pinch and punch work out each pixel
// with the one mirrored through the centre, the cylinder gives both rows the same pixels.
template <int Type, class Source>
void CircleRows(const Source& src, const Circle& c, int begin, int end, const Target& target) {
  const long w = c.w, h = c.h, xm = c.xm, ym = c.ym;
  const uint32_t outside = src.OutsideValue();
  for (long y = begin; y < end; ++y) {
    uint32_t* out = target.row(target.owner, int(h - 1 - y));
    const long y2 = 2 * ym - y;
    if (y2 == y || y2 >= h) {
      for (long x = 0; x < w; ++x) out[x] = CirclePixel<Type>(src, c, x, y, outside);
      continue;
    }
    uint32_t* out2 = target.row(target.owner, int(h - 1 - y2));
    if constexpr (Type == 3) {
      for (long x = 0; x < w; ++x) out[x] = out2[x] = CirclePixel<Type>(src, c, x, y, outside);
    } else {
      // Column x mirrors to 2 xm - x; on an even width column 0 of either row has no mirror.
      long first = 0;
      if (2 * xm == w) {
        out[0] = CirclePixel<Type>(src, c, 0, y, outside);
        out2[0] = CirclePixel<Type>(src, c, 0, y2, outside);
        first = 1;
      }
      const double dy = double(ym - y);
      for (long x = first; x < w; ++x) {
        long p, q;
        if (Offsets<Type>(c, double(xm - x), dy, p, q)) {
          out[x] = src.Read(xm + p, ym - q);
          out2[2 * xm - x] = src.Read(xm - p, ym + q);
        } else {
          out[x] = out2[2 * xm - x] = outside;
        }
      }
    }
  }
}

template <class Source>
void CircleAllOf(const Source& src, int type, long rmax, float koeff, const Target& target) {
  Circle c;
  c.w = src.width();
  c.h = src.height();
  c.xm = c.w / 2;
  c.ym = c.h / 2;
  const long radius = rmax > 0 ? rmax : long(std::sqrt(double(c.xm) * c.xm + double(c.ym) * c.ym));
  c.R = double(radius);
  c.k = koeff == 0 ? 1.0 : double(koeff);
  // Rows up to the centre; each brings its mirror row.
  imaging::ParallelRows(int(c.ym + 1), [&](int begin, int end) {
    switch (type) {
      case 0: CircleRows<0>(src, c, begin, end, target); break;
      case 1: CircleRows<1>(src, c, begin, end, target); break;
      case 2: CircleRows<2>(src, c, begin, end, target); break;
      default: CircleRows<3>(src, c, begin, end, target); break;
    }
  });
}

// The places a circle transform reads, for each pixel of the result (rows from the top), worked
// out for one picture size and one transform.
struct CircleMap {
  int type;
  long w, h, rmax;
  float koeff;
  std::vector<uint32_t> places;
};

// The map of the transform for the picture size: one of the last few made, kept for the frames
// that follow (a clip's frames share their size and the effect's block; a preview and an export,
// or several of these effects, may run in turn), else made anew and kept in place of the oldest,
// as many as fit in kKeptBytes. Null when memory for it is missing.
std::shared_ptr<const CircleMap> MapFor(long w, long h, int type, long rmax, float koeff) {
  constexpr size_t kKept = 8, kKeptBytes = size_t(96) << 20;
  static std::mutex guard;
  static std::vector<std::shared_ptr<const CircleMap>> kept;  // the latest used first
  {
    std::lock_guard<std::mutex> lock(guard);
    for (size_t i = 0; i < kept.size(); ++i) {
      const CircleMap& m = *kept[i];
      if (m.type == type && m.w == w && m.h == h && m.rmax == rmax &&
          std::memcmp(&m.koeff, &koeff, sizeof koeff) == 0) {
        std::rotate(kept.begin(), kept.begin() + ptrdiff_t(i), kept.begin() + ptrdiff_t(i) + 1);
        return kept.front();
      }
    }
  }
  auto map = std::make_shared<CircleMap>();
  map->type = type;
  map->w = w;
  map->h = h;
  map->rmax = rmax;
  map->koeff = koeff;
  try {
    map->places.resize(size_t(w) * size_t(h));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  struct Rows {
    uint32_t* base;
    long width;
  } rows{map->places.data(), w};
  auto rowOf = [](void* owner, int y) {
    auto* r = static_cast<Rows*>(owner);
    return r->base + size_t(y) * size_t(r->width);
  };
  CircleAllOf(Places(w, h), type, rmax, koeff, Target{rowOf, &rows});
  std::lock_guard<std::mutex> lock(guard);
  kept.insert(kept.begin(), map);
  size_t bytes = 0, count = 0;
  while (count < kept.size() && count < kKept && bytes + kept[count]->places.size() * 4 <= kKeptBytes)
    bytes += kept[count++]->places.size() * 4;
  kept.resize(std::max<size_t>(count, 1));
  return map;
}

// The circle transform of the picture into the target: each pixel of the result read from the
// place the map of the transform gives, rows on the cores.
void CircleAll(const Picture& src, int type, long rmax, float koeff, const Target& target) {
  const std::shared_ptr<const CircleMap> map = MapFor(src.width(), src.height(), type, rmax, koeff);
  if (!map) {
    CircleAllOf(src, type, rmax, koeff, target);
    return;
  }
  const long w = src.width();
  const uint32_t* pixels = &src.At(0, src.height() - 1);
  imaging::ParallelRows(int(src.height()), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      uint32_t* out = target.row(target.owner, y);
      const uint32_t* place = &map->places[size_t(y) * size_t(w)];
      for (long x = 0; x < w; ++x) out[x] = kOpaque | pixels[place[x]];
    }
  });
}

// The kit's bilinear read at (x, y) with transparent white outside the picture, its weights and
// sums taken in the kit's order so that every channel rounds as the kit rounds it.
// floor and lround for the values of a read (within 1e9 of the picture), without a call into the
// maths library.
inline long Floor(double v) {
  const long t = long(v);
  return double(t) > v ? t - 1 : t;
}
inline int RoundHalfAway(double v) {
  const long t = long(v);
  const double f = v - double(t);  // exact, within (-1, 1)
  return int(f >= 0.5 ? t + 1 : (f <= -0.5 ? t - 1 : t));
}

// The weights of a bilinear read at (x, y) along each axis from its first pixel (x0, y0), and
// their sums.
struct BilinearWeights {
  BilinearWeights(double x, double y) : x0(Floor(x)), y0(Floor(y)) {
    for (int i = 0; i < 2; ++i) {
      const double tx = std::fabs(x - double(x0 + i)), ty = std::fabs(y - double(y0 + i));
      wx[i] = tx < 1 ? 1 - tx : 0;
      wy[i] = ty < 1 ? 1 - ty : 0;
      sx += wx[i];
      sy += wy[i];
    }
  }
  long x0, y0;
  double wx[2], wy[2], sx = 0, sy = 0;
};

uint32_t Bilinear(const Picture& src, double x, double y) {
  const BilinearWeights bw(x, y);
  const long x0 = bw.x0, y0 = bw.y0;
  const double *wx = bw.wx, *wy = bw.wy, sx = bw.sx, sy = bw.sy;
  double acc[3] = {0, 0, 0};
  for (int j = 0; j < 2; ++j) {
    if (wy[j] == 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (wx[i] == 0) continue;
      const long px = x0 + i, py = y0 + j;
      const uint32_t c = src.Inside(px, py) ? src.At(px, py) : kWhite;
      const double weight = wx[i] * wy[j];
      acc[0] += weight * double(c & 0xFF);
      acc[1] += weight * double((c >> 8) & 0xFF);
      acc[2] += weight * double((c >> 16) & 0xFF);
    }
  }
  const double norm = (sx != 0 && sy != 0) ? 1.0 / (sx * sy) : 1.0;
  const uint32_t b = imaging::Clamp8(RoundHalfAway(acc[0] * norm));
  const uint32_t g = imaging::Clamp8(RoundHalfAway(acc[1] * norm));
  const uint32_t r = imaging::Clamp8(RoundHalfAway(acc[2] * norm));
  return r << 16 | g << 8 | b;
}

#ifdef IMAGING_AVX2_KERNELS
// Bilinear with the three channels side by side in one register: each weight times each channel,
// added in the same order, then scaled, rounded half away (every value is at least 0) and held to
// 0..255 as each channel is there. The same doubles at every step, so the same bytes.
__attribute__((target("avx2"))) uint32_t BilinearAvx2(const Picture& src, double x, double y) {
  const BilinearWeights bw(x, y);
  const long x0 = bw.x0, y0 = bw.y0;
  const double *wx = bw.wx, *wy = bw.wy, sx = bw.sx, sy = bw.sy;
  __m256d acc = _mm256_setzero_pd();
  for (int j = 0; j < 2; ++j) {
    if (wy[j] == 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (wx[i] == 0) continue;
      const long px = x0 + i, py = y0 + j;
      const uint32_t c = src.Inside(px, py) ? src.At(px, py) : kWhite;
      const __m256d channels = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int32_t(c))));
      acc = _mm256_add_pd(acc, _mm256_mul_pd(_mm256_set1_pd(wx[i] * wy[j]), channels));
    }
  }
  const double norm = (sx != 0 && sy != 0) ? 1.0 / (sx * sy) : 1.0;
  const __m256d v = _mm256_mul_pd(acc, _mm256_set1_pd(norm));
  // The whole part (v is below 2^31 and not negative), one more where the rest is at least a half.
  const __m128i whole = _mm256_cvttpd_epi32(v);
  const __m256d rest = _mm256_sub_pd(v, _mm256_cvtepi32_pd(whole));
  const __m128i up =
      _mm256_cvtpd_epi32(_mm256_and_pd(_mm256_cmp_pd(rest, _mm256_set1_pd(0.5), _CMP_GE_OQ), _mm256_set1_pd(1.0)));
  __m128i q = _mm_add_epi32(whole, up);
  q = _mm_min_epi32(_mm_max_epi32(q, _mm_setzero_si128()), _mm_set1_epi32(255));
  q = _mm_packus_epi16(_mm_packus_epi32(q, q), _mm_setzero_si128());
  return uint32_t(_mm_cvtsi128_si32(q)) & 0x00FFFFFFu;
}
#endif

void SkewAll(const Picture& src, float gx, float gy, long px, long py, bool interpolate, const Target& target) {
  const long w = src.width(), h = src.height();
  const uint32_t outside = src.Outside();
#ifdef IMAGING_AVX2_KERNELS
  const bool wide = imaging::HasAvx2();
#endif
  imaging::ParallelRows(int(h), [&](int begin, int end) {
    for (int row = begin; row < end; ++row) {
      const long y = h - 1 - row;
      uint32_t* out = target.row(target.owner, row);
      const double shift = double(gx) * (double(y) - double(py));
      for (long x = 0; x < w; ++x) {
        const double sx = double(x) + shift;
        const double sy = double(y) + double(gy) * (double(x) - double(px));
        const bool far = !(std::fabs(sx) < 1e9 && std::fabs(sy) < 1e9);
        uint32_t c;
        if (interpolate) {
#ifdef IMAGING_AVX2_KERNELS
          c = far ? kWhite : wide ? BilinearAvx2(src, sx, sy) : Bilinear(src, sx, sy);
#else
          c = far ? kWhite : Bilinear(src, sx, sy);
#endif
        } else if (far) {
          c = outside;
        } else {
          const long ix = long(sx), iy = long(sy);
          c = src.Inside(ix, iy) ? src.At(ix, iy) : outside;
        }
        out[x] = kOpaque | c;
      }
    }
  });
}

uint32_t* LockRow(void* owner, int y) { return static_cast<PixelLock*>(owner)->Row(y); }

// Runs the remap over the rectangle of the frame, its result written back in place. With
// `blackFirst` the rectangle is filled with opaque black through the drawing layer before the
// result lands, as the bitmap-handle pass does: the result covers it, but the fill's reach around
// the rectangle leaves the pixels there as that pass leaves them.
template <typename Remap>
bool RemapInPlace(Bitmap* frame, const Rect& rect, bool blackFirst, const Remap& remap) {
  if (!frame || rect.Width <= 0 || rect.Height <= 0 || rect.X < 0 || rect.Y < 0 ||
      int64_t{rect.X} + rect.Width > WidthOf(frame) || int64_t{rect.Y} + rect.Height > HeightOf(frame))
    return false;
  Picture src;
  if (blackFirst) {
    {
      PixelLock read(frame, rect, false);
      if (!read.ok() || !src.Load(read)) return false;
    }
    Graphics g(frame);
    SolidBrush black(Color(0xFF000000));
    g.FillRectangle(&black, rect);
  }
  PixelLock lock(frame, rect, true);
  if (!lock.ok() || (!blackFirst && !src.Load(lock))) return false;
  remap(src, Target{LockRow, &lock});
  return true;
}

}  // namespace

bool CircleTransformRect(Bitmap* frame, const Rect& rect, int type, long rmax, float koeff) {
  if (type < 0 || type > 3 || !std::isfinite(koeff)) return false;
  return RemapInPlace(frame, rect, false,
                      [&](const Picture& src, const Target& target) { CircleAll(src, type, rmax, koeff, target); });
}

bool CircleTransformInto(Bitmap* frame, const Rect& dest, int type, long rmax, float koeff) {
  if (!frame || type < 0 || type > 3 || !std::isfinite(koeff)) return false;
  const int w = WidthOf(frame), h = HeightOf(frame);
  if (w <= 0 || h <= 0) return false;
  uint32_t* result = nullptr;
  {
    PixelLock lock(frame, Rect(0, 0, w, h), false);
    Picture src;
    if (!lock.ok() || !src.Load(lock)) return false;
    result = tResultMemory.Get(size_t(w) * size_t(h));
    if (!result) return false;
    struct Rows {
      uint32_t* base;
      int width;
    } rows{result, w};
    auto rowOf = [](void* owner, int y) {
      auto* r = static_cast<Rows*>(owner);
      return r->base + size_t(y) * size_t(r->width);
    };
    CircleAll(src, type, rmax, koeff, Target{rowOf, &rows});
  }
  Bitmap picture(w, h, w * 4, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(result));
  if (picture.GetLastStatus() != Ok) return false;
  Graphics g(frame);
  g.DrawImage(&picture, dest);
  return true;
}

bool SkewRect(Bitmap* frame, const Rect& rect, float gx, float gy, long px, long py, bool interpolate) {
  if (!std::isfinite(gx) || !std::isfinite(gy)) return false;
  return RemapInPlace(frame, rect, true, [&](const Picture& src, const Target& target) {
    SkewAll(src, gx, gy, px, py, interpolate, target);
  });
}

}  // namespace fx
