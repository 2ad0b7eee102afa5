// The clip decoder of own recordings, on real recordings written by the recording encoder: frames
// as GDI+ bitmaps that match the encoded ones, and the play data that the play list takes from it,
// shared with the decoder.
#include <gtest/gtest.h>

#include <fstream>

#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/QorClipDecoder.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/QorMan/QorEncoder.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "TimelineFixture.h"

using namespace fakes;

namespace {

constexpr int W = 64;
constexpr int H = 48;
constexpr float kRate = 10.0f;

// A picture that changes a little from frame to frame, and all over on frame 10.
QorPicture Frame(int n) {
  QorPicture p = QorPicture::Make(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      BYTE* px = p.Pixel(x, y);
      const bool box = x >= n * 2 && x < n * 2 + 8 && y >= 10 && y < 18;
      px[0] = static_cast<BYTE>(n == 10 ? 255 - x : 30 + x);
      px[1] = static_cast<BYTE>(box ? 220 : 50 + y);
      px[2] = static_cast<BYTE>(n == 10 ? y * 3 : 90);
    }
  return p;
}

// The pixels of a GDI+ bitmap as a picture.
QorPicture PictureOf(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return QorPicture();
  const int w = static_cast<int>(bitmap->GetWidth());
  const int h = static_cast<int>(bitmap->GetHeight());
  QorPicture p = QorPicture::Make(w, h);
  Gdiplus::BitmapData data{};
  Gdiplus::Rect all(0, 0, w, h);
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat24bppRGB, &data) != Gdiplus::Ok)
    return QorPicture();
  for (int y = 0; y < h; ++y)
    std::memcpy(p.Pixel(0, y), static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
                static_cast<size_t>(w) * 3);
  bitmap->UnlockBits(&data);
  return p;
}

class QorClipDecoderTest : public TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    SetGdiplusModelDeleters();  // the model adopts real bitmaps here
    manager.SetServices(&qor);
  }

  // A PNG file of one colour.
  CString Png(const char* name, int w, int h, Gdiplus::Color colour) {
    Gdiplus::Bitmap bitmap(w, h, Gdiplus::PixelFormat24bppRGB);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, colour);
    const CString path = Path(name);
    CGdiplusDrawing::SaveImageAs(&bitmap, "image/png", path);
    return path;
  }

  // A recording of 20 frames with a window picture, a user-info graphic that is stored but not
  // shown, and, when asked, a cursor track of one image.
  CString Record(bool cursors) {
    const CString ini = Path("settings.ini");
    std::ofstream(ini.GetString()) << "[QREPlaySettings]\nchuangkoubiaoti=Lesson\ntupianwenjian="
                                   << Png("window.png", 7, 5, Gdiplus::Color(255, 0, 0, 255)).GetString()
                                   << "\n[UserInfoEdit]\nxianshituxing=0\ntuxingwenjian="
                                   << Png("graphic.png", 9, 3, Gdiplus::Color(255, 255, 0, 0)).GetString() << "\n";
    const CString path = Path("lesson.dqz");
    CQorEncoder encoder;
    encoder.settingsIniPath = ini;
    RecordSettings s;
    s.outputPath = path;
    s.frameRate = kRate;
    s.width = W;
    s.height = H;
    s.captureRect = CRect(0, 0, W, H);
    s.cursorOption = cursors ? 1 : 0;
    EXPECT_EQ(encoder.Open(&s), 0);
    if (cursors) {
      HBITMAP cursor = QorPictureToBitmap(QorPicture::Make(4, 4));
      QorImage png;
      EXPECT_TRUE(QorBitmapToImage(cursor, &png));
      DeleteObject(cursor);
      encoder.cursorImagesA.Add(png);
    }
    for (int n = 0; n < 20; ++n) EXPECT_EQ(encoder.EncodePicture(Frame(n)), 0);
    EXPECT_EQ(encoder.Close(), 1);
    return path;
  }

  QorModelServices qor;
};

