// The report parsers on reports of the kinds the FFmpeg libraries print.
#include <gtest/gtest.h>

#include <cstring>

#include "ReUse/MediaManager/MediaManager.h"
#include "tests/support/TempFolder.h"

namespace {

// Checks two parsers that turn the text FFmpeg prints about a media file into a clip record and
// lists of audio and video streams. Each test writes a sample report to a temporary folder, passes
// the file's path to a parser and compares what was filled in. Times are expected in milliseconds.
// The codec kind sits in the first four bytes of a stream's byte field and is copied out as a
// 32-bit integer, which avoids an unaligned or wrongly typed read. The later tests feed in broken,
// missing and absurdly large values.
int CodecKind(const AudioStreamInfo& a) {
  int32_t kind;
  std::memcpy(&kind, a.bytes16, 4);
  return kind;
}

// A report of the current libraries: language tags, stream ids, colour ranges in parentheses.
const char* kModernReport =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\n"
    "  Metadata:\n"
    "    major_brand     : isom\n"
    "  Duration: 00:01:02.50, start: 0.040000, bitrate: 1334 kb/s\n"
    "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709, progressive), "
    "1280x720 [SAR 1:1 DAR 16:9], 1205 kb/s, 29.97 fps, 29.97 tbr, 30k tbn (default)\n"
    "  Stream #0:1[0x2](eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 128 kb/s (default)\n"
    "Output #0, image2, to 'x.dat':\n"
    "  Stream #0:0: Video: mjpeg, yuvj420p(pc, bt709, progressive), 320x240, q=2-31, 200 kb/s, 25 fps, 25 tbn\n"
    "  Stream #0:1: Audio: mp3, 22050 Hz, mono, s16p, 64 kb/s\n";

// A report of the older kind, with an aspect note in brackets and a 16-bit MP3 stream.
const char* kOlderReport =
    "Input #0, avi, from 'in.avi':\n"
    "  Duration: 00:00:10.00, start: 0.000000, bitrate: 900 kb/s\n"
    "    Stream #0:0: Video: mpeg4 (Simple Profile) (FMP4 / 0x34504D46), yuv420p, 640x480 [SAR 1:1 DAR 4:3], 25 "
    "tbr, 25 tbn, 25 tbc\n"
    "    Stream #0:1: Audio: mp3 (U[0][0][0] / 0x0055), 44100 Hz, stereo, s16, 128 kb/s\n"
    "Stream mapping:\n"
    "  Stream #0:0 -> #0:0 (mpeg4 -> mjpeg)\n";

// Has no video stream and no start time, and gives the channels as "1 channels" instead of a word
// such as stereo.
const char* kAudioOnlyReport =
    "Input #0, wav, from 'a.wav':\n"
    "  Duration: 00:03:00.00, bitrate: 705 kb/s\n"
    "  Stream #0:0: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 1 channels, s16, 705 kb/s\n";

// The size has to come from 1280x720 even though the codec tag before it, 0x31637661, also has
// digits on both sides of an x.
TEST(ReportParseTest, MediaInformationOfTheCurrentLibrariesReport) {
  TempFolder dir;
  std::string report = dir.Write("r.dat", kModernReport);
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  ParseMediaInfoText(report.c_str(), &clip, &audio, &video);
  // 0.040000 seconds is 40 ms; likewise 00:01:02.50 is 62.5 seconds, so 62500.
  EXPECT_EQ(clip.start, 40);
  EXPECT_EQ(clip.sourceLength, 62500);
  EXPECT_EQ(clip.timelineLength, 62500);
  // ASSERT ends the test here on a wrong count, before video[0] is read from an empty list.
  ASSERT_EQ(video.GetSize(), 1);
  EXPECT_EQ(video[0].width, 1280);
  EXPECT_EQ(video[0].height, 720);
  EXPECT_FLOAT_EQ(video[0].frameRate, 29.97f);
  EXPECT_EQ(video[0].streamIndex, 0);
  ASSERT_EQ(audio.GetSize(), 1);  // the output's streams are not the input's
  EXPECT_EQ(audio[0].sampleRate, 48000);
  EXPECT_EQ(audio[0].channels, 2);
  EXPECT_EQ(audio[0].bitsPerSample, 0);  // floating point
  // 2 stands for AAC here; the MP3 stream of the older report gives 1.
  EXPECT_EQ(CodecKind(audio[0]), 2);
  // The index is the stream's number in the input (#0:1), not its place in the audio list, which
  // is 0.
  EXPECT_EQ(audio[0].streamIndex, 1);
}

TEST(ReportParseTest, MediaInformationOfAnOlderReport) {
  TempFolder dir;
  std::string report = dir.Write("r.dat", kOlderReport);
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  ParseMediaInfoText(report.c_str(), &clip, &audio, &video);
  EXPECT_EQ(clip.sourceLength, 10000);
  ASSERT_EQ(video.GetSize(), 1);
  EXPECT_EQ(video[0].width, 640);
  EXPECT_EQ(video[0].height, 480);
  // This report has no fps entry, so the rate comes from "25 tbr".
  EXPECT_FLOAT_EQ(video[0].frameRate, 25.0f);
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_EQ(audio[0].bitsPerSample, 16);
  EXPECT_EQ(CodecKind(audio[0]), 1);
}

TEST(ReportParseTest, AnAudioOnlyReport) {
  TempFolder dir;
  std::string report = dir.Write("r.dat", kAudioOnlyReport);
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  ParseMediaInfoText(report.c_str(), &clip, &audio, &video);
  EXPECT_EQ(clip.sourceLength, 180000);
  EXPECT_EQ(clip.start, 0);  // no start given
  // ParseMediaInfoText lists no audio stream when the report has no video, though it still reads
  // the duration.
  EXPECT_EQ(audio.GetSize(), 0);
  EXPECT_EQ(video.GetSize(), 0);

  // A fresh record, so the length checked below can only come from ParseAudioInfoText.
  MediaClipInfo audioClip;
  ParseAudioInfoText(report.c_str(), &audioClip, &audio);
  EXPECT_EQ(audioClip.sourceLength, 180000);
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_EQ(audio[0].sampleRate, 44100);
  EXPECT_EQ(audio[0].channels, 1);
  EXPECT_EQ(audio[0].bitsPerSample, 16);
  EXPECT_EQ(audio[0].streamIndex, 0);
}

TEST(ReportParseTest, ReportsWithoutADurationOrWithShortLinesFillNothingOrWhatTheyHold) {
  TempFolder dir;
  const char* cases[] = {
      "",
      "ffmpeg: not found\n",
      "  Duration: N/A, start: 0.000000, bitrate: N/A\n  Stream #0:0: Video: h264\n  Stream #0:1: Audio: mp3\n",
      "  Duration: 00:00:01.00, start: 0.000000, bitrate: 1 kb/s\n  Stream #0:0(eng): Video: , , ,\n",
      "  Duration: 00:00:01.00\n  Stream #0:0: Video: h264, yuv420p, 3x",
  };
  for (const char* text : cases) {
    std::string report = dir.Write("r.dat", text);
    MediaClipInfo clip;
    // A marker value: both parsers run on this record, and it must still be 5 afterwards if the
    // text has no duration line.
    clip.start = 5;
    CArray<AudioStreamInfo> audio;
    CArray<VideoStreamInfo> video;
    ParseMediaInfoText(report.c_str(), &clip, &audio, &video);
    ParseAudioInfoText(report.c_str(), &clip, &audio);
    // No entry at all passes, and so does an entry without a size. The last text breaks off after
    // "3x", and the width must then stay 0, not become 3.
    for (int i = 0; i < video.GetSize(); ++i) EXPECT_EQ(video[i].width, 0) << text;
    // Holds for the first two texts only; "Duration: N/A" counts as a duration line, so start is
    // not checked there.
    if (std::strstr(text, "Duration: ") == nullptr) {
      EXPECT_EQ(clip.start, 5) << text;
    }
  }
  // A file that does not exist, with null for every output: the call just has to return.
  ParseMediaInfoText((dir / "missing.dat").c_str(), nullptr, nullptr, nullptr);
}

// The hours exceed what 64 bits can hold, and 1e300 fits a double but no integer type; converting
// such a double to an integer is undefined in C++. Both times must come out as 0.
TEST(ReportParseTest, TimesBeyondAnyLengthAreNoTimes) {
  TempFolder dir;
  std::string report = dir.Write("r.dat",
                                 "  Duration: 99999999999999999999:00:00.00, start: 1e300, bitrate: 1 kb/s\n"
                                 "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr\n"
                                 "  Stream #0:1: Audio: mp3, 44100 Hz, stereo, s16p, 128 kb/s\n");
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> video;
  ParseMediaInfoText(report.c_str(), &clip, &audio, &video);
  EXPECT_EQ(clip.start, 0);
  EXPECT_EQ(clip.sourceLength, 0);
  ASSERT_EQ(video.GetSize(), 1);  // the streams are read all the same
  EXPECT_EQ(video[0].width, 320);
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_EQ(audio[0].sampleRate, 44100);
}

}  // namespace
