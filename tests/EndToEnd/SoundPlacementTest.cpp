// Sound placed where it plays, as a user hears it in what the editor exports: a file with two
// sound tracks gives its default track once; MP3 clips back to back join without a gap; a video
// whose sound starts after its picture keeps its tone at its flash; the editor's own recording
// gives its sound to Export audio; and Export audio stops when its Cancel is clicked, leaving no
// file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/user/CommDlg.h"
#include "tests/EndToEnd/kit/Editor.h"
#include "tests/EndToEnd/kit/Looks.h"
#include "tests/EndToEnd/kit/Media.h"
#include "tests/EndToEnd/kit/ProgramCopy.h"
#include "tests/EndToEnd/kit/Recordings.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/RunGate.h"

namespace {

namespace fs = std::filesystem;
using e2e::ToneAmplitude;

std::vector<e2e::TimelineClip> ClipsOfKind(e2e::Editor& editor, int kind) {
  for (const e2e::TimelineTrack& t : editor.Timeline())
    if (t.kind == kind) return t.clips;
  return {};
}

// A picture with two sound tracks, as screen recorders and some cameras write them: the first
// track (mono, `defaultHz`) is the file's default one, the second (stereo, `otherHz`) has more
// channels, which is what a reader that picks by itself would take.
std::string TwoTrackVideo(const std::string& folder, double seconds, int defaultHz, int otherHz) {
  const std::string path = folder + "/two tracks.mp4";
  const std::string length = std::to_string(seconds);
  const auto tone = [&](int hz, const char* layout) {
    return "aevalsrc=exprs=0.5*sin(2*PI*" + std::to_string(hz) + "*t):s=44100:c=" + layout + ":d=" + length;
  };
  const int result = e2e::RunProgram({e2e::FfmpegTool(),
                                      "-nostdin",
                                      "-y",
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      "color=c=0x2060C0:size=160x120:rate=25:duration=" + length,
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      tone(defaultHz, "mono"),
                                      "-f",
                                      "lavfi",
                                      "-i",
                                      tone(otherHz, "stereo"),
                                      "-map",
                                      "0:v",
                                      "-map",
                                      "1:a",
                                      "-map",
                                      "2:a",
                                      "-c:v",
                                      "libx264",
                                      "-pix_fmt",
                                      "yuv420p",
                                      "-c:a",
                                      "aac",
                                      path},
                                     folder + "/two tracks.log", std::chrono::seconds(120));
  return result == 0 ? path : "";
}

// The default track's tone throughout the sound, the other track's nowhere, for `seconds`.
void ExpectOnlyTheTone(const PcmSound& sound, double seconds, int hz, int otherHz) {
  ASSERT_GT(sound.sampleRate, 0);
  EXPECT_NEAR(sound.Seconds(), seconds, 0.1) << "the file's sound is there more than once";
  for (double t = 0.25; t < seconds - 0.2; t += 0.5) {
    SCOPED_TRACE(t);
    EXPECT_GT(ToneAmplitude(sound, hz, t, 0.05), 0.2) << "the default track's tone is missing";
    EXPECT_LT(ToneAmplitude(sound, otherHz, t, 0.05), 0.02) << "the other track's tone is heard";
  }
}

// A file with one picture and two sound tracks: the timeline gets one sound clip, of the default
// track, under the picture, and the project is as long as the file; Export audio and the video
// export carry that track's tone once and never the other's.
TEST(EndToEndSoundPlacement, AFileWithTwoSoundTracksGivesItsDefaultTrackOnce) {
  constexpr double kSeconds = 4;
  constexpr int kDefaultHz = 440, kOtherHz = 1250;
  const std::string folder = e2e::ProgramCopyRoot() + "/UserFiles";
  fs::create_directories(folder);
  const std::string file = TwoTrackVideo(folder, kSeconds, kDefaultHz, kOtherHz);
  ASSERT_FALSE(file.empty());

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({file});
  editor.AddToTimeline(0);
  const std::vector<e2e::TimelineClip> pictures = ClipsOfKind(editor, kTrackVideo);
  const std::vector<e2e::TimelineClip> sounds = ClipsOfKind(editor, kTrackAudio);
  ASSERT_EQ(pictures.size(), 1u);
  ASSERT_EQ(sounds.size(), 1u) << "each sound track of the file became a clip";
  EXPECT_EQ(sounds[0].start, pictures[0].start);
  EXPECT_NEAR(static_cast<double>(sounds[0].length), kSeconds * 1000, 50);
  EXPECT_NEAR(static_cast<double>(editor.ProjectDuration()), kSeconds * 1000, 50);

  const std::string audio = folder + "/two tracks sound.wav";
  EXPECT_EQ(editor.ExportAudio(audio), "");
  {
    SCOPED_TRACE("Export audio");
    ExpectOnlyTheTone(ReadSound(audio), kSeconds, kDefaultHz, kOtherHz);
  }

  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "two tracks export"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  {
    SCOPED_TRACE("the video export");
    ExpectOnlyTheTone(ReadSound(out.outputPath), kSeconds, kDefaultHz, kOtherHz);
  }
}

// An MP3 (whose decoder drops its encoder's delay and padding) added twice back to back: the
// clips are as long as its sound, and Export audio holds its samples twice with no dip where the
// clips meet; nor has the export through the wizard (the preview's mix) a dip there.
TEST(EndToEndSoundPlacement, AnMp3TwiceBackToBackJoinsWithoutAGap) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string mp3 = maker.Mp3("steady tone.mp3", 3.0, 660);
  ASSERT_FALSE(mp3.empty()) << maker.LastLog();
  const PcmSound source = ReadSound(mp3);
  ASSERT_GT(source.sampleRate, 0);
  const int64_t sourceFrames = static_cast<int64_t>(source.samples.size()) / source.channels;
  const double toneRms = source.Rms(0.5, source.Seconds() - 0.5);
  const float tonePeak = source.Peak(0.5, source.Seconds() - 0.5);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({mp3});
  editor.SelectTrack(kTrackAudio);
  editor.AddToTimeline(0);
  editor.MenuCommand(ID_GOTO_END);
  editor.AddToTimeline(0);
  const std::vector<e2e::TimelineClip> clips = ClipsOfKind(editor, kTrackAudio);
  ASSERT_EQ(clips.size(), 2u);
  // The clip is the sound's length to the millisecond below it, so the next clip's first sample
  // follows the last one heard.
  const int64_t soundMs = sourceFrames * 1000 / source.sampleRate;
  EXPECT_EQ(clips[0].length, soundMs) << "the clip takes the file's length, not its sound's";
  EXPECT_EQ(clips[1].start, clips[0].start + clips[0].length);
  RecordProperty("source samples", static_cast<int>(sourceFrames));
  RecordProperty("clip ms", static_cast<int>(clips[0].length));

