// The bitmap slider: strips cut into frames, the thumb window's place and frames, the painting of
// the channel, and the positions reported to the parent while the thumb is dragged.
#include <gtest/gtest.h>

#include <fstream>

#include "ControlTestSupport.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "platform/mfc/Controls.h"
#include "platform/res/Resources.h"

using controltest::PixelAt;

namespace {

// The tests count on the sizes of these bitmaps: the thumb strip is 18 pixels wide and cut into
// frames 12 high, and the channel is 100 by 15.
constexpr UINT kThumb = 131, kChannel = 132, kFill = 133;
constexpr int kNotify = 55;

// Writes a black 24-bit bitmap file of the given size.
void WriteBmp(const std::string& path, int w, int h) {
  // Bitmap rows are padded to a multiple of 4 bytes: 15 pixels take 45 bytes, rounded up to 48.
  const int row = (w * 3 + 3) & ~3;
  std::vector<unsigned char> file(54 + static_cast<size_t>(row * h), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  // The pixels start after a 14-byte file header and a 40-byte info header, 54 bytes in all.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  // A positive height means that rows are stored from the bottom up, which makes no difference in
  // an all-black picture.
  put32(22, static_cast<uint32_t>(h));
  file[26] = 1;
  file[28] = 24;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
}

class BitSliderTest : public controltest::ControlTest {
 protected:
  // An ASSERT in this helper returns only from the helper, so after a failed Create the calling
  // test goes on with a slider that has no window.
  void MakeSlider(CBitSlider& s, CRect r, int min = 0, int max = 100) {
    ASSERT_TRUE(s.Create(WS_CHILD | WS_VISIBLE, r, &parent, 900));
    s.SetNotifyId(kNotify);
    s.LoadThumb(kThumb, 6, 12);
    s.LoadChannelItems(kChannel, kFill);
    s.SetThumbOffset(3);
    s.SetRange(min, max, FALSE);
    driver.PumpUntilIdle();
  }
  // The positions reported so far, in order of arrival. The position travels in lParam and the
  // notify id in wParam, which is checked on the way.
  std::vector<LPARAM> Reports() const {
    std::vector<LPARAM> out;
    for (const auto& n : parent.Of(UM_SLIDER_POS_CHANGED)) {
      EXPECT_EQ(n.wParam, static_cast<WPARAM>(kNotify));
      out.push_back(n.lParam);
    }
    return out;
  }
};

TEST_F(BitSliderTest, StripsAreCutIntoFrames) {
  // 18 pixels cut into frames of 6 give 3 frames.
  CBitItem thumb(kThumb, 6, 12, 0);
  EXPECT_EQ(thumb.GetFrameCount(), 3);
  EXPECT_FALSE(thumb.m_bVertical);
  CRect frame;
  // With TRUE the rectangle is the frame's place in the strip: frame 2 starts at 2 * 6 = 12.
  EXPECT_TRUE(thumb.GetFrameRect(&frame, 2, TRUE, nullptr));
  EXPECT_EQ(frame, CRect(12, 0, 18, 12));
  POINT origin{5, 7};
  // With FALSE the result is moved by the origin instead: 5 + 1 * 6 = 11 across and 7 down. Frame
  // 3 is past the end of the strip and is refused.
  EXPECT_TRUE(thumb.GetFrameRect(&frame, 1, FALSE, &origin));
  EXPECT_EQ(frame, CRect(11, 7, 17, 19));
  EXPECT_FALSE(thumb.GetFrameRect(&frame, 3, TRUE, nullptr));
  POINT inside{2, 2}, outside{7, 2};
  EXPECT_TRUE(thumb.HitTest(&inside, nullptr));
  EXPECT_FALSE(thumb.HitTest(&outside, nullptr));
  // A frame size of 0 takes the size of the whole bitmap, which leaves one frame.
  CBitItem channel(kChannel, 0, 0, 1);
  EXPECT_EQ(channel.GetFrameCount(), 1);
  EXPECT_EQ(channel.GetFrameWidth(), 100);
  EXPECT_EQ(channel.GetFrameHeight(), 15);
  CBitItem missing(4242, 0, 0, 0);  // no such bitmap: an empty strip, no division by zero
  EXPECT_FALSE(missing.IsLoaded());
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  EXPECT_FALSE(missing.DrawFrame(&dc, 0, FALSE, nullptr));
}

TEST_F(BitSliderTest, ATallBitmapIsAVerticalStrip) {
  auto dir = std::filesystem::temp_directory_path() / ("montaro_strips_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Higher than wide is what makes the strip count as vertical, so the sizes are those of the
  // channel turned round.
  WriteBmp((dir / "tall.bmp").string(), 15, 100);
  std::ofstream((dir / "strips.dat").string()) << "901 BITMAP \"tall.bmp\"\n";
  HINSTANCE module = res::LoadModule((dir / "strips.dat").string().c_str());
  ASSERT_NE(module, nullptr) << res::LastLoadError();
  // From here bitmaps are looked up in the new module first.
  AfxSetResourceHandle(module);
  {
    CBitItem tall(901, 0, 0, 0);
    EXPECT_TRUE(tall.m_bVertical);
    EXPECT_EQ(tall.GetFrameCount(), 1);
    EXPECT_EQ(tall.GetFrameWidth(), 15);
    EXPECT_EQ(tall.GetFrameHeight(), 100);
    CBitItem thumb(kThumb, 6, 12, 0);  // the built-in module still answers what this one lacks
    EXPECT_EQ(thumb.GetFrameCount(), 3);
  }
  // The module is freed only after the block above has ended and the items that loaded from it are
  // gone.
  res::FreeModule(module);
  std::filesystem::remove_all(dir);
}

TEST_F(BitSliderTest, ThumbWindowSitsAtTheTrackbarThumbBelowTheOffset) {
  CBitSlider slider;
  MakeSlider(slider, CRect(10, 10, 210, 30));
  slider.SetPosNotify(50);
  driver.PumpUntilIdle();
  CRect thumb, trackThumb;
  slider.m_thumb.GetWindowRect(&thumb);
  // The window rectangle is in screen coordinates and has to be brought into the slider's own
  // before the two can be compared.
  slider.ScreenToClient(&thumb);
  slider.GetThumbRect(&trackThumb);
  // The left edge comes from the trackbar's thumb. The top is the offset 3 set in MakeSlider, and
  // 3 + 12 gives the bottom.
  EXPECT_EQ(thumb, CRect(trackThumb.left, 3, trackThumb.left + 6, 15));
}

TEST_F(BitSliderTest, PaintingOfTheBackgroundChannelAndFill) {
  CBitSlider slider;
  MakeSlider(slider, CRect(10, 10, 210, 30));
  slider.SetPosNotify(50);
  driver.PumpUntilIdle();
  CRect thumb;
  slider.GetBitmapThumbRect(&thumb);
  const int x = thumb.left;
  // The sample points at x = 3 and x = 10 are meant to lie left of the thumb, so its place is
  // checked before any colour.
  ASSERT_GT(x, 20);
  EXPECT_EQ(PixelAt(slider.m_hWnd, 1, 1), RGB(117, 117, 117));    // background
  EXPECT_EQ(PixelAt(slider.m_hWnd, 10, 10), RGB(144, 238, 144));  // filled part
  EXPECT_EQ(PixelAt(slider.m_hWnd, x - 1, 6), RGB(144, 238, 144));
  EXPECT_EQ(PixelAt(slider.m_hWnd, 150, 10), RGB(157, 157, 157));  // channel right of the thumb
  EXPECT_EQ(PixelAt(slider.m_hWnd, 150, 4), RGB(117, 117, 117));   // above the channel (y = 5)
  EXPECT_EQ(PixelAt(slider.m_hWnd, 3, 5), RGB(117, 117, 117));     // the rounded corner
  EXPECT_EQ(PixelAt(slider.m_hWnd, 196, 10), RGB(157, 157, 157));
  EXPECT_EQ(PixelAt(slider.m_hWnd, 198, 10), RGB(117, 117, 117));  // the channel ends at 197
  EXPECT_TRUE(user::TestDriver::SavePng(slider.m_hWnd, false, controltest::PicturePath("bit_slider.png")));
}

TEST_F(BitSliderTest, DraggingReportsThePositionReachedByThePreviousMove) {
  CBitSlider slider;
  MakeSlider(slider, CRect(10, 10, 210, 30));
  CStatic label;
  label.Create("", WS_CHILD | WS_VISIBLE, CRect(220, 10, 280, 30), &parent);
  slider.SetBuddyLabel(label.m_hWnd);
  slider.SetPosNotify(0);
  // SetPosNotify has just sent a report of its own, which must not count among those of the drag.
  parent.notes.clear();
  CRect thumb;
  slider.m_thumb.GetClientRect(&thumb);
  // The drag starts on the thumb's window, while the later moves and the release go to the
  // slider's.
  driver.MouseMove(slider.m_thumb.m_hWnd, POINT{3, 5});
  driver.MouseDown(slider.m_thumb.m_hWnd, POINT{3, 5});
  driver.PumpUntilIdle();
  std::vector<int> seen;
  // Each position is noted after its move, so that report n can be compared with the position of
  // move n - 1. Three moves and the release make four reports.
  for (int x : {60, 110, 160}) {
    driver.MouseMove(slider.m_hWnd, POINT{x, 10});
    driver.PumpUntilIdle();
    seen.push_back(slider.GetPos());
  }
  driver.MouseUp(slider.m_hWnd, POINT{160, 10});
  driver.PumpUntilIdle();
  std::vector<LPARAM> reports = Reports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0], 0);  // the move that starts the drag reports where the thumb was
  EXPECT_EQ(reports[1], seen[0]);
  EXPECT_EQ(reports[2], seen[1]);
  EXPECT_EQ(reports[3], seen[2]);  // the release reports the final position
  // Rising positions show that the thumb really moved; with a thumb stuck at one place the
  // comparisons above would prove nothing.
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_LT(seen[1], seen[2]);
  CString text;
  label.GetWindowText(text);
  EXPECT_EQ(std::string(text), std::to_string(seen[2]));
  CString tip;
  slider.m_tooltip.GetText(tip, &slider);
  EXPECT_EQ(std::string(tip), std::to_string(seen[2]) + "%");
}

TEST_F(BitSliderTest, WheelChangesNothingAndSetPosNotifyReportsTheValueAsked) {
  CBitSlider slider;
  MakeSlider(slider, CRect(10, 10, 210, 30));
  slider.SetPosNotify(40);
  // One wheel notch down, which an ordinary trackbar would answer by moving.
  driver.Wheel(slider.m_hWnd, POINT{100, 10}, -120);
  driver.PumpUntilIdle();
  EXPECT_EQ(slider.GetPos(), 40);
  parent.notes.clear();
  // 150 is past the end of the range. The parent is told the value asked for, while the slider
  // itself stops at 100.
  slider.SetPosNotify(150);
  EXPECT_EQ(Reports(), std::vector<LPARAM>{150});
  EXPECT_EQ(slider.GetPos(), 100);
}

TEST_F(BitSliderTest, ThumbFramesFollowHoverAndPress) {
  struct Case {
    int frameWidth;  // of the 18-pixel strip: 6 three frames, 9 two frames, 18 one frame
    int hover, pressed;
  } cases[] = {{6, 1, 2}, {9, 1, 0}, {18, 0, 0}};
  // Frame 0 is the resting thumb, 1 the hovered and 2 the pressed one. A strip too short for a
  // state falls back to frame 0: two frames have no pressed picture, and a single frame serves for
  // everything.
  for (const Case& c : cases) {
    CBitWnd wnd;
    ASSERT_TRUE(wnd.Create(WS_CHILD | WS_VISIBLE, &parent, 0));
    wnd.LoadBitmap(kThumb, c.frameWidth, 12);
    wnd.MoveWindow(20, 20, c.frameWidth, 12);
    driver.PumpUntilIdle();
    // Sent directly, so the test need not wait for the system's hover time.
    wnd.SendMessage(WM_MOUSEHOVER, 0, 0);
    EXPECT_EQ(wnd.m_nFrame, c.hover) << c.frameWidth;
    driver.Click(wnd.m_hWnd, POINT{2, 2});
    driver.PumpUntilIdle();
    // The click before has already let the button go. This second press without a release keeps
    // the button down while the frame is read.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(wnd.m_nFrame, c.pressed) << c.frameWidth;
    wnd.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(wnd.m_nFrame, 0);
    wnd.DestroyWindow();
  }
  // A click on the thumb window tells its parent.
  EXPECT_FALSE(parent.Of(WM_COMMAND).empty());
}

}  // namespace