TEST_F(QorClipDecoderTest, FramesMatchTheEncodedOnes) {
  const CString path = Record(false);
  ClipDecoderRef decoder = qor.CreateRecordingDecoder(path, CString(dir_.c_str()));
  ASSERT_NE(decoder, nullptr);
  EXPECT_TRUE(decoder->IsRecording());
  // By time, in any order: each frame is rebuilt from its key frame.
  for (int n : {0, 1, 9, 10, 11, 19, 3}) {
    ASSERT_EQ(decoder->Seek(n * 100), 0) << n;
    std::unique_ptr<Gdiplus::Bitmap> frame(decoder->GetFrame(0));
    ASSERT_NE(frame, nullptr) << n;
    EXPECT_TRUE(PictureOf(frame.get()) == Frame(n)) << n;
  }
  // The position does not move on by itself.
  std::unique_ptr<Gdiplus::Bitmap> again(decoder->GetFrame(0));
  EXPECT_TRUE(PictureOf(again.get()) == Frame(3));
  EXPECT_EQ(decoder->Seek(2000), -1);
  EXPECT_EQ(decoder->GetFrame(0), nullptr);

  // A frame of the file without a decoder: one is made for the call.
  std::unique_ptr<Gdiplus::Bitmap> at(GetFrameAtTime(&qor, path, nullptr, 0, 1250, CString(dir_.c_str()), {}));
  EXPECT_TRUE(PictureOf(at.get()) == Frame(12));

  decoder->Close();
  EXPECT_EQ(decoder->Seek(0), -1);
  EXPECT_EQ(decoder->GetFrame(0), nullptr);
}

TEST_F(QorClipDecoderTest, PlayDataIsTheDecodersOwn) {
  const CString path = Record(true);
  auto decoder = std::static_pointer_cast<QorClipDecoder>(qor.CreateRecordingDecoder(path, CString(dir_.c_str())));
  std::shared_ptr<const RecordingPlayData> data = decoder->GetRecordingPlayData();
  ASSERT_NE(data, nullptr);
  const CQorDecoder& inner = decoder->Decoder();
  EXPECT_EQ(data->videoInfo.frameCount, 20);
  EXPECT_EQ(data->videoInfo.width, W);
  EXPECT_EQ(data->dataOffset, 1996);
  ASSERT_NE(data->frameOffsets, nullptr);
  EXPECT_EQ(*data->frameOffsets, inner.GetFrameTable());
  EXPECT_EQ(data->frameOffsets->at(0), 0);
  // The settings records as stored, and their pictures shared with the decoder.
  ASSERT_NE(data->windowSettings, nullptr);
  ASSERT_EQ(data->windowSettings->size(), 136u);
  EXPECT_STREQ(reinterpret_cast<const char*>(data->windowSettings->data()), "Lesson");
  ASSERT_EQ(data->textOverlay->size(), 1144u);
  EXPECT_EQ(data->settingsBlock84->size(), 84u);
  ASSERT_NE(data->windowPicture, nullptr);
  EXPECT_EQ(data->windowPicture.get(), inner.windowPicture.get());
  EXPECT_EQ(data->windowPicture->GetWidth(), 7u);
  ASSERT_NE(data->overlayGraphic, nullptr);
  EXPECT_EQ(data->overlayGraphic->GetHeight(), 3u);
  // The cursor track: one image and the one empty cursor effect the encoder stores.
  ASSERT_NE(data->cursorTrack, nullptr);
  ASSERT_EQ(data->cursorTrack->imagesA.size(), 1u);
  EXPECT_EQ(data->cursorTrack->imagesA[0].get(), inner.cursorImagesA[0].get());
  EXPECT_TRUE(data->cursorTrack->imagesB.empty());
  ASSERT_EQ(data->cursorTrack->records.size(), 1u);
  EXPECT_EQ(data->cursorTrack->records[0].start, 0);
  // The cursor image is black, which is transparent: the frames are the encoded ones.
  ASSERT_EQ(decoder->Seek(500), 0);
  std::unique_ptr<Gdiplus::Bitmap> frame(decoder->GetFrame(0));
  EXPECT_TRUE(PictureOf(frame.get()) == Frame(5));

  // The data outlives the decoder that gave it.
  const Gdiplus::Bitmap* picture = data->windowPicture.get();
  decoder.reset();
  EXPECT_EQ(data->windowPicture.get(), picture);
  EXPECT_EQ(data->windowPicture->GetWidth(), 7u);

  // A file that is no recording gives a decoder without frames or play data.
  ClipDecoderRef none = qor.CreateRecordingDecoder(Path("missing.dqz"), CString(dir_.c_str()));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetRecordingPlayData(), nullptr);
  EXPECT_EQ(none->Seek(0), -1);
  EXPECT_EQ(none->GetFrame(0), nullptr);
}