  const std::string path = e2e::ProgramCopyRoot() + "/UserFiles/twice.wav";
  EXPECT_EQ(editor.ExportAudio(path), "");
  const PcmSound sound = ReadSound(path);
  ASSERT_EQ(sound.sampleRate, source.sampleRate);
  const int64_t frames = static_cast<int64_t>(sound.samples.size()) / sound.channels;
  RecordProperty("exported samples", static_cast<int>(frames));
  // Within a millisecond a clip (the timeline's unit) of twice the source's samples.
  EXPECT_NEAR(static_cast<double>(frames), 2.0 * sourceFrames, 2.0 * sound.sampleRate / 1000 + 2);
  const double join = clips[1].start / 1000.0;
  const auto expectWholeJoin = [&](const PcmSound& s) {
    const e2e::SoundWindows w = e2e::LookAtSoundWindows(s, join - 0.1, join + 0.1);
    EXPECT_GT(w.quietest, 0.85 * toneRms) << "a dip at the join";
    EXPECT_LT(w.loudest, 1.15 * toneRms) << "a click at the join";
    EXPECT_LT(w.peak, 1.2 * tonePeak) << "a click at the join";
  };
  {
    SCOPED_TRACE("Export audio");
    expectWholeJoin(sound);
  }
  const e2e::ExportResult out = editor.Export(e2e::ExportChoice{.format = ".wav", .name = "twice produced"});
  ASSERT_TRUE(out.Made()) << out.outputPath << ": " << out.status << " / " << out.boxText;
  {
    SCOPED_TRACE("the export through the wizard");
    expectWholeJoin(ReadSound(out.outputPath));
  }
}

