// The preview of a project longer than a minute, played from its start to its end. The test holds
// the play's time: the timer clock stands still (the preview clock carries nothing on between the
// takes of the audio device) and the device takes its sound only as the test lets it, a frame step
// at a time, once the mix and the pictures of the step are ready. So at every step, before the
// minute and after it, the clock stands exactly where the sound taken has brought it (it never
// jumps, runs ahead or falls behind), and the picture in the play window keeps changing; the play
// ends at the project's end. How fast the machine is decides only how long the test takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "platform/user/TestDriver.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Waits.h"
#include "tests/support/HeldSound.h"

namespace {

uint64_t Hash(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
  return h;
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
  const e2e::PlayFormat format = editor.ProjectPlayFormat();
  ASSERT_GE(format.frameRate, 1.0f);
  ASSERT_GT(format.sampleRate, 0);
  ASSERT_GT(format.channels, 0);
  const double step = 1000.0 / format.frameRate;

  // The play runs from the project's start, so the clock is the played time. The test reads the
  // clock and the engine's figures from this thread (the engine's atomics, its sound under the
  // engine's lock), and the play window's pixels under the window system's own lock.
  const CAVPlayer* engine = editor.OnUi([&] { return &editor.Main().m_projPlayer.engine; });
  user::TestDriver clock;
  clock.UseManualTimers();
  // From the project's end on, the device goes free: the play then ends and closes it.
  testkit::HeldSound device(format.sampleRate, format.channels, static_cast<double>(duration));
  editor.PlayFromStart();
  if (e2e::kThreadChecked) {
    // Played through for the thread checker at the device's own pace, too slow to go step by step.
    device.LetGo();
    EXPECT_TRUE(e2e::WaitFor([] { return g_stopPlayback != 0; }, e2e::kLongLimit)) << "The preview did not end";
    return;
  }
  // The picture at the start is composed before the clock starts (or, on a machine too busy for
  // the play's patience, as it starts).
  ASSERT_TRUE(e2e::WaitFor([&] { return engine->composedFrames.load() >= 1; }));

  // The mix has sound waiting for the device and the pictures of the step after `position` are
  // decoded (to the play's end, where the decoding stops).
  const auto readyFor = [&](double position) {
    return e2e::WaitFor([&] {
      bool mixed;
      {
        std::lock_guard<std::mutex> lock(g_bufferSection);
        mixed = !engine->audioBuffers.empty() || engine->audioFinished.load();
      }
      return mixed && engine->decodeHorizon.load() >= std::min(position + 2 * step, static_cast<double>(duration));
    });
  };
  struct Look {
    int64_t clockMs;
    uint64_t picture;
  };
  // The picture: the play window's video area (the window around it shows the time, which changes
  // with every step of the clock).
  const auto picture = [&] {
    int width = 0, height = 0;
    return Hash(editor.PreviewVideoPixels(&width, &height));
  };
  std::vector<Look> looks{{engine->CurrentTime(), picture()}};
  ASSERT_EQ(looks[0].clockMs, 0);
  for (int64_t k = 1; static_cast<double>(k) * step < static_cast<double>(duration); ++k) {
    const double due = static_cast<double>(k) * step;
    const int64_t position = static_cast<int64_t>(due);
    ASSERT_TRUE(readyFor(due)) << "nothing ready for the step at " << position << " ms";
    ASSERT_TRUE(device.TakeUntil(due)) << "the device took no more sound at " << position << " ms";
    const double taken = device.TakenMs();
    // The device stops after the block that reaches the step, within the step.
    ASSERT_LT(taken, due + step);
    // The clock comes to the step and no further, and its picture is composed (one composition
    // per step, after the one before the clock started).
    e2e::WaitFor([&] { return engine->CurrentTime() >= position && engine->composedFrames.load() >= k + 1; });
    ASSERT_EQ(engine->CurrentTime(), position) << "with " << taken << " ms of sound taken";
    ASSERT_EQ(engine->composedFrames.load(), k + 1) << "at " << position << " ms";
    looks.push_back({position, picture()});
  }
  // The last of the sound: the play ends at the project's end.
  device.LetGo();
  ASSERT_TRUE(e2e::WaitFor([] { return g_stopPlayback != 0; }, e2e::kLongLimit)) << "The preview did not end";
  EXPECT_GT(looks.back().clockMs, duration - 2 * step) << "the clock stopped short";

  // The picture changes at least once a second of the play, all the way.
  int64_t longestStill = 0, stillAt = 0;
  for (size_t i = 1, changed = 0; i < looks.size(); ++i) {
    if (looks[i].picture != looks[changed].picture) {
      changed = i;
      continue;
    }
    if (looks[i].clockMs - looks[changed].clockMs > longestStill) {
      longestStill = looks[i].clockMs - looks[changed].clockMs;
      stillAt = looks[changed].clockMs;
    }
  }
  EXPECT_LT(longestStill, 1000) << "the picture stood still for " << longestStill << " ms from " << stillAt << " ms";
}

}  // namespace
