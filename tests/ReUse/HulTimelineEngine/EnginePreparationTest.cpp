// The engine's preparation step over a play list (the external tool extracting each video clip's
// next frames, a recording's frames decoded, each audio clip's sound file named), and its pushed
// audio: the oldest mixed window written to the audio output, and each playing audio clip's sound
// counted frame by frame.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "QorTestSupport.h"
#include "ReUse/HulTimeline/PlaybackState.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/RecordingPlayReader.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

struct EnginePreparation : ::testing::Test {
  void SetUp() override {
    SetGdiplusModelDeleters();
    g_stopPlayback = 0;
    dir = fs::temp_directory_path() / ("engine_prepare_" + std::to_string(getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    engine.tempFolder = dir.string().c_str();
    engine.toolFolder = MONTARO_PROGRAM_DIR;
  }
  void TearDown() override {
    engine.Stop();
    fs::remove_all(dir);
  }
  // A video PlayTrack of the 2 s ramp (50 frames at 25 per second), read from `decoded` ms on.
  PlayTrack* RampTrack(double decoded) {
    if (ramp.empty()) {
      ramp = (dir / "ramp.mp4").string();
      EXPECT_TRUE(MakeGreyRamp(ramp, RampOptions{}));
    }
    auto p = VideoTrack(0, 2000, nullptr);
    std::snprintf(p->sourcePath, sizeof p->sourcePath, "%s", ramp.c_str());
    p->decodedTime = decoded;
    return Own(std::move(p));
  }
  // Entries of the work folder (the extraction folders are gone once the step is over).
  size_t WorkFolderEntries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "AVDC")) ++n;
    return n;
  }

  // The test's PlayTracks: they outlive the engine's last Stop.
  PlayTrack* Own(std::unique_ptr<PlayTrack> p) {
    owned.push_back(std::move(p));
    return owned.back().get();
  }
  PlayTrack* NewTrack(int kind) {
    auto p = std::make_unique<PlayTrack>();
    p->trackKind = static_cast<int8_t>(kind);
    return Own(std::move(p));
  }

  fs::path dir;
  std::string ramp;
  std::vector<std::unique_ptr<PlayTrack>> owned;
  CAVPlayer engine;
};

TEST_F(EnginePreparation, EachVideoClipMovesOnBySixFramesAndEachAudioClipGetsItsSoundFile) {
  auto video = RampTrack(0);
  PlayTrack* audio = NewTrack(kTrackAudio);
  audio->length = 2000;
  PlayTrack* callout = NewTrack(kTrackCallout);
  PlayTrack* lateVideo = RampTrack(1960);  // its last frame: fewer than two come
  engine.SetPlayParams(Range(0, 2000, 25), {video, audio, callout, lateVideo});
  engine.firstTrack = nullptr;

  EXPECT_EQ(engine.PrepareAudio(), 1);
  EXPECT_EQ(std::string(engine.workFolder), (dir / "AVDC").string());
  EXPECT_TRUE(fs::is_directory(dir / "AVDC"));
  EXPECT_EQ(engine.firstTrack, video);
  EXPECT_DOUBLE_EQ(video->decodedTime, 6 * 40.0);
  EXPECT_EQ(video->decodeDone.load(), 0);
  EXPECT_DOUBLE_EQ(lateVideo->decodedTime, 0);  // back to its in-point
  EXPECT_EQ(lateVideo->decodeDone.load(), 1);
  // The work folder, a GUID of 32 hex digits without its dashes, ".mp3".
  const std::string name = audio->audioFile;
  const std::string folder = (dir / "AVDC").string() + "/";
  ASSERT_EQ(name.size(), folder.size() + 32 + 4) << name;
  EXPECT_EQ(name.substr(0, folder.size()), folder);
  EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF", folder.size()), folder.size() + 32) << name;
  EXPECT_EQ(name.substr(folder.size() + 32), ".mp3");
  EXPECT_EQ(callout->audioFile[0], 0);
  EXPECT_EQ(WorkFolderEntries(), 0u);

  // The next step goes on from where the clip stands; each audio clip gets a name of its own.
  const std::string firstName = audio->audioFile;
  EXPECT_EQ(engine.PrepareAudio(), 1);
  EXPECT_DOUBLE_EQ(video->decodedTime, 12 * 40.0);
  EXPECT_NE(std::string(audio->audioFile), firstName);
  EXPECT_EQ(WorkFolderEntries(), 0u);
}

