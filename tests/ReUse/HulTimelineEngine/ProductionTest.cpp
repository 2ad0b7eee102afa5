// Production of a small generated project (a picture clip, with or without a tone) into an MP4
// file and into every format of the export, reopened afterwards: its frame size, its length and
// its sound; and what the output's folder holds during and after a production, and of a file the
// user had under the output's name.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ProductionFixture.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/AVProducer.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "tests/support/LibavProbe.h"
#include "tests/support/RunGate.h"
#include "tests/support/SoundChecks.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkFiles.h"

using namespace enginetest;
using testkit::IsWorkFileOf;
using testkit::NamesIn;

namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of the files in a folder, its folders left out: a folder that is also the temporary
// one holds the engine's work folder.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (!entry.is_directory()) names.insert(entry.path().filename().string());
  return names;
}

// At least half a second of sound in the file.
void ExpectSound(const std::string& output) {
  CMediaReader audioReader;
  audioReader.Init("");
  ASSERT_EQ(audioReader.DecodeAudioToWav(output.c_str(), nullptr, 44100, 2, -1), 1);
  uint8_t* pcm = nullptr;
  int size = 0;
  int64_t ms = 0;
  audioReader.ReadAudioPcm(1, -1, 2000000, 1, &pcm, &size, &ms);
  EXPECT_GT(size, 44100 * 4 / 2);
  delete[] pcm;
  audioReader.CloseAndDeleteAudio();
}

// Produces the project into `output` (64 x 48 at 25 fps, stereo 44100 Hz, with the encoder items
// named, the format's own without), with the tool's sample and the temporary files in `dir`, and
// waits for the end of the production.
void Produce(CQorProjManager* pm, const std::filesystem::path& dir, const std::string& output, CAVProducer* producer,
             const char* videoEncoder = "", const char* audioEncoder = "") {
  OutputSettings& settings = SettingsFor(output);
  std::snprintf(settings.videoEncoder, sizeof settings.videoEncoder, "%s", videoEncoder);
  std::snprintf(settings.audioEncoder, sizeof settings.audioEncoder, "%s", audioEncoder);
  producer->projectManager = pm;
  producer->toolFolder = dir.string().c_str();
  producer->tempFolder = dir.string().c_str();
  ASSERT_EQ(producer->StartProduction(&settings), 1) << producer->Failure().GetString();
  PumpUntil([&] { return !producer->IsProducing(); }, 60000);
  ASSERT_FALSE(producer->IsProducing());
  producer->player.Stop();
}

// The first picture of the file: 64 x 48, its centre pixel given back.
void ExpectFirstPicture(const std::string& output, Bgr* centre) {
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(output.c_str()), 1);
  Gdiplus::Bitmap* frame = nullptr;
  reader.GetFrame(0, &frame, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetWidth(), 64u);
  EXPECT_EQ(frame->GetHeight(), 48u);
  *centre = PixelAt(frame, 32, 24);
  delete frame;
  reader.Close();
}

TEST(Production, PictureAndToneBecomeAnMp4WithVideoAndSound) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string sample = (dir / "sample.mp4").string();
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeGreyRamp(sample, RampOptions{}));
  ASSERT_TRUE(MakeTone(tone, 2.0, 44100, 2));

  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, tone);
  const std::string output = (dir / "out.mp4").string();
  CAVProducer producer;
  ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
  EXPECT_EQ(g_progressPercent.load(), 100);
  // The sample that set the writer up is gone with the production.
  EXPECT_FALSE(producer.sampleFile.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(producer.sampleFile.GetString()));
  EXPECT_EQ(producer.MuxAudioIntoOutput(), 0);

  Bgr centre{};
  ASSERT_NO_FATAL_FAILURE(ExpectFirstPicture(output, &centre));
  EXPECT_GT(centre.r, 150);
  EXPECT_LT(centre.g, 60);

  ASSERT_NO_FATAL_FAILURE(ExpectSound(output));
  std::filesystem::remove_all(dir);
}

// A project of nothing but a picture plays no sound: the merge leaves the output as the writer
// made it, a playable file of the picture alone, and removes the production's empty sound file.
TEST(Production, PictureWithoutSoundBecomesAPlayableMp4) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_silent_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));

  CQorProjManager pm;
  MakePictureProject(&pm, 0xFF0000C0, "");
  const std::string output = (dir / "out.mp4").string();
  CAVProducer producer;
  ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
  const std::string sound = producer.encoder.GetMp3Path().GetString();
  EXPECT_TRUE(std::filesystem::exists(sound));
  EXPECT_EQ(producer.MuxAudioIntoOutput(), 0);

  EXPECT_FALSE(std::filesystem::exists(sound));
  EXPECT_FALSE(std::filesystem::exists(sound + ".mp3"));
  // The folder (the output's, the tool's and the temporary one) holds the output and the tool's
  // sample: no work file of the production is left.
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"out.mp4", "sample.mp4"}));

  Bgr centre{};
  ASSERT_NO_FATAL_FAILURE(ExpectFirstPicture(output, &centre));
  EXPECT_GT(centre.b, 150);
  EXPECT_LT(centre.r, 60);
  // The picture lasts its whole second.
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.Open(output.c_str()), 1);
  int frames = 0;
  for (Gdiplus::Bitmap* next = nullptr; reader.GetFrame(0, &next, nullptr), next != nullptr; next = nullptr) {
    ++frames;
    delete next;
  }
  EXPECT_GE(frames, 20);
  reader.Close();

  // No sound stream: decoding the file's sound finds nothing.
  CMediaReader audioReader;
  audioReader.Init("");
  EXPECT_EQ(audioReader.DecodeAudioToWav(output.c_str(), nullptr, 44100, 2, -1), 0);
  audioReader.CloseAndDeleteAudio();
  std::filesystem::remove_all(dir);
}

