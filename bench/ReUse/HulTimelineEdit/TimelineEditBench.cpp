// 10,000 random timeline edits (splits, moves, copies, range copies, deletions), each recorded with
// an undo snapshot and every fifth one taken back, on a project of 1,000 clips; against the same
// script of edits and snapshots applied to plain 648-byte clip records in a vector, the way the
// records lie in the project file. Reports edits per second and the ratio of the two times, and
// the peak heap memory of ten undo snapshots against ten copies of the plain records.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ReUse/HulTimeline/QorProjManager.h"
#include "bench/support/HeapCounter.h"

namespace {

constexpr int kClips = 1000;
constexpr int kEdits = 10000;
constexpr int64_t kClipLength = 4000;

// A decoder that decodes nothing: the edits open one for every copied clip.
class IdleDecoder : public ClipDecoder {
 public:
  bool IsRecording() const override { return false; }
  int Seek(int64_t) override { return 1; }
  Gdiplus::Bitmap* GetFrame(int) override { return nullptr; }
  void Close() override {}
};

class BenchServices : public NullModelServices {
 public:
  ClipDecoderRef CreateMediaReader(const CString&, RecordedPictureSize) override {
    return std::make_shared<IdleDecoder>();
  }
};

void FillProject(CQorProjManager* m) {
  m->CreateDefaultProject();
  TrackRecord* video = m->GetTrack(0);
  for (int i = 0; i < kClips; ++i) {
    ClipRecord& c = video->clips.emplace_back();
    char path[64];
    std::snprintf(path, sizeof path, "/media/source-%04d.mp4", i);
    c.SetSourcePath(path);
    c.start = static_cast<int64_t>(i) * kClipLength;
    c.sourceLength = c.timelineLength = kClipLength;
    c.videoConfig.emplace();
    if (i % 10 == 0) c.transition.emplace();
    c.streamInfo.assign(100, 1);
    c.decoder = std::make_shared<IdleDecoder>();
  }
  m->UpdateDuration();
  m->PushUndo();
}

// One step of the script, replayed on the plain records.
struct Step {
  enum Kind { kSplit, kMove, kCopy, kSegment, kDelete, kUndo } kind;
  int index = 0;
  int target = 0;
  int64_t time = 0;
};

// A clip record as the project file stores it, with the fields the edits change.
struct PlainClip {
  int64_t start = 0;
  int64_t length = 0;
  int64_t inPoint = 0;
  int64_t sourceLength = 0;
  uint8_t rest[648 - 32] = {};
};
static_assert(sizeof(PlainClip) == 648);

// Runs the random edits on the manager and returns the script it followed.
std::vector<Step> RunModelEdits(CQorProjManager* m, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Step> script;
  script.reserve(kEdits + kEdits / 5);
  for (int e = 0; e < kEdits; ++e) {
    const int count = m->GetClipCount(0);
    Step step;
    const uint32_t r = rng() % 100;
    step.index = static_cast<int>(rng() % static_cast<uint32_t>(count));
    const ClipRecord* clip = m->GetClip(0, step.index);
    if (count > 1200 || (r < 20 && count > 800)) {
      step.kind = Step::kDelete;
      m->DeleteClip(0, step.index);
    } else if (r < 45 && clip->timelineLength > 2) {
      step.kind = Step::kSplit;
      step.time = clip->start + 1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(clip->timelineLength - 1));
      m->SplitClipAtTime(0, nullptr, step.time);
    } else if (r < 65) {
      step.kind = Step::kMove;
      step.target = static_cast<int>(rng() % static_cast<uint32_t>(count));  // within the shortened track
      m->MoveClip(0, step.index, 0, step.target, 0);
    } else if (r < 85) {
      step.kind = Step::kCopy;
      step.target = static_cast<int>(rng() % static_cast<uint32_t>(count + 1));
      m->MoveClip(0, step.index, 0, step.target, 1);
    } else {
      step.kind = Step::kSegment;
      step.target = static_cast<int>(rng() % static_cast<uint32_t>(count));
      step.time = clip->start + clip->timelineLength / 2;
      m->InsertClipSegment(0, step.index, clip->start, step.time, 0, step.target);
    }
    m->PushUndo();
    script.push_back(step);
    if (e % 5 == 4) {
      m->Undo();
      script.push_back(Step{Step::kUndo});
    }
  }
  return script;
}

void ShiftFrom(std::vector<PlainClip>* v, size_t from, int64_t by) {
  for (size_t k = from; k < v->size(); ++k) (*v)[k].start += by;
}

