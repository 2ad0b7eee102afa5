// Media information, frames and thumbnails of generated files of every container, of recordings'
// extensions, and of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "MediaFixtures.h"
#include "ReUse/AVI/AVIFileManager.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "platform/gdiplus/gdiplus.h"
#include "tests/support/LibavChapters.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/ProcessReads.h"
#include "tests/support/TempFolder.h"

namespace {

struct ContainerCase {
  const char* name;
  std::vector<std::string> codecs;
  const char* format;  // the container's short name
  bool hasAudio;
  int videoIndex;  // the demuxer's order of the streams
};

class MediaInfoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadMediaLibraries(ToolFolder()); }
  TempFolder dir;
};

TEST_F(MediaInfoTest, EveryContainerGivesItsStreamsAndDuration) {
  const ContainerCase cases[] = {
      {"c.avi", {"-vcodec", "mpeg4", "-acodec", "pcm_s16le"}, "avi", true, 0},
      {"c.mp4", {"-vcodec", "mpeg4", "-acodec", "aac"}, "mov,mp4,m4a,3gp,3g2,mj2", true, 0},
      {"c.mkv", {"-vcodec", "mpeg4", "-acodec", "mp2"}, "matroska,webm", true, 0},
      {"c.flv", {"-vcodec", "flv", "-acodec", "mp3"}, "flv", true, 1},
      {"c.mpg", {"-vcodec", "mpeg1video", "-acodec", "mp2"}, "mpeg", true, 0},
      {"c.mov", {"-vcodec", "mjpeg", "-an"}, "mov,mp4,m4a,3gp,3g2,mj2", false, 0},
  };
  for (const ContainerCase& c : cases) {
    std::string path = dir / c.name;
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=2",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"};
    args.insert(args.end(), c.codecs.begin(), c.codecs.end());
    ASSERT_TRUE(MakeMedia(dir.path(), args, path)) << c.name;
    MediaClipInfo clip;
    CArray<AudioStreamInfo> audio;
    CArray<VideoStreamInfo> video;
    GetMediaInfo(path.c_str(), &clip, &audio, &video);
    EXPECT_NEAR(double(clip.sourceLength), 2000, 120) << c.name;
    EXPECT_EQ(clip.timelineLength, clip.sourceLength) << c.name;
    EXPECT_STREQ(std::string(clip.formatName).c_str(), std::string(c.format).substr(0, 19).c_str()) << c.name;
    ASSERT_EQ(video.GetSize(), 1) << c.name;
    EXPECT_EQ(video[0].width, 96) << c.name;
    EXPECT_EQ(video[0].height, 64) << c.name;
    EXPECT_NEAR(video[0].frameRate, 25.0, 0.01) << c.name;
    EXPECT_NEAR(video[0].durationMs, 2000, 120) << c.name;
    EXPECT_EQ(video[0].streamIndex, c.videoIndex) << c.name;
    ASSERT_EQ(audio.GetSize(), c.hasAudio ? 1 : 0) << c.name;
    if (c.hasAudio) {
      EXPECT_EQ(audio[0].sampleRate, 44100) << c.name;
      EXPECT_EQ(audio[0].channels, 1) << c.name;
      EXPECT_EQ(audio[0].bitsPerSample, 8) << c.name;
      EXPECT_EQ(audio[0].streamIndex, 1 - c.videoIndex) << c.name;
      EXPECT_NEAR(audio[0].durationSeconds, 2000.0f, 120.0f) << c.name;  // milliseconds here
    }
    EXPECT_NEAR(double(GetMediaDuration(path.c_str())), 2000, 120) << c.name;

    // The first picture, wherever the file keeps its picture stream.
    std::unique_ptr<Gdiplus::Bitmap> first(GetPictureAtTime(path.c_str(), 0));
    ASSERT_NE(first, nullptr) << c.name;
    EXPECT_EQ(first->GetWidth(), 96u) << c.name;

    Gdiplus::Bitmap* thumb = GetThumbnailAtTime(path.c_str(), 0, 0);
    ASSERT_NE(thumb, nullptr) << c.name;
    EXPECT_EQ(thumb->GetWidth(), 60u);
    EXPECT_EQ(thumb->GetHeight(), 60u);
    delete thumb;
  }
}