// The output page clears its view of the frames (a Stop) while a frame is on its way to it: the
// clearing returns only once that call has ended, and nothing reaches the view afterwards (the
// production goes on to its end).
TEST(Production, ClearingTheViewOfTheFramesWaitsForTheCallUnderWay) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_view_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFF00C000, "");

  struct View {
    std::mutex lock;
    std::condition_variable changed;
    int calls = 0, callsAfterClearing = 0;
    bool inside = false, clearing = false, cleared = false, clearedWhileInside = false;
  } view;
  CAVProducer producer;
  producer.SetPreviewCallback(
      [](int64_t, void* user, Gdiplus::Bitmap*) {
        auto* v = static_cast<View*>(user);
        std::unique_lock<std::mutex> hold(v->lock);
        if (v->cleared) ++v->callsAfterClearing;
        // Calls that won the lock before the clearing are the view's; only the first waits.
        if (++v->calls > 1) return;
        v->inside = true;
        v->changed.notify_all();
        // The first call stays until the clearing has begun, and a while longer: the clearing must
        // not end meanwhile.
        v->changed.wait_for(hold, std::chrono::seconds(30), [v] { return v->clearing; });
        v->clearedWhileInside = v->changed.wait_for(hold, std::chrono::milliseconds(300), [v] { return v->cleared; });
        v->inside = false;
      },
      &view);
  std::thread clearer([&] {
    {
      std::unique_lock<std::mutex> hold(view.lock);
      if (!view.changed.wait_for(hold, std::chrono::seconds(30), [&] { return view.inside; })) return;
      view.clearing = true;
      view.changed.notify_all();
    }
    producer.SetPreviewCallback(nullptr, nullptr);
    std::lock_guard<std::mutex> hold(view.lock);
    view.cleared = true;
    view.changed.notify_all();
  });
  ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, (dir / "out.mp4").string(), &producer));
  clearer.join();
  EXPECT_TRUE(view.cleared);
  EXPECT_FALSE(view.clearedWhileInside);
  EXPECT_FALSE(view.inside);
  EXPECT_GE(view.calls, 1);
  EXPECT_EQ(view.callsAfterClearing, 0);
  std::filesystem::remove_all(dir);
}

// The sound of an export across the joins of clips on one track: two sources back to back, and
// one source split in two. Read back from the file, the sound is present everywhere between the
// start and the end, each tone where its clip lies.
TEST(Production, SoundIsContinuousAcrossClipJoins) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_join_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string low = (dir / "low.wav").string();
  const std::string high = (dir / "high.wav").string();
  ASSERT_TRUE(MakeTone(low, 3.0, 44100, 2, {}, 440));
  ASSERT_TRUE(MakeTone(high, 3.0, 44100, 2, {}, 880));
  struct Case {
    const char* name;
    std::string second;     // the source of the clip on [1500, 3000)
    int64_t secondInPoint;  // where it starts in its source
    double secondTone;      // the tone heard after the join
  } cases[] = {{"two sources", high, 0, 880}, {"one source split", low, 1500, 440}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFF206020, "");
    ProjectRecord& project = pm.projectList.projects[0];
    project.duration = 3000;
    project.tracks[0].clips[0].timelineLength = project.tracks[0].clips[0].sourceLength = 3000;
    TrackRecord audio;
    audio.kind = kTrackAudio;
    for (int i = 0; i < 2; ++i) {
      ClipRecord sound;
      sound.start = 1500 * i;
      sound.timelineLength = sound.sourceLength = 1500;
      sound.inPoint = i == 0 ? 0 : c.secondInPoint;
      sound.mediaKind = kMediaAudio;
      sound.SetSourcePath((i == 0 ? low : c.second).c_str());
      audio.clips.push_back(sound);
    }
    project.tracks.push_back(audio);
    const std::string output = (dir / "join.mp4").string();
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0);

    CMediaReader reader;
    reader.Init("");
    ASSERT_EQ(reader.DecodeAudioToWav(output.c_str(), nullptr, 44100, 2, -1), 1);
    std::vector<uint8_t> pcm;
    for (;;) {
      uint8_t* window = nullptr;
      int size = 0;
      int64_t ms = 0;
      reader.ReadAudioPcm(1, -1, 1000000, 1, &window, &size, &ms);
      if (!window || size <= 0) {
        delete[] window;
        break;
      }
      pcm.insert(pcm.end(), window, window + size);
      delete[] window;
    }
    reader.CloseAndDeleteAudio();
    const std::vector<int16_t> left = soundcheck::FirstChannel(pcm.data(), pcm.size(), 2);
    ASSERT_GE(left.size(), static_cast<size_t>(44100 * 29 / 10));
    // A tone at an eighth of full scale has a level of about 2900; nothing between its ends falls
    // to a tenth of that.
    EXPECT_EQ(soundcheck::QuietBlocks(left, 44100, 100, 2900, 20, 300.0), std::vector<int>{});
    EXPECT_NEAR(soundcheck::ToneFrequency(left, 44100, 300, 1300), 440, 15);
    EXPECT_NEAR(soundcheck::ToneFrequency(left, 44100, 1700, 2700), c.secondTone, 15);
    std::filesystem::remove(output);
  }
  std::filesystem::remove_all(dir);
}

