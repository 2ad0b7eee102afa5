// The bitmap edges of the recording code: frames handed over and delivered as GDI and GDI+
// bitmaps, the overlays drawn over decoded frames (user-info text and graphic, capture time,
// cursor images), and the cursor images' conversions.
#include <cstring>

#include "QorTestSupport.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/QorMan/QorOverlay.h"

namespace qortest {
namespace {

constexpr int W = 40;
constexpr int H = 30;

// A picture of one colour (blue, green, red) of the given size, with an optional square of black
// in its middle.
QorPicture Plain(int width, int height, BYTE b, BYTE g, BYTE r, int blackMiddle = 0) {
  QorPicture p = QorPicture::Make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool black = std::abs(2 * x + 1 - width) < blackMiddle && std::abs(2 * y + 1 - height) < blackMiddle;
      BYTE* px = p.Pixel(x, y);
      px[0] = black ? 0 : b;
      px[1] = black ? 0 : g;
      px[2] = black ? 0 : r;
    }
  return p;
}

// The bytes of a PNG file of the picture, written through GDI+.
QorImage Png(const QorPicture& picture, const CString& path) {
  std::unique_ptr<Gdiplus::Bitmap> bitmap(QorPictureToGdiplusBitmap(picture));
  EXPECT_TRUE(bitmap);
  CGdiplusDrawing::SaveImageAs(bitmap.get(), "image/png", path);
  const std::vector<BYTE> bytes = ReadFile(path);
  EXPECT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes[1], 'P');
  return bytes;
}

// The pixels of a GDI+ bitmap as a picture.
QorPicture PictureOf(Gdiplus::Bitmap* bitmap) {
  QorPicture p;
  if (!bitmap) return p;
  const int w = static_cast<int>(bitmap->GetWidth());
  const int h = static_cast<int>(bitmap->GetHeight());
  p = QorPicture::Make(w, h);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  EXPECT_EQ(bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &data), Gdiplus::Ok);
  for (int y = 0; y < h; ++y)
    std::memcpy(p.Pixel(0, y), static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                static_cast<size_t>(w) * 3);
  bitmap->UnlockBits(&data);
  return p;
}

bool Is(const BYTE* px, BYTE b, BYTE g, BYTE r) { return px[0] == b && px[1] == g && px[2] == r; }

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
  EXPECT_GT(inside, 0);  // the text, clipped to its box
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
  DrawRecordingOverlays(&dc, &frame, nullptr, nullptr, &video, nullptr, &cursor, nullptr, block, nullptr, -1);
  SelectObject(memory, old);
  DeleteDC(memory);
  const QorPicture drawn = QorBitmapToPicture(bitmap);
  DeleteObject(bitmap);
  ASSERT_EQ(drawn.width, W);
  EXPECT_EQ(drawn.Pixel(24, 19)[1], 255);  // inside (20, 15, 30, 25)
  EXPECT_EQ(drawn.Pixel(5, 5)[1], 0);
  EXPECT_EQ(drawn.Pixel(35, 28)[1], 0);
}

