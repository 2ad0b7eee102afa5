// Frames, pixel reads and a filled effect manager for the video-effect tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace fxtest {

// An opaque frame whose every pixel differs from its neighbours in each channel.
inline std::unique_ptr<Gdiplus::Bitmap> MakeFrame(int w, int h) {
  auto frame = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  frame->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < w; ++x) {
      uint32_t r = (x * 7 + y * 3 + 20) & 0xFF, g = (x * 5 + y * 11 + 90) & 0xFF, b = (x * 13 + y + 160) & 0xFF;
      row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  frame->UnlockBits(&data);
  return frame;
}

// A frame of one colour.
inline std::unique_ptr<Gdiplus::Bitmap> MakeFlatFrame(int w, int h, uint32_t argb) {
  auto frame = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(frame.get());
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  g.Clear(Gdiplus::Color(argb));
  return frame;
}

inline std::vector<uint32_t> Pixels(Gdiplus::Bitmap* bitmap) {
  int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return {};
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = row[x];
  }
  bitmap->UnlockBits(&data);
  return out;
}

inline uint32_t PixelAt(Gdiplus::Bitmap* bitmap, int x, int y) {
  Gdiplus::Color c;
  bitmap->GetPixel(x, y, &c);
  return c.GetValue();
}

inline void SetPixelAt(Gdiplus::Bitmap* bitmap, int x, int y, uint32_t argb) {
  bitmap->SetPixel(x, y, Gdiplus::Color(argb));
}

inline int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Runs one effect with the manager on the frame, through a local copy of the frame pointer as the
// players do.
inline void Apply(CVideoEffectManager& manager, int id, Gdiplus::Bitmap* frame, RECT area, void* params) {
  Gdiplus::Bitmap* local = frame;
  manager.ApplyEffect(id, nullptr, &area, &local, params);
}

// The pixels that one effect leaves on a fresh generated frame of w x h (MakeFrame), given a copy
// of the block (empty: no block) and the area.
inline std::vector<uint32_t> ResultOn(CVideoEffectManager& manager, int id, std::vector<uint8_t> block, int w, int h,
                                      RECT area = RECT{}) {
  auto frame = MakeFrame(w, h);
  Apply(manager, id, frame.get(), area, block.empty() ? nullptr : block.data());
  return Pixels(frame.get());
}

// Runs `run(0)` and `run(1)` by turns until two runs in a row each began and ended within the same
// second of the clock, so that effects seeded from the clock saw the same seed in both. A slow
// machine may need many turns; false when no two runs in a row ever shared a second.
template <typename Run>
bool TwiceInOneSecond(Run run) {
  std::time_t previous = -1;
  for (int turn = 0; turn < 60; ++turn) {
    std::time_t before = std::time(nullptr);
    run(turn % 2);
    std::time_t second = std::time(nullptr) == before ? before : -1;
    if (turn > 0 && second != -1 && second == previous) return true;
    previous = second;
  }
  return false;
}

// The manager filled from the program folder's shipped data, once per test run.
CVideoEffectManager& ShippedManager();

}  // namespace fxtest
