// The bitmap edges of the recording code: frames handed over as bitmaps, frames delivered as
// bitmaps, and the overlays drawn over decoded frames.
#include <cstring>

#include "QorTestSupport.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/QorMan/QorOverlay.h"

namespace qortest {
namespace {

constexpr int W = 40;
constexpr int H = 30;

class OverlayBitmapTest : public TempFolderTest {};

TEST_F(OverlayBitmapTest, BitmapsInAndOut) {
  const CString path = Path("bm.dqz");
  CQorEncoder encoder;
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  std::vector<QorPicture> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(ScreenFrame(W, H, i * 3));
    HBITMAP bm = QorPictureToBitmap(frames.back());
    ASSERT_NE(bm, nullptr);
    encoder.EncodeFrame(&bm);
    DeleteObject(bm);
  }
  HBITMAP none = nullptr;
  encoder.EncodeFrame(&none);
  encoder.EncodeFrame(nullptr);
  ASSERT_EQ(encoder.Close(), 1);

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  ASSERT_EQ(d.GetFrameCount(), 4);
  for (int i = 0; i < 4; ++i) {
    d.Seek(i, 1);
    HBITMAP out = nullptr;
    EXPECT_EQ(d.GetFrameHBitmap(0, &out, 0), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(QorBitmapToPicture(out) == frames[i]) << i;
    DeleteObject(out);
  }
  d.Seek(4, 1);
  HBITMAP out = reinterpret_cast<HBITMAP>(1);
  EXPECT_EQ(d.GetFrameHBitmap(0, &out, 0), -1);
}

TEST_F(OverlayBitmapTest, UserInfoTextIsDrawnInItsBox) {
  const CString ini = Path("user.ini");
  std::ofstream(ini.GetString()) << "[UserInfoEdit]\nxianshiwenzi=1\nXzuobiao1=0\nYzuobiao1=0\n"
                                    "shuipingjuli=20\nchuizhijuli=15\nZiTiyanse=255\nxianshineirong=WWWW\n";
  const CString path = Path("text.dqz");
  const QorPicture plain = QorPicture::Make(W, H);
  ASSERT_EQ(WriteRecording(path, {plain}, 10.0f, 0, ini), 1);
  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  EXPECT_EQ(d.textOverlay.showText, 1);
  EXPECT_EQ(d.textOverlay.textWidth, 500);  // 20 of 40 pixels
  d.Seek(0, 1);
  std::unique_ptr<QorPicture> p;
  d.GetFrame(0, &p, 0);
  ASSERT_TRUE(p);
  int inside = 0, outside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool changed = std::memcmp(p->Pixel(x, y), plain.Pixel(x, y), 3) != 0;
      (x < 20 && y < 15 ? inside : outside) += changed;
    }
  EXPECT_GT(inside, 0);   // the text, clipped to its box
  EXPECT_EQ(outside, 0);
}

TEST_F(OverlayBitmapTest, CursorHighlightAndClickShapes) {
  const QorPicture black = QorPicture::Make(W, H);
  HBITMAP bitmap = QorPictureToBitmap(black);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  CDC dc(memory);
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  video.cursorFlag = 1;
  RecordingCursorRecord cursor = QorZeroRecord<RecordingCursorRecord>();
  cursor.start = 0;
  cursor.width = 10;
  cursor.height = 10;
  cursor.leftShape = SHAPE_FLAT_RECTANGLE;
  cursor.leftColour = RGB(0, 255, 0);
  const int32_t block[4] = {-1, 500, 500, 1};  // centre of the frame, left button
  const RECT frame{0, 0, W, H};
  DrawRecordingOverlays(&dc, &frame, nullptr, &video, nullptr, &cursor, nullptr, block, nullptr, -1);
  SelectObject(memory, old);
  DeleteDC(memory);
  const QorPicture drawn = QorBitmapToPicture(bitmap);
  DeleteObject(bitmap);
  ASSERT_EQ(drawn.width, W);
  EXPECT_EQ(drawn.Pixel(24, 19)[1], 255);  // inside (20, 15, 30, 25)
  EXPECT_EQ(drawn.Pixel(5, 5)[1], 0);
  EXPECT_EQ(drawn.Pixel(35, 28)[1], 0);
}

}  // namespace
}  // namespace qortest
