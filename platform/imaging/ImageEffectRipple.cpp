// The ripple over the whole picture, on the cores (its pixel by pixel form is with the other
// displacements).
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "platform/imaging/Bilinear.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/Parallel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void FCEffectRipple::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  if (img.IsValidImage() && img.ColorBits() == 32 && m_source.Width() == img.Width() &&
      m_source.Height() == img.Height())
    Ripple(m_source, img.GetBits(0), img.GetPitch());
}

void FCEffectRipple::Ripple(const FCObjImage& from, BYTE* dest, ptrdiff_t stride) const {
  const int width = from.Width(), height = from.Height();
  if (!from.IsValidImage() || from.ColorBits() != 32 || !dest) return;
  const double w = width, h = height;
  const BYTE* const source = from.GetBits(0);
  const size_t pitch = size_t(from.GetPitch());
  const double kx = w < h ? h / w : 1, ky = w > h ? w / h : 1;
  // Row y and its mirror height - y (none for row 0, the same row in the middle): (y - h / 2) and
  // (height - y - h / 2) are exactly opposite, so are their scaled distances, and their squares
  // are the same; and so for columns. The sine of each distance is taken once for the left half
  // of a row (column x and width - x) and serves both rows of the pair.
  const size_t half = size_t(width / 2) + 1;
  // Each row's read places are worked out first and read together (BilinearReadRow, the same
  // bytes as BilinearPixel at each place: the two differ only in how a place on a whole row or
  // column is mixed, which gives the same value).
  std::vector<double> sines, places;
  try {
    sines.resize(size_t(imaging::ParallelWorkers()) * half);
    places.resize(size_t(imaging::ParallelWorkers()) * size_t(width) * 2);
  } catch (const std::bad_alloc&) {
    return;
  }
  imaging::ParallelRanges(height / 2 + 1, [&](int range, int begin, int end) {
    double* const ts = sines.data() + size_t(range) * half;
    double* const xs = places.data() + size_t(range) * size_t(width) * 2;
    double* const ys = xs + width;
    for (int p = begin; p < end; ++p) {
      const double dy0 = (p - h / 2) * ky;
      for (int q = 0; q <= width / 2; ++q) {
        const double dx = (q - w / 2) * kx;
        const double r = std::sqrt(dx * dx + dy0 * dy0);
        ts[q] = m_amplitude * std::sin(2 * kPi * r / m_wavelength + m_phase);
      }
      const int rows[2] = {p, height - p};
      const int rowCount = p == 0 || height - p == p ? 1 : 2;
      for (int i = 0; i < rowCount; ++i) {
        const int y = rows[i];
        const double dy = (y - h / 2) * ky;
        for (int x = 0; x < width; ++x) {
          const double t = ts[x <= width / 2 ? x : width - x];
          const double dx = (x - w / 2) * kx;
          // Sample's read: the point is held inside the picture already.
          // A division by 1 gives its dividend exactly.
          xs[x] = std::clamp((kx == 1 ? t + dx : (t + dx) / kx) + w / 2, 0.0, w - 1);
          ys[x] = std::clamp((ky == 1 ? t + dy : (t + dy) / ky) + h / 2, 0.0, h - 1);
        }
        imaging::BilinearReadRow(source, ptrdiff_t(pitch), width, height, xs, ys, width, dest + ptrdiff_t(y) * stride);
      }
    }
  });
}