// Files as cameras and other programs write them carry streams besides the picture and the sound:
// a timecode track, a chapter track, an attached font. The file gives its picture and its sound
// all the same.
TEST_F(MediaInfoTest, StreamsBesidesThePictureAndTheSoundDoNotStopTheFile) {
  const std::string font = dir.Write("font.ttf", std::string(4096, '\x5A'));
  const struct {
    const char* name;
    std::vector<std::string> extra;  // further output options
    bool chapters;                   // a copy with a chapter track is read
  } cases[] = {
      {"timecode.mov", {"-timecode", "01:00:00:00"}, false},
      {"chapters.mp4", {}, true},
      {"font.mkv", {"-attach", font, "-metadata:s:t", "mimetype=application/x-truetype-font"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=2",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    for (const char* a : {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}) args.push_back(a);
    ASSERT_TRUE(MakeMedia(dir.path(), args, path));
    if (c.chapters) {
      const std::string plain = path;
      path = dir / (std::string("with ") + c.name);
      ASSERT_TRUE(CopyWithChapters(plain, path, {{0, 1, "One"}, {1, 2, "Two"}}));
    }
    ASSERT_EQ(ProbeWithLibav(path).size(), 3u) << "the file was not made with its extra stream";

    MediaClipInfo clip;
    CArray<AudioStreamInfo> audio;
    CArray<VideoStreamInfo> video;
    GetMediaInfo(path.c_str(), &clip, &audio, &video);
    EXPECT_NEAR(double(clip.sourceLength), 2000, 120);
    ASSERT_EQ(video.GetSize(), 1);
    EXPECT_EQ(video[0].width, 96);
    ASSERT_EQ(audio.GetSize(), 1);
    EXPECT_EQ(audio[0].sampleRate, 44100);
    EXPECT_NEAR(double(GetMediaDuration(path.c_str())), 2000, 120);
    std::unique_ptr<Gdiplus::Bitmap> thumb(GetThumbnailAtTime(path.c_str(), video[0].streamIndex, 0));
    EXPECT_NE(thumb, nullptr);
    std::unique_ptr<Gdiplus::Bitmap> later(GetFrameAtTime(path.c_str(), nullptr, video[0].streamIndex, 1500));
    EXPECT_NE(later, nullptr);
  }
}

TEST_F(MediaInfoTest, AudioInformationInSecondsAndTheAviWritersFiles) {
  std::string tone = dir / "tone.wav";
  ASSERT_TRUE(MakeTone(dir.path(), tone, 3));
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  GetAudioInfo(tone.c_str(), &clip, &audio);
  EXPECT_EQ(clip.sourceLength, 3000);
  EXPECT_EQ(clip.formatName[0], 0);  // not written here
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_FLOAT_EQ(audio[0].durationSeconds, 3.0f);
  EXPECT_EQ(audio[0].streamIndex, 0);
  CArray<AudioStreamInfo> inMs;
  CArray<VideoStreamInfo> none;
  GetMediaInfo(tone.c_str(), &clip, &inMs, &none);
  ASSERT_EQ(inMs.GetSize(), 1);
  EXPECT_NEAR(inMs[0].durationSeconds, 3000.0f, 1.0f);
  EXPECT_STREQ(clip.formatName, "wav");

  // A file of the system's own AVI writer.
  std::string avi = dir / "writer.avi";
  AviWriter* writer = OpenAviWriter(avi.c_str(), 40, nullptr);
  AVICOMPRESSOPTIONS options{};
  GetDefaultAviCompressOptions("msvc", &options);
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 128, 96, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::memset(bits, 0x80, 128 * 96 * 3);
  SetAviWriterCompression(writer, dib, &options, false, nullptr);
  for (int i = 0; i < 50; ++i) AddAviWriterFrame(writer, dib);
  DeleteObject(dib);
  CloseAviWriter(writer);
  CArray<VideoStreamInfo> video;
  GetMediaInfo(avi.c_str(), &clip, &inMs, &video);
  ASSERT_EQ(video.GetSize(), 1);
  EXPECT_EQ(video[0].width, 128);
  EXPECT_EQ(clip.sourceLength, 2000);
  Gdiplus::Bitmap* frame = GetFrameAtTime(avi.c_str(), nullptr, 0, 1000);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 128u);
  delete frame;

  // Through an open reader, which stays open behind the frame.
  CMediaReader reader;
  ASSERT_EQ(reader.Open(avi.c_str()), 1);
  for (int64_t t : {0, 1500, 500}) {
    Gdiplus::Bitmap* f = GetFrameAtTime(avi.c_str(), &reader, 0, t);
    ASSERT_NE(f, nullptr) << t;
    delete f;
  }
  reader.Close();
}

// A file of sound alone lasts as long as the sound its decoder gives: an MP3's encoder delay and
// padding, which its container's duration counts, are not part of it, so clips of it follow one
// another without a gap.
TEST_F(MediaInfoTest, ASoundFileLastsAsLongAsItsSound) {
  const std::string mp3 = dir / "tone.mp3";
  ASSERT_TRUE(MakeMedia(dir.path(),
                        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2", "-c:a",
                         "libmp3lame", "-b:a", "128k"},
                        mp3));
  const std::vector<ProbedStream> streams = ProbeWithLibav(mp3);
  ASSERT_EQ(streams.size(), 1u);
  const int64_t soundMs = int64_t(streams[0].decodedFrames) * 1000 / streams[0].sampleRate;
  RecordProperty("decoded samples", streams[0].decodedFrames);
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  GetAudioInfo(mp3.c_str(), &clip, &audio);
  EXPECT_EQ(clip.sourceLength, soundMs);
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_NEAR(audio[0].durationSeconds, soundMs / 1000.0, 0.0005);
  CArray<AudioStreamInfo> inMs;
  CArray<VideoStreamInfo> none;
  GetMediaInfo(mp3.c_str(), &clip, &inMs, &none);
  EXPECT_EQ(clip.sourceLength, soundMs);
  ASSERT_EQ(inMs.GetSize(), 1);
  EXPECT_NEAR(inMs[0].durationSeconds, double(soundMs), 0.5);  // milliseconds here
}

