// The driver of the external FFmpeg program: each operation run through the system's own program
// on generated media, its output reopened with the FFmpeg libraries.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>

#include "MediaFixtures.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "platform/base/Thread.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/WinUser.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder with a Temp folder in it, where the tool calls put their reports
// and intermediate files. A test generates its media, runs one operation on it, and then judges
// the files left on disk, since many of the operations return nothing.
class MediaToolTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string temp = dir / "Temp";
  void SetUp() override { fs::create_directory(temp); }
};

// Gives the first stream of that type, or null. The pointer points into the caller's vector, so it
// is good only until that vector is assigned again, as the tests do with each new probe.
const ProbedStream* StreamOf(const std::vector<ProbedStream>& streams, const char* type) {
  for (auto& s : streams)
    if (s.type == type) return &s;
  return nullptr;
}

struct CutCase {
  int64_t start, length;
  std::vector<std::string> expected;  // behind "-i", input
};

TEST(MediaToolArgumentsTest, CutTimesAreSecondsAndNamesStayWhole) {
  const std::string name = "my clip; $(rm -rf x) 'q' \"d\" `w`.avi";
  // A start or length of 0 leaves its option out. The parts of a time are not padded: 3725 s is 1
  // h, 2 min and 5 s, so "1:2:5.000".
  const CutCase cases[] = {
      {0, 0, {"out.mp3"}},
      {90, 30, {"-ss", "0:1:30.000", "-t", "0:0:30.000", "out.mp3"}},
      {3725, 0, {"-ss", "1:2:5.000", "out.mp3"}},
      {0, 10, {"-t", "0:0:10.000", "out.mp3"}},
  };
  for (const CutCase& c : cases) {
    auto argv = CutMediaArguments("/opt/tools", name.c_str(), c.start, c.length, "out.mp3");
    // The name must be one element, equal to the input character for character: quoting or
    // escaping added for a shell would fail the comparison.
    std::vector<std::string> expected{"/opt/tools/ffmpeg", "-i", name};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(argv, expected) << c.start << " " << c.length;
  }
}

TEST_F(MediaToolTest, CutWritesTheRangeOfAFileWhoseNameHoldsShellText) {
  // Were this name put through a shell, the text behind the semicolon and inside $( ) would run
  // and leave the files pwned and pwned2.
  const std::string hostile = dir / "we ird; touch pwned $(touch pwned2) 'q' \"d\".avi";
  ASSERT_TRUE(MakeVideoWithSound(dir.path(), hostile, 3));
  const std::string out = dir / "cut of \"it\"; $(x).avi";
  CutMediaByTool(ToolFolder(), temp.c_str(), hostile.c_str(), 1, 1, out.c_str());
  auto streams = ProbeWithLibav(out);
  const ProbedStream* video = StreamOf(streams, "video");
  ASSERT_NE(video, nullptr);
  // One second cut from the three holds ten pictures, with one to spare for where the cut falls.
  EXPECT_NEAR(video->decodedFrames, 10, 1);
  EXPECT_GT(CFileManager::GetFileLength((temp + "/" + kCutReportName).c_str()), 0u);
  // A relative touch writes into the working folder of whoever runs it, so both the media's folder
  // and the test's own are searched.
  for (const char* stray : {"pwned", "pwned2"}) {
    EXPECT_FALSE(fs::exists(dir / stray));
    EXPECT_FALSE(fs::exists(fs::current_path() / stray));
  }

  // Start and length 0: the whole input converted to the output's format.
  const std::string wav = dir / "all.wav";
  CutMediaByTool(ToolFolder(), temp.c_str(), hostile.c_str(), 0, 0, wav.c_str());
  streams = ProbeWithLibav(wav);
  ASSERT_EQ(streams.size(), 1u);
  // Three seconds are 132300 samples; the 1200 allowed are about 27 ms.
  EXPECT_NEAR(streams[0].decodedFrames, 3 * 44100, 1200);
}