// A sound clip placed inside the project is heard from its place on the timeline to the sample
// (within a millisecond), read back from the exported file as a player reads it.
TEST(Production, SoundStartsAtItsClipsPlace) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  for (int64_t at : {1000, 1230}) {
    SCOPED_TRACE(at);
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFF206020, "");
    ProjectRecord& project = pm.projectList.projects[0];
    project.duration = 3000;
    project.tracks[0].clips[0].timelineLength = project.tracks[0].clips[0].sourceLength = 3000;
    TrackRecord audio;
    audio.kind = kTrackAudio;
    ClipRecord sound;
    sound.start = at;
    sound.timelineLength = sound.sourceLength = 1000;
    sound.mediaKind = kMediaAudio;
    sound.SetSourcePath(tone.c_str());
    audio.clips.push_back(sound);
    project.tracks.push_back(audio);
    const std::string output = (dir / "placed.mp4").string();
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0);
    const PcmSound heard = ReadSound(output);
    ASSERT_GT(heard.sampleRate, 0);
    EXPECT_NEAR(heard.FirstLoud(0.05f), static_cast<double>(at) / 1000, 0.001);
    std::filesystem::remove(output);
  }
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pictures are encoded on a thread of their own while the next frame is composed, each
// converted for the encoder by a few threads: the output is the same, byte for byte, as when each
// picture is converted and encoded on the clock thread as it is composed (the writer's video file,
// the sound file and the merged output), for a project of a
// moving clip, a picture after it and a tone under both, with the encoder items named.
void ExpectPicturesAheadGiveTheSameOutput(const char* videoEncoder, const char* audioEncoder) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_ahead_" + std::to_string(getpid()) + "_" + videoEncoder);
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  RampOptions ramp;
  ramp.width = 160;
  ramp.height = 120;
  ramp.step = 3;
  const std::string clip = (dir / "ramp.mp4").string();
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeGreyRamp(clip, ramp));
  ASSERT_TRUE(MakeTone(tone, 3.0, 44100, 2));

  struct Made {
    std::vector<char> video, sound, merged;
    std::set<int> centres;
  };
  auto produce = [&](int ahead, Made* made) {
    MediaReaderServices services;
    CQorProjManager pm;
    pm.SetServices(&services);
    MakePictureProject(&pm, 0xFF3080C0, tone);
    ProjectRecord& project = pm.projectList.projects[0];
    project.duration = 3000;
    project.tracks[0].clips[0].start = 2000;
    ClipRecord moving;
    moving.timelineLength = moving.sourceLength = 2000;
    moving.mediaKind = kMediaVideo;
    moving.SetSourcePath(clip.c_str());
    VideoStreamInfo info{};
    info.width = ramp.width;
    info.height = ramp.height;
    info.frameRate = 25;
    moving.streamInfo.resize(VideoStreamInfoLayout::kSize);
    EncodeVideoStreamInfo(info, moving.streamInfo.data());
    project.tracks[0].clips.insert(project.tracks[0].clips.begin(), moving);
    project.tracks[1].clips[0].timelineLength = project.tracks[1].clips[0].sourceLength = 3000;
    const std::string output = (dir / ("ahead" + std::to_string(ahead) + ".mp4")).string();
    CAVProducer producer;
    producer.picturesAhead = ahead;
    producer.convertThreads = ahead > 0 ? 4 : 1;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer, videoEncoder, audioEncoder));
    ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
    const std::string pictures = producer.IntermediatePath().GetString();
    made->video = FileBytes(pictures);
    // The pictures change as the clip plays: brightnesses at the centre, one a frame.
    CMediaReader reader;
    reader.Init("");
    ASSERT_EQ(reader.Open(pictures.c_str()), 1);
    for (Gdiplus::Bitmap* next = nullptr; reader.GetFrame(0, &next, nullptr), next != nullptr; next = nullptr) {
      made->centres.insert(PixelAt(next, 32, 24).g);
      delete next;
    }
    reader.Close();
    made->sound = FileBytes(producer.encoder.GetMp3Path().GetString());
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0);
    made->merged = FileBytes(output);
    std::filesystem::remove(output);
  };
  Made serial, ahead;
  ASSERT_NO_FATAL_FAILURE(produce(0, &serial));
  ASSERT_NO_FATAL_FAILURE(produce(3, &ahead));
  EXPECT_GT(serial.video.size(), 1000u);
  EXPECT_GT(serial.sound.size(), 1000u);
  EXPECT_GT(serial.centres.size(), 20u);
  EXPECT_TRUE(serial.video == ahead.video);
  EXPECT_TRUE(serial.sound == ahead.sound);
  EXPECT_TRUE(serial.merged == ahead.merged);
  std::filesystem::remove_all(dir);
}

TEST(Production, PicturesEncodedAheadGiveTheSameOutputAsOneAfterAnother) {
  ExpectPicturesAheadGiveTheSameOutput("", "");
}

// The same with the encoders of the export benchmark's project: x264 runs threads of its own in
// both the writer and the merge.
TEST(Production, PicturesEncodedAheadGiveTheSameH264OutputAsOneAfterAnother) {
  ExpectPicturesAheadGiveTheSameOutput("H.264", "AAC");
}

}  // namespace

