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

#include <string>
#include <vector>

#include "PhonePhotos.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "bench/support/BenchRun.h"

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

void PhotosIntoPlaylist(benchmark::State& state) {
  const std::vector<std::string>& photos = Get().photos;
  if (photos.size() != size_t(kPhotos)) {
    state.SkipWithError("the photos could not be made");
    return;
  }
  // What the playlist does for each photo's picture.
  phonephotos::TakeInRounds(
      state, photos, [](const char* path) { return LoadPictureFile(path, kScreenW, kScreenH); }, "entry");
}
BENCHMARK(PhotosIntoPlaylist)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