TEST_F(MediaToolTest, MixFollowsTheFirstInputAndMergeMuxesTheInputs) {
  const std::string a = dir / "a tone.wav", b = dir / "b.wav";
  // The inputs differ in length so that the result tells which one rules: 132300 samples for the
  // first, 44100 for the second, 176400 had they been joined end to end.
  ASSERT_TRUE(MakeTone(dir.path(), a, 3, 440));
  ASSERT_TRUE(MakeTone(dir.path(), b, 1, 880));
  CStringArray inputs;
  inputs.Add(a.c_str());
  inputs.Add(b.c_str());
  const std::string mixed = dir / "mixed.wav";
  MixAudioByTool(ToolFolder(), temp.c_str(), &inputs, mixed.c_str());
  auto streams = ProbeWithLibav(mixed);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_NEAR(streams[0].decodedFrames, 3 * 44100, 1200);
  EXPECT_GT(CFileManager::GetFileLength((temp + "/" + kMergeReportName).c_str()), 0u);

  const std::string video = dir / "video only.avi";
  ASSERT_TRUE(
      MakeMedia(dir.path(), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-vcodec", "mpeg4"}, video));
  CStringArray parts;
  parts.Add(video.c_str());
  parts.Add(a.c_str());
  const std::string merged = dir / "merged.avi";
  MergeAudioVideoByTool(1, ToolFolder(), temp.c_str(), &parts, merged.c_str());
  streams = ProbeWithLibav(merged);
  ASSERT_EQ(streams.size(), 2u);
  ASSERT_NE(StreamOf(streams, "video"), nullptr);
  EXPECT_EQ(StreamOf(streams, "video")->codec, "mpeg4");  // copied, not re-encoded
  EXPECT_EQ(StreamOf(streams, "audio")->codec, "pcm_s16le");
}

TEST_F(MediaToolTest, FrameOperations) {
  const std::string video = dir / "frames src.avi";
  ASSERT_TRUE(MakeVideoWithSound(dir.path(), video, 2));

  // Numbered JPEG frames in the temporary folder.
  int64_t endMs = -7;
  // endMs starts at a negative value, so the check for at least 500 below also shows that the call
  // wrote it.
  ExtractFramesByTool(ToolFolder(), temp.c_str(), video.c_str(), "", 500, 6, &endMs);
  for (int i = 1; i <= 6; ++i) {
    std::string frame = TempFolder::Read(temp + "/" + std::to_string(i) + ".dat");
    ASSERT_GE(frame.size(), 2u) << i;
    // FF D8 opens every JPEG. The cast is needed because a signed char holding FF would compare as
    // -1.
    EXPECT_EQ(uint8_t(frame[0]), 0xFF);
    EXPECT_EQ(uint8_t(frame[1]), 0xD8);
  }
  // The numbering starts at 1, so a seventh file would mean that the count of 6 was not kept to.
  EXPECT_FALSE(fs::exists(temp + "/7.dat"));
  EXPECT_GE(endMs, 500);

  const std::string image = dir / "one frame.dat";
  ExtractFrameByTool(ToolFolder(), video.c_str(), temp.c_str(), image.c_str(), 1000);
  Gdiplus::Image* loaded = CGdiplusDrawing::LoadImageFile(image.c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetWidth(), 64u);
  EXPECT_EQ(loaded->GetHeight(), 48u);
  delete loaded;

  Gdiplus::Image* frame = GrabFrameBitmap(ToolFolder(), video.c_str(), temp.c_str(), 300);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 64u);
  delete frame;
  Gdiplus::Image* thumb = GrabThumbnailByTool(ToolFolder(), video.c_str(), temp.c_str(), 300);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->GetWidth(), 60u);
  EXPECT_EQ(thumb->GetHeight(), 60u);
  delete thumb;
  // The whole frame is 64 wide and the thumbnail 60, and both handles go through the same check.
  // They are the caller's to delete.
  for (HBITMAP h : {GrabFrameHBitmap(ToolFolder(), video.c_str(), temp.c_str(), 0),
                    GrabThumbnailHBitmapByTool(ToolFolder(), video.c_str(), temp.c_str(), 0)}) {
    ASSERT_NE(h, nullptr);
    BITMAP bm{};
    GetObject(h, sizeof(bm), &bm);
    EXPECT_TRUE(bm.bmWidth == 64 || bm.bmWidth == 60);
    DeleteObject(h);
  }

  // A file with no picture gives the program nothing to write.
  const std::string tone = dir / "tone.wav";
  ASSERT_TRUE(MakeTone(dir.path(), tone, 1));
  // Here 1 reports that no picture came out and 0 that one did, the reverse of TranscodeByTool,
  // which gives 1 for its successful run.
  EXPECT_EQ(GrabFrameByTool(ToolFolder(), temp.c_str(), tone.c_str()), 1);
  EXPECT_EQ(GrabFrameByTool(ToolFolder(), temp.c_str(), video.c_str()), 0);
  EXPECT_FALSE(fs::exists(temp + "/" + kGrabFrameName));
  // A name without an extension gives 0 too, so 0 alone does not prove that a picture was grabbed.
  EXPECT_EQ(GrabFrameByTool(ToolFolder(), temp.c_str(), (dir / "nodot").c_str()), 0);
  int64_t untouched = 42;
  ExtractFramesByTool(ToolFolder(), temp.c_str(), (dir / "nodot").c_str(), "", 0, 1, &untouched);
  // For such a name the end time is left as the caller set it.
  EXPECT_EQ(untouched, 42);
}