// The play starts while the output is prepared: a preparation that fails (the sample missing, the
// output's folder missing, the writer unable to open the sample it was given) stops it again, leaves
// no output, nor the sample made for the writer, and keeps why; the next production with what was
// missing made plays whole, its sound included.
TEST(Production, FailedPreparationStopsThePlayAndTheNextProductionIsWhole) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_fail_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 2.0, 44100, 2));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, tone);
  const struct {
    bool sample;
    std::string output;
    std::string failure;
    bool writerStopped;  // the writer's engine stops at its first read: it cannot open
  } kCases[] = {
      {false, (dir / "out.mp4").string(), "The production sample is missing from the program folder.", false},
      {true, (dir / "missing" / "out.mp4").string(),
       "The folder of the output, " + (dir / "missing").string() + ", is missing.", false},
      {true, (dir / "out.mp4").string(), "The output could not be opened.", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.failure);
    std::filesystem::remove(dir / "sample.mp4");
    if (c.sample) {
      ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
    }
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.toolFolder = dir.string().c_str();
    producer.tempFolder = dir.string().c_str();
    const std::atomic<int> stopped{1};
    if (c.writerStopped) producer.writer.m_engine.m_cancel = &stopped;
    EXPECT_EQ(producer.StartProduction(&SettingsFor(c.output)), 0);
    producer.writer.m_engine.m_cancel = nullptr;
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_TRUE(producer.Failed());
    EXPECT_EQ(producer.Failure().GetString(), c.failure);
    EXPECT_FALSE(std::filesystem::exists(c.output));
    // Nothing of the failed start is left (the folder is the output's and the temporary one).
    std::set<std::string> left{"tone.wav"};
    if (c.sample) left.insert("sample.mp4");
    EXPECT_EQ(FilesIn(dir), left);

    // The same producer, the output now possible.
    if (!c.sample) {
      ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
    }
    const std::string output = (dir / "out.mp4").string();
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
    EXPECT_EQ(producer.MuxAudioIntoOutput(), 0);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(output));
    std::filesystem::remove(output);
  }
  std::filesystem::remove_all(dir);
}

// A file the user had under the chosen name stays until the finished output replaces it: the
// writer's pictures wait in the temporary folder while the sound is merged, and a run stopped
// after the play leaves the user's file as it was.
TEST(Production, TheChosenNameReceivesOnlyTheFinishedOutput) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_name_" + std::to_string(getpid()));
  const std::filesystem::path work = dir / "work";
  std::filesystem::create_directories(work);
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeGreyRamp((work / "sample.mp4").string(), RampOptions{}));
  ASSERT_TRUE(MakeTone(tone, 2.0, 44100, 2));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, tone);
  const std::string userFile = "the user's own file";
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped after the play" : "merged");
    const std::string output = (dir / "out.mp4").string();
    std::ofstream(output, std::ios::binary) << userFile;
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, work, output, &producer));
    ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
    // The play is over; its pictures wait for their sound in the temporary folder.
    EXPECT_EQ(FileText(output), userFile);
    const std::string pictures = producer.IntermediatePath().GetString();
    EXPECT_EQ(std::filesystem::path(pictures).parent_path(), work);
    EXPECT_GT(std::filesystem::file_size(pictures), 1000u);
    if (stopped) {
      producer.Cleanup();
      EXPECT_EQ(FileText(output), userFile);
    } else {
      EXPECT_EQ(producer.MuxAudioIntoOutput(), 0);
      Bgr centre{};
      ASSERT_NO_FATAL_FAILURE(ExpectFirstPicture(output, &centre));
      EXPECT_GT(centre.r, 150);
      ASSERT_NO_FATAL_FAILURE(ExpectSound(output));
    }
    EXPECT_FALSE(std::filesystem::exists(pictures));
    // Nothing of the production stays beside the output, nor in the temporary folder, which holds
    // the tool's sample alone again.
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"out.mp4", "tone.wav", "work"}));
    EXPECT_EQ(FilesIn(work), std::set<std::string>{"sample.mp4"});
  }
  std::filesystem::remove_all(dir);
}

// The merge adds the sound and keeps the pictures as the writer encoded them with the chosen
// settings: the output's video packets are the intermediate's, one by one.
TEST(Production, TheMergeKeepsThePicturesTheWriterEncoded) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_copy_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  ASSERT_TRUE(MakeTone(tone, 2.0, 44100, 2));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFF2080C0, tone);
  const struct {
    const char* name;
    const char* video;
    const char* audio;
  } kCases[] = {{"out.mp4", "H.264", "AAC"}, {"out.avi", "MPEG-4", "MP3"}, {"out.mov", "", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string output = (dir / c.name).string();
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer, c.video, c.audio));
    ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
    const auto written = ProbeWithLibav(producer.IntermediatePath().GetString());
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
    const auto merged = ProbeWithLibav(output);
    const auto video = [](const std::vector<ProbedStream>& streams) -> const ProbedStream* {
      for (const ProbedStream& s : streams)
        if (s.type == "video") return &s;
      return nullptr;
    };
    const ProbedStream* before = video(written);
    const ProbedStream* after = video(merged);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_GE(before->packets, 20);
    EXPECT_EQ(after->codec, before->codec);
    EXPECT_TRUE(after->packetDigests == before->packetDigests);
    ASSERT_NO_FATAL_FAILURE(ExpectSound(output));
    std::filesystem::remove(output);
  }
  std::filesystem::remove_all(dir);
}

// Without the picture the play composes into, nothing is produced: the start fails and says why.
TEST(Production, WithoutItsPictureTheProductionDoesNotStart) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_nopicture_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, "");
  for (const char* name : {"out.mp4", "out.dqz"}) {
    SCOPED_TRACE(name);
    const std::string output = (dir / name).string();
    OutputSettings& settings = SettingsFor(output);
    settings.height = -48;
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.toolFolder = dir.string().c_str();
    producer.tempFolder = dir.string().c_str();
    EXPECT_EQ(producer.StartProduction(&settings), 0);
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_STREQ(producer.Failure().GetString(), "The pictures of the output could not be prepared.");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  std::filesystem::remove_all(dir);
}

