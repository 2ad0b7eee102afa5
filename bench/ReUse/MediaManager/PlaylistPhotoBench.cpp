// Phone photos opened into Lumivo's playlist, against the FFmpeg libraries' whole decode of the same
// photos in the same run. The photos are as a phone takes them: twenty JPEGs of 4032 x 3024 (12
// megapixels, 4:2:0, about 4 MB each, a test picture with sensor-like noise), stored lying down
// with the EXIF orientation entry 6 that shows them standing. Taking a photo into the list is what
// the playlist does for it (CQorEditorDlg::OpenMediaFiles): the look at what the file holds
// (GetFileMediaKind) and its picture kept for the entry (LoadPictureFile within the screen,
// kScreenW x kScreenH). The baseline decodes each photo whole with libavformat and libavcodec (the
// file's one packet through the MJPEG decoder), as the FFmpeg program does.
// Goals: each photo taken in less time than its whole decode ("vs_decode" above 1) and under 5 MB
// held per entry.
// Figures: "ms_per_photo" of taking photos into the list and "decode_ms_per_photo" of the baseline,
// measured in alternating rounds; "vs_decode", the median of the rounds' ratios (decode time /
// time taken), and "vs_decode_cpu", the same of the process's processor time (both jobs run on one
// thread, so this one holds when other work loads the machine); "probe_ms" and "picture_ms", the parts of a photo's
// time; "entry_MB", the pixels an entry keeps; "held_MB_per_entry", the process's heap grown per entry with the twenty
// entries held (glibc's count, with what the picture layer keeps of freed pictures for reuse).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PhonePhotos.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "bench/support/BenchRun.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr int kPhotos = 20;
constexpr int kScreenW = 1920, kScreenH = 1080;

struct Fixtures {
  benchrun::ScratchFolder folder{"playlistbench"};
  std::vector<std::string> photos = phonephotos::MakePhotos(folder.Path(), kPhotos);
};

Fixtures& Get() {
  static Fixtures f;
  return f;
}

// The entries of the list: each photo's picture, held until the list goes.
struct Taken {
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures;
  double probeSeconds = 0, pictureSeconds = 0;
  bool ok = true;
};

// What the playlist does for each photo.
void TakeAll(const std::vector<std::string>& photos, Taken* taken) {
  using Clock = std::chrono::steady_clock;
  for (const std::string& f : photos) {
    const auto t0 = Clock::now();
    int look = kFileNotLooked;
    const int kind = GetFileMediaKind(f.c_str(), &look);
    const auto t1 = Clock::now();
    std::unique_ptr<Gdiplus::Bitmap> picture(LoadPictureFile(f.c_str(), kScreenW, kScreenH));
    const auto t2 = Clock::now();
    taken->probeSeconds += std::chrono::duration<double>(t1 - t0).count();
    taken->pictureSeconds += std::chrono::duration<double>(t2 - t1).count();
    // Standing, as the phone was held.
    taken->ok = taken->ok && kind == kFileHoldsPicture && picture && picture->GetWidth() < picture->GetHeight();
    taken->pictures.push_back(std::move(picture));
  }
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void PhotosIntoPlaylist(benchmark::State& state) {
  const std::vector<std::string>& photos = Get().photos;
  if (photos.size() != size_t(kPhotos)) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  // What the list holds, once, before the rounds.
  double entryBytes = 0, heldBytes = 0;
  {
    const size_t before = HeapInUse();
    Taken taken;
    TakeAll(photos, &taken);
    heldBytes = double(HeapInUse()) - double(before);
    for (const auto& p : taken.pictures) {
      if (!p) continue;
      Gdiplus::Bitmap* b = p.get();
      entryBytes +=
          double(b->GetHeight()) * double(b->GetWidth()) * Gdiplus::GetPixelFormatSize(b->GetPixelFormat()) / 8;
    }
  }
  benchrun::PairedRounds rounds;
  double probe = 0, picture = 0;
  std::vector<double> cpuRatios;
  for (auto _ : state) {
    Taken taken;
    double decodeCpu = 0, takeCpu = 0;
    const auto outcome = rounds.Run(
        [&] {
          const double cpu0 = ProcessCpuSeconds();
          const bool ok = phonephotos::DecodeAll(photos);
          decodeCpu = ProcessCpuSeconds() - cpu0;
          return ok;
        },
        [&] {
          const double cpu0 = ProcessCpuSeconds();
          TakeAll(photos, &taken);
          takeCpu = ProcessCpuSeconds() - cpu0;
          return taken.ok;
        });
    if (outcome != benchrun::PairedRounds::kDone) {
      state.SkipWithError(outcome == benchrun::PairedRounds::kBaselineFailed ? "a photo did not decode"
                                                                             : "a photo was not taken upright");
      return;
    }
    state.SetIterationTime(rounds.JobSeconds() / double(rounds.Done()));
    cpuRatios.push_back(decodeCpu / takeCpu);
    probe += taken.probeSeconds;
    picture += taken.pictureSeconds;
  }
  const double n = double(photos.size()) * double(rounds.Done());
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["ms_per_photo"] = 1000 * rounds.JobSeconds() / n;
  state.counters["decode_ms_per_photo"] = 1000 * rounds.BaselineSeconds() / n;
  state.counters["vs_decode"] = rounds.MedianRatio();
  state.counters["vs_decode_cpu"] = Median(cpuRatios);
  state.counters["probe_ms"] = 1000 * probe / n;
  state.counters["picture_ms"] = 1000 * picture / n;
  state.counters["entry_MB"] = entryBytes / double(photos.size()) / kMB;
  state.counters["held_MB_per_entry"] = heldBytes / double(photos.size()) / kMB;
}
BENCHMARK(PhotosIntoPlaylist)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
