// The filters of the filter kit that move pixels: jitter, scatter, waves, ripple and tile
// reflection. Each reads the copy of the picture taken before the first pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/imaging/Bilinear.h"
#include "platform/imaging/ColorMath.h"
#include "platform/imaging/ImageEffect.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/RandRun.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// A place up to 1e-9 beyond the border counts as inside and is clamped, so rounding in a filter's
// arithmetic does not turn an edge pixel white. The test is a negation so that a NaN coordinate,
// which fails each comparison, takes the white branch and never reaches the read.
void FCEffectDisplace::Sample(double x, double y, BYTE* out) const {
  const int w = m_source.Width(), h = m_source.Height();
  constexpr double kSlack = 1e-9;
  if (!(x >= -kSlack && y >= -kSlack && x <= w - 1 + kSlack && y <= h - 1 + kSlack)) {
    out[0] = out[1] = out[2] = 255;
    out[3] = 0;
    return;
  }
  imaging::BilinearRead([this](int row) { return m_source.GetBits(row); }, w, h, std::clamp(x, 0.0, double(w - 1)),
                        std::clamp(y, 0.0, double(h - 1)), out);
}

FCEffectRowJitter::FCEffectRowJitter(int level) : m_level(std::max(level, 2)) {}

void FCEffectRowJitter::ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) {
  // The shift is drawn at a row's first pixel and kept in m_shift for the rest, so pixels must
  // come left to right, row after row; RowsIndependent stays false for that reason. With level 5,
  // draws of 13 and 7 give s = 3 and an odd number, so pixel 0 reads column 3.
  if (x == 0) {
    const int s = imaging::Rand15() % m_level;
    m_shift = (imaging::Rand15() & 1) ? s : -s;
  }
  const int sx = std::clamp(x + m_shift, 0, img.Width() - 1);
  std::memcpy(pixel, m_source.GetBits(sx, y), 4);
}

FCEffectScatter::FCEffectScatter(int blockSize) : m_size(std::max(blockSize, 3)) {}

void FCEffectScatter::ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) {
  // The column's draw comes before the row's, and ProcessWholeImage takes its numbers in the same
  // order. With size 3 the offsets are -1..1, with size 4 they are -2..1.
  const int sx = std::clamp(x + imaging::Rand15() % m_size - m_size / 2, 0, img.Width() - 1);
  const int sy = std::clamp(y + imaging::Rand15() % m_size - m_size / 2, 0, img.Height() - 1);
  std::memcpy(pixel, m_source.GetBits(sx, sy), 4);
}

void FCEffectScatter::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  const int w = img.Width(), h = img.Height();
  if (w <= 0 || h <= 0 || m_source.Width() != w || m_source.Height() != h) return;
  const imaging::Rand15Run draws(int64_t(w) * h * 2);
  const int half = m_size / 2;
  std::vector<const BYTE*> sourceRows(size_t(h), nullptr);
  for (int y = 0; y < h; ++y) sourceRows[size_t(y)] = m_source.GetBits(y);
  imaging::ParallelRows(h, [&](int begin, int end) {
    // Each pixel uses two draws, so row y starts at draw y * w * 2: in a picture 100 wide, a band
    // beginning at row 3 starts at draw 600. The length of the run above rests on the same count.
    imaging::Rand15Run::Reader next = draws.From(int64_t(begin) * w * 2);
    for (int y = begin; y < end; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(img.GetBits(y));
      for (int x = 0; x < w; ++x) {
        const int sx = std::clamp(x + next.Next() % m_size - half, 0, w - 1);
        const int sy = std::clamp(y + next.Next() % m_size - half, 0, h - 1);
        std::memcpy(row + x, sourceRows[size_t(sy)] + 4 * sx, 4);
      }
    }
  });
}

FCEffectColumnWave::FCEffectColumnWave(int swing, int frequency)
    : m_swing(std::clamp(swing, 0, 100)), m_frequency(std::max(frequency, 0)) {}

