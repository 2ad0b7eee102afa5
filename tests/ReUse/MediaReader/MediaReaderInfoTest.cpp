// The reader's information, drawing and saving operations on a file of a grey ramp and a tone:
// what it tells of the file, its streams and the frame last decoded, the pictures it saves and
// draws, and what it answers with no file open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "MediaFixtures.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "TestSupport.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// A value given in halves, put together again.
int Whole(int low, int high) { return low | (high << 16); }

TEST(MediaReaderInfo, TellsTheFileItsStreamsAndTheFrame) {
  TempDir dir;
  const std::string path = dir.File("ramp and tone.mkv");
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "nullsrc=s=64x48:r=25:d=2,format=yuv420p,geq=lum=40+4*N:cb=128:cr=128",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2", "-ac", "2", "-c:v",
                       "mpeg4", "-qscale:v", "2", "-c:a", "pcm_s16le", path}));
  CMediaReader reader;
  reader.Init("");
  EXPECT_EQ(reader.IsReady(), 1);
  ASSERT_EQ(reader.Open(path.c_str()), 1);

  // The file.
  EXPECT_EQ(reader.GetStreamCount(), 2);
  EXPECT_EQ(reader.GetInputStreamCount(), 2);
  EXPECT_NE(std::string(reader.GetFormatName()).find("matroska"), std::string::npos);
  EXPECT_NE(reader.GetFormatLongName(), nullptr);
  EXPECT_GT(reader.GetFileBitRate(), 0);
  EXPECT_EQ(Whole(reader.GetFileStartHalf(0), reader.GetFileStartHalf(1)), 0);
  EXPECT_EQ(reader.IsFileEnded(), 0);
  EXPECT_EQ(Whole(reader.GetFileSizeHalf(0), reader.GetFileSizeHalf(1)),
            static_cast<int>(std::filesystem::file_size(path)));

  // Stream kinds.
  EXPECT_EQ(reader.IsVideoStream(0), 1);
  EXPECT_EQ(reader.IsAudioStream(1), 1);
  EXPECT_EQ(reader.IsSubtitleStream(1), 0);
  EXPECT_EQ(reader.FirstVideoStream(), 0);
  EXPECT_EQ(reader.FirstAudioStream(), 1);
  EXPECT_EQ(reader.FirstSubtitleStream(), -1);
  EXPECT_EQ(reader.VideoStreamCount(), 1);
  EXPECT_EQ(reader.AudioStreamCount(), 1);
  EXPECT_EQ(reader.SubtitleStreamCount(), 0);

  // Per stream.
  std::unique_ptr<char[]> video(reader.GetCodecName(0)), audio(reader.GetDecoderName(1));
  ASSERT_TRUE(video && audio);
  EXPECT_STREQ(video.get(), "mpeg4");
  EXPECT_STREQ(audio.get(), "pcm_s16le");
  std::unique_ptr<char[]> again(reader.GetStreamCodecName(1));
  EXPECT_STREQ(again.get(), "pcm_s16le");
  EXPECT_EQ(reader.GetCodecName(2), nullptr);
  EXPECT_EQ(reader.GetWidth(0), 64);
  EXPECT_EQ(reader.GetHeight(0), 48);
  EXPECT_GE(reader.GetPixelFormat(0), 0);
  EXPECT_EQ(reader.GetSampleRate(1), 22050);
  EXPECT_EQ(reader.GetChannels(1), 2);
  EXPECT_EQ(reader.GetSampleBitRate(1), 22050 * 2 * 8);
  EXPECT_GT(reader.GetCodecBitRate(1), 0);
  EXPECT_EQ(reader.GetWidth(5), -1);
  EXPECT_EQ(reader.GetPixelFormat(-1), -1);
  EXPECT_EQ(reader.GetHeight(5), 0);
  for (int scaled : {0, 1}) {
    const int ms = Whole(reader.GetStreamDurationHalf(0, scaled, 0), reader.GetStreamDurationHalf(0, scaled, 1));
    // Matroska keeps no per-stream duration: then the file's own time is the one to go by.
    EXPECT_TRUE(ms == 0 || std::abs(ms - 2000) <= 40) << ms;
    EXPECT_EQ(Whole(reader.GetStreamStartHalf(0, scaled, 0), reader.GetStreamStartHalf(0, scaled, 1)), 0);
  }

  // The frame last decoded: the ramp's first picture, a key frame.
  Gdiplus::Bitmap* first = nullptr;
  reader.GetFrame(0, &first, nullptr);
  ASSERT_NE(first, nullptr);
  delete first;
  EXPECT_EQ(reader.GetStreamIndex(), 0);
  EXPECT_EQ(reader.FrameHoldsPicture(), 1);
  EXPECT_EQ(reader.GetFrameWidth(), 64);
  EXPECT_EQ(reader.IsKeyFrame(), 1);
  EXPECT_EQ(reader.GetPictureType(), 1);  // an intra picture
  EXPECT_GE(reader.GetFrameFormat(), 0);
  EXPECT_EQ(reader.GetFramePtsHalf(1), 0);

  // Pictures: the frame as JPEG, the kept bitmap as BMP, a bitmap drawn into a device context.
  const std::string jpeg = dir.File("frame.jpg"), bmp = dir.File("kept.bmp");
  EXPECT_EQ(reader.SaveFrameAsJpeg(jpeg.c_str()), 1);
  {
    Gdiplus::Bitmap saved(std::wstring(jpeg.begin(), jpeg.end()).c_str());
    ASSERT_EQ(saved.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(saved.GetWidth(), 64u);
    EXPECT_EQ(RampFrameNumber(&saved), 0);
  }
  EXPECT_EQ(reader.SaveKeptBitmapAsBmp(bmp.c_str()), 0) << "nothing kept yet";
  EXPECT_GE(reader.DecodeFrameToKeptBitmap(0), 0);
  ASSERT_NE(reader.GetKeptBitmap(), nullptr);
  EXPECT_EQ(reader.SaveKeptBitmapAsBmp(bmp.c_str()), 1);
  {
    Gdiplus::Bitmap saved(std::wstring(bmp.begin(), bmp.end()).c_str());
    ASSERT_EQ(saved.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(saved.GetHeight(), 48u);
    EXPECT_EQ(RampFrameNumber(&saved), 1);
  }
  const std::string asJpeg = dir.File("given.jpg");
  EXPECT_EQ(reader.SaveBitmap(reader.GetKeptBitmap(), asJpeg.c_str(), 1), 1);
  EXPECT_GT(std::filesystem::file_size(asJpeg), 100u);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateCompatibleBitmap(dc, 100, 100);
  HGDIOBJ old = SelectObject(dc, canvas);
  const RECT into = {10, 10, 74, 58};
  EXPECT_EQ(reader.DrawBitmap(dc, nullptr, &into), 1);
  const COLORREF drawn = GetPixel(dc, 42, 34), outside = GetPixel(dc, 90, 90);
  EXPECT_NEAR(GetGValue(drawn), (40 + 4 - 16) * 255 / 219, 6);  // the ramp's second picture
  EXPECT_EQ(outside, RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);

  // Settings: a seek given in halves, the kept values and texts.
  EXPECT_EQ(reader.SeekHalves(1000, 0), 1);
  Gdiplus::Bitmap* later = nullptr;
  reader.GetFrame(0, &later, nullptr);
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(RampFrameNumber(later), 25);
  delete later;
  EXPECT_EQ(reader.GetStoredValue(0), 0);
  EXPECT_EQ(reader.GetStoredValue(2), 20000);
  reader.SetStoredValue(1, 7);
  reader.SetStoredValue(3, 9);
  EXPECT_EQ(reader.GetStoredValue(1), 7);
  EXPECT_EQ(reader.GetStoredValue(3), 0);
  reader.SetStreamIndex(1);
  EXPECT_EQ(reader.GetStreamIndex(), 1);
  EXPECT_STREQ(reader.GetPathBuffer(), path.c_str());
  std::string caller = "a text of the caller";
  const char* kept = reader.KeepText(2, caller.c_str());
  caller.assign("changed");
  EXPECT_STREQ(kept, "a text of the caller");
  EXPECT_EQ(reader.KeepText(3, "x"), nullptr);
  reader.Close();
}

TEST(MediaReaderInfo, WithoutAFileEverythingIsEmpty) {
  CMediaReader reader;
  EXPECT_EQ(reader.IsReady(), 0);
  EXPECT_EQ(reader.GetStreamCount(), 0);
  EXPECT_EQ(reader.GetFormatName(), nullptr);
  EXPECT_EQ(reader.IsFileEnded(), 1);
  EXPECT_EQ(reader.FirstVideoStream(), -1);
  EXPECT_EQ(reader.AudioStreamCount(), 0);
  EXPECT_EQ(reader.GetCodecName(0), nullptr);
  EXPECT_EQ(reader.GetWidth(0), -1);
  EXPECT_EQ(reader.FrameHoldsPicture(), 0);
  EXPECT_EQ(reader.GetFileSizeHalf(0), 0);
  EXPECT_EQ(reader.SeekHalves(10, 0), 0);
  TempDir dir;
  EXPECT_EQ(reader.SaveFrameAsJpeg(dir.File("none.jpg").c_str()), 0);
  EXPECT_EQ(reader.SaveKeptBitmapAsBmp(dir.File("none.bmp").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.jpg")));
  // A file that does not exist is not made by asking its size.
  CMediaReader missing;
  missing.Init("");
  EXPECT_EQ(missing.Open(dir.File("missing.avi").c_str()), 0);
  EXPECT_EQ(missing.GetFileSizeHalf(0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.avi")));
}

}  // namespace