// The plain AVI road: the project's pictures, at its frame rate, in a Microsoft Video 1 file of
// 1280 x 720 in the temporary folder, closed at the end of the play.
TEST(Production, TheAviRoadWritesTheProjectIntoAnAviFile) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_avi_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, "");
  CAVProducer producer;
  producer.projectManager = &pm;
  producer.tempFolder = dir.string().c_str();
  OutputSettings& settings = SettingsFor((dir / "unused.mp4").string());
  ASSERT_EQ(producer.StartAviProduction(&settings), 1);
  PumpUntil([&] { return !producer.AviStarted(); }, 60000);
  ASSERT_FALSE(producer.AviStarted());
  producer.player.Stop();
  const std::string avi = producer.aviPath.GetString();
  EXPECT_EQ(std::filesystem::path(avi).parent_path(), dir);
  const auto streams = ProbeWithLibav(avi);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0].codec, "msvideo1");
  EXPECT_EQ(streams[0].width, 1280);
  EXPECT_EQ(streams[0].height, 720);
  EXPECT_NEAR(streams[0].frameRate, 25.0, 0.01);
  EXPECT_NEAR(streams[0].decodedFrames, 25, 2);
  // The picture's red at the middle (five bits a colour).
  const size_t middle = (size_t{360} * 1280 + 640) * 3;
  ASSERT_GT(streams[0].firstFrameRgb.size(), middle + 2);
  EXPECT_GT(streams[0].firstFrameRgb[middle], 150);
  EXPECT_LT(streams[0].firstFrameRgb[middle + 1], 60);
  std::filesystem::remove_all(dir);
}

// A composed picture that cannot be copied for the writer is not skipped: the production fails,
// so an output with a picture missing is never offered as made.
TEST(Production, APictureThatCannotBeCopiedFailsTheProduction) {
  SetGdiplusModelDeleters();
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, "");
  Gdiplus::Bitmap held(64, 48, Gdiplus::PixelFormat32bppARGB), empty(0, 0, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData lock{};
  Gdiplus::Rect all(0, 0, 64, 48);
  ASSERT_EQ(held.LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &lock), Gdiplus::Ok);
  const struct {
    const char* name;
    Gdiplus::Bitmap* frame;
  } kCases[] = {{"a picture in use elsewhere", &held}, {"a picture of no size", &empty}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // As in a play that runs: nothing is stopping (a player that ends stops its play).
    g_stopPlayback = 0;
    CAVProducer producer;
    producer.projectManager = &pm;
    EXPECT_EQ(CAVProducer::OnFrame(40, &producer.player, &producer, c.frame), 1);
    EXPECT_TRUE(producer.Failed());
    EXPECT_STREQ(producer.Failure().GetString(), "A picture of the output could not be copied.");
  }
  held.UnlockBits(&lock);
}

// A frame the engine cannot compose (the picture it composes into cannot be made) or whose composed
// picture cannot be had is not left out without a word: the production fails with the reason, and
// no output is made. From 400 ms on, the device context the engine composes for is gone, or a
// caption's drawing takes the composed picture away.
TEST(Production, AFrameThatCannotBeComposedFailsTheProduction) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const struct {
    const char* name;
    bool caption;
    const char* failure;
  } kCases[] = {{"no surface", false, "A frame of the output could not be composed."},
                {"no picture", true, "A composed frame could not be taken for the output."}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFFC00000, "");
    CAVProducer producer;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    static std::vector<HBITMAP> standIns;
    if (c.caption) {
      CaptionRecord caption;
      caption.start = 400;
      caption.duration = 600;
      caption.text = "caption";
      pm.captionList.Add(caption);
      PlaybackHooks hooks;
      hooks.drawCaption = [](HDC dc, const RECT&, const CaptionRecord&, float) {
        HBITMAP other = CreateCompatibleBitmap(dc, 8, 8);
        standIns.push_back(other);
        DeleteObject(SelectObject(dc, other));
      };
      SetPlaybackHooks(hooks);
    } else {
      producer.frameGate = [&producer, gone](int64_t position) {
        if (position >= 400 && !gone->exchange(true)) DeleteDC(producer.memoryDC);
      };
    }
    const std::filesystem::path chosen = dir / "chosen";
    std::filesystem::create_directories(chosen);
    const std::string output = (chosen / "out.mp4").string();
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    SetPlaybackHooks(PlaybackHooks());
    for (HBITMAP b : standIns) DeleteObject(b);
    standIns.clear();
    EXPECT_TRUE(producer.Failed());
    EXPECT_STREQ(producer.Failure().GetString(), c.failure);
    EXPECT_NE(producer.MuxAudioIntoOutput(), 0);
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(NamesIn(chosen).empty());
    // The output page ends the failed run: nothing of it stays in the temporary folder either.
    producer.Cleanup();
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"sample.mp4"});
    std::filesystem::remove_all(chosen);
  }
}

