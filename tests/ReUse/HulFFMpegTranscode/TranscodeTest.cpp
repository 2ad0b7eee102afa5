/*
 * Runs the transcoding engine inside the test process with ffmpeg-style command lines and checks
 * what comes out. Video, Tone and Join build the argument words, RunEngine resets the options,
 * calls the engine's main and puts the log settings back, and ProbeMedia then measures the written
 * file or the test searches the run's report. Sources are mostly generated by lavfi, so no media
 * files are needed. Some tests keep one engine over several runs to see that nothing carries over;
 * two run it on a second thread and steer it through its stop and pause fields.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "MediaProbe.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "TestSupport.h"

namespace {

constexpr double kFrame = 1.0 / 25;  // one picture of the generated clips

// Generated sources: a 160x120 test picture at 25 fps and a 44.1 kHz tone.
std::vector<std::string> Video(double seconds) {
  // The input options stand before their -i, since ffmpeg applies options to the next file named.
  // Two seconds come out as "2.000000".
  return {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=" + std::to_string(seconds)};
}
std::vector<std::string> Tone(double seconds, int frequency = 440) {
  return {"-f", "lavfi", "-i",
          "sine=frequency=" + std::to_string(frequency) + ":sample_rate=44100:duration=" + std::to_string(seconds)};
}
// Order is kept, and it matters: the words placed after the last input apply to the output.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One run of the engine (with a fresh option state), as the system's callers make it; the log of
// the run is kept in `report` when asked for.
int RunEngine(CFFMpeg& engine, std::vector<std::string> words, std::string* report = nullptr) {
  int ret;
  if (report) {
    TempDir dir;
    std::string file = dir.File("report.log");
    std::string env = "file=" + file;
    {
      // The inner block ends with the run, so FFREPORT is already restored when the report is read
      // and does not leak into later runs.
      ScopedEnv e("FFREPORT", env.c_str());
      // Args owns the texts that argv points into, so it has to live until main returns.
      Args args(words);
      // Done before each run, so options from an earlier command on the same engine do not reach
      // this one.
      engine.m_opt.ResetOptions(engine.m_globals);
      ret = engine.main(args.argc(), args.argv());
    }
    // The report is closed before it is read, and both happen while dir exists, as its destructor
    // deletes the file.
    close_report();
    *report = ReadFile(file);
  } else {
    Args args(words);
    engine.m_opt.ResetOptions(engine.m_globals);
    ret = engine.main(args.argc(), args.argv());
  }
  // The log callback and level belong to the whole process, so they are put back after each run,
  // failed ones included.
  FFCALL(av_log_set_callback)(FFCALL(av_log_default_callback));
  FFCALL(av_log_set_level)(AV_LOG_INFO);
  return ret;
}

// Builds an engine for this one run, so no member state passes from one call to the next.
int RunEngine(std::vector<std::string> words, std::string* report = nullptr) {
  CFFMpeg engine;
  return RunEngine(engine, std::move(words), report);
}

// One output format and what it must contain. A null video means that the picture input is given
// all the same and must be left out of the file. The slack is in seconds: 0.04 by default, and
// 2048 / 44100, about 0.046, for wmav2.
struct FormatCase {
  const char* ext;
  const char* video;  // expected codec, or null for an audio-only format
  const char* audio;
  std::vector<std::string> options;  // before the output name
  // The audio codec's own delay and padding, at most one of its frames.
  double audio_slack = kFrame;
};

// googletest builds a new fixture for each parameter, so each format writes into a folder of its
// own.
class FormatTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  TempDir dir;
};

}  // namespace

// Every output format the system writes: streams, codecs, picture size and duration.
TEST_P(FormatTest, TwoSecondsOfGeneratedMediaComeOutWhole) {
  const FormatCase& c = GetParam();
  std::string out = dir.File(std::string("out.") + c.ext);
  // Video is input 0 and the tone input 1 for every format; c.options follow both, so they apply
  // to the output.
  auto args = Join({{"-y"}, Video(2), Tone(2), c.options, {out}});
  ASSERT_EQ(RunEngine(args), 0);

  ProbedFile f = ProbeMedia(out);
  ASSERT_TRUE(f.opened) << out;
  if (c.video) {
    ASSERT_EQ(f.Count(AVMEDIA_TYPE_VIDEO), 1);
    const ProbedStream& v = f.First(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(v.codec, c.video);
    EXPECT_EQ(v.width, 160);
    EXPECT_EQ(v.height, 120);
    // Two seconds at 25 pictures per second, with one packet per picture.
    EXPECT_EQ(v.packets, 50);
    // If the last packet carries no duration, ProbeMedia ends the span at its start: 49 / 25 =
    // 1.96, just inside the tolerance. The 1e-6 absorbs rounding.
    EXPECT_NEAR(v.end - v.start, 2.0, kFrame + 1e-6);
  } else {
    EXPECT_EQ(f.Count(AVMEDIA_TYPE_VIDEO), 0);
  }
  ASSERT_EQ(f.Count(AVMEDIA_TYPE_AUDIO), 1);
  const ProbedStream& a = f.First(AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(a.codec, c.audio);
  EXPECT_EQ(a.sample_rate, 44100);
  EXPECT_EQ(a.channels, 1);
  EXPECT_NEAR(a.end - a.start, 2.0, c.audio_slack + 1e-6);
  // A negative duration means that the container states none, so there is nothing to compare.
  if (f.duration >= 0) {
    EXPECT_NEAR(f.duration, 2.0, kFrame + 2 * c.audio_slack);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, FormatTest,
                         ::testing::Values(FormatCase{"mp4", "h264", "aac", {"-pix_fmt", "yuv420p"}},
                                           FormatCase{"mp4", "mpeg4", "mp3", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
                                           FormatCase{"avi", "mpeg4", "mp3", {}}, FormatCase{"flv", "flv1", "mp3", {}},
                                           FormatCase{"wmv", "msmpeg4v3", "wmav2", {}, 2048.0 / 44100},
                                           FormatCase{"wmv", "wmv2", "wmav2", {"-c:v", "wmv2"}, 2048.0 / 44100},
                                           FormatCase{"mov", "h264", "aac", {"-pix_fmt", "yuv420p"}},
                                           FormatCase{"mpg", "mpeg1video", "mp2", {}},
                                           FormatCase{"mp3", nullptr, "mp3", {}},
                                           FormatCase{"wav", nullptr, "pcm_s16le", {}}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           // Test names must be unique, and "mp4" and "wmv" occur twice; codec and
                           // index tell them apart, as in "mp4_h264_0".
                           return std::string(info.param.ext) + "_" + (info.param.video ? info.param.video : "audio") +
                                  "_" + std::to_string(info.index);
                         });

// Placed after the inputs, -ss and -t cut the output: of three seconds, the one from 1 to 2 is
// kept, which is 25 pictures. Its timestamps have to be moved back so that the file starts at 0.
TEST(Transcode, OutputStartAndDurationCutTheClip) {
  TempDir dir;
  std::string out = dir.File("cut.avi");
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(3), Tone(3), {"-ss", "1", "-t", "1", out}})), 0);
  ProbedFile f = ProbeMedia(out);
  ASSERT_TRUE(f.opened);
  const ProbedStream& v = f.First(AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(v.packets, 25);
  EXPECT_NEAR(v.start, 0, 1e-6);
  EXPECT_NEAR(v.end - v.start, 1.0, kFrame + 1e-6);
  const ProbedStream& a = f.First(AVMEDIA_TYPE_AUDIO);
  EXPECT_NEAR(a.end - a.start, 1.0, kFrame + 1e-6);
}

TEST(Transcode, AnInputStartSeeksAndTheOutputStartsAtZero) {
  TempDir dir;
  std::string src = dir.File("src.mpg");
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(3), Tone(3), {src}})), 0);
  std::string out = dir.File("cut.mp4");
  // Here -ss stands before -i and so seeks in the input, while -t after it limits the output.
  ASSERT_EQ(RunEngine({"-y", "-ss", "1.5", "-i", src, "-t", "1", "-c:v", "mpeg4", out}), 0);
  ProbedFile f = ProbeMedia(out);
  ASSERT_TRUE(f.opened);
  const ProbedStream& v = f.First(AVMEDIA_TYPE_VIDEO);
  EXPECT_NEAR(v.start, 0, kFrame + 1e-6);
  EXPECT_NEAR(v.end - v.start, 1.0, kFrame + 1e-6);
  // The seek point lies between two pictures (1.5 * 25 = 37.5), so one packet more or less is
  // accepted.
  EXPECT_NEAR(v.packets, 25, 1);
  EXPECT_NEAR(f.duration, 1.0, 2 * kFrame);
}

// Both inputs are offered each time, and one option must remove exactly one kind of stream. The
// option becomes part of the file name, as in "out-an.avi", so the cases do not overwrite each
// other.
TEST(Transcode, DisabledMediaTypesLeaveTheirStreamsOut) {
  struct Case {
    const char* option;
    int video, audio;
  } const cases[] = {{"-an", 1, 0}, {"-vn", 0, 1}};
  TempDir dir;
  for (const Case& c : cases) {
    std::string out = dir.File(std::string("out") + c.option + ".avi");
    ASSERT_EQ(RunEngine(Join({{"-y"}, Video(1), Tone(1), {c.option, out}})), 0) << c.option;
    ProbedFile f = ProbeMedia(out);
    EXPECT_EQ(f.Count(AVMEDIA_TYPE_VIDEO), c.video) << c.option;
    EXPECT_EQ(f.Count(AVMEDIA_TYPE_AUDIO), c.audio) << c.option;
  }
}

// With both kinds switched off no stream is left to write, and the run must return 1 with the
// reason in its report.
TEST(Transcode, AnOutputWithoutStreamsFailsAtSetUp) {
  TempDir dir;
  std::string report;
  EXPECT_EQ(RunEngine(Join({{"-y"}, Video(1), Tone(1), {"-an", "-vn", dir.File("none.avi")}}), &report), 1);
  EXPECT_NE(report.find("Output file #0 does not contain any stream"), std::string::npos);
}

// The tones are inputs 0 and 1, two seconds and one second long, so a mix that ended with the
// shorter input would show in the duration. The report lines checked below show each input's way
// into amix and the single stream out of it.
TEST(Transcode, TwoInputsAreMixedIntoOneAudioStream) {
  TempDir dir;
  std::string out = dir.File("mix.wav");
  std::string report;
  ASSERT_EQ(RunEngine(Join({{"-y"},
                            Tone(2, 440),
                            Tone(1, 660),
                            {"-filter_complex", "amix=inputs=2:duration=first:dropout_transition=3", out}}),
                      &report),
            0);
  EXPECT_NE(report.find("Stream #0:0 (pcm_s16le) -> amix:input0"), std::string::npos) << report.substr(0, 4000);
  EXPECT_NE(report.find("Stream #1:0 (pcm_s16le) -> amix:input1"), std::string::npos);
  EXPECT_NE(report.find("amix -> Stream #0:0 (pcm_s16le)"), std::string::npos);
  ProbedFile f = ProbeMedia(out);
  ASSERT_EQ(f.Count(AVMEDIA_TYPE_AUDIO), 1);
  EXPECT_EQ(f.Count(AVMEDIA_TYPE_VIDEO), 0);
  // The mix lasts as long as its first input.
  EXPECT_NEAR(f.duration, 2.0, kFrame);
}

TEST(Transcode, AFrameIsExtractedToAnImageFile) {
  TempDir dir;
  std::string src = dir.File("src.avi");
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(2), {src}})), 0);
  for (const char* name : {"frame.png", "frame.jpg", "frame.bmp"}) {
    std::string out = dir.File(name);
    // With -ss after the input, pictures are decoded and dropped up to second 1; -vframes 1 then
    // ends the output after a single picture.
    ASSERT_EQ(RunEngine({"-y", "-i", src, "-f", "image2", "-ss", "1", "-vframes", "1", out}), 0) << name;
    ProbedFile f = ProbeMedia(out);
    ASSERT_TRUE(f.opened) << name;
    ASSERT_EQ(f.Count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).width, 160);
    EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).height, 120);
    EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).packets, 1);
  }
}

// Copying must keep the packets as they are, so both files are probed and their counts compared
// rather than set against a fixed number. The container changes from mp4 to mkv, which shows that
// only the wrapping is redone.
TEST(Transcode, StreamsAreCopiedWithoutDecoding) {
  TempDir dir;
  std::string src = dir.File("src.mp4");
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(2), Tone(2), {"-c:v", "mpeg4", src}})), 0);
  std::string out = dir.File("copy.mkv");
  std::string report;
  ASSERT_EQ(RunEngine({"-y", "-i", src, "-c", "copy", out}, &report), 0);
  // A stream that was encoded again would show a pair of codecs here instead of "(copy)".
  EXPECT_NE(report.find("Stream #0:0 -> #0:0 (copy)"), std::string::npos);
  ProbedFile in = ProbeMedia(src), f = ProbeMedia(out);
  EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).codec, "mpeg4");
  EXPECT_EQ(f.First(AVMEDIA_TYPE_VIDEO).packets, in.First(AVMEDIA_TYPE_VIDEO).packets);
  EXPECT_EQ(f.First(AVMEDIA_TYPE_AUDIO).packets, in.First(AVMEDIA_TYPE_AUDIO).packets);
}

// The report of a run holds the texts that the external-tool driver looks for.
TEST(Transcode, TheReportEndsWithTheSummary) {
  TempDir dir;
  std::string report;
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(1), Tone(1), {dir.File("r.avi")}}), &report), 0);
  // The whole block is matched at once, so the order counts too: video from input 0 becomes output
  // stream 0, and audio from input 1 becomes stream 1.
  EXPECT_NE(report.find("Stream mapping:\n  Stream #0:0 -> #0:0 (rawvideo -> mpeg4)\n"
                        "  Stream #1:0 -> #0:1 (pcm_s16le -> libmp3lame)\n"),
            std::string::npos);
  // One second makes 25 pictures; the number is padded to five places, hence the three blanks.
  EXPECT_NE(report.find("frame=   25 fps="), std::string::npos);
  EXPECT_NE(report.find("Lsize="), std::string::npos);
  EXPECT_NE(report.find("time=00:00:01.0"), std::string::npos);
  EXPECT_NE(report.find("video:"), std::string::npos);
  EXPECT_NE(report.find(" global headers:0kB muxing overhead "), std::string::npos);
}

// A damaged input and the text that its run must report. The name also selects the damage:
// "truncated.mp4" is cut from a good file, while other names get filler bytes.
struct BadInputCase {
  const char* name;
  const char* message;
};

class BadInputTest : public ::testing::TestWithParam<BadInputCase> {};

// A damaged input ends the run with a message; nothing crashes and the engine runs again.
TEST_P(BadInputTest, FailsWithAMessageAndTheEngineRunsAgain) {
  TempDir dir;
  std::string good = dir.File("good.mp4");
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(1), Tone(1), {"-c:v", "mpeg4", good}})), 0);
  std::string bytes = ReadFile(good);
  std::string bad = dir.File(GetParam().name);
  // The mp4 muxer writes its index at the end by default, so the first third of the file lacks
  // what is needed to find the streams.
  if (std::string(GetParam().name) == "truncated.mp4")
    WriteFile(bad, bytes.substr(0, bytes.size() / 3));
  else
    WriteFile(bad, std::string(4096, '\x5a'));

  // One engine serves the failing run and the good one after it, so anything left over from the
  // failure would show in the second.
  CFFMpeg engine;
  std::string report;
  EXPECT_EQ(RunEngine(engine, {"-y", "-i", bad, dir.File("out.avi")}, &report), 1);
  EXPECT_NE(report.find(GetParam().message), std::string::npos) << report.substr(0, 3000);
  // Both counts must be back at zero after the failure, or the next run would start with stale
  // files.
  EXPECT_EQ(engine.m_globals->nb_input_files, 0);
  EXPECT_EQ(engine.m_globals->nb_output_files, 0);
  EXPECT_EQ(RunEngine(engine, {"-y", "-i", good, dir.File("again.avi")}), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadInputTest,
                         ::testing::Values(BadInputCase{"truncated.mp4", "Invalid data found when processing input"},
                                           BadInputCase{"noise.avi", "Invalid data found when processing input"}),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                           // Test names may not contain a dot, so the extension is cut off:
                           // "noise.avi" becomes "noise".
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

// Packets of a damaged stream are reported and passed over; the run writes what it can decode.
TEST(Transcode, DamagedPacketsInsideAFileDoNotEndTheRun) {
  TempDir dir;
  std::string good = dir.File("good.mpg");
  ASSERT_EQ(RunEngine(Join({{"-y"}, Video(2), {"-an", good}})), 0);
  std::string bytes = ReadFile(good);
  // Overwrites every seventh byte of a 2048-byte stretch that starts a third into the file, 293
  // bytes in all. The start of the file stays whole, so the format is still recognised; the second
  // bound stops at the end of a short file.
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 2048 && i < bytes.size(); i += 7) bytes[i] = '\x13';
  std::string bad = dir.File("damaged.mpg");
  WriteFile(bad, bytes);
  std::string out = dir.File("out.avi");
  EXPECT_EQ(RunEngine({"-y", "-i", bad, out}), 0);
  ProbedFile f = ProbeMedia(out);
  ASSERT_TRUE(f.opened);
  // About 50 pictures went in, and how many survive depends on the decoder, so only a low floor is
  // set.
  EXPECT_GT(f.First(AVMEDIA_TYPE_VIDEO).packets, 10);
}

// Comparing first with second shows whether a run leaves state behind in its engine; comparing
// with other, made by a new engine, shows whether the first result depended on the object. The
// files must match byte for byte.
TEST(Transcode, TheSameCommandTwiceInOneProcessGivesTheSameFile) {
  TempDir dir;
  CFFMpeg engine;
  std::string first = dir.File("first.mp4"), second = dir.File("second.mp4"), other = dir.File("other.mp4");
  auto command = [&](const std::string& out) {
    return Join({{"-y"}, Video(1), Tone(1), {"-pix_fmt", "yuv420p", out}});
  };
  ASSERT_EQ(RunEngine(engine, command(first)), 0);
  ASSERT_EQ(RunEngine(engine, command(second)), 0);
  CFFMpeg fresh;
  ASSERT_EQ(RunEngine(fresh, command(other)), 0);
  std::string a = ReadFile(first);
  // ReadFile returns an empty string for a missing file, so without this check three missing files
  // would count as equal.
  EXPECT_GT(a.size(), 1000u);
  EXPECT_TRUE(a == ReadFile(second));
  EXPECT_TRUE(a == ReadFile(other));
}

namespace {

// Carries the frame count from the engine's thread to the test's thread, hence the atomic.
struct StopWatch {
  std::atomic<int> frames{0};
  CFFMpeg* engine = nullptr;
};

// The owner must be the StopWatch that the test stored in m_callbackOwner; of the progress values
// only the frame count is kept.
void CountFrames(int, int, int frames, int, float, float, int64_t, int64_t, int64_t, void* owner) {
  static_cast<StopWatch*>(owner)->frames.store(frames);
}

}  // namespace

// A stop request from another thread ends the run normally: the output is complete (its index
// written) up to the moment of the stop, and the run reports success.
// A disk that fills at the end: the muxer's last writes (its buffered data, the trailer) fail, and
// the run reports the failure instead of success.
TEST(Transcode, AnOutputWhoseEndCannotBeWrittenFailsTheRun) {
  // Writing to /dev/full fails with "no space left on device". The name has no extension to choose
  // a format by, so both commands give -f.
  ASSERT_EQ(access("/dev/full", W_OK), 0);
  EXPECT_NE(RunEngine({"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.2", "-f", "wav",
                       "/dev/full"}),
            0);
  EXPECT_NE(RunEngine({"-y", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5:duration=0.2", "-c:v", "mpeg4", "-f",
                       "avi", "/dev/full"}),
            0);
  // The engine runs on afterwards.
  TempDir dir;
  EXPECT_EQ(
      RunEngine({"-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.2", dir.File("ok.wav")}),
      0);
}

TEST(Transcode, AStopRequestEndsTheRunWithAValidFile) {
  TempDir dir;
  std::string out = dir.File("stopped.mp4");
  CFFMpeg engine;
  StopWatch watch;
  // Callback and owner are set before the thread starts, and watch lives until after join, so the
  // engine does not call into a dead object.
  engine.m_progressCallback = CountFrames;
  engine.m_callbackOwner = &watch;
  // The value -1 means that the run has not returned yet.
  std::atomic<int> result{-1};
  std::thread run([&] {
    result =
        RunEngine(engine, {"-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=600", "-c:v", "mpeg4", out});
  });
  while (watch.frames.load() < 20 && result.load() == -1) usleep(1000);
  engine.m_stop = 1;
  run.join();
  EXPECT_EQ(result.load(), 0);
  ProbedFile f = ProbeMedia(out);
  ASSERT_TRUE(f.opened) << "the trailer was not written";
  const ProbedStream& v = f.First(AVMEDIA_TYPE_VIDEO);
  EXPECT_GE(v.packets, 20);
  // The source would give 600 * 25 = 15000 pictures; fewer shows that the request cut the run
  // short.
  EXPECT_LT(v.packets, 600 * 25);
  // The stated duration must fit the pictures actually written: 20 packets, for example, make 0.8
  // seconds, give or take two pictures.
  EXPECT_NEAR(f.duration, v.packets * kFrame, 2 * kFrame);
}

// Pausing slows the loop to one step per 50 ms; it goes on when the pause is lifted.
TEST(Transcode, APausedRunGoesOnSlowly) {
  TempDir dir;
  CFFMpeg engine;
  StopWatch watch;
  engine.m_progressCallback = CountFrames;
  engine.m_callbackOwner = &watch;
  // Set before the thread starts, so the run is paused from its first step.
  engine.m_pause = 1;
  std::atomic<int> result{-1};
  std::thread run([&] { result = RunEngine(engine, Join({{"-y"}, Video(2), {dir.File("paused.avi")}})); });
  // At 50 ms a step, 300 ms leave room for about six steps, far from the 50 pictures of the clip.
  usleep(300000);
  // Read before the pause is lifted, as the count then rises at full speed.
  int during = watch.frames.load();
  engine.m_pause = 0;
  run.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_LT(during, 50);
  // All 50 pictures must be there, so the pause delays the work without dropping any of it.
  EXPECT_EQ(ProbeMedia(dir.File("paused.avi")).First(AVMEDIA_TYPE_VIDEO).packets, 50);
}

namespace {

// A command, the value that the run must return, and a text that must stand in its report, whether
// the run succeeds or fails.
struct FilterCase {
  std::vector<std::string> args;  // "$OUT" stands for the output file
  int result;
  const char* message;
};

class FilterSetUpTest : public ::testing::TestWithParam<FilterCase> {};

// The sine source has one channel; pan copies it into two, so that the channel mapping case has a
// second channel to pick.
const std::vector<std::string> kStereoTone = {"-f", "lavfi", "-i",
                                              "sine=sample_rate=8000:duration=0.5,pan=stereo|c0=c0|c1=c0"};

}  // namespace

// The filters that the stream settings put into the graphs, as the run reports them.
TEST_P(FilterSetUpTest, TheGraphIsBuiltAsTheOptionsAsk) {
  TempDir dir;
  std::vector<std::string> args{"-y"};
  // The folder exists only once the test runs, while the parameters are built earlier; hence the
  // placeholder, replaced only where it is the whole word.
  for (std::string w : GetParam().args) args.push_back(w == "$OUT" ? dir.File("out.wav") : w);
  std::string report;
  EXPECT_EQ(RunEngine(args, &report), GetParam().result);
  EXPECT_NE(report.find(GetParam().message), std::string::npos) << GetParam().message;
}

// The first three cases turn older options into filters: -vol counts 256 as unchanged, so 512
// gives volume 2.0, and mapping channel 1 before channel 0 gives the swap c0=c1, c1=c0. The last
// three must fail: asplit has two outputs where a simple graph allows one, file index 1 does not
// exist with a single input, and -map names a label that no graph defines.
INSTANTIATE_TEST_SUITE_P(
    Settings, FilterSetUpTest,
    ::testing::Values(
        FilterCase{Join({kStereoTone, {"-vol", "512", "$OUT"}}), 0,
                   "-vol is forwarded to lavfi similarly to -af volume=2.000000.\n"},
        FilterCase{
            Join({kStereoTone, {"-async", "1", "$OUT"}}), 0,
            "-async is forwarded to lavfi similarly to -af aresample=async=1:min_hard_comp=0.100000:first_pts=0.\n"},
        FilterCase{Join({kStereoTone, {"-map_channel", "0.0.1", "-map_channel", "0.0.0", "$OUT"}}), 0,
                   "-map_channel is forwarded to lavfi similarly to -af pan=0x3|c0=c1|c1=c0.\n"},
        FilterCase{Join({kStereoTone, {"-af", "asplit", "$OUT"}}), 1,
                   "Simple filtergraph 'asplit' does not have exactly one input and output.\n"},
        FilterCase{Join({kStereoTone, {"-filter_complex", "[1:a]anull", "$OUT"}}), 1,
                   "Invalid file index 1 in filtergraph description [1:a]anull.\n"},
        FilterCase{Join({kStereoTone, {"-filter_complex", "[0:a]anull[out]", "-map", "[nowhere]", "$OUT"}}), 1,
                   "Output with label 'nowhere' does not exist in any defined filter graph"}));
