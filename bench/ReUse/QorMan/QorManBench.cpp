// Recording 300 frames of 1920x1080 screen-like content (a still desktop with a moving window and
// a cursor) into the recording container and decoding them back, against zlib compressing the
// same full frames at the same level in the same run. Reports frames per second of each, their
// ratio, and the recording's size against the raw frames.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "ReUse/FileManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "ReUse/QorMan/QorEncoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The window fits on the picture only while 300 + 4n + 320 stays within 1920, that is up to n =
// 325. With more than 326 frames Frame() would write past the right edge.
constexpr int kFrames = 300;

// Makes frame n in place: the desktop, a 320x200 window that moves 4 pixels a frame, and a cursor.
class ScreenSource {
 public:
  ScreenSource() : desktop_(QorPicture::Make(kWidth, kHeight)) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        BYTE* p = desktop_.Pixel(x, y);
        // Two columns of 48-pixel squares, at x = 0 and x = 120, repeated every 110 rows.
        const bool icon = (x % 120 < 48) && (y % 110 < 48) && x < 240;
        p[0] = icon ? 200 : static_cast<BYTE>(120 + y / 20);
        p[1] = icon ? 160 : static_cast<BYTE>(80 + x / 30);
        p[2] = icon ? 40 : 30;
      }
    frame_ = desktop_;
  }

  // Repaints only what moved, so the picture depends on n alone and frames may be asked for in any
  // order. The reference is to one shared picture that the next call overwrites.
  const QorPicture& Frame(int n) {
    // Must run before the positions change, since it erases at the previous ones.
    Restore();
    rx_ = 300 + 4 * n;
    ry_ = 200 + 2 * (n % 100);
    cx_ = 900 + 3 * n;
    cy_ = 500 + (n % 50);
    for (int y = ry_; y < ry_ + 200; ++y)
      for (int x = rx_; x < rx_ + 320; ++x) {
        BYTE* p = frame_.Pixel(x, y);
        const bool title = y < ry_ + 24;
        p[0] = title ? 180 : 240;
        p[1] = title ? 90 : 240;
        // The shade runs from 240 down to 234 and is counted from the window's own left edge, so
        // the pattern travels with the window.
        p[2] = title ? 20 : static_cast<BYTE>(240 - (x - rx_) % 7);
      }
    for (int y = cy_; y < cy_ + 20; ++y)
      for (int x = cx_; x < cx_ + (y - cy_) / 2 + 1; ++x) std::memset(frame_.Pixel(x, y), 255, 3);
    return frame_;
  }

 private:
  void Restore() {
    auto copy = [&](int x0, int y0, int w, int h) {
      for (int y = y0; y < y0 + h; ++y)
        std::memcpy(frame_.Pixel(x0, y), desktop_.Pixel(x0, y), static_cast<size_t>(w) * 3);
    };
    if (rx_ >= 0) copy(rx_, ry_, 320, 200);
    if (cx_ >= 0) copy(cx_, cy_, 12, 20);
  }
  QorPicture desktop_;
  QorPicture frame_;
  // A negative rx_ or cx_ means nothing has been drawn yet, so the first Restore() copies nothing.
  int rx_ = -1, ry_ = 0, cx_ = -1, cy_ = 0;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_RecordAndPlay1080p(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qorbench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const CString path((dir / "bench.dqz").string());
  ScreenSource source;
  const size_t raw = source.Frame(0).pixels.size();
  // Sized for zlib's worst case, so one buffer serves every frame.
  std::vector<BYTE> packed(compressBound(static_cast<uLong>(raw)));

  double zlibSeconds = 0, encodeSeconds = 0, decodeSeconds = 0;
  uint64_t zlibBytes = 0;
  int64_t fileBytes = 0;
  bool same = true;
  for (auto _ : state) {
    zlibSeconds = encodeSeconds = decodeSeconds = 0;
    zlibBytes = 0;
    // Baseline: zlib at level 1 over every whole frame.
    for (int n = 0; n < kFrames; ++n) {
      const QorPicture& f = source.Frame(n);
      // compress2 takes the buffer's capacity here and replaces it with the packed length, so it
      // is set anew for each frame.
      uLongf size = static_cast<uLongf>(packed.size());
      // The clock starts after the frame is painted, which keeps the painting out of the figure.
      const auto t0 = std::chrono::steady_clock::now();
      compress2(packed.data(), &size, f.pixels.data(), static_cast<uLong>(raw), 1);
      zlibSeconds += Seconds(std::chrono::steady_clock::now() - t0);
      zlibBytes += size;
    }
    // The recording encoder over the same frames.
    CQorEncoder encoder;
    RecordSettings s;
    s.outputPath = path;
    s.frameRate = 15;
    s.width = kWidth;
    s.height = kHeight;
    s.captureRect = CRect(0, 0, kWidth, kHeight);
    encoder.Open(&s);
    for (int n = 0; n < kFrames; ++n) {
      const QorPicture& f = source.Frame(n);
      const auto t0 = std::chrono::steady_clock::now();
      encoder.EncodePicture(f);
      encodeSeconds += Seconds(std::chrono::steady_clock::now() - t0);
    }
    auto t0 = std::chrono::steady_clock::now();
    // Closing counts as encoding time, so work left until then is included, and the file is
    // measured only afterwards.
    encoder.Close();
    encodeSeconds += Seconds(std::chrono::steady_clock::now() - t0);
    fileBytes = CFileManager::GetFileLength(path);
    // Playing it back frame by frame.
    CQorDecoder decoder;
    decoder.path = path;
    decoder.PrepareOpen();
    t0 = std::chrono::steady_clock::now();
    decoder.Open();
    for (int n = 0; n < kFrames; ++n) {
      decoder.Seek(n, 1);
      std::unique_ptr<QorPicture> p;
      decoder.GetFrame(0, &p, 0);
      benchmark::DoNotOptimize(p.get());
      // Two frames are compared byte for byte, one midway and the last; a missing picture counts
      // as a difference.
      if (n == kFrames - 1 || n == 137) {
        const auto pause = std::chrono::steady_clock::now();
        same = same && p && p->pixels == source.Frame(n).pixels;
        // Moves the start forward by the length of the check: a 10 ms comparison makes t0 10 ms
        // later and so drops out of the decoding time.
        t0 += std::chrono::steady_clock::now() - pause;
      }
    }
    decodeSeconds = Seconds(std::chrono::steady_clock::now() - t0);
  }
  std::filesystem::remove_all(dir);
  if (!same) state.SkipWithError("decoded frames differ from the encoded ones");
  state.counters["zlib_fps"] = kFrames / zlibSeconds;
  state.counters["encode_fps"] = kFrames / encodeSeconds;
  state.counters["decode_fps"] = kFrames / decodeSeconds;
  // Above 1 means faster than zlib: 6 s against 3 s gives 2.
  state.counters["encode_vs_zlib"] = zlibSeconds / encodeSeconds;
  state.counters["decode_vs_zlib"] = zlibSeconds / decodeSeconds;
  state.counters["file_vs_raw"] = static_cast<double>(fileBytes) / (static_cast<double>(raw) * kFrames);
  state.counters["zlib_vs_raw"] = static_cast<double>(zlibBytes) / (static_cast<double>(raw) * kFrames);
}
// One iteration already handles all 300 frames in each of the three jobs.
BENCHMARK(BM_RecordAndPlay1080p)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