TEST_F(OverlayBitmapTest, GdiplusBitmapsInAndOut) {
  const CString path = Path("gdiplus.dqz");
  CQorEncoder encoder;
  const RecordSettings s = MakeSettings(path, W, H, 10.0f);
  ASSERT_EQ(encoder.Open(&s), 0);
  std::vector<QorPicture> frames;
  for (int i = 0; i < 3; ++i) {
    frames.push_back(ScreenFrame(W, H, i * 5));
    std::unique_ptr<Gdiplus::Bitmap> bitmap(QorPictureToGdiplusBitmap(frames.back()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(encoder.AddFrameBitmap(bitmap.get()), 0);
  }
  // A frame with transparent pixels is composed on black.
  Gdiplus::Bitmap clear(W, H, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      clear.SetPixel(x, y, x < W / 2 ? Gdiplus::Color(0, 255, 255, 255) : Gdiplus::Color(255, 0, 0, 200));
  EXPECT_EQ(encoder.AddFrameBitmap(&clear), 0);
  QorPicture halves = Plain(W, H, 0, 0, 0);
  for (int y = 0; y < H; ++y)
    for (int x = W / 2; x < W; ++x) halves.Pixel(x, y)[0] = 200;  // blue
  frames.push_back(halves);
  EXPECT_EQ(encoder.AddFrameBitmap(nullptr), -1);
  ASSERT_EQ(encoder.Close(), 1);

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  ASSERT_EQ(d.GetFrameCount(), 4);
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(d.Seek(i, 1), 0);
    Gdiplus::Bitmap* out = nullptr;
    EXPECT_EQ(d.GetFrame(0, &out, 0), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(PictureOf(out) == frames[i]) << i;
    delete out;
  }
  d.Seek(4, 1);
  auto* untouched = reinterpret_cast<Gdiplus::Bitmap*>(1);
  EXPECT_EQ(d.GetFrame(0, &untouched, 0), -1);
  EXPECT_EQ(untouched, reinterpret_cast<Gdiplus::Bitmap*>(1));
}

// A recording whose user-info graphic is drawn over every frame and whose second frame carries a
// capture time: the graphic lands at its place in its own size, the time only on that frame and
// inside the time-stamp rectangle.
TEST_F(OverlayBitmapTest, OverlayGraphicAndCaptureTime) {
  constexpr int w = 320, h = 120;
  const QorImage graphic = Png(Plain(10, 8, 0, 0, 255), Path("graphic.png"));
  const CString ini = Path("user.ini");
  std::ofstream(ini.GetString()) << "[UserInfoEdit]\nxianshituxing=1\nXzuobiao2=280\nYzuobiao2=90\ntuxingwenjian="
                                 << Path("graphic.png").GetString() << "\n";
  const CString path = Path("stamp.dqz");
  const QorPicture background = Plain(w, h, 40, 40, 40);
  ASSERT_EQ(WriteRecording(path, {background, background, background}, 10.0f, 0, ini), 1);

  // The capture time of frame 1, and a time-stamp rectangle over the top half in green.
  std::vector<BYTE> b = ReadFile(path);
  VideoStreamInfo v;
  QorReadRecord(b.data() + 1828, &v);
  const int32_t frame1 = Int32At(b, 1996 + v.frameTableOffset + 4);
  SetInt32At(b, 1996 + frame1, 1700000000);
  const size_t stampAt = static_cast<size_t>(GetRecordingEndOffset(path, "")) - 84;
  ASSERT_EQ(stampAt + 84, b.size());
  SetInt32At(b, stampAt + 8, 100);
  SetInt32At(b, stampAt + 12, 50);
  SetInt32At(b, stampAt + 76, static_cast<int32_t>(RGB(0, 255, 0)));
  WriteFile(path, b);

  CQorDecoder d;
  d.path = path;
  d.tempFolder = CString(dir_.string());
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  ASSERT_TRUE(d.overlayGraphic);
  EXPECT_EQ(d.overlayGraphic->GetWidth(), 10u);
  EXPECT_EQ(d.textOverlay.graphicLeft, 875);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(d.Seek(i, 1), 0);
    Gdiplus::Bitmap* out = nullptr;
    ASSERT_EQ(d.GetFrame(0, &out, 0), 0);
    const QorPicture p = PictureOf(out);
    delete out;
    ASSERT_EQ(p.width, w);
    int green = 0, greenBelow = 0, otherwise = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const BYTE* px = p.Pixel(x, y);
        if (x >= 280 && x < 290 && y >= 90 && y < 98) {
          EXPECT_TRUE(Is(px, 0, 0, 255)) << "graphic at " << x << "," << y << " of frame " << i;
        } else if (px[1] > px[0] + 40 && px[1] > px[2] + 40) {
          (y < h / 2 ? green : greenBelow) += 1;
        } else if (!Is(px, 40, 40, 40) && !(px[0] == px[2] && px[1] >= px[0])) {
          ++otherwise;  // neither background nor a blend of it with the time's green
        }
      }
    EXPECT_EQ(greenBelow, 0) << i;
    EXPECT_EQ(otherwise, 0) << i;
    if (i == 1) {
      EXPECT_GT(green, 50) << "the capture time is drawn";
    } else {
      EXPECT_EQ(green, 0) << "frame " << i << " has no capture time";
    }
  }
}

// Cursor images stored in a recording are drawn: section A's image at the cursor's position with
// black transparent, section B's image at the centre of the frame.
TEST_F(OverlayBitmapTest, CursorImagesAreDrawn) {
  constexpr int w = 64, h = 48;
  const CString path = Path("cursor.dqz");
  CQorEncoder encoder;
  RecordSettings s = MakeSettings(path, w, h, 10.0f);
  s.cursorOption = 1;
  s.cursorImageOption = 1;
  ASSERT_EQ(encoder.Open(&s), 0);
  encoder.cursorImagesA.Add(Png(Plain(6, 6, 255, 0, 0, 2), Path("a.png")));  // blue, black middle
  encoder.cursorImagesA.Add(QorImage{1, 2, 3});                              // no picture: left out
  encoder.cursorImagesB.Add(Png(Plain(4, 4, 0, 255, 255), Path("b.png")));   // yellow
  const QorPicture background = Plain(w, h, 40, 40, 40);
  for (int i = 0; i < 3; ++i) encoder.EncodePicture(background);
  ASSERT_EQ(encoder.Close(), 1);

  // Frame 0's cursor moves to the middle of the frame; frame 1 shows cursor image B 0.
  std::vector<BYTE> b = ReadFile(path);
  VideoStreamInfo v;
  QorReadRecord(b.data() + 1828, &v);
  ASSERT_EQ(v.cursorFlag, 1);
  ASSERT_EQ(v.cursorImageFlag, 1);
  const size_t table = 1996 + static_cast<size_t>(v.frameTableOffset);
  const size_t frame0 = 1996 + static_cast<size_t>(Int32At(b, table));
  const size_t frame1 = 1996 + static_cast<size_t>(Int32At(b, table + 4));
  const size_t tail0 = frame0 + 13 + static_cast<size_t>(Int32At(b, frame0 + 9));
  SetInt32At(b, tail0 + 4, 250);
  SetInt32At(b, tail0 + 8, 500);
  b[frame1 + 13 + 16] = 0;
  WriteFile(path, b);

  CQorDecoder d;
  d.path = path;
  d.PrepareOpen();
  ASSERT_EQ(d.Open(), 1);
  EXPECT_EQ(d.cursorImagesA.GetSize(), 1);
  EXPECT_EQ(d.cursorImagesB.GetSize(), 1);
  std::vector<QorPicture> decoded;
  for (int i = 0; i < 3; ++i) {
    d.Seek(i, 1);
    std::unique_ptr<QorPicture> p;
    d.GetFrame(0, &p, 0);
    ASSERT_TRUE(p);
    decoded.push_back(*p);
  }
  auto changed = [&](const QorPicture& p) {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += !Is(p.Pixel(x, y), 40, 40, 40);
    return n;
  };
  // Frame 0: the cursor at (16, 24), its black middle transparent.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool middle = x >= 2 && x < 4 && y >= 2 && y < 4;
      EXPECT_TRUE(middle ? Is(decoded[0].Pixel(16 + x, 24 + y), 40, 40, 40)
                         : Is(decoded[0].Pixel(16 + x, 24 + y), 255, 0, 0))
          << x << "," << y;
    }
  EXPECT_EQ(changed(decoded[0]), 32);
  // Frame 1: the cursor at the corner and image B at the centre.
  EXPECT_TRUE(Is(decoded[1].Pixel(0, 0), 255, 0, 0));
  EXPECT_TRUE(Is(decoded[1].Pixel(32, 24), 0, 255, 255));
  EXPECT_TRUE(Is(decoded[1].Pixel(35, 27), 0, 255, 255));
  EXPECT_EQ(changed(decoded[1]), 32 + 16);
  // Frame 2: the cursor alone.
  EXPECT_EQ(changed(decoded[2]), 32);
}