// A file with two sound tracks lists its default one first (the one the libraries choose: here the
// second, of the higher bitrate, as neither is marked), each with its own stream index; the file
// keeps its picture's length.
TEST_F(MediaInfoTest, TheDefaultSoundTrackComesFirst) {
  const std::string ts = dir / "two tracks.ts";
  ASSERT_TRUE(MakeMedia(dir.path(), {"-f",     "lavfi", "-i",      "testsrc=size=96x64:rate=25:duration=2",
                                     "-f",     "lavfi", "-i",      "sine=frequency=440:sample_rate=44100:duration=2",
                                     "-f",     "lavfi", "-i",      "sine=frequency=1250:sample_rate=44100:duration=2",
                                     "-map",   "0:v",   "-map",    "1:a",
                                     "-map",   "2:a",   "-c:v",    "mpeg2video",
                                     "-c:a",   "mp2",   "-ac:a:0", "2",
                                     "-b:a:0", "64k",   "-ac:a:1", "1",
                                     "-b:a:1", "192k"},
                        ts));
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  GetMediaInfo(ts.c_str(), &clip, &audio, &video);
  EXPECT_NEAR(double(clip.sourceLength), 2000, 120);
  ASSERT_EQ(audio.GetSize(), 2);
  EXPECT_EQ(audio[0].streamIndex, 2);
  EXPECT_EQ(audio[0].channels, 1);
  EXPECT_EQ(audio[1].streamIndex, 1);
  EXPECT_EQ(audio[1].channels, 2);
  CArray<AudioStreamInfo> sounds;
  GetAudioInfo(ts.c_str(), &clip, &sounds);
  ASSERT_EQ(sounds.GetSize(), 2);
  EXPECT_EQ(sounds[0].streamIndex, 2);
}