// The same script on plain records, with the same snapshot list of at most ten copies.
void RunPlainEdits(std::vector<PlainClip> clips, const std::vector<Step>& script) {
  std::deque<std::vector<PlainClip>> undo{clips};
  for (const Step& s : script) {
    const size_t k = static_cast<size_t>(s.index);
    switch (s.kind) {
      case Step::kDelete: {
        const int64_t length = clips[k].length;
        clips.erase(clips.begin() + s.index);
        ShiftFrom(&clips, k, -length);
        break;
      }
      case Step::kSplit: {
        PlainClip second = clips[k];
        clips[k].length = s.time - clips[k].start;
        second.start = s.time;
        second.length -= clips[k].length;
        clips.insert(clips.begin() + s.index + 1, second);
        break;
      }
      case Step::kMove: {
        PlainClip moved = clips[k];
        clips.erase(clips.begin() + s.index);
        int64_t r = moved.start;
        for (size_t j = k; j < clips.size(); ++j) {
          clips[j].start = r;
          r += clips[j].length;
        }
        const size_t t = static_cast<size_t>(s.target);
        moved.start = t > 0 ? clips[t - 1].start + clips[t - 1].length : 0;
        clips.insert(clips.begin() + s.target, moved);
        ShiftFrom(&clips, t + 1, moved.length);
        break;
      }
      case Step::kCopy:
      case Step::kSegment: {
        PlainClip copy = clips[k];
        const size_t t = static_cast<size_t>(s.target);
        if (s.kind == Step::kSegment) copy.length = s.time - copy.start;
        copy.start = t > 0 ? clips[t - 1].start + clips[t - 1].length : 0;
        clips.insert(clips.begin() + s.target, copy);
        ShiftFrom(&clips, t + 1, copy.length);
        break;
      }
      case Step::kUndo:
        undo.pop_back();
        clips = undo.back();
        continue;
    }
    undo.push_back(clips);
    if (undo.size() > 11) undo.pop_front();
  }
  benchmark::DoNotOptimize(clips.data());
}

void BM_RandomEditsWithUndo(benchmark::State& state) {
  BenchServices services;
  double modelSeconds = 0, plainSeconds = 0;
  int64_t steps = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    CQorProjManager m;
    m.SetServices(&services);
    FillProject(&m);
    std::vector<PlainClip> plain(kClips);
    for (int i = 0; i < kClips; ++i) {
      plain[static_cast<size_t>(i)].start = static_cast<int64_t>(i) * kClipLength;
      plain[static_cast<size_t>(i)].length = plain[static_cast<size_t>(i)].sourceLength = kClipLength;
    }

    auto t0 = std::chrono::steady_clock::now();
    const std::vector<Step> script = RunModelEdits(&m, seed++);
    auto t1 = std::chrono::steady_clock::now();
    RunPlainEdits(std::move(plain), script);
    auto t2 = std::chrono::steady_clock::now();

    modelSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    steps += static_cast<int64_t>(script.size());
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    m.ClearProject();
  }
  state.counters["edits_per_s"] =
      modelSeconds > 0 ? kEdits * static_cast<double>(state.iterations()) / modelSeconds : 0;
  state.counters["plain_edits_per_s"] =
      plainSeconds > 0 ? kEdits * static_cast<double>(state.iterations()) / plainSeconds : 0;
  state.counters["time_ratio_vs_plain"] = plainSeconds > 0 ? modelSeconds / plainSeconds : 0;
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RandomEditsWithUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Ten snapshots of the 1,000-clip project: the heap they take at their peak, against ten copies of
// the plain records.
void BM_TenSnapshots(benchmark::State& state) {
  BenchServices services;
  size_t snapshotPeak = 0, plainPeak = 0;
  for (auto _ : state) {
    CQorProjManager m;
    m.SetServices(&services);
    FillProject(&m);
    m.undoSnapshots.clear();
    size_t base = heapcounter::Current();
    heapcounter::ResetPeak();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) m.PushUndo();
    auto t1 = std::chrono::steady_clock::now();
    snapshotPeak = heapcounter::Peak() - base;

    base = heapcounter::Current();
    heapcounter::ResetPeak();
    {
      std::vector<std::vector<PlainClip>> copies;
      std::vector<PlainClip> plain(kClips);
      for (int i = 0; i < 10; ++i) copies.push_back(plain);
      benchmark::DoNotOptimize(copies.data());
    }
    plainPeak = heapcounter::Peak() - base - kClips * sizeof(PlainClip);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    m.ClearProject();
  }
  state.counters["snapshots_peak_MiB"] = static_cast<double>(snapshotPeak) / (1024.0 * 1024.0);
  state.counters["plain_peak_MiB"] = static_cast<double>(plainPeak) / (1024.0 * 1024.0);
  state.counters["memory_ratio_vs_plain"] = plainPeak ? static_cast<double>(snapshotPeak) / plainPeak : 0;
}
BENCHMARK(BM_TenSnapshots)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