TEST_F(EnginePreparation, TheExtractingThreadTakesItsClipFromTheFirstTrack) {
  engine.SetPlayParams(Range(0, 2000, 25), {});
  engine.workFolder = (dir / "work").string().c_str();
  engine.firstTrack = nullptr;
  EXPECT_EQ(CAVPlayer::ExtractFramesThreadProc(&engine), 0u);
  EXPECT_EQ(CAVPlayer::PrepareAudioThreadProc(&engine), 1u);

  auto video = RampTrack(400);
  engine.firstTrack = video;
  EXPECT_EQ(CAVPlayer::ExtractFramesThreadProc(&engine), 1u);
  EXPECT_DOUBLE_EQ(video->decodedTime, 400 + 6 * 40.0);

  // An own recording: a batch of ten frames is decoded.
  std::vector<QorPicture> frames;
  for (int n = 0; n < 30; ++n) frames.push_back(qortest::ScreenFrame(32, 24, n));
  const CString path = (dir / "lesson.dqz").string().c_str();
  ASSERT_EQ(qortest::WriteRecording(path, frames, 10.0f), 1);
  QorModelServices services;
  RecordingPlayData data;
  ASSERT_TRUE(ReadRecordingPlayData(&services, path, dir.string().c_str(), &data));
  PlayTrack* recording = Own(VideoTrack(0, 3000, nullptr));
  recording->ownFormat = 1;
  recording->recordingFrame = -1;
  std::snprintf(recording->sourcePath, sizeof recording->sourcePath, "%s", static_cast<const char*>(path));
  recording->SetRecordingData(data);
  engine.firstTrack = recording;
  EXPECT_EQ(CAVPlayer::ExtractFramesThreadProc(&engine), 1u);
  EXPECT_EQ(recording->recordingFrame, 10);
  EXPECT_EQ(CAVPlayer::ExtractFramesThreadProc(&engine), 1u);
  EXPECT_EQ(recording->recordingFrame, 20);
  for (const auto& e : fs::directory_iterator(dir / "work")) ADD_FAILURE() << e.path();
}

// A mixed window of 16-bit mono samples, as the mixer queues it.
PcmBuffer* Window(int16_t value, int frames) {
  auto* r = new PcmBuffer{};
  r->channels = 1;
  r->bitsPerSample = 16;
  r->sampleRate = 22050;
  r->frameCount = static_cast<uint32_t>(frames);
  r->dataBytes = static_cast<uint32_t>(frames * 2);
  std::vector<int16_t> pcm(static_cast<size_t>(frames), value);
  CAudioManager splitter;
  splitter.SplitChannels(r, reinterpret_cast<const char*>(pcm.data()));
  return r;
}

struct PushedAudio : EnginePreparation {
  void SetUp() override {
    EnginePreparation::SetUp();
    PlayRange range = Range(0, 2000, 25);
    range.outputAudioInfo.sampleRate = 22050;
    range.outputAudioInfo.channels = 1;
    engine.SetPlayParams(range, {});
  }
  void Queue(int16_t value) {
    std::lock_guard<std::mutex> lock(g_bufferSection);
    engine.audioBuffers.push_back(Window(value, 882));
    engine.audioBufferSizes.push_back(882 * 2);
  }
  size_t Waiting() {
    std::lock_guard<std::mutex> lock(g_bufferSection);
    return engine.audioBuffers.size();
  }
};

