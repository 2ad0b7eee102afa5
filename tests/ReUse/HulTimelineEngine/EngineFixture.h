// Stand-ins for the engine tests: a frame reader that hands out solid pictures, a window that
// records the clock messages it receives, and PlayTracks built by hand.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "ReUse/HulTimeline/AVPlayer.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/user.h"
#include "tests/support/MessagePump.h"

namespace enginetest {

// A reader of `frames` pictures of one colour, counting the pictures it gave.
class SolidReader : public ClipDecoder {
 public:
  SolidReader(Gdiplus::ARGB colour, int frames, int w = 32, int h = 24)
      : colour_(colour), left_(frames), w_(w), h_(h) {}
  bool IsRecording() const override { return false; }
  int Seek(int64_t) override { return 1; }
  Gdiplus::Bitmap* GetFrame(int) override {
    if (left_ <= 0) return nullptr;
    --left_;
    ++given;
    auto* b = new Gdiplus::Bitmap(w_, h_, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(colour_));
    return b;
  }
  void Close() override {}
  std::atomic<int> given{0};

 private:
  Gdiplus::ARGB colour_;
  std::atomic<int> left_;
  int w_, h_;
};

// A reader that hands out one picture per colour of its list, in order, then nothing.
class SequenceReader : public ClipDecoder {
 public:
  explicit SequenceReader(std::vector<Gdiplus::ARGB> colours) : colours_(std::move(colours)) {}
  bool IsRecording() const override { return false; }
  int Seek(int64_t) override { return 1; }
  Gdiplus::Bitmap* GetFrame(int) override {
    if (next_ >= colours_.size()) return nullptr;
    auto* b = new Gdiplus::Bitmap(8, 6, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(colours_[next_++]));
    return b;
  }
  void Close() override {}

 private:
  std::vector<Gdiplus::ARGB> colours_;
  size_t next_ = 0;
};

// The colour of a picture's top-left pixel.
inline Gdiplus::ARGB ColourOf(Gdiplus::Bitmap* b) {
  Gdiplus::Color c;
  if (!b || b->GetPixel(0, 0, &c) != Gdiplus::Ok) return 0;
  return c.GetValue();
}

// The clock messages a window received, in order.
struct ClockLog {
  std::mutex lock;
  std::vector<std::pair<WPARAM, LPARAM>> messages;
  std::vector<std::pair<WPARAM, LPARAM>> Take() {
    std::lock_guard<std::mutex> g(lock);
    return messages;
  }
};
inline ClockLog& Log() {
  static ClockLog log;
  return log;
}

inline HWND MakeClockWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == UM_PLAY_CLOCK) {
        std::lock_guard<std::mutex> g(Log().lock);
        Log().messages.emplace_back(w, l);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "EngineClockWindow";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "EngineClockWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Pumps this thread's messages for `ms` milliseconds, or until `done` holds.
using testkit::PumpUntil;

// A video PlayTrack of one clip over [start, start + length) read by `reader`.
inline std::unique_ptr<PlayTrack> VideoTrack(int64_t start, int64_t length, ClipDecoderRef reader) {
  auto p = std::make_unique<PlayTrack>();
  p->trackKind = kTrackVideo;
  p->start = p->currentTime = start;
  p->length = p->sourceLength = length;
  p->decoder = std::move(reader);
  p->streamSlots[2] = 0;
  p->frameQueue = std::make_shared<FrameQueue>();
  return p;
}

inline PlayRange Range(int64_t start, int64_t end, float fps) {
  PlayRange r;
  r.start = start;
  r.length = end;
  r.outputVideoInfo.frameRate = fps;
  r.outputVideoInfo.startMs = static_cast<int32_t>(start);
  r.outputVideoInfo.durationMs = static_cast<int32_t>(start + end);
  return r;
}

}  // namespace enginetest