// The sound bitrate the user chose is the output's: the production's sound file is encoded at
// no lower a rate (and at least at 128 kbit/s), and the merge encodes the output's sound from it at
// the chosen rate. Noise fills any rate it is given.
TEST(Production, TheSoundHasTheChosenBitrate) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string noise = (dir / "noise.wav").string();
  ASSERT_TRUE(RunTool({"-f", "lavfi", "-i", "aevalsrc=0.4*(2*random(0)-1)|0.4*(2*random(1)-1):s=44100:d=4", "-c:a",
                       "pcm_s16le", noise}));
  const struct {
    const char* name;
    const char* encoder;
    int kbps;
  } kCases[] = {{"out.mp4", "AAC", 64}, {"out.mp4", "AAC", 192}, {"out.avi", "MP3", 256}};
  const auto soundOf = [](const std::string& path) {
    for (const ProbedStream& s : ProbeWithLibav(path))
      if (s.type == "audio") return s;
    return ProbedStream();
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.kbps) + " kbit/s");
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFF2080C0, noise, 4000);
    const std::string output = (dir / c.name).string();
    OutputSettings& settings = SettingsFor(output);
    std::snprintf(settings.audioEncoder, sizeof settings.audioEncoder, "%s", c.encoder);
    settings.audioBitrate = c.kbps;
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.toolFolder = dir.string().c_str();
    producer.tempFolder = dir.string().c_str();
    ASSERT_EQ(producer.StartProduction(&settings), 1);
    PumpUntil([&] { return !producer.IsProducing(); }, 60000);
    ASSERT_FALSE(producer.IsProducing());
    producer.player.Stop();
    ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
    const ProbedStream kept = soundOf(producer.encoder.GetMp3Path().GetString());
    EXPECT_NEAR(kept.BitsPerSecond() / 1000, std::max(128, c.kbps), 3);
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
    const ProbedStream made = soundOf(output);
    ASSERT_GT(made.seconds, 3.5);
    EXPECT_NEAR(made.BitsPerSecond() / 1000, c.kbps, c.kbps * 0.1)
        << made.bytes << " bytes in " << made.seconds << " s";
    std::filesystem::remove(output);
  }
}

// A file the user keeps beside the output under the name the merge once took (the output's name
// with "_temp"), or a link of that name to another of the user's files, is neither opened, emptied
// nor removed by a production, whether its sound is merged into the pictures or its pictures are
// the output alone; and nothing of the production stays beside the output.
TEST(Production, FilesBesideTheOutputAreNeverTouched) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path(), folder = dir / "chosen";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  const std::string notes = work.Write("notes.txt", "the user's notes");
  const std::string besideBytes = "the user's own file";
  const struct {
    const char* name;
    bool sound, link;
  } kCases[] = {{"merged, a file beside", true, false},
                {"merged, a link beside", true, true},
                {"without sound, a file beside", false, false},
                {"without sound, a link beside", false, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFFC00000, c.sound ? tone : "");
    const std::string output = (folder / "clip.mp4").string();
    const std::filesystem::path beside = folder / "clip_temp.mp4";
    if (c.link)
      std::filesystem::create_symlink(notes, beside);
    else
      work.Write("chosen/clip_temp.mp4", besideBytes);
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
    EXPECT_GT(std::filesystem::file_size(output), 1000u);
    if (c.link) {
      ASSERT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(beside)));
      EXPECT_EQ(std::filesystem::read_symlink(beside), notes);
    } else {
      EXPECT_EQ(TempFolder::Read(beside.string()), besideBytes);
    }
    EXPECT_EQ(TempFolder::Read(notes), "the user's notes");
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"clip.mp4", "clip_temp.mp4"}));
    std::filesystem::remove(output);
    std::filesystem::remove(beside);
  }
}

namespace {

// A sample shaped as the program folder's: picture and sound.
bool MakeSampleWithSound(const std::string& path) {
  return RunTool({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100:duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-ac", "2", path});
}

// The major brand of an ISO media file (what tells ".mp4", ".mov" and ".3gp" apart); empty for
// another file.
std::string BrandOf(const std::string& path) {
  const std::string head = FileText(path).substr(0, 12);
  return head.size() == 12 && head.compare(4, 4, "ftyp") == 0 ? head.substr(8, 4) : std::string();
}

// The formats the export makes (the file page's, the upload's ".flv" and the disc's ".vob"), each
// with encoders its profile offers, the container the libraries read it as and its brand.
struct ExportFormat {
  const char* extension;
  const char* video;
  const char* audio;
  const char* container;
  const char* brand;
  bool pictures;
};
const ExportFormat kExportFormats[] = {
    {".mp4", "H.264", "AAC", "mov,mp4,m4a,3gp,3g2,mj2", "isom", true},
    {".avi", "MPEG-4 (DivX compatible)", "MP3", "avi", "", true},
    {".wmv", "Windows Media Video 8", "Windows Media Audio 2", "asf", "", true},
    {".flv", "Flash Video (Sorenson H.263)", "MP3", "flv", "", true},
    {".mpg", "MPEG-1", "MPEG Audio Layer 2", "mpeg", "", true},
    {".mov", "H.264", "AAC", "mov,mp4,m4a,3gp,3g2,mj2", "qt  ", true},
    {".3gp", "MPEG-4", "AAC", "mov,mp4,m4a,3gp,3g2,mj2", "3gp4", true},
    {".vob", "", "", "mpeg", "", true},
    {".mp3", "", "MP3", "mp3", "", false},
    {".wav", "", "PCM", "wav", "", false},
};

}  // namespace

// Every format of the export, with its sound merged into its pictures and without sound: the
// merge writes into the producer's own file beside the output, whose name tells what it is (a file
// left by an editor ended in the middle of a merge is recognised as such), and the output is of
// the container its extension names all the same. Afterwards the output's folder holds the output.
TEST(Production, EveryFormatIsMergedInItsOwnContainerThroughAFileThatSaysWhatItIs) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path(), chosen = dir / "chosen";
  std::filesystem::create_directories(chosen);
  ASSERT_TRUE(MakeSampleWithSound((dir / "sample.mp4").string()));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  for (const ExportFormat& f : kExportFormats) {
    for (const bool sound : {true, false}) {
      // A sound format of a project without sound is nothing to make.
      if (!sound && !f.pictures) continue;
      SCOPED_TRACE(std::string(f.extension) + (sound ? " with sound" : " without sound"));
      CQorProjManager pm;
      MakePictureProject(&pm, 0xFFC00000, sound ? tone : "");
      const std::string name = std::string("clip") + f.extension, output = (chosen / name).string();
      CAVProducer producer;
      // What the output's folder holds while the merge writes its first packet.
      std::set<std::string> merging;
      producer.ffmpegTool.m_packetTap = [&](AVFormatContext*, const AVPacket*) {
        if (merging.empty()) merging = NamesIn(chosen);
      };
      ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer, f.video, f.audio));
      ASSERT_FALSE(producer.Failed()) << producer.Failure().GetString();
      ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
      if (sound) {
        ASSERT_EQ(merging.size(), 1u);
        EXPECT_TRUE(IsWorkFileOf(*merging.begin(), name)) << *merging.begin();
      } else {
        EXPECT_TRUE(merging.empty());
      }
      const MediaFacts facts = ReadMediaFacts(output);
      ASSERT_TRUE(facts.opened);
      EXPECT_EQ(facts.format, f.container);
      EXPECT_EQ(BrandOf(output), f.brand);
      EXPECT_EQ(facts.hasVideo, f.pictures);
      if (sound) {
        EXPECT_TRUE(facts.hasAudio);
      }
      EXPECT_EQ(NamesIn(chosen), std::set<std::string>{name});
      std::filesystem::remove(output);
    }
  }
  // The temporary folder holds what the test put there, and nothing of the productions.
  EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"sample.mp4", "tone.wav"}));
}

