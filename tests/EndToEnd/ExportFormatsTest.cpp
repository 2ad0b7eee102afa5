// Export through the output wizard to each file format it offers: the basic project (a video with
// sound, a picture, an MP3 and a WAV) is built as a user builds it, and each output is reopened with
// libavformat: its length and frame count are the project's, its pictures are the project's at
// their times, and its sound is there. The formats are split into groups, one editor start each,
// so the groups run side by side.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Projects.h"
#include "tests/EndToEnd/kit/Recordings.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/WorkFiles.h"

namespace {

// One format of the file page, with choices of its lists that suit it: a small picture, and the
// lowest frame rate its encoder takes.
struct Format {
  std::string extension;
  int width = 0, height = 0;  // 0: a sound format
  double fps = 0;
};

struct FormatGroup {
  const char* name;
  std::vector<Format> formats;
};

// The group's name in the test's name and messages.
void PrintTo(const FormatGroup& group, std::ostream* out) { *out << group.name; }

class Formats : public ::testing::TestWithParam<FormatGroup> {};

void CheckVideoOutput(const std::string& path, const Format& format, double seconds) {
  const MediaFacts facts = ReadMediaFacts(path);
  ASSERT_TRUE(facts.opened) << path;
  ASSERT_TRUE(facts.hasVideo) << path;
  EXPECT_EQ(facts.width, format.width);
  EXPECT_EQ(facts.height, format.height);
  // As long as the project, one picture for each frame of it.
  EXPECT_NEAR(facts.videoSeconds, seconds, 0.25) << path;
  EXPECT_NEAR(facts.videoFrames, seconds * format.fps, 2.5) << path;
  if (facts.duration > 0) {
    EXPECT_NEAR(facts.duration, seconds, 0.35) << path;
  }
  // The video's picture first, then the still picture.
  const RgbPicture early = ReadPictureAt(path, 1.0), late = ReadPictureAt(path, 4.5);
  ASSERT_FALSE(early.empty());
  ASSERT_FALSE(late.empty());
  const auto middle = [](const RgbPicture& p) {
    return p.Mean(p.width / 4, p.height / 4, 3 * p.width / 4, 3 * p.height / 4);
  };
  EXPECT_LE(ColourDistance(middle(early), e2e::kVideoColour), 40) << path << std::hex << " at 1 s: " << middle(early);
  EXPECT_LE(ColourDistance(middle(late), e2e::kPictureColour), 40) << path << std::hex << " at 4.5 s: " << middle(late);
  // Sound.
  ASSERT_TRUE(facts.hasAudio) << path;
  EXPECT_GT(facts.AudioSeconds(), 5.0) << path;
  const PcmSound sound = ReadSound(path);
  EXPECT_GT(sound.Rms(0.2, 1.8), 0.02) << path << ": the video's sound";
}

void CheckSoundOutput(const std::string& path, double seconds) {
  const MediaFacts facts = ReadMediaFacts(path);
  ASSERT_TRUE(facts.opened) << path;
  ASSERT_TRUE(facts.hasAudio) << path;
  EXPECT_NEAR(facts.AudioSeconds(), seconds, 0.4) << path;
  const PcmSound sound = ReadSound(path);
  EXPECT_GT(sound.Rms(0.2, 1.8), 0.02) << path << ": the video's sound";
}

TEST_P(Formats, EveryOutputIsTheProject) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildBasicProject(editor, media);
  const double seconds = editor.ProjectDuration() / 1000.0;
  ASSERT_NEAR(seconds, 7.0, 0.15);

  for (const Format& format : GetParam().formats) {
    SCOPED_TRACE(format.extension);
    const std::string name = "export" + format.extension.substr(1);
    e2e::ExportChoice choice{.format = format.extension, .name = name};
    choice.resolution = format.width ? std::to_string(format.width) + "*" + std::to_string(format.height) : "";
    choice.frameRate = format.fps > 0 ? std::to_string(static_cast<int>(format.fps)) + " fps" : "";
    const e2e::ExportResult out = editor.Export(choice);
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    EXPECT_EQ(out.outputPath, e2e::ProgramCopyRoot() + "/Output/" + name + format.extension);
    if (format.width == 0)
      CheckSoundOutput(out.outputPath, seconds);
    else
      CheckVideoOutput(out.outputPath, format, seconds);
  }
}

