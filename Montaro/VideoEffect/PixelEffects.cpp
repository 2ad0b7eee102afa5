// Effects that read and write single pixels: grey, threshold, colour replacement, invert, half
// shade, smallest-channel grey, emboss with a floor, and the colour jitter of the frame-jitter
// effect. The pixels are reached through one lock of the frame per call, with the results the
// pixel-by-pixel reads and writes would give.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Montaro/VideoEffect/EffectRoutines.h"
#include "Montaro/VideoEffect/FrameAccess.h"
#include "ReUse/MathManager.h"
#include "platform/imaging/Parallel.h"
#include "platform/imaging/RandRun.h"
#include "platform/mfc/CDC.h"

using namespace Gdiplus;
using namespace fx;

namespace {

const EffectParam kReplaceParams[] = {
    {"From", 0, ParamType::Int32, static_cast<int32_t>(0xFF000000u)},
    {"To", 4, ParamType::Int32, static_cast<int32_t>(0xFFFFFFFFu)},
};
const EffectParam kEmbossParams[] = {{"Percent", 0, ParamType::Int32, 50}};
// The block of the colour jitter: the amount (the frame-jitter effect's "Percent").
const EffectParam kJitterAmount = {"Percent", 0, ParamType::Int32, 80};

const EffectDesc kDescs[] = {
    {12, "EffectGreyscale", EffectGreyscale, 0, {}},
    {14, "EffectThreshold", EffectThreshold, 0, {}},
    {19, "EffectReplaceColour", EffectReplaceColour, 8, kReplaceParams},
    {44, "EffectInvert", EffectInvert, 0, {}},
    {47, "EffectHalfShade", EffectHalfShade, 0, {}},
    {48, "EffectMinChannelGrey", EffectMinChannelGrey, 0, {}},
    {54, "EffectEmbossFloor", EffectEmbossFloor, 4, kEmbossParams},
};

// Runs `change` on every pixel of the area (held to the frame), as ARGB words.
template <typename Change>
void ForEachPixel(Bitmap** frame, const RECT* area, Change change) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  Rect r = ClipArea(area, WidthOf(f), HeightOf(f));
  PixelLock lock(f, r, true);
  if (!lock.ok()) return;
  for (int y = 0; y < lock.height(); ++y) {
    uint32_t* row = lock.Row(y);
    for (int x = 0; x < lock.width(); ++x) row[x] = change(row[x]);
  }
}

uint32_t Grey(uint32_t g) { return MakeArgb(255, g, g, g); }

