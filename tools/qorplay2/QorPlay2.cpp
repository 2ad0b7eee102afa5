#include "tools/qorplay2/QorPlay2.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/VideoSurface/VideoSurface.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace qorplay2 {

namespace {

// A whole decimal number in [0, limit]; false otherwise.
bool ReadNumber(const std::string& text, long limit, long* out) {
  if (text.empty() || text.size() > 10) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < 0 || value > limit) return false;
  *out = value;
  return true;
}

// The first video stream of the opened file; -1 when it has none.
int VideoStreamOf(CMediaReader& reader) {
  FFmpegToolGlobals* g = reader.m_engine.m_globals;
  if (!g) return -1;
  for (int i = 0; i < g->nb_input_streams; ++i)
    if (g->input_streams[i] && g->input_streams[i]->st &&
        g->input_streams[i]->st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
      return i;
  return -1;
}

// The picture drawn to fill width x height, as rows of 0x00RRGGBB pixels.
bool FitPicture(Gdiplus::Bitmap* frame, int width, int height, std::vector<uint32_t>* out) {
  Gdiplus::Bitmap fitted(width, height, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&fitted);
    g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
    if (g.DrawImage(frame, 0, 0, width, height) != Gdiplus::Ok) return false;
  }
  Gdiplus::Rect all(0, 0, width, height);
  Gdiplus::BitmapData data{};
  if (fitted.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return false;
  out->resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
    for (int x = 0; x < width; ++x) (*out)[size_t(y) * size_t(width) + size_t(x)] = row[x] & 0xFFFFFFu;
  }
  fitted.UnlockBits(&data);
  return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, const char* windowId, Options* out, std::string* error) {
  *out = Options();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "-i" && a != "-x" && a != "-y") continue;  // other options are not ours
    if (i + 1 >= args.size()) {
      *error = "missing value after " + a;
      return false;
    }
    const std::string& value = args[++i];
    long number = 0;
    if (a == "-i") {
      out->file = value;
    } else if (!ReadNumber(value, videosurface::kMaxSide, &number)) {
      *error = "not a size: " + value;
      return false;
    } else {
      (a == "-x" ? out->width : out->height) = int(number);
    }
  }
  if (out->file.empty()) {
    *error = "no file given (-i)";
    return false;
  }
  long window = 0;
  if (windowId && ReadNumber(windowId, 0x7FFFFFFFL, &window)) out->window = window;
  return true;
}

int Play(const Options& options, const std::string& libraryFolder) {
  CMediaReader reader;
  reader.Init(libraryFolder.c_str());
  if (!reader.Open(options.file.c_str())) {
    std::printf("QorPlay2: cannot open %s\n", options.file.c_str());
    return 1;
  }
  const int stream = VideoStreamOf(reader);
  std::printf("QorPlay2: playing %s\n", options.file.c_str());
  std::fflush(stdout);

  const pid_t parent = getppid();
  videosurface::Writer surface;
  std::vector<uint32_t> pixels;
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  // The play goes on while the window's process lives and no newer helper has taken the window.
  auto wanted = [&] { return getppid() == parent && (surface.Width() == 0 || surface.StillNamed()); };
  int shown = 0;
  bool stopped = false;
  while (stream >= 0) {
    Gdiplus::Bitmap* frame = nullptr;
    reader.GetFrame(stream, &frame, nullptr);
    if (!frame) break;
    const int64_t at = reader.GetFrameTime();
    const int width = options.width > 0 ? options.width : int(frame->GetWidth());
    const int height = options.height > 0 ? options.height : int(frame->GetHeight());
    if (options.window >= 0 && surface.Width() == 0 && width > 0 && height > 0) {
      if (!surface.Create(videosurface::SurfaceName(parent, options.window), std::min(width, videosurface::kMaxSide),
                          std::min(height, videosurface::kMaxSide)))
        std::printf("QorPlay2: no picture surface for window %ld\n", options.window);
    }
    // Each picture is shown at its time.
    while (at > elapsedMs() && (stopped = !wanted()) == false)
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(10, at - elapsedMs())));
    if (!stopped && surface.Width() > 0 && FitPicture(frame, surface.Width(), surface.Height(), &pixels)) {
      surface.Publish(pixels.data());
      ++shown;
    }
    delete frame;
    if (stopped || (stopped = !wanted())) break;
  }
  reader.Close();
  surface.MarkEnded();
  std::printf("QorPlay2: %s after %d pictures\n", stopped ? "stopped" : "ended", shown);
  return 0;
}

}  // namespace qorplay2