TEST_F(MediaToolTest, MediaInformationFromTheProgramsReport) {
  const std::string video = dir / "info.avi";
  ASSERT_TRUE(MakeVideoWithSound(dir.path(), video, 3, 64, 48, 10));
  MediaClipInfo clip;
  CArray<AudioStreamInfo> audio;
  CArray<VideoStreamInfo> videos;
  GetMediaInfoByTool(ToolFolder(), temp.c_str(), video.c_str(), &clip, &audio, &videos);
  EXPECT_EQ(clip.sourceLength, 3000);
  EXPECT_EQ(clip.timelineLength, 3000);
  EXPECT_EQ(clip.start, 0);
  ASSERT_EQ(videos.GetSize(), 1);
  EXPECT_EQ(videos[0].width, 64);
  EXPECT_EQ(videos[0].height, 48);
  EXPECT_FLOAT_EQ(videos[0].frameRate, 10.0f);
  EXPECT_EQ(videos[0].streamIndex, 0);
  ASSERT_EQ(audio.GetSize(), 1);
  EXPECT_EQ(audio[0].sampleRate, 44100);
  EXPECT_EQ(audio[0].channels, 1);
  // The program's report gives 16 bits for this sound, while GetMediaInfo is expected to give 8
  // for an AVI with pcm_s16le sound, so the two descriptions are not interchangeable.
  EXPECT_EQ(audio[0].bitsPerSample, 16);
  EXPECT_EQ(audio[0].streamIndex, 1);
  EXPECT_FALSE(fs::exists(temp + "/" + kFrameReportName));

  // Ten seconds are converted, the whole file is described.
  const std::string tone = dir / "long tone.wav";
  // Longer than the ten seconds converted, so a length of 12000 can only come from the source and
  // not from the MP3.
  ASSERT_TRUE(MakeTone(dir.path(), tone, 12));
  MediaClipInfo toneClip;
  CArray<AudioStreamInfo> toneAudio;
  ConvertToMp3ByTool(ToolFolder(), temp.c_str(), tone.c_str(), &toneClip, &toneAudio);
  EXPECT_EQ(toneClip.sourceLength, 12000);
  ASSERT_EQ(toneAudio.GetSize(), 1);
  EXPECT_EQ(toneAudio[0].sampleRate, 44100);
  EXPECT_FALSE(fs::exists(temp + "/" + kCutReportName));
  // The converted MP3 is a by-product and must not stay behind in the temporary folder.
  for (auto& entry : fs::directory_iterator(temp)) EXPECT_NE(entry.path().extension(), ".mp3");
}

TEST_F(MediaToolTest, TranscodeConcatAndSplit) {
  const std::string video = dir / "t.avi";
  ASSERT_TRUE(MakeVideoWithSound(dir.path(), video, 3));
  const std::string out = dir / "t out.wav";
  EXPECT_EQ(TranscodeByTool(ToolFolder(), temp.c_str(), video.c_str(), out.c_str(), "", 1, 1, 0), 1);
  auto streams = ProbeWithLibav(out);
  ASSERT_EQ(streams.size(), 1u);
  // One second of the three comes out: 44100 samples.
  EXPECT_NEAR(streams[0].decodedFrames, 44100, 1200);
  // The test makes no file of this name, yet 1 is returned, so the result does not prove that an
  // output was written.
  EXPECT_EQ(TranscodeByTool(ToolFolder(), temp.c_str(), "rec.DQZ", out.c_str(), "", 0, 1, 0), 1);
  EXPECT_EQ(TranscodeByTool(ToolFolder(), temp.c_str(), "nodot", out.c_str(), "", 0, 1, 0), 0);

  std::string a = dir.Write("p1.bin", "first-"), b = dir.Write("p 2.bin", "second");
  CStringArray parts;
  parts.Add(a.c_str());
  parts.Add(b.c_str());
  // The parts are plain bytes, not media: they are joined in list order with nothing between them.
  ConcatFilesByCopy("", temp.c_str(), &parts, (dir / "joined.bin").c_str());
  EXPECT_EQ(TempFolder::Read(dir / "joined.bin"), "first-second");

  // SplitAudioVideo takes no tool folder, so the libraries are set up from it first.
  InitFFmpeg(ToolFolder());
  const std::string videoOnly = dir / "video only.avi", audioOnly = dir / "audio only.wav";
  // The last argument picks what is kept: 1 the picture, 0 the sound.
  SplitAudioVideo(video.c_str(), videoOnly.c_str(), 1);
  SplitAudioVideo(video.c_str(), audioOnly.c_str(), 0);
  streams = ProbeWithLibav(videoOnly);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].codec, "mpeg4");
  streams = ProbeWithLibav(audioOnly);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].codec, "pcm_s16le");
}

