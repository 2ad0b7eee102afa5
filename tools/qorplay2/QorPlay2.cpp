#include "tools/qorplay2/QorPlay2.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <thread>

#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/VideoSurface/VideoSurface.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mm/MmSystem.h"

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
int VideoStreamOf(CMediaReader& reader) { return reader.FirstVideoStream(); }

// The file's sound on the sound device: converted to 16-bit stereo at 44.1 kHz a window at a
// time and queued a little ahead of what plays. Everything runs on the caller's thread except the
// device's callback, which only marks the blocks it has played.
class SoundOutput {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kBytesPerSecond = kRate * 4;

  ~SoundOutput() { Stop(); }

  // Prepares the conversion and opens the device; false (with the reason in *why) when the file's
  // sound cannot be converted or no sound device can be opened.
  bool Open(const std::string& file, const std::string& folder, std::string* why) {
    reader_.Init(folder.c_str());
    if (reader_.DecodeAudioToWav(file.c_str(), nullptr, kRate, 2, -1) != 1) {
      *why = "its sound cannot be decoded";
      return false;
    }
    converting_ = true;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = kBytesPerSecond;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&SoundOutput::Done),
                    reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
      device_ = nullptr;
      *why = "no sound output could be opened";
      return false;
    }
    return true;
  }

  // Gives back the blocks played and queues windows of sound until about half a second waits.
  void TopUp() {
    if (!device_) return;
    while (!queued_.empty() && queued_.front()->done.load()) {
      waveOutUnprepareHeader(device_, &queued_.front()->header, sizeof(WAVEHDR));
      queued_.pop_front();
    }
    while (!ended_ && WaitingBytes() < kBytesPerSecond / 2) {
      uint8_t* pcm = nullptr;
      int size = 0;
      int64_t ms = 0;
      const int result = reader_.ReadAudioPcm(0, 0, 100000, 0, &pcm, &size, &ms);
      std::unique_ptr<uint8_t[]> owned(pcm);
      if (!pcm || size <= 0) {
        ended_ = true;
        break;
      }
      if (result < 0) ended_ = true;
      auto block = std::make_unique<Block>();
      block->bytes.assign(pcm, pcm + (size & ~3));
      if (block->bytes.empty()) continue;
      block->header.lpData = reinterpret_cast<LPSTR>(block->bytes.data());
      block->header.dwBufferLength = static_cast<DWORD>(block->bytes.size());
      block->header.dwUser = reinterpret_cast<DWORD_PTR>(block.get());
      if (waveOutPrepareHeader(device_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
          waveOutWrite(device_, &block->header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
        ended_ = true;
        break;
      }
      queued_.push_back(std::move(block));
    }
  }

  // All the sound has been queued and played.
  bool Finished() const { return !device_ || (ended_ && WaitingBytes() == 0); }
  double PlayedSeconds() const { return static_cast<double>(played_.load()) / kBytesPerSecond; }

  // Ends the sound where it is and lets the device and the conversion go.
  void Stop() {
    if (device_) {
      waveOutReset(device_);
      waveOutClose(device_);  // the callbacks still owed have run when it returns
      for (auto& block : queued_) waveOutUnprepareHeader(device_, &block->header, sizeof(WAVEHDR));
      queued_.clear();
      device_ = nullptr;
    }
    if (converting_) reader_.CloseAndDeleteAudio();
    converting_ = false;
  }

 private:
  struct Block {
    WAVEHDR header{};
    std::vector<uint8_t> bytes;
    std::atomic<bool> done{false};
  };

  static void Done(HANDLE, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
    if (msg != WOM_DONE || !param1) return;
    auto* self = reinterpret_cast<SoundOutput*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    self->played_ += header->dwBufferLength;
    reinterpret_cast<Block*>(header->dwUser)->done = true;
  }

  size_t WaitingBytes() const {
    size_t bytes = 0;
    for (const auto& block : queued_)
      if (!block->done.load()) bytes += block->bytes.size();
    return bytes;
  }

  CMediaReader reader_;
  bool converting_ = false;
  HWAVEOUT device_ = nullptr;
  std::deque<std::unique_ptr<Block>> queued_;
  bool ended_ = false;
  std::atomic<uint64_t> played_{0};
};

// The picture drawn to fill width x height (its shown proportions), as rows of 0x00RRGGBB pixels.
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
  SoundOutput sound;
  bool sounding = false;
  if (reader.FirstAudioStream() >= 0) {
    std::string why;
    sounding = sound.Open(options.file, libraryFolder, &why);
    if (!sounding) std::printf("QorPlay2: playing without sound: %s\n", why.c_str());
  }
  std::printf("QorPlay2: playing %s\n", options.file.c_str());
  std::fflush(stdout);

  const pid_t parent = getppid();
  videosurface::Writer surface;
  std::vector<uint32_t> pixels;
  if (sounding) sound.TopUp();
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  // The play goes on while the window's process lives and no newer helper has taken the window.
  auto wanted = [&] { return getppid() == parent && (surface.Width() == 0 || surface.StillNamed()); };
  // Waits a little, keeping the sound fed.
  auto tick = [&](int64_t ms) {
    if (sounding) sound.TopUp();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(ms, 1, 10)));
  };
  // The pictures are shown whole at the proportions their samples and their turn make, fitted in the
  // area asked for (their own size without one).
  int shownWidth = 0, shownHeight = 0;
  if (stream >= 0) reader.ShownPictureSize(stream, &shownWidth, &shownHeight);
  int shown = 0;
  bool stopped = false;
  while (stream >= 0) {
    Gdiplus::Bitmap* frame = nullptr;
    reader.GetFrame(stream, &frame, nullptr);
    if (!frame) break;
    const int64_t at = reader.GetFrameTime();
    if (shownWidth <= 0 || shownHeight <= 0) shownWidth = int(frame->GetWidth()), shownHeight = int(frame->GetHeight());
    const int width = options.width > 0 ? options.width : shownWidth;
    const int height = options.height > 0 ? options.height : shownHeight;
    if (options.window >= 0 && surface.Width() == 0 && width > 0 && height > 0) {
      const videosurface::Placement fitted = videosurface::FitInto(
          std::min(width, videosurface::kMaxSide), std::min(height, videosurface::kMaxSide), shownWidth, shownHeight);
      if (!surface.Create(videosurface::SurfaceName(parent, options.window), fitted.width, fitted.height))
        std::printf("QorPlay2: no picture surface for window %ld\n", options.window);
    }
    // Each picture is shown at its time.
    while (at > elapsedMs() && (stopped = !wanted()) == false) tick(at - elapsedMs());
    if (!stopped && surface.Width() > 0 && FitPicture(frame, surface.Width(), surface.Height(), &pixels)) {
      surface.Publish(pixels.data());
      ++shown;
    }
    delete frame;
    if (sounding) sound.TopUp();
    if (stopped || (stopped = !wanted())) break;
  }
  // A file of sound alone still takes the window, showing black, so that a newer helper for the
  // same window ends this one's sound.
  if (stream < 0 && sounding && options.window >= 0) {
    const int width = std::clamp(options.width > 0 ? options.width : 16, 1, videosurface::kMaxSide);
    const int height = std::clamp(options.height > 0 ? options.height : 16, 1, videosurface::kMaxSide);
    if (surface.Create(videosurface::SurfaceName(parent, options.window), width, height)) {
      pixels.assign(size_t(width) * size_t(height), 0);
      surface.Publish(pixels.data());
    }
  }
  // The sound plays out after the last picture (or alone, for a file without pictures).
  while (sounding && !stopped && !sound.Finished()) {
    if ((stopped = !wanted())) break;
    tick(10);
  }
  const double seconds = sounding ? sound.PlayedSeconds() : 0.0;
  sound.Stop();
  reader.Close();
  surface.MarkEnded();
  std::printf("QorPlay2: %s after %d pictures and %.1f s of sound\n", stopped ? "stopped" : "ended", shown, seconds);
  return 0;
}

}  // namespace qorplay2
