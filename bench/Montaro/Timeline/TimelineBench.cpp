// The timeline window on the headless screen with a project of 4 tracks of 250 clips each (about
// 20 minutes), against the plain drawing it stands for, measured in the same run:
//   a whole paint (every band, row, clip body with its name, ruler and toolbar)
//       vs  filling the window and every visible clip rectangle, with its name, through a window DC
//   moving the play-head during playback (UM_PLAY_CLOCK: the ruler redrawn, the line inverted)
//       vs  filling the ruler row and inverting one line through a window DC
// The "ratio" counter of each case is its time divided by its baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "Montaro/Timeline/TimelineDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

constexpr int kTracks = 4, kClips = 250, kClipLength = 5000;
constexpr int kWidth = 1338, kHeight = 400;
constexpr int kRounds = 20;

struct Fixture {
  CQorProjManager pm;
  CWnd parent;
  CTimelineDlg tl;
  HWND top = nullptr;

  Fixture() {
    setenv("MONTARO_HEADLESS", "1", 1);
    pm.projectList.projects.resize(1);
    ProjectRecord& p = pm.projectList.projects[0];
    for (int t = 0; t < kTracks; ++t) {
      TrackRecord track;
      track.kind = t % 2 ? kTrackAudio : kTrackVideo;
      track.effectListIndex = -1;
      for (int c = 0; c < kClips; ++c) {
        ClipRecord clip;
        clip.start = static_cast<int64_t>(c) * kClipLength;
        clip.timelineLength = clip.sourceLength = kClipLength;
        clip.mediaKind = t % 2 ? kMediaAudio : kMediaVideo;
        clip.SetSourcePath(t % 2 ? "/media/sound.wav" : "/media/film.avi");
        track.clips.push_back(std::move(clip));
      }
      p.tracks.push_back(std::move(track));
    }
    pm.SetMessageSender([](HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::SendMessage(w, m, wp, lp); });
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "BenchTimelineOwner";
    RegisterClass(&wc);
    top = CreateWindowEx(0, "BenchTimelineOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                         nullptr, nullptr);
    parent.Attach(top);
    tl.m_pProjManager = &pm;
    tl.Create(IDD_TIMELINE, &parent);
    tl.SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    tl.UpdateWindow();
  }
};

// Made once and kept to the end of the process (the window layer goes first at exit).
Fixture& Get() {
  static Fixture* f = new Fixture;
  return *f;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fills the window and every clip rectangle inside the track area, writing each clip's name.
double PaintBaseline(Fixture& f) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    CClientDC dc(&f.tl);
    dc.FillSolidRect(&f.tl.m_clientRect, 0x2A2A2A);
    dc.SetBkMode(TRANSPARENT);
    for (int t = 0; t < kTracks; ++t)
      for (const ClipRecord& clip : f.pm.projectList.projects[0].tracks[static_cast<size_t>(t)].clips) {
        CRect rc = f.tl.GetClipRect(&f.tl.m_rows[t + 2], &clip);
        if (rc.left >= f.tl.m_trackArea.right) break;
        dc.FillSolidRect(&rc, 0xA5A5A5);
        dc.DrawText(CString("film.avi"), &rc, DT_VCENTER | DT_SINGLELINE);
      }
  }
  return Seconds(t0);
}

double Paint(Fixture& f) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    f.tl.Invalidate(TRUE);
    f.tl.UpdateWindow();
  }
  return Seconds(t0);
}

double ClockBaseline(Fixture& f) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds * 10; ++i) {
    CClientDC dc(&f.tl);
    dc.FillSolidRect(&f.tl.m_rows[1].rect, 0x2F2F2F);
    const int old = dc.SetROP2(R2_XORPEN);
    dc.MoveTo(200 + i % 500, 91);
    dc.LineTo(200 + i % 500, f.tl.m_trackArea.bottom - 2);
    dc.SetROP2(old);
  }
  return Seconds(t0);
}

double Clock(Fixture& f) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds * 10; ++i) f.tl.SendMessage(UM_PLAY_CLOCK, 0, 1000 + (i % 500) * 200);
  return Seconds(t0);
}

void BM_PaintWholeWindow(benchmark::State& state) {
  Fixture& f = Get();
  double work = 0, base = 0;
  for (auto _ : state) {
    work += Paint(f);
    base += PaintBaseline(f);
  }
  state.counters["ratio"] = work / base;
}
BENCHMARK(BM_PaintWholeWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayheadDuringPlayback(benchmark::State& state) {
  Fixture& f = Get();
  double work = 0, base = 0;
  for (auto _ : state) {
    work += Clock(f);
    base += ClockBaseline(f);
  }
  state.counters["ratio"] = work / base;
}
BENCHMARK(BM_PlayheadDuringPlayback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