TEST_F(MediaInfoTest, MissingAndDamagedFilesFillNothing) {
  std::string good = dir / "good.avi";
  ASSERT_TRUE(MakeVideoWithSound(dir.path(), good, 1));
  std::string bytes = TempFolder::Read(good);
  const std::pair<const char*, std::string> cases[] = {
      {"missing.avi", ""},
      {"empty.mp4", ""},
      {"text.avi", "not a media file at all"},
      {"cut.avi", bytes.substr(0, 300)},
  };
  for (auto& [name, content] : cases) {
    std::string path = std::string(name) == "missing.avi" ? dir / name : dir.Write(name, content);
    MediaClipInfo clip;
    clip.start = 77;
    CArray<AudioStreamInfo> audio;
    CArray<VideoStreamInfo> video;
    GetMediaInfo(path.c_str(), &clip, &audio, &video);
    GetAudioInfo(path.c_str(), &clip, &audio);
    if (std::string(name) != "cut.avi") {
      EXPECT_EQ(clip.start, 77) << name;
      EXPECT_EQ(audio.GetSize() + video.GetSize(), 0) << name;
      EXPECT_EQ(GetMediaDuration(path.c_str()), 0) << name;
    }
    delete GetFrameAtTime(path.c_str(), nullptr, 0, 0);
    delete GetThumbnailAtTime(path.c_str(), 0, 0);
  }
  EXPECT_EQ(GetFrameAtTime((dir / "missing.avi").c_str(), nullptr, 0, 0), nullptr);
  // A time past the end gives no frame.
  EXPECT_EQ(GetFrameAtTime(good.c_str(), nullptr, 0, 60000), nullptr);
}

// A video whose pictures never decode (a damaged recording, its picture bytes gone) is described
// from what its head and its first packets tell, as the look into its kind reads it: the
// description does not read the file to its end looking for a picture. So a clip dropped on the
// timeline, previewed or shown in the Properties box comes at once, however long the file. A
// picture codec of stills (Motion JPEG) is looked at only as far as its second picture.
TEST_F(MediaInfoTest, AVideoWhosePicturesNeverDecodeIsDescribedFromItsHead) {
  for (const BlankPicturesCase& c : kBlankPicturesCases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeAviWithBlankPictures(dir.path(), c.name, c.codec, 320, 240, 10, 60, 2);
    ASSERT_FALSE(path.empty()) << "the damaged file was not made, or a picture of it decodes";
    const int64_t size = static_cast<int64_t>(std::filesystem::file_size(path));

    MediaClipInfo clip;
    CArray<AudioStreamInfo> audio;
    CArray<VideoStreamInfo> video;
    const int64_t before = BytesReadSoFar();
    ASSERT_GE(before, 0);
    GetMediaInfo(path.c_str(), &clip, &audio, &video);
    const int64_t read = BytesReadSoFar() - before;
    EXPECT_LT(read, size / 4) << "the description read " << read << " bytes of " << size;
    // What the file's head tells is all there.
    ASSERT_EQ(video.GetSize(), 1);
    EXPECT_EQ(video[0].width, 320);
    EXPECT_EQ(video[0].height, 240);
    EXPECT_NEAR(double(clip.sourceLength), 60000, 200);
    EXPECT_EQ(audio.GetSize(), 1);
  }
}

