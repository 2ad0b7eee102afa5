// The kind of a media file from what it holds, whatever its name: sound alone in any container,
// still pictures of every picture format, moving pictures, an MP3's cover picture; the picture
// of a still image file in a format the picture codecs lack; and a picture turned and reduced.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManagerInternal.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/NamedPipe.h"
#include "tests/support/PngChunks.h"
#include "tests/support/TempFolder.h"

namespace {

class MediaKindTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadMediaLibraries(ToolFolder()); }
  TempFolder dir;

  // A file made from the sources (lavfi graphs) with the output options.
  std::string Make(const char* name, const std::vector<std::string>& sources, const std::vector<std::string>& options) {
    std::vector<std::string> args;
    for (const std::string& source : sources) args.insert(args.end(), {"-f", "lavfi", "-i", source});
    args.insert(args.end(), options.begin(), options.end());
    const std::string path = dir / name;
    EXPECT_TRUE(MakeMedia(dir.path(), args, path)) << name;
    return path;
  }
};

const std::string kTone = "sine=frequency=440:sample_rate=44100:duration=1";
const std::string kColour = "color=c=0xE02020:size=64x48";
const std::string kMoving = "testsrc=size=64x48:rate=10:duration=1";

TEST_F(MediaKindTest, AFilesKindIsWhatItHoldsWhateverItsName) {
  const std::string cover = Make("cover.png", {kColour}, {"-frames:v", "1"});
  const struct {
    const char* name;
    std::vector<std::string> sources;
    std::vector<std::string> options;
    int kind;
  } cases[] = {
      // Sound alone, in the containers players and recorders write.
      {"song.m4a", {kTone}, {"-c:a", "aac"}, kFileHoldsSound},
      {"song.flac", {kTone}, {"-c:a", "flac"}, kFileHoldsSound},
      {"song.ogg", {kTone}, {"-c:a", "libvorbis"}, kFileHoldsSound},
      {"song.opus", {kTone}, {"-c:a", "libopus"}, kFileHoldsSound},
      {"song.mka", {kTone}, {"-c:a", "mp2"}, kFileHoldsSound},
      {"sound only.mp4", {kTone}, {"-c:a", "aac"}, kFileHoldsSound},
      {"sound only.webm", {kTone}, {"-c:a", "libopus"}, kFileHoldsSound},
      {"tone.wav", {kTone}, {}, kFileHoldsSound},
      // Stills of every picture format, and under a name of another spelling.
      {"photo.jpeg", {kColour}, {"-frames:v", "1", "-pix_fmt", "yuvj420p"}, kFileHoldsPicture},
      {"PHOTO.JPG", {kColour}, {"-frames:v", "1", "-pix_fmt", "yuvj420p"}, kFileHoldsPicture},
      {"photo.webp", {kColour}, {"-frames:v", "1", "-c:v", "libwebp"}, kFileHoldsPicture},
      {"scan.tif", {kColour}, {"-frames:v", "1"}, kFileHoldsPicture},
      {"drawing.png", {kColour}, {"-frames:v", "1"}, kFileHoldsPicture},
      {"drawing.bmp", {kColour}, {"-frames:v", "1"}, kFileHoldsPicture},
      {"still.gif", {kColour}, {"-frames:v", "1"}, kFileHoldsPicture},
      // Moving pictures, also in a picture format.
      {"moving.gif", {kMoving}, {}, kFileHoldsVideo},
      {"moving.png", {kMoving}, {"-f", "apng"}, kFileHoldsVideo},
      {"motion jpeg.avi", {kMoving}, {"-c:v", "mjpeg"}, kFileHoldsVideo},
      {"clip.mp4", {kMoving, kTone}, {"-c:v", "mpeg4", "-c:a", "aac"}, kFileHoldsVideo},
      {"silent clip.mkv", {kMoving}, {"-c:v", "mpeg4"}, kFileHoldsVideo},
      // A still with sound is a video: its sound is kept.
      {"still with sound.mkv", {kColour, kTone}, {"-frames:v", "1", "-c:v", "png", "-c:a", "mp2"}, kFileHoldsVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, c.sources, c.options);
    int look = kFileNotLooked;
    EXPECT_EQ(GetFileMediaKind(path.c_str(), &look), c.kind);
    EXPECT_EQ(look, kFileOpened);
  }

  // An animated PNG of one frame, as animation programs and browsers save a sticker, is a still
  // like any PNG.
  const std::string sticker = dir.Write("sticker.png", pngchunks::OneFrameApng(TempFolder::Read(cover)));
  EXPECT_EQ(GetFileMediaKind(sticker.c_str()), kFileHoldsPicture);

  // An MP3 with its cover picture is sound: the cover is no picture stream, for its kind and for
  // its media information.
  const std::string mp3 = dir / "with cover.mp3";
  ASSERT_TRUE(MakeMedia(
      dir.path(),
      {"-f", "lavfi", "-i", kTone, "-i", cover, "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png"},
      mp3));
  EXPECT_EQ(GetFileMediaKind(mp3.c_str()), kFileHoldsSound);
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  GetMediaInfo(mp3.c_str(), &clip, &audio, &video);
  EXPECT_EQ(video.GetSize(), 0);
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_EQ(audio[0].sampleRate, 44100);
  EXPECT_NEAR(double(clip.sourceLength), 1000, 100);
}