void FCEffectColumnWave::OnBeforeProcess(FCObjImage& img) {
  FCEffectDisplace::OnBeforeProcess(img);
  // Set before the table below is filled, since Shift reads it. A height of 200 with swing 50
  // gives 75, so rows 0 to 74 of the copy become transparent black; img is untouched here.
  m_amplitude = double(img.Height()) * m_swing * 75 / 100 / 100;
  const int cleared = std::min(int(m_amplitude), m_source.Height());
  for (int y = 0; y < cleared; ++y) std::memset(m_source.GetBits(y), 0, size_t(m_source.GetPitch()));
  // The shift of each column, worked out once rather than at every pixel.
  m_shifts.clear();
  try {
    m_shifts.resize(size_t(std::max(img.Width(), 0)));
  } catch (const std::bad_alloc&) {
    // An empty table is a valid state: ProcessPixel then works out each shift itself, and
    // ProcessWholeImage goes through ProcessPixel.
    m_shifts.clear();
  }
  for (size_t x = 0; x < m_shifts.size(); ++x) m_shifts[x] = Shift(int(x), img.Width());
}

double FCEffectColumnWave::Shift(int x, int width) const {
  // Runs from 0 to m_amplitude. Frequency 20 makes one full wave across the width: 0 at the left
  // edge, the whole amplitude in the middle.
  return (1 - std::cos(x * (m_frequency * kPi / 10) / width)) * m_amplitude / 2;
}

void FCEffectColumnWave::ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) {
  const double shift = x >= 0 && size_t(x) < m_shifts.size() && m_shifts.size() == size_t(img.Width())
                           ? m_shifts[size_t(x)]
                           : Shift(x, img.Width());
  Sample(x, y + m_amplitude - shift, pixel);
}

void FCEffectColumnWave::ProcessWholeImage(FCObjImage& img, FCProgressObserver*) {
  const int w = img.Width(), h = img.Height();
  if (w <= 0 || h <= 0) return;
  if (img.ColorBits() != 32 || m_source.Width() != w || m_source.Height() != h || m_source.ColorBits() != 32 ||
      m_shifts.size() != size_t(w)) {
    for (int y = 0; y < h; ++y) {
      BYTE* p = img.GetBits(y);
      for (int x = 0; x < w; ++x, p += 4) ProcessPixel(img, x, y, p);
    }
    return;
  }
  const BYTE* pixels = m_source.GetBits(0);
  const ptrdiff_t stride = m_source.GetPitch();
  imaging::ParallelRows(h, [&](int begin, int end) {
    // Sample's places: a read outside the picture (beyond the slack) is white with alpha 0, any
    // other is held to the picture and read bilinear.
    constexpr double kSlack = 1e-9;
    std::vector<double> xs(static_cast<size_t>(w)), ys(static_cast<size_t>(w));
    std::vector<uint8_t> outside(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) xs[size_t(x)] = x;
    for (int y = begin; y < end; ++y) {
      bool any = false;
      for (int x = 0; x < w; ++x) {
        const double sy = y + m_amplitude - m_shifts[size_t(x)];
        const bool out = !(sy >= -kSlack && sy <= h - 1 + kSlack);
        outside[size_t(x)] = out;
        any |= out;
        // A row outside the picture is replaced by 0 to keep the joint read within the copy; the
        // last loop overwrites those pixels. With height 200 and amplitude 75, row 150 of a column
        // with shift 0 wants row 225 and is marked.
        ys[size_t(x)] = out ? 0.0 : std::clamp(sy, 0.0, double(h - 1));
      }
      BYTE* row = img.GetBits(y);
      imaging::BilinearReadRow(pixels, stride, w, h, xs.data(), ys.data(), w, row);
      if (!any) continue;
      for (int x = 0; x < w; ++x) {
        if (!outside[size_t(x)]) continue;
        BYTE* p = row + 4 * size_t(x);
        p[0] = p[1] = p[2] = 255;
        p[3] = 0;
      }
    }
  });
}

