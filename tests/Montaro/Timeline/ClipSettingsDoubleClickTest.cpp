// A double click on a video clip opens the clip video settings over the timeline.
#include <atomic>

#include "TimelineFixture.h"
#include "tests/support/ModalDriver.h"

using namespace timelinetest;
using usertest::ModalDriver;

using ClipSettingsDoubleClickTest = TimelineTest;

TEST_F(ClipSettingsDoubleClickTest, OpensTheVideoSettingsOfTheClip) {
  MakeProject({kTrackVideo});
  Track(0).clips.push_back(MakeClip(0, 10000, kMediaVideo, "/m/a.avi"));
  Track(0).clips[0].videoConfig.emplace();
  Open();
  std::atomic<HWND> seen{nullptr};
  {
    ModalDriver drive("#32770", nullptr, [&](HWND h) {
      seen = h;
      if (h) usertest::Press(VK_ESCAPE);
    });
    driver.DoubleClick(tl.m_hWnd, {XOf(2000), RowMid(0) - 5});
    driver.PumpUntilIdle();
  }
  EXPECT_NE(seen.load(), nullptr);
}