TEST_F(QorClipDecoderTest, PlayListTakesTheDataOfTheClipsDecoder) {
  const CString path = Record(true);
  ASSERT_EQ(manager.NewProjectFromRecording(path), 1);
  ClipRecord* clip = manager.GetClip(0, 0);
  ASSERT_NE(clip, nullptr);
  ASSERT_NE(clip->decoder, nullptr);
  EXPECT_TRUE(clip->decoder->IsRecording());
  EXPECT_EQ(Layout(0), (Spans{{0, 2000}}));
  // The clip's first frame came from its decoder.
  ASSERT_NE(clip->frameImage, nullptr);
  EXPECT_TRUE(PictureOf(clip->frameImage.get()) == Frame(0));

  std::shared_ptr<const RecordingPlayData> data = clip->decoder->GetRecordingPlayData();
  ASSERT_NE(data, nullptr);
  PlayList list;
  manager.BuildPlayList(&list);
  ASSERT_GE(list.size(), 1u);
  const PlayTrack* track = list.entries[0];
  EXPECT_EQ(track->ownFormat, 1);
  EXPECT_EQ(track->recordingFrame, -1);
  EXPECT_EQ(track->frameOffsets.get(), data->frameOffsets.get());
  EXPECT_EQ(track->windowPicture.get(), data->windowPicture.get());
  EXPECT_EQ(track->overlayGraphic.get(), data->overlayGraphic.get());
  EXPECT_EQ(track->cursorTrack.get(), data->cursorTrack.get());
  EXPECT_EQ(track->recordingVideoInfo.frameCount, 20);
  EXPECT_EQ(track->dataOffset, 1996);
  list.Clear();
  manager.ClearProject();
}

// The cursor effects file keeps its pictures as PNG files through the recording services, and
// they come back with their pixels.
TEST_F(QorClipDecoderTest, CursorPicturesOfTheCursorFile) {
  QorPicture arrow = QorPicture::Make(6, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x <= y * 2 / 3; ++x) arrow.Pixel(x, y)[1] = 200;
  CArray<CursorRecord> list;
  CursorRecord with;
  with.start = 1000;
  with.cursorImage = AdoptBitmapHandle(QorPictureToBitmap(arrow));
  ASSERT_NE(with.cursorImage, nullptr);
  list.Add(with);
  CursorRecord without;
  without.start = 2000;
  list.Add(without);
  const CString path = Path("cursors.dat");
  ASSERT_EQ(manager.SaveCursorRecords(path, CString(dir_.c_str()), list), 1);

  CArray<CursorRecord> loaded;
  ASSERT_EQ(manager.LoadCursorRecords(path, Path("cursor.png"), &loaded), 1);
  ASSERT_EQ(loaded.GetSize(), 2);
  ASSERT_NE(loaded[0].cursorImage, nullptr);
  EXPECT_TRUE(QorBitmapToPicture(loaded[0].cursorImage.get()) == arrow);
  EXPECT_EQ(loaded[1].start, 2000);
  EXPECT_EQ(loaded[1].cursorImage, nullptr);

  std::vector<uint8_t> png;
  EXPECT_FALSE(qor.EncodeCursorImage(nullptr, CString(), &png));
  const uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_EQ(qor.DecodeCursorImage(junk, sizeof junk, CString()), nullptr);
}

}  // namespace