TEST_F(PushedAudio, TheOldestWindowIsWrittenToTheOutputAndLetGo) {
  ASSERT_EQ(engine.frameAudioBytes, 882 * 2);  // 22050 samples of 2 bytes a second, 25 frames
  ASSERT_EQ(engine.frameAudioBuffer.size(), 882u * 2);
  EXPECT_EQ(engine.QueueNextAudioBuffer(), 0);  // nothing waits
  ASSERT_NE(engine.audioOutput, nullptr);
  // Held, the output keeps every chunk written to it.
  engine.audioOutput->Pause(1);
  for (int16_t v : {100, 200, 300, 400}) Queue(v);
  engine.frameAudioOffset = 7;
  EXPECT_EQ(engine.QueueNextAudioBuffer(), 1);
  EXPECT_EQ(engine.frameAudioOffset, 0);
  EXPECT_EQ(Waiting(), 3u);
  EXPECT_EQ(CAVPlayer::QueueAudioThreadProc(&engine), 1u);
  EXPECT_EQ(Waiting(), 2u);
  EXPECT_EQ(engine.audioOutput->NeedsMoreData(), 1);
  EXPECT_EQ(engine.QueueNextAudioBuffer(), 1);
  EXPECT_EQ(Waiting(), 1u);
  // Three chunks are enough: the last window waits.
  EXPECT_EQ(engine.audioOutput->NeedsMoreData(), 0);
  EXPECT_EQ(engine.QueueNextAudioBuffer(), 1);
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PushedAudio, OutsideAnInteractivePlayTheWindowGoesUnwritten) {
  engine.interactive = 0;
  engine.audioOutput->Close(1);
  Queue(100);
  Queue(200);
  EXPECT_EQ(engine.QueueNextAudioBuffer(), 1);
  EXPECT_EQ(Waiting(), 1u);
  EXPECT_EQ(engine.audioOutput->IsOpen(), 0);  // nothing was written
  // Written directly, the output opens for it.
  const std::vector<int16_t> pcm(882, 5);
  EXPECT_EQ(engine.WriteAudioBuffer(reinterpret_cast<const uint8_t*>(pcm.data()), 882 * 2), 1);
  EXPECT_EQ(engine.audioOutput->IsOpen(), 1);
  EXPECT_EQ(engine.outputFormat.frameCount, 882u);
  // Without audio per frame nothing is taken.
  engine.frameAudioBytes = 0;
  EXPECT_EQ(engine.QueueNextAudioBuffer(), 0);
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PushedAudio, EachStartedAudioClipCountsItsSoundToItsEnd) {
  PlayTrack* started = NewTrack(kTrackAudio);  // 80 ms: two frame steps
  started->length = 80;
  PlayTrack* later = NewTrack(kTrackAudio);  // starts after the clock
  later->start = 1000;
  later->length = 1000;
  PlayTrack* drained = NewTrack(kTrackAudio);  // a drained last clip
  drained->length = 1000;
  drained->queueDrained = 1;
  PlayTrack* video = Own(VideoTrack(0, 1000, nullptr));
  PlayRange range = Range(0, 2000, 25);
  range.outputAudioInfo.sampleRate = 22050;
  range.outputAudioInfo.channels = 1;
  engine.SetPlayParams(range, {started, later, drained, video});
  auto counted = [](PlayTrack* p) { return p->engineState ? p->engineState->playedSamples : 0; };

  EXPECT_EQ(engine.AdvanceAudioPositions(), 1);
  EXPECT_EQ(counted(started), 882);
  EXPECT_EQ(started->queueDrained, 0);
  started->engineState->soundAhead.assign(64, 1);
  EXPECT_EQ(CAVPlayer::AudioPositionThreadProc(&engine), 1u);
  EXPECT_EQ(counted(started), 2 * 882);
  EXPECT_EQ(started->queueDrained, 1);
  EXPECT_TRUE(started->engineState->soundAhead.empty());
  EXPECT_EQ(counted(later), 0);
  EXPECT_EQ(counted(drained), 0);
  EXPECT_EQ(counted(video), 0);
  // A drained last clip counts no more.
  engine.AdvanceAudioPositions();
  EXPECT_EQ(counted(started), 2 * 882);
}

}  // namespace