// The thumbnail is the picture the frame call gives at the same time (the first that is not black),
// reduced to 60 x 60: within a few levels of that picture stretched by the drawing library.
TEST_F(MediaInfoTest, ThumbnailIsTheFramesPictureReduced) {
  std::string path = dir / "intro.mkv";
  // Five black frames, then a horizontal ramp over a vertical one.
  ASSERT_TRUE(MakeMedia(
      dir.path(),
      {"-f", "lavfi", "-i", "nullsrc=s=160x120:r=25:d=1,format=yuv420p", "-vf",
       "geq=lum=if(lt(N\\,5)\\,16\\,32+X+Y/2):cb=if(lt(N\\,5)\\,128\\,128+Y/4):cr=if(lt(N\\,5)\\,128\\,160-X/8)",
       "-c:v", "ffv1"},
      path));
  for (int64_t timeMs : {0, 400}) {
    std::unique_ptr<Gdiplus::Bitmap> frame(GetFrameAtTime(path.c_str(), nullptr, 0, timeMs));
    std::unique_ptr<Gdiplus::Bitmap> thumb(GetThumbnailAtTime(path.c_str(), 0, timeMs));
    ASSERT_TRUE(frame && thumb) << timeMs;
    std::unique_ptr<Gdiplus::Image> stretched(frame->GetThumbnailImage(60, 60));
    auto* expected = dynamic_cast<Gdiplus::Bitmap*>(stretched.get());
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(thumb->GetWidth(), 60u);
    ASSERT_EQ(thumb->GetHeight(), 60u);
    int worst = 0;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 60; x++) {
        Gdiplus::Color a, b;
        thumb->GetPixel(x, y, &a);
        expected->GetPixel(x, y, &b);
        worst = std::max(
            {worst, std::abs(a.GetR() - b.GetR()), std::abs(a.GetG() - b.GetG()), std::abs(a.GetB() - b.GetB())});
        ASSERT_EQ(a.GetA(), 255);
      }
    EXPECT_LE(worst, 6) << timeMs;
    // Not black: the black intro is passed over.
    Gdiplus::Color corner;
    thumb->GetPixel(59, 59, &corner);
    EXPECT_GT(corner.GetG() + corner.GetR() + corner.GetB(), 100) << timeMs;
  }
}

TEST_F(MediaInfoTest, RecordingsAreKnownByTheirExtension) {
  // A recording that cannot be read: no frame, no streams, the extension as its format name.
  std::string rec = dir.Write("clip.avi.DQZ", "not a recording");
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  GetRecordingMediaInfo(rec.c_str(), &clip, &audio, &video);
  EXPECT_STREQ(clip.formatName, "DQZ");
  EXPECT_EQ(clip.sourceLength, 0);
  EXPECT_EQ(video.GetSize(), 0);
  EXPECT_EQ(GetFrameAtTime(rec.c_str(), nullptr, 0, 0), nullptr);
  EXPECT_EQ(GetThumbnailAtTime(rec.c_str(), 0, 0), nullptr);
  EXPECT_EQ(g_progressPercent.load(), 80);
  // A file whose last extension is an ordinary one is read as media.
  std::string media = dir / "clip.dqz.avi";
  ASSERT_TRUE(MakeVideoWithSound(dir.path(), media, 1));
  Gdiplus::Bitmap* frame = GetFrameAtTime(media.c_str(), nullptr, 0, 0);
  ASSERT_NE(frame, nullptr);
  delete frame;
}

TEST(MediaExtensionTest, VideoFileExtensions) {
  const std::pair<const char*, int> cases[] = {
      {"a.avi", 1}, {"B.MP4", 1}, {"c.Mov", 1}, {"x.3gp", 1}, {"y.swf", 1}, {"f.flv", 1},
      {"m.mpg", 1}, {"a.mkv", 0}, {"avi", 0},   {"name.", 0}, {".avi", 0},  {"a.avi.txt", 0},
  };
  for (auto& [name, expected] : cases) EXPECT_EQ(IsVideoFileExtension(name), expected) << name;
}

}  // namespace
