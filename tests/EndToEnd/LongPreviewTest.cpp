// The preview of a project longer than a minute: played from its start to its end, the picture in
// the play window keeps changing (no freeze longer than about a second) and the clock runs at the
// project's rate against the wall clock, before and after the minute.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"

namespace {

using Clock = std::chrono::steady_clock;

uint64_t Hash(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

struct Sample {
  double wallMs = 0;
  int64_t clockMs = 0;
  uint64_t picture = 0;
};

// The clock's rate between the first sample at or after `from` and the last before `to` (clock ms
// by wall ms).
double RateBetween(const std::vector<Sample>& s, double from, double to) {
  const Sample* a = nullptr;
  const Sample* b = nullptr;
  for (const Sample& x : s) {
    if (!a && x.clockMs >= from) a = &x;
    if (x.clockMs < to) b = &x;
  }
  if (!a || !b || b->wallMs - a->wallMs < 1000) return 0;
  return static_cast<double>(b->clockMs - a->clockMs) / (b->wallMs - a->wallMs);
}

TEST(EndToEndLongPreview, APreviewLongerThanAMinuteKeepsItsPaceAndItsPictures) {
  constexpr double kSeconds = 72;
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  // Two clips one after the other, each a moving test picture with a tone, small and slow.
  const e2e::VideoSpec spec{.seconds = kSeconds / 2, .width = 160, .height = 120, .fps = 10, .moving = true};
  const std::string first = maker.Video("long 1.mp4", spec);
  ASSERT_FALSE(first.empty()) << maker.LastLog();
  e2e::VideoSpec second = spec;
  second.toneHz = 660;
  const std::string other = maker.Video("long 2.mp4", second);
  ASSERT_FALSE(other.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.AddBackToBack({first, other});
  const int64_t duration = editor.ProjectDuration();
  ASSERT_NEAR(static_cast<double>(duration), kSeconds * 1000, 200.0);

  // The play runs from the project's start, so the clock is the played time. The looks read the
  // clock and the play window's pixels from this thread (the clock is the
  // engine's atomic position; the pixels are read under the window system's own lock), so they keep
  // their pace however busy the program's thread is.
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  editor.PlayFromStart();
  std::vector<Sample> samples;
  const Clock::time_point begun = Clock::now();
  const bool ended = e2e::WaitFor(
      [&] {
        if (g_stopPlayback != 0) return !samples.empty();
        samples.push_back(Sample{std::chrono::duration<double, std::milli>(Clock::now() - begun).count(),
                                 engine->CurrentTime(), Hash(editor.PreviewPixels())});
        return false;
      },
      std::chrono::seconds(static_cast<int>(kSeconds) * 3), std::chrono::milliseconds(100));
  ASSERT_TRUE(ended) << "The preview did not end";
  if (e2e::kThreadChecked) return;  // played through for the thread checker, too slow to keep pace
  ASSERT_GT(samples.size(), 60u);
  EXPECT_GT(samples.back().clockMs, duration - 1000) << "the clock stopped short";

  // The picture changes at least once a second, all the way (the first second left out: the play
  // is still starting).
  double longestStill = 0;
  int64_t stillAt = 0;
  for (size_t i = 1, changed = 0; i < samples.size(); ++i) {
    if (samples[i].picture != samples[changed].picture || samples[i].clockMs < 1000) {
      changed = i;
      continue;
    }
    if (samples[i].wallMs - samples[changed].wallMs > longestStill) {
      longestStill = samples[i].wallMs - samples[changed].wallMs;
      stillAt = samples[changed].clockMs;
    }
  }
  EXPECT_LT(longestStill, 1200) << "the picture stood still for " << longestStill << " ms from " << stillAt << " ms";

  // The clock keeps the project's rate, before the minute and after it.
  const double before = RateBetween(samples, 2000, 58000), after = RateBetween(samples, 60000, duration - 1000);
  // The clock follows the sound the audio device takes; SDL's dummy device on a machine running
  // many sanitized tests at once takes it up to about a tenth slower than the wall clock.
  EXPECT_NEAR(before, 1.0, 0.15) << "before the minute";
  EXPECT_NEAR(after, 1.0, 0.15) << "after the minute";
  // No jump of the clock either: between two looks it moves by about the wall time between them.
  double worst = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const double jump =
        static_cast<double>(samples[i].clockMs - samples[i - 1].clockMs) - (samples[i].wallMs - samples[i - 1].wallMs);
    if (samples[i].clockMs > 1000) worst = std::max(worst, std::abs(jump));
  }
  EXPECT_LT(worst, 1000) << "the clock jumped";
}

}  // namespace