// A video whose sound starts 0.98 s after its picture (as cameras and the picture-later transport
// streams have it): Export audio has its tone where the picture flashes, as the preview and the
// video export place it.
TEST(EndToEndSoundPlacement, ExportAudioPutsLateSoundWhereItsPictureFlashes) {
  constexpr double kSeconds = 4, kFlashAt = 2;
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string clip = maker.FlashVideo("late sound.mp4", kSeconds, kFlashAt, {.soundDelay = 0.98});
  ASSERT_FALSE(clip.empty()) << maker.LastLog();
  ASSERT_NEAR(ReadSound(clip).FirstLoud(0.3f), kFlashAt, 0.01);

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({clip});
  editor.AddToTimeline(0);
  ASSERT_EQ(ClipsOfKind(editor, kTrackAudio).size(), 1u);
  const int64_t duration = editor.ProjectDuration();

  const std::string path = e2e::ProgramCopyRoot() + "/UserFiles/late sound.wav";
  EXPECT_EQ(editor.ExportAudio(path), "");
  const PcmSound sound = ReadSound(path);
  ASSERT_GT(sound.sampleRate, 0);
  EXPECT_NEAR(sound.Seconds(), duration / 1000.0, 0.002);
  const double heard = sound.FirstLoud(0.3f);
  RecordProperty("tone us", static_cast<int>(std::lround(heard * 1e6)));
  EXPECT_NEAR(heard, kFlashAt, 1.0 / 25) << "the tone is not where the picture flashes";
}

// The tone throughout `seconds` of the sound, without a dropout: at least half the level it has in
// the file it came from.
void ExpectTheToneThroughout(const PcmSound& sound, double seconds, int hz, double level) {
  ASSERT_GT(sound.sampleRate, 0);
  for (double t = 0.3; t < seconds - 0.3; t += 0.4) {
    SCOPED_TRACE(t);
    EXPECT_GT(ToneAmplitude(sound, hz, t, 0.05), 0.5 * level) << "the recording's tone is missing";
  }
  EXPECT_LT(sound.LongestQuiet(0.01f, 0.2, seconds - 0.2), 0.05) << "a dropout";
}

// The editor's own recording (made by its export in the own format, of a busy picture, as a screen
// recording is) on the timeline: its sound clip reads the recording's sound, in Export audio and in
// the video export alike, and holds its tone throughout.
TEST(EndToEndSoundPlacement, AnOwnRecordingsSoundIsExported) {
  constexpr int kHz = 440;
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string video = maker.Video("toned.mp4", {.seconds = 3, .toneHz = kHz, .noisy = true});
  ASSERT_FALSE(video.empty()) << maker.LastLog();

  e2e::Editor editor;
  ASSERT_TRUE(editor.Running());
  editor.ImportIntoClipBin({video});
  editor.AddToTimeline(0);
  const std::string recording = e2e::ProgramCopyRoot() + "/Output/toned.dqz";
  const e2e::ExportResult out =
      editor.Export(e2e::ExportChoice{.format = ".mp4", .frameRate = "10 fps", .ownFormatPath = recording});
  ASSERT_TRUE(out.Made()) << out.status << " / " << out.boxText;
  ASSERT_TRUE(e2e::ReadRecordingFacts(recording).hasAudio);

  editor.NewProject();
  editor.ImportIntoClipBin({recording});
  editor.AddToTimeline(0);
  const std::vector<e2e::TimelineClip> sounds = ClipsOfKind(editor, kTrackAudio);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].path, recording);
  const double seconds = editor.ProjectDuration() / 1000.0;

  const double level = ToneAmplitude(ReadSound(video), kHz, 1.5, 0.05);
  const std::string path = e2e::ProgramCopyRoot() + "/UserFiles/recording sound.wav";
  EXPECT_EQ(editor.ExportAudio(path), "");
  const PcmSound sound = ReadSound(path);
  EXPECT_NEAR(sound.Seconds(), seconds, 0.002);
  {
    SCOPED_TRACE("Export audio");
    ExpectTheToneThroughout(sound, seconds, kHz, level);
  }
  const e2e::ExportResult again = editor.Export(e2e::ExportChoice{.format = ".mp4", .name = "recording again"});
  ASSERT_TRUE(again.Made()) << again.outputPath << ": " << again.status << " / " << again.boxText;
  {
    SCOPED_TRACE("the video export");
    ExpectTheToneThroughout(ReadSound(again.outputPath), seconds, kHz, level);
  }
}

