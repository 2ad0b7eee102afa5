// The DirectShow file player: missing files, playing one file after another, calls without a graph.
#include <gtest/gtest.h>

#include "ReUse/Audio/DXAudioPlayer.h"
#include "tests/support/AudioTestSupport.h"

using namespace audio_test;

namespace {

TEST(DXAudioPlayer, MissingFileLeavesTheGraphAsItWas) {
  TempDir dir;
  CDXAudioPlayer p;
  ASSERT_EQ(p.CreateGraph(), S_OK);
  // The graph is still empty here, so a filter count of 0 shows that the failed call left no
  // half-added source behind.
  EXPECT_EQ(p.PlayFile(dir.File("missing.wav").c_str()), E_FAIL);
  EXPECT_EQ(CountFilters(p.GetGraph()), 0u);
  EXPECT_EQ(p.IsPlaying(), 0);
  p.ReleaseGraph();
}

TEST(DXAudioPlayer, SecondFileReplacesTheFirstAndStartsAtZero) {
  TempDir dir;
  // Work files of the packaged-recording player carry ".dat" names.
  WriteFile(dir.File("plyy.dat"),
            WavBytes(2, 22050, 16, Samples16(22050, 2, [](size_t i, int) { return static_cast<int16_t>(i); })));
  WriteFile(dir.File("plyy2.dat"),
            WavBytes(1, 8000, 16, Samples16(4000, 1, [](size_t, int) { return static_cast<int16_t>(9); })));
  CDXAudioPlayer p;
  ASSERT_EQ(p.CreateGraph(), S_OK);
  ASSERT_EQ(p.PlayFile(dir.File("plyy.dat").c_str()), S_OK);
  EXPECT_EQ(p.IsPlaying(), 1);
  EXPECT_EQ(CountFilters(p.GetGraph()), 2u);
  IMediaSeeking* seeking = nullptr;
  ASSERT_EQ(p.GetGraph()->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
  LONGLONG position = 0;
  // Waits until the first file is under way, so the next PlayFile interrupts a running playback.
  ASSERT_TRUE(WaitUntil([&] {
    seeking->GetCurrentPosition(&position);
    return position > 0;
  }));

  ASSERT_EQ(p.PlayFile(dir.File("plyy2.dat").c_str()), S_OK);
  EXPECT_EQ(CountFilters(p.GetGraph()), 2u) << "the first source left; the renderer was used again";
  LONGLONG duration = 0;
  ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
  // DirectShow counts in units of 100 ns, 10000 to the millisecond: 4000 frames at 8000 Hz last
  // 500 ms, while the first file would give 1000 ms.
  EXPECT_EQ(duration, 500 * 10000);
  seeking->GetCurrentPosition(&position);
  // Playback is already running, so the position need not be exactly zero; the bound allows 400
  // ms.
  EXPECT_LT(position, 400 * 10000) << "the new file starts from its beginning";

  // Pause, Run and Stop return 1 even without a graph, so only IsPlaying below shows that Stop
  // took effect.
  EXPECT_EQ(p.Pause(), 1);
  EXPECT_EQ(p.Run(), 1);
  EXPECT_EQ(p.GetState(), 0);
  EXPECT_EQ(p.IsStreamOff(), 0);
  EXPECT_EQ(p.Stop(), 1);
  EXPECT_EQ(p.IsPlaying(), 0);
  // QueryInterface added a reference, which is given back before the player lets go of the graph.
  seeking->Release();
  p.ReleaseGraph();
  EXPECT_EQ(p.GetGraph(), nullptr);
}

TEST(DXAudioPlayer, CallsWithoutAGraph) {
  CDXAudioPlayer p;
  EXPECT_EQ(p.Stop(), 1);
  EXPECT_EQ(p.Pause(), 1);
  EXPECT_EQ(p.Run(), 1);
  EXPECT_EQ(p.GetState(), 0);
  // Without a graph the stream counts as off, unlike the 0 after Run above.
  EXPECT_EQ(p.IsStreamOff(), 1);
  p.ReleaseGraph();
  CDXAudioRecorder placeholder;
  (void)placeholder;
}

}  // namespace
