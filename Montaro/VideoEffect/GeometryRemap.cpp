#include "Montaro/VideoEffect/GeometryRemap.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "Montaro/VideoEffect/FrameAccess.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/Parallel.h"

using namespace Gdiplus;
using imaging::TruncTolerant;

namespace fx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0x00FFFFFFu;

// A pixel laid over opaque white as the frame's bitmap handle lays it: opaque pixels as they are,
// any other mixed with white by its alpha; the colour without alpha.
inline uint32_t OverWhite(uint32_t p) {
  const uint32_t a = p >> 24;
  if (a == 255) return p & kWhite;
  const uint32_t back = 255 * (255 - a) + 127;
  return ((((p >> 16) & 0xFF) * a + back) / 255) << 16 | ((((p >> 8) & 0xFF) * a + back) / 255) << 8 |
         ((p & 0xFF) * a + back) / 255;
}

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
  uint32_t At(long x, long y) const { return pixels_[size_t(h_ - 1 - y) * size_t(w_) + size_t(x)]; }
  // What a read outside the picture takes: the first stored pixel.
  uint32_t Outside() const { return At(0, 0); }

 private:
  long w_ = 0, h_ = 0;
  uint32_t* pixels_ = nullptr;
};

// Where the result goes: rows from the top, `stride` words apart.
struct Target {
  uint32_t* (*row)(void* owner, int y);
  void* owner;
};

// The circle transform's rows [begin, end) counted from the top. The kit's polar reads of types 0
// to 2 (r' at the angle phi', phi = atan2(dy, dx)) are taken through the direction (dx, dy) / r
// itself, and the twist turns it by r / k through one sine and cosine: the same places but for
// rounding far below the kit's tolerance of whole pixels.
template <int Type>
void CircleRows(const Picture& src, long radius, double k, int begin, int end, const Target& target) {
  const long w = src.width(), h = src.height();
  const long xm = w / 2, ym = h / 2;
  const double R = double(radius);
  const uint32_t outside = kOpaque | src.Outside();
  for (int row = begin; row < end; ++row) {
    const long y = h - 1 - row;
    uint32_t* out = target.row(target.owner, row);
    const double dy = double(ym - y);
    for (long x = 0; x < w; ++x) {
      const double dx = double(xm - x);
      const double r = std::sqrt(dx * dx + dy * dy);
      if (!(r < R)) {
        out[x] = outside;
        continue;
      }
      long u, v;
      if constexpr (Type == 3) {
        const double phi = std::atan2(dy, dx);
        u = std::labs(long(TruncTolerant(phi * double(w) / (2 * kPi))));
        v = std::labs(long(TruncTolerant(double(h) * r / R)));
      } else if constexpr (Type == 2) {
        const double a = r / k;
        const double c = std::cos(a), s = std::sin(a);
        u = xm + TruncTolerant(dx * c - dy * s);
        v = ym - TruncTolerant(dy * c + dx * s);
      } else {
        const double rr = Type == 0 ? r * r / R : std::sqrt(R * r);
        double c = 1, s = 0;
        if (r > 0) {
          c = dx / r;
          s = dy / r;
        }
        u = xm + TruncTolerant(rr * c);
        v = ym - TruncTolerant(rr * s);
      }
      out[x] = src.Inside(u, v) ? kOpaque | src.At(u, v) : outside;
    }
  }
}

void CircleAll(const Picture& src, int type, long rmax, float koeff, const Target& target) {
  const long w = src.width(), h = src.height();
  const long xm = w / 2, ym = h / 2;
  const long radius = rmax > 0 ? rmax : long(std::sqrt(double(xm) * xm + double(ym) * ym));
  const double k = koeff == 0 ? 1.0 : double(koeff);
  imaging::ParallelRows(int(h), [&](int begin, int end) {
    switch (type) {
      case 0: CircleRows<0>(src, radius, k, begin, end, target); break;
      case 1: CircleRows<1>(src, radius, k, begin, end, target); break;
      case 2: CircleRows<2>(src, radius, k, begin, end, target); break;
      default: CircleRows<3>(src, radius, k, begin, end, target); break;
    }
  });
}

// The kit's bilinear read at (x, y) with transparent white outside the picture, its weights and
// sums taken in the kit's order so that every channel rounds as the kit rounds it.
uint32_t Bilinear(const Picture& src, double x, double y) {
  const long x0 = long(std::floor(x)), y0 = long(std::floor(y));
  double wx[2], wy[2], sx = 0, sy = 0;
  for (int i = 0; i < 2; ++i) {
    const double tx = std::fabs(x - double(x0 + i)), ty = std::fabs(y - double(y0 + i));
    wx[i] = tx < 1 ? 1 - tx : 0;
    wy[i] = ty < 1 ? 1 - ty : 0;
    sx += wx[i];
    sy += wy[i];
  }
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
  const uint32_t b = imaging::Clamp8(int(std::lround(acc[0] * norm)));
  const uint32_t g = imaging::Clamp8(int(std::lround(acc[1] * norm)));
  const uint32_t r = imaging::Clamp8(int(std::lround(acc[2] * norm)));
  return r << 16 | g << 8 | b;
}

void SkewAll(const Picture& src, float gx, float gy, long px, long py, bool interpolate, const Target& target) {
  const long w = src.width(), h = src.height();
  const uint32_t outside = src.Outside();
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
          c = far ? kWhite : Bilinear(src, sx, sy);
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