// The output that replaces a file of its name keeps that file's mode (a video the user shares with
// the group only stays so); a new output gets the usual mode. With its sound merged, without, and
// a recording of the own format.
TEST(Production, TheOutputKeepsTheModeOfTheFileItReplaces) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path(), chosen = dir / "chosen";
  std::filesystem::create_directories(chosen);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const struct {
    const char* name;
    const char* file;
    bool sound;
    bool old;
  } kCases[] = {{"merged over a file", "clip.mp4", true, true},
                {"without sound over a file", "clip.mp4", false, true},
                {"a recording over a file", "clip.dqz", true, true},
                {"merged as a new file", "clip.mp4", true, false},
                {"without sound as a new file", "clip.mp4", false, false},
                {"a recording as a new file", "clip.dqz", true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFFC00000, c.sound ? tone : "");
    const std::string output = (chosen / c.file).string();
    if (c.old) {
      work.Write(std::string("chosen/") + c.file, "the user's older video");
      ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    }
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
    EXPECT_GT(std::filesystem::file_size(output), 1000u);
    struct stat st {};
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.old ? 0640 : 0666 & ~mask);
    EXPECT_EQ(NamesIn(chosen), std::set<std::string>{c.file});
    std::filesystem::remove(output);
  }
}

// A recording put in place over the user's file of its name before the run is stopped (held there,
// as a stop that comes just as the production ends finds it): the run has made its output, and
// the stop keeps it.
TEST(Production, ARecordingPutInPlaceBeforeTheStopStays) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path(), chosen = dir / "chosen";
  std::filesystem::create_directories(chosen);
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, tone);
  const std::string output = work.Write("chosen/clip.dqz", "the user's older recording");
  testkit::RunGate placed;
  CAVProducer producer;
  producer.recordingPlaced = [&placed] { placed.Pass([] { return g_stopPlayback.load() != 0; }); };
  producer.projectManager = &pm;
  producer.toolFolder = dir.string().c_str();
  producer.tempFolder = dir.string().c_str();
  ASSERT_EQ(producer.StartProduction(&SettingsFor(output)), 1) << producer.Failure().GetString();
  ASSERT_TRUE(PumpUntil([&] { return placed.Held(); }, 60000)) << "The recording was never put in place";
  EXPECT_TRUE(producer.RecordingPlaced());
  producer.Cleanup();
  EXPECT_FALSE(producer.IsProducing());
  EXPECT_FALSE(producer.Failed()) << producer.Failure().GetString();
  EXPECT_GT(std::filesystem::file_size(output), 1000u);
  EXPECT_EQ(NamesIn(chosen), std::set<std::string>{"clip.dqz"});
  EXPECT_EQ(FilesIn(dir), std::set<std::string>{"tone.wav"});
}

// An output that cannot be replaced, a file the user marked read-only (a video or a recording of
// the own format) or a folder of its name, fails the start with the reason, before a single
// frame is composed: the user's file stays as it was and nothing of the export is left.
TEST(Production, AnOutputThatCannotBeReplacedFailsBeforeAnythingIsPlayed) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path(), chosen = dir / "chosen";
  std::filesystem::create_directories(chosen);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, tone);
  const struct {
    const char* name;
    const char* file;
    bool folder;
    const char* why;
  } kCases[] = {{"a read-only video", "clip.mp4", false, "is read-only: it cannot be replaced."},
                {"a read-only recording", "clip.dqz", false, "is read-only: it cannot be replaced."},
                {"a folder", "clip.mp4", true, "is a folder: it cannot be replaced by a file."}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string output = (chosen / c.file).string();
    if (c.folder) {
      std::filesystem::create_directories(output);
      work.Write(std::string("chosen/") + c.file + "/inside.txt", "the user's notes");
    } else {
      work.Write(std::string("chosen/") + c.file, "the user's own file");
      ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    }
    std::atomic<int> frames{0};
    CAVProducer producer;
    producer.frameGate = [&frames](int64_t) { ++frames; };
    producer.projectManager = &pm;
    producer.toolFolder = dir.string().c_str();
    producer.tempFolder = dir.string().c_str();
    EXPECT_EQ(producer.StartProduction(&SettingsFor(output)), 0);
    EXPECT_FALSE(producer.IsProducing());
    EXPECT_TRUE(producer.Failed());
    EXPECT_EQ(std::string(producer.Failure().GetString()), "The output " + output + " " + c.why);
    EXPECT_FALSE(producer.player.EngineStarted());
    EXPECT_EQ(frames.load(), 0);
    EXPECT_EQ(NamesIn(chosen), std::set<std::string>{c.file});
    if (c.folder) {
      EXPECT_EQ(TempFolder::Read(output + "/inside.txt"), "the user's notes");
    } else {
      EXPECT_EQ(TempFolder::Read(output), "the user's own file");
      struct stat st {};
      ASSERT_EQ(::stat(output.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"chosen", "sample.mp4", "tone.wav"}));
    ::chmod(output.c_str(), 0644);
    std::filesystem::remove_all(output);
  }
}

