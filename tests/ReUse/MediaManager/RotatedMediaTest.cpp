// Media information, frames and thumbnails of videos whose file gives a display rotation (a phone
// stores a recording made upright lying down): as wide and as high as they are shown, and their
// pictures upright.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/Quarters.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace quarters;

struct RotatedCase {
  const char* rotate;  // clockwise degrees the file says
  const char* file;
  double angle;  // the matrix's angle as libavutil tells it (counterclockwise)
  int width, height;
  std::vector<uint32_t> shown;
};

class RotatedMediaTest : public ::testing::TestWithParam<RotatedCase> {
 protected:
  static void SetUpTestSuite() { LoadMediaLibraries(ToolFolder()); }
  TempFolder dir;
};

TEST_P(RotatedMediaTest, InformationFramesAndThumbnailsAreAsShown) {
  const RotatedCase& c = GetParam();
  const std::string path = dir / c.file;
  // 96 x 64 stored, a second at 25 fps, with sound; the program writes the display rotation.
  ASSERT_TRUE(MakeMedia(dir.path(),
                        {"-f", "lavfi", "-i",
                         "color=c=red:s=96x64:r=25:d=1,drawbox=x=48:y=0:w=48:h=32:color=lime:t=fill,drawbox=x=0:y=32:"
                         "w=48:h=32:color=blue:t=fill,drawbox=x=48:y=32:w=48:h=32:color=white:t=fill",
                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264",
                         "-pix_fmt", "yuv420p", "-c:a", "aac", "-metadata:s:v", std::string("rotate=") + c.rotate},
                        path));
  // The file carries the display matrix, as the libraries read it.
  const MediaFacts facts = ReadMediaFacts(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_TRUE(facts.hasDisplayMatrix);
  EXPECT_NEAR(std::remainder(facts.displayRotation - c.angle, 360.0), 0, 0.01) << facts.displayRotation;
  EXPECT_EQ(facts.width, 96);  // stored lying as it was
  EXPECT_EQ(facts.height, 64);

  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  GetMediaInfo(path.c_str(), &clip, &audio, &video);
  ASSERT_EQ(video.GetSize(), 1);
  EXPECT_EQ(video[0].width, c.width);
  EXPECT_EQ(video[0].height, c.height);
  EXPECT_EQ(audio.GetSize(), 1);

  for (int64_t timeMs : {0, 500}) {
    SCOPED_TRACE(timeMs);
    std::unique_ptr<Gdiplus::Bitmap> frame(GetFrameAtTime(path.c_str(), nullptr, 0, timeMs));
    ASSERT_TRUE(frame);
    EXPECT_EQ(static_cast<int>(frame->GetWidth()), c.width);
    EXPECT_EQ(static_cast<int>(frame->GetHeight()), c.height);
    EXPECT_EQ(Quarters(frame.get()), c.shown);
    std::unique_ptr<Gdiplus::Bitmap> thumb(GetThumbnailAtTime(path.c_str(), 0, timeMs));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->GetWidth(), 60u);
    EXPECT_EQ(thumb->GetHeight(), 60u);
    EXPECT_EQ(Quarters(thumb.get()), c.shown);
  }
  std::unique_ptr<Gdiplus::Bitmap> first(GetPictureAtTime(path.c_str(), 0));
  ASSERT_TRUE(first);
  EXPECT_EQ(static_cast<int>(first->GetWidth()), c.width);
  EXPECT_EQ(Quarters(first.get()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, RotatedMediaTest,
    ::testing::Values(RotatedCase{"90", "upright phone.mov", -90, 64, 96, {kBlue, kRed, kWhite, kGreen}},
                      RotatedCase{"180", "upside down.mp4", 180, 96, 64, {kWhite, kBlue, kGreen, kRed}},
                      RotatedCase{"270", "turned left.mp4", 90, 64, 96, {kGreen, kWhite, kRed, kBlue}}),
    [](const ::testing::TestParamInfo<RotatedCase>& info) { return std::string("Rotate") + info.param.rotate; });

}  // namespace