// Export audio's window has a Cancel button: clicked while the export runs (held at the second
// clip, after the first one's sound is written), the export ends with no file made, no work file
// left and nothing said; the next export runs as usual.
TEST(EndToEndSoundPlacement, CancelStopsExportAudioAndLeavesNothing) {
  e2e::MediaMaker maker(e2e::ProgramCopyRoot() + "/UserFiles");
  const std::string first = maker.Wav("first.wav", 1.0, 500);
  const std::string second = maker.Wav("second.wav", 1.0, 900);
  ASSERT_FALSE(first.empty() || second.empty()) << maker.LastLog();

  // The export waits at the gate before its second clip; whatever becomes of the test, the gate
  // opens before the editor ends.
  testkit::RunGate gate;
  e2e::Editor editor;
  const struct OpenAtTheEnd {
    testkit::RunGate& gate;
    ~OpenAtTheEnd() { gate.Open(); }
  } openAtTheEnd{gate};
  ASSERT_TRUE(editor.Running());
  editor.SelectTrack(kTrackAudio);
  editor.AddBackToBack({first, second});
  ASSERT_EQ(ClipsOfKind(editor, kTrackAudio).size(), 2u);

  editor.OnUi([&] {
    CAVProducer& producer = editor.Main().m_producer;
    producer.soundClipGate = [&gate, &producer](int clip) {
      if (clip == 1) gate.Pass([&producer] { return producer.AudioMixStopAsked(); });
    };
  });
  const std::string path = e2e::ProgramCopyRoot() + "/UserFiles/cancelled.wav";
  editor.MenuCommand(ID_EXPORT_AUDIO);
  ASSERT_NE(editor.WaitForWindow([](HWND h) { return GetDlgItem(h, IDC_FILE_NAME) != nullptr; }), nullptr);
  ASSERT_TRUE(editor.ChooseFiles({path}));
  ASSERT_TRUE(e2e::WaitFor([&] { return gate.Held(); })) << "the export did not reach its second clip";

  const HWND progress = editor.WaitForWindow([](HWND h) { return GetDlgItem(h, IDCANCEL) != nullptr; });
  ASSERT_NE(progress, nullptr) << "the export's window has no Cancel";
  const std::string work = editor.OnUi([&] { return std::string(editor.Main().m_producer.tempFolder) + "/AVDC"; });
  std::vector<std::string> held;
  for (const auto& e : fs::directory_iterator(work)) held.push_back(e.path().filename().string());
  EXPECT_FALSE(held.empty()) << "the first clip's sound is not in the work folder yet";
  editor.ClickChild(progress, IDCANCEL);
  EXPECT_TRUE(editor.WaitGone(progress)) << "the window stayed after Cancel";
  ASSERT_TRUE(e2e::WaitFor([&] { return editor.OnUi([&] { return !editor.Main().m_producer.IsMixingAudio(); }); }));
  EXPECT_TRUE(editor.Idle());

  EXPECT_TRUE(editor.OnUi([&] { return editor.Main().m_producer.AudioMixStopped(); }));
  EXPECT_EQ(editor.ShowingBox().hwnd, nullptr) << "a stopped export is no failure to report";
  EXPECT_FALSE(fs::exists(path));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(work)) left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.size() << " work files left, the first " << left.front();
  EXPECT_TRUE(editor.OnUi([&] { return ::IsWindowEnabled(editor.MainWindow()) != FALSE; }));

  editor.OnUi([&] { editor.Main().m_producer.soundClipGate = nullptr; });
  EXPECT_EQ(editor.ExportAudio(path), "");
  EXPECT_NEAR(ReadSound(path).Seconds(), 2.0, 0.01);
}

}  // namespace