TEST_F(OverlayBitmapTest, CursorImageConversions) {
  const QorImage png = Png(Plain(5, 3, 10, 20, 30), Path("c.png"));
  HBITMAP bitmap = QorImageToBitmap(png.data(), png.size());
  ASSERT_NE(bitmap, nullptr);
  EXPECT_TRUE(QorBitmapToPicture(bitmap) == Plain(5, 3, 10, 20, 30));
  QorImage again;
  ASSERT_TRUE(QorBitmapToImage(bitmap, &again));
  DeleteObject(bitmap);
  HBITMAP back = QorImageToBitmap(again.data(), again.size());
  EXPECT_TRUE(QorBitmapToPicture(back) == Plain(5, 3, 10, 20, 30));
  DeleteObject(back);

  const BYTE junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_EQ(QorImageToBitmap(junk, sizeof(junk)), nullptr);
  EXPECT_EQ(QorImageToBitmap(nullptr, 0), nullptr);
  EXPECT_FALSE(QorBitmapToImage(nullptr, &again));
  EXPECT_EQ(QorLoadImageBytes(junk, sizeof(junk)), nullptr);
}

TEST_F(OverlayBitmapTest, CursorImagesAreStoredAsPngFiles) {
  // A picture given as the bytes of another image file is stored as a PNG file of the same
  // pixels; bytes that are no picture are stored as they are. The work files go again.
  std::unique_ptr<Gdiplus::Bitmap> picture(QorPictureToGdiplusBitmap(Plain(5, 3, 10, 20, 30)));
  CGdiplusDrawing::SaveImageAs(picture.get(), "image/bmp", Path("c.bmp"));
  const QorImage bmp = ReadFile(Path("c.bmp"));
  ASSERT_GT(bmp.size(), 2u);
  ASSERT_EQ(bmp[0], 'B');
  const QorImage junk{1, 2, 3};
  fs::create_directories(dir_ / "work");
  for (const CString& temp : {CString((dir_ / "work").string()), CString()}) {
    const CString list = Path("list.dat");
    fs::remove(std::string(list));
    CArray<QorImage> images;
    images.Add(bmp);
    images.Add(junk);
    ASSERT_EQ(WriteCursorImageList(list, temp, &images), 1);
    int offset = 0;
    CArray<QorImage> read;
    ASSERT_EQ(ReadCursorImageList(list, CString(), &offset, &read), 1);
    ASSERT_EQ(read.GetSize(), 2);
    const QorImage& stored = read[0];
    ASSERT_GT(stored.size(), 8u);
    EXPECT_EQ(std::string(stored.begin() + 1, stored.begin() + 4), "PNG") << temp;
    std::unique_ptr<Gdiplus::Bitmap> back(QorLoadImageBytes(stored.data(), stored.size()));
    EXPECT_TRUE(PictureOf(back.get()) == Plain(5, 3, 10, 20, 30)) << temp;
    EXPECT_EQ(read[1], junk);
    for (const auto& e : fs::directory_iterator(dir_ / "work")) ADD_FAILURE() << e.path();
    for (const auto& e : fs::directory_iterator(dir_))
      EXPECT_EQ(e.path().filename().string().rfind("TempCur", 0), std::string::npos) << e.path();
  }
}

}  // namespace
}  // namespace qortest