TEST_F(MediaKindTest, FilesThatHoldNothingPlayableAreNoKind) {
  const std::string noise = dir.Write("noise.mp3", std::string(3000, '\x01'));
  const std::string empty = dir.Write("empty.mp4", "");
  const std::string text = dir.Write("notes.txt", "no picture and no sound here");
  // A video in a codec nothing here decodes (a screen recorder's own, say), with its sound: not a
  // sound file, but a file that cannot be read.
  const std::string unknownCodec = Make("screen recorder.avi", {kMoving, kTone},
                                        {"-c:v", "mpeg4", "-tag:v", "XXXX", "-strict", "-1", "-c:a", "pcm_s16le"});
  std::filesystem::create_directory(dir / "folder.mp4");
  const struct {
    std::string path;
    int look;
  } cases[] = {
      {noise, kFileNotOpened},        {empty, kFileNotOpened},
      {text, kFileNotOpened},         {dir / "missing.m4a", kFileNotLooked},
      {unknownCodec, kFileOpened},    {dir / "folder.mp4", kFileNotRegular},
      {"/dev/zero", kFileNotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int look = -1;
    EXPECT_EQ(GetFileMediaKind(c.path.c_str(), &look), kFileHoldsNothing);
    EXPECT_EQ(look, c.look);
  }
  // Own recordings are videos by their name.
  EXPECT_EQ(GetFileMediaKind((dir / "rec.DQZ").c_str()), kFileHoldsVideo);
}

// A pipe is no media file: the look into a file never waits on one, whether nobody writes into it
// (an open would wait) or a writer holds it open and writes nothing (a read would wait).
TEST_F(MediaKindTest, APipeIsNeverWaitedOn) {
  for (const NamedPipe::Writer writer : {NamedPipe::kNoWriter, NamedPipe::kSilentWriter}) {
    SCOPED_TRACE(writer == NamedPipe::kNoWriter ? "nobody writes" : "a writer writes nothing");
    NamedPipe pipe(dir / "clip.mp4", writer, std::chrono::seconds(60));
    ASSERT_TRUE(pipe.Made());
    int look = -1;
    EXPECT_EQ(GetFileMediaKind(pipe.Path().c_str(), &look), kFileHoldsNothing);
    EXPECT_EQ(look, kFileNotRegular);
    EXPECT_FALSE(pipe.LetGo()) << "the look waited on the pipe until it was let go";
  }
}

// A picture in a format the picture codecs read comes from them; one they lack (WebP) from the
// media libraries, at its size and in its colour; a file that is no picture gives none.
TEST_F(MediaKindTest, APicturesFileLoadsWhateverItsFormat) {
  const struct {
    const char* name;
    std::vector<std::string> codec;
  } cases[] = {{"photo.webp", {"-c:v", "libwebp"}}, {"photo.png", {}}, {"photo.jpeg", {}}, {"photo.tif", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options{"-frames:v", "1"};
    options.insert(options.end(), c.codec.begin(), c.codec.end());
    const std::string path = Make(c.name, {"color=c=0xE02020:size=80x60"}, options);
    std::unique_ptr<Gdiplus::Bitmap> picture(LoadPictureFile(path.c_str()));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 80u);
    EXPECT_EQ(picture->GetHeight(), 60u);
    Gdiplus::Color colour;
    ASSERT_EQ(picture->GetPixel(40, 30, &colour), Gdiplus::Ok);
    EXPECT_NEAR(colour.GetR(), 0xE0, 12);
    EXPECT_NEAR(colour.GetG(), 0x20, 12);
    EXPECT_NEAR(colour.GetB(), 0x20, 12);
  }
  EXPECT_EQ(LoadPictureFile(dir.Write("broken.webp", "RIFF but nothing more").c_str()), nullptr);
  EXPECT_EQ(LoadPictureFile((dir / "missing.png").c_str()), nullptr);
}

// A picture kept smaller is the average of the area each of its pixels covers, as it is shown:
// fine stripes become their mean, also where a new pixel covers parts of old ones and where the
// picture is turned on the way, and a transparent pixel's colour counts for nothing.
TEST(ShownPictureTest, AReducedPictureIsTheAverageOfWhatEachPixelCovers) {
  const auto grey = [](Gdiplus::Bitmap& b, int x, int y) {
    Gdiplus::Color c;
    EXPECT_EQ(b.GetPixel(x, y, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetR(), c.GetG());
    EXPECT_EQ(c.GetG(), c.GetB());
    return int(c.GetR());
  };
  // Black and white columns, 24 bits as a JPEG's picture.
  Gdiplus::Bitmap stripes(6, 2, Gdiplus::PixelFormat24bppRGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) stripes.SetPixel(x, y, x % 2 ? Gdiplus::Color(255, 255, 255) : Gdiplus::Color(0, 0, 0));
  const struct {
    int orientation, width, height;
    std::vector<int> greys;  // row by row
  } cases[] = {
      {1, 3, 1, {128, 128, 128}},     // each of two columns
      {1, 2, 1, {85, 170}},           // each of three: one white column, then two
      {1, 4, 1, {85, 85, 170, 170}},  // each of a column and a half
      {6, 1, 2, {85, 170}},           // turned a quarter: the stripes run across, the first on top
      {3, 2, 2, {170, 85, 170, 85}},  // turned half round: the last column first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.orientation) + ": " + std::to_string(c.width) + " x " + std::to_string(c.height));
    std::unique_ptr<Gdiplus::Bitmap> kept =
        ShownPicture(&stripes, PictureTurnOfOrientation(c.orientation), c.width, c.height);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetPixelFormat(), Gdiplus::PixelFormat24bppRGB);
    ASSERT_EQ(static_cast<int>(kept->GetWidth()), c.width);
    ASSERT_EQ(static_cast<int>(kept->GetHeight()), c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        EXPECT_NEAR(grey(*kept, x, y), c.greys[static_cast<size_t>(y * c.width + x)], 1) << x << ", " << y;
  }
  // An opaque red pixel beside a transparent green one: red, half covered.
  Gdiplus::Bitmap edge(2, 1, Gdiplus::PixelFormat32bppARGB);
  edge.SetPixel(0, 0, Gdiplus::Color(255, 255, 0, 0));
  edge.SetPixel(1, 0, Gdiplus::Color(0, 0, 255, 0));
  std::unique_ptr<Gdiplus::Bitmap> kept = ShownPicture(&edge, PictureTurn{}, 1, 1);
  ASSERT_TRUE(kept);
  Gdiplus::Color c;
  ASSERT_EQ(kept->GetPixel(0, 0, &c), Gdiplus::Ok);
  EXPECT_EQ(c.GetValue(), Gdiplus::Color::MakeARGB(128, 255, 0, 0));
  // Larger than shown, or empty: none.
  EXPECT_FALSE(ShownPicture(&stripes, PictureTurn{}, 7, 2));
  EXPECT_FALSE(ShownPicture(&stripes, PictureTurnOfOrientation(6), 6, 2));
  EXPECT_FALSE(ShownPicture(&stripes, PictureTurn{}, 0, 1));
}

}  // namespace