// The system's own recording format, which the production makes when the output is named so (no
// profile of the wizard offers it): read back with the system's own reader. A file the user keeps
// beside it, named as the recording with ".saving", stays as it was.
TEST(EndToEndExportOwnFormat, TheRecordingIsTheProject) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const e2e::BasicMedia media = e2e::MakeBasicMedia(maker);
  ASSERT_TRUE(media.Made());
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  e2e::BuildBasicProject(editor, media);
  const double seconds = editor.ProjectDuration() / 1000.0;

  const std::string path = e2e::ProgramCopyRoot() + "/Output/recording.dqz";
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::filesystem::create_directories(folder);
  const std::string usersBytes = "the user's notes on the recording";
  std::ofstream(folder / "recording.dqz.saving", std::ios::binary) << usersBytes;
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.format = ".mp4", .frameRate = "10 fps", .ownFormatPath = path});
  EXPECT_EQ(out.outputPath, path);
  ASSERT_TRUE(out.Made()) << out.status << " / " << out.boxText;
  // The output folder holds the recording and the user's file as it was: nothing written beside
  // the recording stays.
  EXPECT_EQ(testkit::NamesIn(folder), (std::set<std::string>{"recording.dqz", "recording.dqz.saving"}));
  std::ifstream kept(folder / "recording.dqz.saving", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), usersBytes);
  const e2e::RecordingFacts facts = e2e::ReadRecordingFacts(path);
  ASSERT_TRUE(facts.opened);
  EXPECT_EQ(facts.width, 320);
  EXPECT_EQ(facts.height, 240);
  EXPECT_NEAR(facts.frames, seconds * 10, 2.5);
  EXPECT_NEAR(facts.seconds, seconds, 0.25);
  EXPECT_TRUE(facts.hasAudio);
  EXPECT_NEAR(facts.audioSeconds, seconds, 0.5);
}

// One format of the wizard with a bitrate of each of its lists, and whether its container takes
// the pictures as the production encoded them (the merge then copies them into the output;
// otherwise it encodes them again). A sound format has no video bitrate; a format whose sound
// encoder keeps a rate of its own (PCM) has no sound bitrate.
struct RateCase {
  Format format;
  const char* bitrate;
  bool picturesCopied;
  const char* soundBitrate;
};

struct RateGroup {
  const char* name;
  std::vector<RateCase> cases;
};

void PrintTo(const RateGroup& group, std::ostream* out) { *out << group.name; }

class Bitrates : public ::testing::TestWithParam<RateGroup> {};