// An output the user marks read-only while the export runs is not replaced at its end either:
// the export fails with the reason and leaves nothing of its own beside the user's file.
TEST(Production, AnOutputMadeReadOnlyDuringTheExportIsNotReplaced) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path(), chosen = dir / "chosen";
  std::filesystem::create_directories(chosen);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  for (const bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "merged" : "without sound");
    CQorProjManager pm;
    MakePictureProject(&pm, 0xFFC00000, sound ? tone : "");
    const std::string output = work.Write("chosen/clip.mp4", "the user's own file");
    CAVProducer producer;
    std::atomic<bool> marked{false};
    producer.frameGate = [&](int64_t) {
      if (!marked.exchange(true)) ::chmod(output.c_str(), 0444);
    };
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    EXPECT_TRUE(marked.load());
    EXPECT_NE(producer.MuxAudioIntoOutput(), 0);
    EXPECT_EQ(std::string(producer.Failure().GetString()),
              "The output " + output + " is read-only: it cannot be replaced.");
    EXPECT_EQ(TempFolder::Read(output), "the user's own file");
    EXPECT_EQ(NamesIn(chosen), std::set<std::string>{"clip.mp4"});
    ::chmod(output.c_str(), 0644);
  }
}

// An output of a name as long as the output's path allows in a folder of a short path (in
// characters of more than one byte) is made all the same: the name of the file beside it, longer
// by its unique part, is cut to fit, at a whole character.
TEST(Production, AnOutputOfALongNameIsMergedThroughAFileOfAFittingName) {
  SetGdiplusModelDeleters();
  const TempFolder work;
  const std::filesystem::path dir = work.path();
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  const std::string tone = (dir / "tone.wav").string();
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFFC00000, tone);
  // The output's folder, of a path short enough to leave a name longer than the file beside it
  // can add to.
  char pattern[] = "/tmp/mXXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path chosen = pattern;
  struct Remove {
    std::filesystem::path folder;
    ~Remove() { std::filesystem::remove_all(folder); }
  } removeChosen{chosen};
  std::string name = "clip ";
  const size_t longest = sizeof(OutputSettings{}.outputPath) - 1 - chosen.string().size() - 1;
  while (name.size() + 2 + 4 <= longest) name += "\xC3\xA9";  // é
  name += ".mp4";
  ASSERT_GT(name.size() + 15, 255u);
  const std::string output = (chosen / name).string();
  CAVProducer producer;
  std::set<std::string> merging;
  producer.ffmpegTool.m_packetTap = [&](AVFormatContext*, const AVPacket*) {
    if (merging.empty()) merging = NamesIn(chosen);
  };
  ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
  ASSERT_EQ(producer.MuxAudioIntoOutput(), 0) << producer.Failure().GetString();
  ASSERT_EQ(merging.size(), 1u);
  const std::string beside = *merging.begin();
  EXPECT_LE(beside.size(), 255u);
  EXPECT_EQ(beside.compare(0, 6, ".clip "), 0) << beside;
  EXPECT_EQ(beside.substr(beside.size() - 5), ".part");
  // Whole characters: the name cut after an "é", before the dot of the unique part.
  const size_t dot = beside.size() - 5 - 8 - 1;
  EXPECT_EQ(beside[dot], '.');
  EXPECT_EQ(beside.substr(dot - 2, 2), "\xC3\xA9");
  EXPECT_EQ(NamesIn(chosen), std::set<std::string>{name});
  ASSERT_NO_FATAL_FAILURE(ExpectSound(output));
}

// A work folder whose work files fail is named as the cause: one that takes no file (gone) fails the
// production at its start, and the pictures' work file gone from it before the merge fails the
// merge. Neither is taken for settings the output format cannot be prepared with, or for an output
// nothing was written to.
TEST(Production, AWorkFolderWhoseWorkFilesFailIsNamedAsTheCause) {
  SetGdiplusModelDeleters();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("engine_prod_work_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(MakeGreyRamp((dir / "sample.mp4").string(), RampOptions{}));
  CQorProjManager pm;
  MakePictureProject(&pm, 0xFF00C000, "");
  const std::string output = (dir / "out.mp4").string();
  {
    const std::filesystem::path gone = dir / "gone";
    CAVProducer producer;
    producer.projectManager = &pm;
    producer.toolFolder = dir.string().c_str();
    producer.tempFolder = gone.string().c_str();
    EXPECT_EQ(producer.StartProduction(&SettingsFor(output)), 0);
    EXPECT_EQ(std::string(producer.Failure()), "No work file could be made in the work folder " + gone.string() + ".");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  {
    CAVProducer producer;
    ASSERT_NO_FATAL_FAILURE(Produce(&pm, dir, output, &producer));
    ASSERT_TRUE(std::filesystem::remove(producer.IntermediatePath().GetString()));
    EXPECT_NE(producer.MuxAudioIntoOutput(), 0);
    EXPECT_EQ(std::string(producer.Failure()),
              "The pictures of the output are gone from the work folder " + dir.string() + ".");
    EXPECT_FALSE(std::filesystem::exists(output));
  }
  std::filesystem::remove_all(dir);
}
