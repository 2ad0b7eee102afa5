// Saving and loading a project of 1,000 clips with 1,000 captions and 1,000 markers, against writing
// and reading the same bytes raw (one buffer per file, written and synced to disk as a save does,
// then read back). Reports the ratio of the two times and the peak heap memory of the save and load.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ReUse/HulTimeline/QorProjManager.h"
#include "bench/support/HeapCounter.h"

namespace {

constexpr int kItems = 1000;

// Clips alternate between the two tracks, even ones to video and odd ones to audio, so each track
// ends up with 500. The references into `tracks` are taken only after the resize, because a later
// resize could leave them dangling.
void FillProject(CQorProjManager* m) {
  ProjectRecord& p = m->projectList.projects.emplace_back();
  p.videoInfo.width = 1920;
  p.videoInfo.height = 1080;
  p.videoInfo.frameRate = 30.0f;
  p.audioInfo.sampleRate = 44100;
  p.audioInfo.bitsPerSample = 16;
  p.audioInfo.channels = 2;
  p.tracks.resize(2);
  TrackRecord& video = p.tracks[0];
  video.kind = kTrackVideo;
  TrackRecord& audio = p.tracks[1];
  audio.kind = kTrackAudio;
  for (int i = 0; i < kItems; ++i) {
    TrackRecord& track = (i % 2 == 0) ? video : audio;
    ClipRecord& c = track.clips.emplace_back();
    char path[64];
    std::snprintf(path, sizeof path, "/media/source-%04d.mp4", i);
    c.SetSourcePath(path);
    // `i / 2` is the clip's position within its own track, so clips lie end to end: clips 6 and 7
    // both start at 12000, on different tracks.
    c.start = static_cast<int64_t>(i / 2) * 4000;
    c.sourceLength = c.timelineLength = 4000;
    if (track.kind == kTrackVideo) {
      c.videoConfig.emplace();
      // Only even `i` gets here, so every fifth video clip has a transition, 100 in all.
      if (i % 10 == 0) c.transition.emplace();
      c.streamInfo.assign(100, 1);
    } else {
      c.audioSettings.emplace();
      c.streamInfo.assign(68, 2);
    }
  }
  // Captions start 1000 apart but last 4000, so up to four overlap: at time 3000, captions 0 to 3
  // are all showing.
  for (int i = 0; i < kItems; ++i) {
    CaptionRecord caption;
    caption.start = i * 1000;
    caption.duration = 4000;
    caption.text.Format("Caption number %d of the benchmark project", i);
    m->captionList.Add(caption);
    MarkerRecord marker;
    marker.start = i * 1000;
    marker.name.Format("Marker%d", i + 1);
    marker.memo = "a memo of moderate length";
    m->markerList.Add(marker);
  }
}

size_t FileSize(const std::string& path) { return static_cast<size_t>(std::filesystem::file_size(path)); }

void RawWriteRead(const std::string& path, size_t size, std::vector<uint8_t>* buffer) {
  buffer->assign(size, 0x5A);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(buffer->data(), 1, size, f);
  std::fflush(f);
  // `fsync` sees only what has reached the kernel, so the `fflush` before it must first empty the
  // stdio buffer.
  fsync(fileno(f));
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  size_t n = std::fread(buffer->data(), 1, size, f);
  benchmark::DoNotOptimize(n);
  std::fclose(f);
}

void BM_SaveAndLoadProject(benchmark::State& state) {
  // `mkdtemp` writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/projbench-XXXXXX";
  if (!mkdtemp(pattern)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = pattern;
  CQorProjManager source;
  FillProject(&source);
  const CString proj = (dir + "/p.umproj").c_str();
  const CString cap = (dir + "/p.cap").c_str();
  const CString mrk = (dir + "/p.mrk").c_str();

  double modelSeconds = 0, rawSeconds = 0;
  size_t peakBytes = 0, totalBytes = 0;
  for (auto _ : state) {
    // The heap already in use, the source project included, is subtracted from the peak later,
    // leaving what saving and loading add.
    const size_t base = heapcounter::Current();
    heapcounter::ResetPeak();
    auto t0 = std::chrono::steady_clock::now();
    // `&` does not short-circuit, so all three saves run even if one fails. Their order is
    // unspecified, which is harmless as each writes its own file.
    int ok = source.WriteProjectFile(proj) & source.SaveCaptionRecords(cap, source.captionList) &
             source.SaveMarkerRecords(mrk, source.markerList);
    {
      CQorProjManager loaded;
      ok &= loaded.LoadProject(proj);
      ok &= loaded.LoadCaptionRecords(cap, &loaded.captionList);
      ok &= loaded.LoadMarkerRecords(mrk, &loaded.markerList);
      // `!ok` is tested first, so a failed load never reaches the indexing of `projects[0]`.
      if (!ok || loaded.projectList.projects[0].tracks[0].clipCount() != kItems / 2 ||
          loaded.captionList.GetSize() != kItems || loaded.markerList.GetSize() != kItems) {
        state.SkipWithError("save or load failed");
        break;
      }
      peakBytes = heapcounter::Peak() - base;
    }
    // Taken after the block closes, so the model's time also covers destroying the loaded project.
    auto t1 = std::chrono::steady_clock::now();

    // The same bytes, raw.
    totalBytes = FileSize(proj.GetString()) + FileSize(cap.GetString()) + FileSize(mrk.GetString());
    // Allocated after the peak was read, so the raw copy does not count towards it.
    std::vector<uint8_t> buffer;
    auto t2 = std::chrono::steady_clock::now();
    RawWriteRead(dir + "/raw1", FileSize(proj.GetString()), &buffer);
    RawWriteRead(dir + "/raw2", FileSize(cap.GetString()), &buffer);
    RawWriteRead(dir + "/raw3", FileSize(mrk.GetString()), &buffer);
    auto t3 = std::chrono::steady_clock::now();

    const double model = std::chrono::duration<double>(t1 - t0).count();
    const double raw = std::chrono::duration<double>(t3 - t2).count();
    modelSeconds += model;
    rawSeconds += raw;
    state.SetIterationTime(model);
  }
  // Reached after a failed round too, since the loop is left by `break`.
  std::filesystem::remove_all(dir);
  state.counters["bytes"] = static_cast<double>(totalBytes);
  state.counters["model_ms"] = benchmark::Counter(modelSeconds * 1000, benchmark::Counter::kAvgIterations);
  state.counters["raw_ms"] = benchmark::Counter(rawSeconds * 1000, benchmark::Counter::kAvgIterations);
  // A ratio of the summed times, so long rounds weigh more than in a mean of per-round ratios.
  state.counters["ratio_vs_raw"] = rawSeconds > 0 ? modelSeconds / rawSeconds : 0;
  state.counters["peak_heap_MiB"] = static_cast<double>(peakBytes) / (1024.0 * 1024.0);
  state.counters["peak_heap_per_file_byte"] = totalBytes ? static_cast<double>(peakBytes) / totalBytes : 0;
}
// With manual time, the reported time and the two-second minimum count only the model's part; the
// raw pass makes the real run longer.
BENCHMARK(BM_SaveAndLoadProject)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