// The exported video stream has the bitrate the user chose, on noise that changes every frame: no
// encoder can make it small, so the rate is filled, and over 12 s the encoders' rate control has
// settled (their first seconds run over the rate; 10 s still leave one up to 13 % above it). Where
// the container takes the pictures as the production encoded them, the stream holds exactly those
// pictures: its packets are those of the picture-only file the production wrote before its sound
// was merged. Where it does not, only the bitrate is asked of it. The exported sound stream has
// the sound bitrate the user chose, on noise too (each encoder keeps within 1 % of it over the
// 12 s; 5 % is allowed).
TEST_P(Bitrates, EveryFormatHasTheChosenBitratesAndThePicturesAsEncoded) {
  const double seconds = 12;
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video =
      maker.Video("noise.mp4", e2e::VideoSpec{.seconds = seconds, .noisy = true, .noisySound = true});
  ASSERT_FALSE(video.empty()) << maker.LastLog();
  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);
  ASSERT_NEAR(static_cast<double>(editor.ProjectDuration()), seconds * 1000, 150.0);

  const auto streamOf = [](const std::vector<ProbedStream>& streams, const char* type) {
    for (const ProbedStream& s : streams)
      if (s.type == type) return s;
    return ProbedStream();
  };
  for (const auto& [format, bitrate, picturesCopied, soundBitrate] : GetParam().cases) {
    const bool hasVideo = format.width > 0;
    SCOPED_TRACE(format.extension + (!hasVideo        ? " (sound)"
                                     : picturesCopied ? " (pictures copied)"
                                                      : " (pictures encoded again)"));
    const std::string name = "rate" + format.extension.substr(1);
    const std::string pictures = e2e::ProgramCopyRoot() + "/UserFiles/pictures" + format.extension;
    e2e::ExportChoice choice{.format = format.extension, .name = name};
    choice.resolution = hasVideo ? std::to_string(format.width) + "*" + std::to_string(format.height) : "";
    choice.frameRate = hasVideo ? std::to_string(static_cast<int>(format.fps)) + " fps" : "";
    choice.videoBitrate = bitrate;
    choice.soundBitrate = soundBitrate;
    if (hasVideo) choice.keepPicturesAt = pictures;
    const e2e::ExportResult out = editor.Export(choice);
    ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
    const std::vector<ProbedStream> streams = ProbeWithLibav(out.outputPath);
    if (*soundBitrate) {
      ASSERT_EQ(out.soundBitrate, std::stoi(soundBitrate));
      const ProbedStream sound = streamOf(streams, "audio");
      ASSERT_GT(sound.seconds, seconds - 1) << out.outputPath;
      EXPECT_NEAR(sound.BitsPerSecond() / 1000, out.soundBitrate, out.soundBitrate * 0.05)
          << out.outputPath << ": " << sound.bytes << " bytes of sound in " << sound.seconds << " s";
    }
    if (!hasVideo) continue;
    ASSERT_EQ(out.videoBitrate, std::stoi(bitrate));
    const ProbedStream made = streamOf(streams, "video");
    ASSERT_GT(made.packets, seconds * format.fps / 2) << out.outputPath;
    EXPECT_NEAR(made.BitsPerSecond() / 1000, out.videoBitrate, out.videoBitrate * 0.15)
        << out.outputPath << ": " << made.bytes << " bytes in " << made.seconds << " s";
    if (picturesCopied) {
      const ProbedStream written = streamOf(ProbeWithLibav(pictures), "video");
      ASSERT_GT(written.packets, seconds * format.fps / 2) << pictures;
      EXPECT_TRUE(made.packetDigests == written.packetDigests)
          << made.packets << " packets in the output, " << written.packets << " written";
    }
    std::filesystem::remove(pictures);
  }
}

// Every container of the wizard takes the pictures as they were encoded. The video rates are away
// from what the encoders give of this noise at their own quality (x264 about 1.9 Mbit/s, the others
// at their finest quantizer more than twice each rate); the sound rates away from each encoder's
// own. The groups run side by side, one editor start each.
INSTANTIATE_TEST_SUITE_P(EndToEndExportBitrate, Bitrates,
                         ::testing::Values(RateGroup{"Mp4Mov",
                                                     {{{".mp4", 320, 240, 10}, "3000 kbps", true, "64 kbps"},
                                                      {{".mov", 320, 240, 10}, "800 kbps", true, "192 kbps"}}},
                                           RateGroup{"AviWmv",
                                                     {{{".avi", 320, 240, 10}, "1500 kbps", true, "256 kbps"},
                                                      {{".wmv", 320, 240, 10}, "1500 kbps", true, "64 kbps"}}},
                                           RateGroup{"FlvMpg",
                                                     {{{".flv", 320, 240, 10}, "800 kbps", true, "192 kbps"},
                                                      {{".mpg", 352, 288, 25}, "3000 kbps", true, "192 kbps"}}},
                                           RateGroup{"3gpMp3",
                                                     {{{".3gp", 176, 144, 15}, "384 kbps", true, "32 kbps"},
                                                      {{".mp3"}, "", false, "256 kbps"}}}),
                         [](const ::testing::TestParamInfo<RateGroup>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(EndToEndExport, Formats,
                         ::testing::Values(FormatGroup{"Mp4", {{".mp4", 320, 240, 10}}},
                                           FormatGroup{"AviWmv", {{".avi", 320, 240, 10}, {".wmv", 320, 240, 10}}},
                                           FormatGroup{"FlvMpg", {{".flv", 320, 240, 10}, {".mpg", 352, 288, 25}}},
                                           FormatGroup{"Mov3gp", {{".mov", 320, 240, 10}, {".3gp", 176, 144, 15}}},
                                           FormatGroup{"Mp3Wav", {{".mp3"}, {".wav"}}}),
                         [](const ::testing::TestParamInfo<FormatGroup>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