TEST_F(MediaToolTest, TheWaitHandsOnlySystemMessagesOnAndEndsWithAMissingProgram) {
  const std::string tone = dir / "w.wav";
  ASSERT_TRUE(MakeTone(dir.path(), tone, 1));
  DWORD self = GetCurrentThreadId();
  MSG msg;
  // PostThreadMessage fails for a thread that has no message queue yet, and this first look
  // creates it.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
  // The two messages lie on either side of WM_USER, below which the system's own messages are. The
  // wait must take out the lower one and leave this one queued with its parameters.
  PostThreadMessage(self, WM_USER + 5, 1, 2);
  PostThreadMessage(self, WM_USER - 1, 3, 4);
  CutMediaByTool(ToolFolder(), temp.c_str(), tone.c_str(), 0, 0, (dir / "w2.wav").c_str());
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER - 1, WM_USER - 1, PM_REMOVE));
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);

  int64_t endMs = 9;
  // With no program to start, the call must return instead of waiting, and leave endMs alone.
  ExtractFramesByTool((dir / "no tools here").c_str(), temp.c_str(), tone.c_str(), "", 0, 1, &endMs);
  EXPECT_EQ(endMs, 9);
  CutMediaByTool((dir / "no tools here").c_str(), temp.c_str(), tone.c_str(), 0, 0, (dir / "none.wav").c_str());
  EXPECT_FALSE(fs::exists(dir / "none.wav"));
}

// The wait follows the program to its end however long it takes while it keeps writing, and stops
// one that writes nothing for the limit, saying so in its report.
TEST_F(MediaToolTest, TheWaitLastsWhileTheProgramWritesAndStopsOneThatHangs) {
  const std::string busy = dir.Write("busy.sh",
                                     "#!/bin/sh\nfor i in $(seq 30); do echo tick; sleep 0.1; done\n"
                                     "echo made > \"$1\"\n");
  // exec puts sleep in the shell's place under the same process number, so the number saved is
  // that of the program that hangs. It goes to a file, which leaves the watched output silent.
  const std::string silent = dir.Write("silent.sh", "#!/bin/sh\necho $$ > \"$1\"\nexec sleep 60\n");
  // The scripts are started directly as programs, so they need the execute permission; add keeps
  // the permissions they already have.
  fs::permissions(busy, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(silent, fs::perms::owner_all, fs::perm_options::add);

  // Thirty ticks of 100 ms: longer in all than the limit, and quiet for a twentieth of it, so that a
  // loaded machine that holds the program up for a while does not make it look stalled.
  const std::string report = dir / "busy report.txt";
  EXPECT_TRUE(RunToolAndWait({busy, dir / "made.txt"}, report, 2000));
  // The script writes this file after its last tick, so its presence shows that the program was
  // not cut short.
  EXPECT_EQ(TempFolder::Read(dir / "made.txt"), "made\n");
  // Each "tick" with its line end is 5 bytes, 150 in all: a run that ends by itself gets no
  // further text in its report.
  EXPECT_EQ(TempFolder::Read(report).size(), 30 * 5u);

  // Quiet after its first line: stopped, and the run has failed.
  const std::string pidFile = dir / "pid.txt", stopped = dir / "silent report.txt";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(RunToolAndWait({silent, pidFile}, stopped, 300));
  // Far above the 300 ms limit to allow for a slow machine, but well below the 60 s sleep, so the
  // program cannot have ended by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const int pid = std::stoi(TempFolder::Read(pidFile));
  // Signal 0 sends nothing and only asks whether the process exists. An ended child not yet waited
  // for still counts as existing, so the run must also have collected it.
  EXPECT_NE(kill(pid, 0), 0) << "the program still runs";
  EXPECT_NE(TempFolder::Read(stopped).find("The program was stopped"), std::string::npos);
}

}  // namespace