// The threshold on a device context: its pixels are colour references.
void ThresholdOnDC(CDC* dc, const RECT* area) {
  HDC hdc = dc->GetSafeHdc();
  for (int y = area->top; y < area->bottom; ++y) {
    for (int x = area->left; x < area->right; ++x) {
      COLORREF c = ::GetPixel(hdc, x, y);
      if (c == CLR_INVALID) continue;
      int64_t product = int64_t{GetRValue(c)} * GetGValue(c) * GetBValue(c);
      ::SetPixel(hdc, x, y, product >= 2097152 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
  }
}

}  // namespace

std::span<const EffectDesc> PixelEffectDescs() { return kDescs; }

void EffectGreyscale(CDC*, RECT*, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  RECT whole = {0, 0, WidthOf(f), HeightOf(f)};
  ForEachPixel(frame, &whole,
               [](uint32_t p) { return Grey(static_cast<uint32_t>(0.3 * Red(p) + 0.59 * Green(p) + 0.11 * Blue(p))); });
}

void EffectThreshold(CDC* dc, RECT* area, Bitmap** frame, void*) {
  if (!frame || !*frame) {
    // Without a frame the device context's own pixels are changed, within its bitmap.
    if (!dc || !area || !dc->GetSafeHdc()) return;
    BITMAP info{};
    HGDIOBJ selected = ::GetCurrentObject(dc->GetSafeHdc(), OBJ_BITMAP);
    if (!selected || !::GetObject(selected, sizeof info, &info)) return;
    RECT held = {std::max<LONG>(area->left, 0), std::max<LONG>(area->top, 0), std::min<LONG>(area->right, info.bmWidth),
                 std::min<LONG>(area->bottom, info.bmHeight)};
    ThresholdOnDC(dc, &held);
    return;
  }
  ForEachPixel(frame, area,
               [](uint32_t p) { return int64_t{Red(p)} * Green(p) * Blue(p) >= 2097152 ? 0xFFFFFFFFu : 0xFF000000u; });
}

void EffectReplaceColour(CDC*, RECT* area, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  RECT region = *area;
  if (area->right <= area->left || area->bottom <= area->top) {
    // An empty area means the whole picture; the caller's area starts at the corner then.
    area->left = 0;
    area->top = 0;
    region = RECT{0, 0, WidthOf(f), HeightOf(f)};
  }
  const uint32_t from = static_cast<uint32_t>(ParamInt(params, kReplaceParams[0]));
  const uint32_t to = static_cast<uint32_t>(ParamInt(params, kReplaceParams[1]));
  ForEachPixel(frame, &region, [=](uint32_t p) { return p == from ? to : p; });
}

void EffectInvert(CDC*, RECT* area, Bitmap** frame, void*) {
  ForEachPixel(frame, area, [](uint32_t p) { return p ^ 0x00FFFFFFu; });
}

void EffectHalfShade(CDC*, RECT* area, Bitmap** frame, void*) {
  Bitmap* f = FrameOf(frame);
  if (!f || !area) return;
  Rect whole = AreaRect(area);
  RECT half = {area->left, area->top, static_cast<LONG>(area->left + whole.Width / 2), area->bottom};
  Rect r = ClipArea(&half, WidthOf(f), HeightOf(f));
  if (whole.Width / 2 <= 0) return;
  uint32_t smallest = 0xFFFFFFFFu;
  {
    PixelLock lock(f, r, false);
    if (lock.ok()) {
      for (int y = 0; y < lock.height(); ++y) {
        const uint32_t* row = lock.Row(y);
        for (int x = 0; x < lock.width(); ++x) smallest = std::min(smallest, row[x]);
      }
    }
  }
  if (r.Width <= 0 || r.Height <= 0) return;
  Graphics g(f);
  SolidBrush brush(Color(static_cast<ARGB>(MakeArgb(128, Red(smallest), Green(smallest), Blue(smallest)))));
  g.FillRectangle(&brush, r);
}

void EffectMinChannelGrey(CDC*, RECT* area, Bitmap** frame, void*) {
  ForEachPixel(frame, area, [](uint32_t p) { return Grey(std::min({Red(p), Green(p), Blue(p)})); });
}

void EffectEmbossFloor(CDC*, RECT*, Bitmap** frame, void* params) {
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  const uint32_t floor = static_cast<uint32_t>(int64_t{ParamInt(params, kEmbossParams[0])} * 255 / 100) & 0xFF;
  PixelLock lock(f, Rect(0, 0, WidthOf(f), HeightOf(f)), true);
  if (!lock.ok()) return;
  auto channel = [floor](uint32_t p, uint32_t q) {
    uint32_t v = static_cast<uint32_t>(std::abs(static_cast<int>(p) - static_cast<int>(q) + 128));
    if (v > 255) v = 255;
    return v < floor ? floor : v;
  };
  // From the bottom-right corner, so the upper-left neighbour is still unchanged when it is read.
  for (int y = lock.height() - 1; y >= 1; --y) {
    uint32_t* row = lock.Row(y);
    const uint32_t* above = lock.Row(y - 1);
    for (int x = lock.width() - 1; x >= 1; --x) {
      uint32_t p = row[x], q = above[x - 1];
      row[x] = MakeArgb(255, channel(Red(p), Red(q)), channel(Green(p), Green(q)), channel(Blue(p), Blue(q)));
    }
  }
}

// Each channel of each pixel, rows from the top, red, green then blue, moves by a draw of the
// generator scaled to the amount. The rows are shared over the cores, each range reading its own
// stretch of one run of the draws.
void JitterPixelColors(CDC*, RECT* area, Bitmap** frame, void* params) {
  CMathManager::SeedRandom(nullptr);
  const double amount = ParamInt(params, kJitterAmount);
  Bitmap* f = FrameOf(frame);
  if (!f) return;
  PixelLock lock(f, ClipArea(area, WidthOf(f), HeightOf(f)), true);
  if (!lock.ok()) return;
  // The move for each draw, held where any channel value already saturates.
  std::vector<int16_t> moves(32768);
  for (int d = 0; d < 32768; ++d) {
    moves[size_t(d)] = int16_t(std::clamp(std::trunc((d / 32767.0 - 0.5) * amount), -1024.0, 1024.0));
  }
  const int w = lock.width();
  const imaging::Rand15Run draws(int64_t(w) * lock.height() * 3);
  imaging::ParallelRows(lock.height(), [&](int begin, int end) {
    imaging::Rand15Run::Reader next = draws.From(int64_t(begin) * w * 3);
    for (int y = begin; y < end; ++y) {
      uint32_t* row = lock.Row(y);
      for (int x = 0; x < w; ++x) {
        const uint32_t p = row[x];
        const uint32_t red = ClampByte(int64_t(Red(p)) + moves[size_t(next.Next())]);
        const uint32_t green = ClampByte(int64_t(Green(p)) + moves[size_t(next.Next())]);
        const uint32_t blue = ClampByte(int64_t(Blue(p)) + moves[size_t(next.Next())]);
        row[x] = MakeArgb(Alpha(p), red, green, blue);
      }
    }
  });
}

void BuildCumulativeTable(const int histogram[256], int total, BYTE table[256]) {
  if (!histogram || !table) return;
  if (total <= 0) {
    std::fill(table, table + 256, BYTE{0});
    return;
  }
  const float scale = 255.0f / static_cast<float>(total);
  float sum = 0;
  for (int i = 0; i < 256; ++i) {
    sum += static_cast<float>(histogram[i]);
    table[i] = ClampByte(std::trunc(scale * sum));
  }
}

void BuildLevelTable(const int* histogram, int bins, int levels, BYTE* table) {
  if (!histogram || !table || bins <= 0) return;
  double total = 0;
  for (int i = 0; i < bins; ++i) total += std::max(histogram[i], 0);
  double before = 0;
  for (int i = 0; i < bins; ++i) {
    const double count = std::max(histogram[i], 0);
    int level = 0;
    if (levels >= 2 && total > 0) level = std::min(levels - 1, static_cast<int>((before + count / 2) * levels / total));
    table[i] = levels >= 2 ? static_cast<BYTE>(level * 255 / (levels - 1)) : 0;
    before += count;
  }
}

Bitmap* RemapBitmapChannels(Bitmap* source, const BYTE table[256]) {
  if (!source || !table || WidthOf(source) <= 0 || HeightOf(source) <= 0) return nullptr;
  const bool keepAlpha = IsAlphaPixelFormat(source->GetPixelFormat()) != FALSE;
  const int w = WidthOf(source), h = HeightOf(source);
  auto copy = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
  if (copy->GetLastStatus() != Ok) return nullptr;
  {
    Graphics g(copy.get());
    g.SetCompositingMode(CompositingModeSourceCopy);
    if (g.DrawImage(source, 0, 0, w, h) != Ok) return nullptr;
  }
  {
    PixelLock lock(copy.get(), Rect(0, 0, w, h), true);
    if (!lock.ok()) return nullptr;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = lock.Row(y);
      for (int x = 0; x < w; ++x) {
        const uint32_t p = row[x];
        row[x] = MakeArgb(keepAlpha ? Alpha(p) : 255, table[Red(p)], table[Green(p)], table[Blue(p)]);
      }
    }
  }
  return copy.release();
}
