// Phone photos imported into the editor's clip bin, against the FFmpeg libraries' whole decode of
// the same photos in the same run; and the bin's picture of a video whose samples make it tall.
// The photos are twenty as a phone takes them (PhonePhotos.h: 4032 x 3024, orientation 6). Taking
// a photo into the bin is what the bin does for it (CClipBinDlg::MakeItem): the look at what the
// file holds (GetFileMediaKind) and the picture kept for its cell (ClipBinStillPicture within
// ClipBinPictureBound of a 1920 x 1080 screen and the bin's grid of 3 x 3 cells). The video is an
// H.264 file stored 16384 x 1024 whose samples are 1:16, shown 16384 x 16384: its picture in the bin
// (ClipBinVideoPicture), 60 x 60.
// Goals: each photo taken in less time than its whole decode ("vs_decode" above 1), under 1 MB held
// per item, and the video's picture made without a picture of its shown size (its largest
// allocation well under the 1 GB of 16384 x 16384 pixels).
// Figures: "ms_per_photo" of taking photos into the bin and "decode_ms_per_photo" of the baseline,
// measured in alternating rounds; "vs_decode", the median of the rounds' ratios (decode time / time
// taken), and "vs_decode_cpu", the same of the process's processor time (both jobs run on one
// thread, so this one holds when other work loads the machine); "probe_ms" and "picture_ms", the
// parts of a photo's time; "item_MB", the pixels an item keeps; "held_MB_per_item", the process's
// heap grown per item with the twenty items held (glibc's count, with what the picture layer keeps
// of freed pictures for reuse); "tall_video_ms" and "tall_video_largest_MB", the time of the video's
// picture and the largest single allocation made for it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Montaro/Panels/ClipBinPictures.h"
#include "PhonePhotos.h"
#include "bench/support/BenchRun.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/AllocationWatch.h"

namespace {

constexpr int kPhotos = 20;
constexpr int kScreenW = 1920, kScreenH = 1080, kGridCols = 3, kGridRows = 3;

struct Fixtures {
  benchrun::ScratchFolder folder{"clipbinbench"};
  std::vector<std::string> photos = phonephotos::MakePhotos(folder.Path(), kPhotos);
  std::string tallVideo = MakeTallVideo();

  std::string MakeTallVideo() const {
    const std::string path = folder.Path() + "/tall samples.mp4";
    const bool made =
        phonephotos::RunEngine({"-f", "lavfi", "-i", "testsrc2=size=16384x1024:rate=10", "-frames:v", "10", "-c:v",
                                "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-aspect", "1:1", path});
    return made ? path : "";
  }
};

Fixtures& Get() {
  static Fixtures f;
  return f;
}

void PhotosIntoClipBin(benchmark::State& state) {
  const Fixtures& fixtures = Get();
  const std::vector<std::string>& photos = fixtures.photos;
  if (photos.size() != size_t(kPhotos) || fixtures.tallVideo.empty()) {
    state.SkipWithError("the photos or the video could not be made");
    return;
  }
  constexpr double kMB = 1024.0 * 1024.0;
  // The video's picture, once, with the largest allocation made for it.
  double tallSeconds = 0, tallLargest = 0;
  {
    allocation_watch::LargestAllocation watch;
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<Gdiplus::Bitmap> picture(ClipBinVideoPicture(fixtures.tallVideo.c_str()));
    tallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tallLargest = double(watch.Bytes());
    if (!picture || picture->GetWidth() != 60 || picture->GetHeight() != 60) {
      state.SkipWithError("the video's picture is not 60 x 60");
      return;
    }
  }
  // What the bin does for each photo's picture.
  const SIZE bound = ClipBinPictureBound(kScreenW, kScreenH, kGridCols, kGridRows);
  if (!phonephotos::TakeInRounds(
          state, photos, [bound](const char* path) { return ClipBinStillPicture(path, bound); }, "item"))
    return;
  state.counters["tall_video_ms"] = 1000 * tallSeconds;
  state.counters["tall_video_largest_MB"] = tallLargest / kMB;
}
BENCHMARK(PhotosIntoClipBin)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