FCEffectWave::FCEffectWave(int wavelength, int amplitude, bool sine)
    : m_wavelength(std::max(wavelength, 1)), m_amplitude(std::max(amplitude, 1)), m_sine(sine) {}

void FCEffectWave::OnBeforeProcess(FCObjImage& img) {
  FCEffectDisplace::OnBeforeProcess(img);
  // The shift of each row, worked out once rather than at every pixel.
  m_shifts.clear();
  try {
    m_shifts.resize(size_t(std::max(img.Height(), 0)));
  } catch (const std::bad_alloc&) {
    m_shifts.clear();
  }
  for (size_t y = 0; y < m_shifts.size(); ++y) m_shifts[y] = Shift(int(y));
}

double FCEffectWave::SourceX(int x, int width, double shift) {
  // One width is added first because fmod keeps the sign of its dividend: with width 100, x = 2
  // and shift -5 give 97. A result between 99 and 100 is held at 99, without mixing the last
  // column with the first.
  return std::clamp(std::fmod(x + width + shift, double(width)), 0.0, double(width - 1));
}

double FCEffectWave::Shift(int y) const {
  if (m_sine) return m_amplitude * std::sin(2 * kPi * y / m_wavelength);
  // With wavelength 8 and amplitude 10, row 0 moves by 10, row 2 by 0, row 4 by -10 and row 6 by
  // 0. The floor makes these shifts whole pixels, while sine shifts keep their fraction.
  return std::floor((std::fabs(double(y % m_wavelength) / m_wavelength * 4 - 2) - 1) * m_amplitude);
}

void FCEffectWave::ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) {
  const double shift = y >= 0 && size_t(y) < m_shifts.size() ? m_shifts[size_t(y)] : Shift(y);
  Sample(SourceX(x, img.Width(), shift), y, pixel);
}

FCEffectRipple::FCEffectRipple(int wavelength, int amplitude, double phase)
    : m_wavelength(2 * std::max(wavelength, 1)), m_amplitude(std::max(amplitude, 1)), m_phase(phase) {}

void FCEffectRipple::ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) {
  const double w = img.Width(), h = img.Height();
  // The shorter side is scaled up: 100 x 200 gives kx = 2, ky = 1. The displaced point is divided
  // by the same scales before reading. Ripple repeats this arithmetic and must change along with
  // it.
  const double kx = w < h ? h / w : 1, ky = w > h ? w / h : 1;
  const double dx = (x - w / 2) * kx, dy = (y - h / 2) * ky;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double t = m_amplitude * std::sin(2 * kPi * r / m_wavelength + m_phase);
  Sample(std::clamp((t + dx) / kx + w / 2, 0.0, w - 1), std::clamp((t + dy) / ky + h / 2, 0.0, h - 1), pixel);
}

FCEffectTileReflection::FCEffectTileReflection(int squareSize, int curvature, int angle)
    : m_size(std::clamp(squareSize, 2, 200)) {
  curvature = std::clamp(curvature, -20, 20);
  if (curvature == 0) curvature = 1;
  // Lies in -1..1 and is not 0. With 1, the factor f in SourceOf is 0.5 at the centre of a square,
  // 0.75 at the middle of a side and 1 at the corners; with -1 the centre gets 1.5 and reads
  // further out.
  m_curvature = curvature / 20.0;
  const double rad = std::clamp(angle, -45, 45) * kPi / 180;
  m_cos = std::cos(rad);
  m_sin = std::sin(rad);
}

void FCEffectTileReflection::ProcessPixel(FCObjImage& img, int x, int y, BYTE* pixel) {
  double sx, sy;
  SourceOf(img.Width(), img.Height(), x, y, &sx, &sy);
  Sample(sx, sy, pixel);
}
