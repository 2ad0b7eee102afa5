// The engine's decoding passes and its mixer without threads: frame-rate conversion into the frame
// queue, dropped black frames, mixed windows handed to the audio hook with silence up to the end,
// shortened last windows, and the refill of the audio output from the buffer list.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

#include "EngineFixture.h"
#include "MediaFixtures.h"
#include "ReUse/Audio/PcmMix.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/PlaybackState.h"
#include "TestSupport.h"
#include "tests/support/RunGate.h"

using namespace enginetest;

namespace {

constexpr Gdiplus::ARGB kBlack = 0x00000000;  // every pixel byte zero
Gdiplus::ARGB Numbered(int i) { return 0xFF000000u | static_cast<Gdiplus::ARGB>((10 + 10 * i) << 16); }

// A clip record whose stream information gives the source frame rate.
ClipRecord VideoClip(float fps) {
  ClipRecord c;
  VideoStreamInfo v{};
  v.frameRate = fps;
  c.streamInfo.assign(VideoStreamInfoLayout::kSize, 0);
  EncodeVideoStreamInfo(v, c.streamInfo.data());
  return c;
}

// The numbers of the queued pictures (-1 for a colour of no number), head first.
std::vector<int> QueuedNumbers(const FrameQueue& q) {
  std::vector<int> out;
  for (FrameNode* n = q.head; n; n = n->next) {
    const Gdiplus::ARGB c = ColourOf(n->frame);
    const int red = static_cast<int>((c >> 16) & 0xFF);
    out.push_back((c >> 24) == 0xFF && red >= 10 && red % 10 == 0 ? red / 10 - 1 : -1);
  }
  return out;
}

TEST(EngineDecode, SourceRatesAreConvertedToTheProjectRateAndBlackFramesDropped) {
  struct Case {
    const char* name;
    float sourceFps;
    std::vector<Gdiplus::ARGB> frames;
    int passes;
    std::vector<int> queued;
    double decodedTime;
  };
  std::vector<Gdiplus::ARGB> numbered;
  for (int i = 0; i < 30; ++i) numbered.push_back(Numbered(i));
  std::vector<Gdiplus::ARGB> blackFirst = {kBlack, kBlack};
  blackFirst.insert(blackFirst.end(), numbered.begin() + 2, numbered.end());
  const Case cases[] = {
      {"same rate", 25, numbered, 1, {0, 1, 2, 3, 4, 5}, 240},
      {"half rate repeats the tail", 12.5f, numbered, 2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5}, 480},
      {"double rate skips every other", 50, numbered, 1, {0, 2, 4, 6, 8, 10}, 240},
      {"black frames use up their slots", 25, blackFirst, 1, {2, 3, 4, 5}, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecord clip = VideoClip(c.sourceFps);
    auto track = VideoTrack(0, 10000, std::make_shared<SequenceReader>(c.frames));
    track->clipRecord = &clip;
    CAVPlayer engine;
    engine.SetPlayParams(Range(0, 10000, 25), {track.get()});
    g_stopPlayback = 0;
    for (int i = 0; i < c.passes; ++i) engine.DecodeNextFrames();
    EXPECT_EQ(QueuedNumbers(*track->frameQueue), c.queued);
    EXPECT_DOUBLE_EQ(track->decodedTime, c.decodedTime);
    // The horizon moves on by the time of the frames queued (not by a full batch per pass).
    EXPECT_DOUBLE_EQ(engine.decodeHorizon, c.decodedTime);
    engine.Stop();
  }
}

// A video track of two clips of 200 ms one after the other, of pictures numbered 1 and 2; the
// second clip of the chain.
PlayTrack* TwoClipVideoTrack(std::unique_ptr<PlayTrack>* first) {
  *first = VideoTrack(0, 200, std::make_shared<SequenceReader>(std::vector<Gdiplus::ARGB>(20, Numbered(1))));
  auto second = std::make_unique<PlayTrack>();
  second->trackKind = kTrackVideo;
  second->start = 200;
  second->length = 200;
  second->decoder = std::make_shared<SequenceReader>(std::vector<Gdiplus::ARGB>(20, Numbered(2)));
  second->frameQueue = (*first)->frameQueue;
  (*first)->nextClip = std::move(second);
  return (*first)->nextClip.get();
}

TEST(EngineDecode, ClipEndsWhenTheNextFrameWouldPassItsLengthAndTheTrackMovesOn) {
  std::unique_ptr<PlayTrack> first;
  PlayTrack* secondRaw = TwoClipVideoTrack(&first);
  CAVPlayer engine;
  engine.SetPlayParams(Range(0, 400, 25), {first.get()});
  g_stopPlayback = 0;
  engine.DecodeNextFrames();  // five frames fit in 200 ms; the sixth slot ends the clip
  EXPECT_EQ(first->decodeDone, 1);
  EXPECT_EQ(engine.decodeTracks[0], first.get());
  engine.DecodeNextFrames();
  EXPECT_EQ(engine.decodeTracks[0], secondRaw);
  EXPECT_EQ(QueuedNumbers(*first->frameQueue), (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
  engine.Stop();
  EXPECT_EQ(first->frameQueue->count, 0);
}

// Takes every queued frame off the queue, as the composition does, and gives their numbers in order.
std::vector<int> TakeQueued(FrameQueue& q) {
  std::vector<int> numbers = QueuedNumbers(q);
  std::lock_guard<std::mutex> lock(g_decoderSection);
  for (FrameNode* n = q.head; n;) {
    FrameNode* next = n->next;
    FreeFrameNode(n);
    n = next;
  }
  q.head = q.cursor = q.tail = nullptr;
  q.count = 0;
  return numbers;
}

// Decoding two clips back to back the way the decode thread does (a pass, the queue emptied as the
// composition empties it, until the horizon reaches the play's end) queues every frame of both
// clips: the pass whose batch only finds the first clip's end, and a last batch of fewer frames,
// move the horizon on by the frames they queued, so the decoding does not stop before the end of
// the second clip.
TEST(EngineDecode, TheHorizonFollowsTheFramesQueuedSoEveryFrameOfTheLastClipIsDecoded) {
  struct Case {
    int64_t first, second;
    float fps;
  };
  const Case cases[] = {{3000, 3000, 10}, {5000, 3000, 10}, {2500, 1200, 10},
                        {2500, 1200, 25}, {3000, 2950, 10}, {1000, 1000, 25}};
  const Gdiplus::ARGB red = 0xFFC00000, blue = 0xFF0000C0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " + " << c.second << " ms at " << c.fps << " fps");
    const int step = static_cast<int>(1000 / c.fps);
    const int firstFrames = static_cast<int>(c.first / step), secondFrames = static_cast<int>(c.second / step);
    auto first = VideoTrack(0, c.first, std::make_shared<SolidReader>(red, firstFrames + 20));
    auto second = VideoTrack(c.first, c.second, std::make_shared<SolidReader>(blue, secondFrames + 20));
    second->frameQueue = first->frameQueue;
    first->nextClip = std::move(second);
    CAVPlayer engine;
    engine.SetPlayParams(Range(0, c.first + c.second, c.fps), {first.get()});
    g_stopPlayback = 0;
    const double limit = static_cast<double>(c.first + c.second);
    std::vector<Gdiplus::ARGB> shown;
    for (int pass = 0; pass < 200 && engine.decodeHorizon < limit; ++pass) {
      engine.DecodeNextFrames();
      FrameQueue& q = *first->frameQueue;
      std::lock_guard<std::mutex> lock(g_decoderSection);
      for (FrameNode* n = q.head; n;) {
        FrameNode* next = n->next;
        shown.push_back(ColourOf(n->frame));
        FreeFrameNode(n);
        n = next;
      }
      q.head = q.cursor = q.tail = nullptr;
      q.count = 0;
    }
    EXPECT_GE(engine.decodeHorizon, limit) << "the decoding never came to its end";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), red), firstFrames);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), blue), secondFrames);
    EXPECT_EQ(shown.size(), static_cast<size_t>(firstFrames + secondFrames));
    engine.Stop();
  }
}

// Two video tracks whose queues the composition empties one after the other, a decoding pass
// between (as when the decode thread wakes between the composition's takes from each track, which
// a busy machine brings): each pass refills one track only. The horizon stays with the track that
// has decoded least, so the decoding goes on until both tracks have queued every frame, instead of
// ending half way with the rest of the export left without pictures.
TEST(EngineDecode, TheHorizonStaysWithTheTrackThatHasDecodedLeast) {
  struct Case {
    int64_t lengthA, lengthB;
  };
  const Case cases[] = {{6000, 6000}, {6000, 3000}, {3000, 6000}};
  const Gdiplus::ARGB red = 0xFFC00000, blue = 0xFF0000C0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lengthA << " ms and " << c.lengthB << " ms");
    constexpr float kFps = 10;
    const int framesA = static_cast<int>(c.lengthA / 100), framesB = static_cast<int>(c.lengthB / 100);
    auto a = VideoTrack(0, c.lengthA, std::make_shared<SolidReader>(red, framesA + 20));
    auto b = VideoTrack(0, c.lengthB, std::make_shared<SolidReader>(blue, framesB + 20));
    const int64_t end = std::max(c.lengthA, c.lengthB);
    CAVPlayer engine;
    engine.SetPlayParams(Range(0, end, kFps), {a.get(), b.get()});
    g_stopPlayback = 0;
    // Both queues filled beyond a batch, then emptied in turn with a pass after each, the way the
    // decode thread runs: until the horizon reaches the end.
    engine.DecodeNextFrames();
    engine.DecodeNextFrames();
    int takenA = 0, takenB = 0;
    for (int pass = 0; pass < 400 && engine.decodeHorizon < static_cast<double>(end); ++pass) {
      if (pass % 2 == 0)
        takenA += static_cast<int>(TakeQueued(*a->frameQueue).size());
      else
        takenB += static_cast<int>(TakeQueued(*b->frameQueue).size());
      engine.DecodeNextFrames();
    }
    EXPECT_GE(engine.decodeHorizon, static_cast<double>(end)) << "the decoding never came to its end";
    EXPECT_EQ(takenA + static_cast<int>(TakeQueued(*a->frameQueue).size()), framesA)
        << "the decoding ended before the first track's last frame";
    EXPECT_EQ(takenB + static_cast<int>(TakeQueued(*b->frameQueue).size()), framesB)
        << "the decoding ended before the second track's last frame";
    engine.Stop();
  }
}

// The engine opens the reader of the clip that follows, and reads its first picture, once the
// decoding comes within three seconds of the time that clip is first shown (its start, or the start
// of the transition into it), well before its turn; that picture is queued as the clip's first frame
// and the reader goes on after it, so the clip shows every picture once and no reader is opened again.
TEST(EngineDecode, TheNextClipsReaderIsOpenedAheadOfTheTimeItIsFirstShown) {
  struct Case {
    const char* name;
    int64_t transitionStart;  // -1: no transition
    double openedFrom;        // the first clip decoded this far when the next one's reader opens
  };
  const Case cases[] = {
      {"three seconds before its start", -1, 2000},
      {"three seconds before the transition into it", 4000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipRecord clipA = VideoClip(25), clipB = VideoClip(25);
    if (c.transitionStart >= 0) {
      clipA.transition.emplace();
      clipA.transition->start = c.transitionStart;
      clipA.transition->duration = 5000 - c.transitionStart;
    }
    auto first = VideoTrack(0, 5000, std::make_shared<SequenceReader>(std::vector<Gdiplus::ARGB>(130, Numbered(20))));
    first->clipRecord = &clipA;
    auto second = std::make_unique<PlayTrack>();
    second->trackKind = kTrackVideo;
    second->start = 5000;
    second->length = second->sourceLength = 400;
    second->clipRecord = &clipB;
    std::strcpy(second->sourcePath, "second.mp4");
    second->streamSlots[2] = 0;
    second->frameQueue = first->frameQueue;
    PlayTrack* secondRaw = second.get();
    first->nextClip = std::move(second);
    std::atomic<int> opened{0};
    CAVPlayer engine;
    engine.createFrameReader = [&opened](const PlayTrack& clip) -> ClipDecoderRef {
      if (CString(clip.sourcePath) != "second.mp4") return nullptr;
      ++opened;
      std::vector<Gdiplus::ARGB> pictures;
      for (int i = 0; i < 10; ++i) pictures.push_back(Numbered(i));
      return std::make_shared<SequenceReader>(pictures);
    };
    engine.SetPlayParams(Range(0, 5400, 25), {first.get()});
    g_stopPlayback = 0;
    double openedAt = -1;
    std::vector<int> shown;
    for (int pass = 0; pass < 40 && !(secondRaw->decodeDone && secondRaw->frameQueue->count == 0); ++pass) {
      engine.DecodeNextFrames();
      if (openedAt < 0 && opened.load() > 0) {
        openedAt = first->decodedTime;
        EXPECT_FALSE(first->decodeDone);
        EXPECT_TRUE(secondRaw->decoder);
      }
      const std::vector<int> taken = TakeQueued(*first->frameQueue);
      shown.insert(shown.end(), taken.begin(), taken.end());
    }
    // Opened in the pass that brought the first clip's decoding to that point (a pass decodes six
    // frames of 40 ms).
    EXPECT_GE(openedAt, c.openedFrom);
    EXPECT_LT(openedAt, c.openedFrom + 240);
    EXPECT_EQ(opened.load(), 1);
    std::vector<int> expected(125, 20);
    for (int i = 0; i < 10; ++i) expected.push_back(i);
    EXPECT_EQ(shown, expected);
    engine.Stop();
  }
}

// A source of constant 16-bit stereo samples that delivers at most `capMs` per read (and at least
// `floorMs`, more than asked when that is more) and reports the duration it delivered; it logs the
// lengths asked for.
class ConstantSound : public IPlaybackAudioReader {
 public:
  ConstantSound(int16_t value, int64_t capMs, std::vector<int64_t>* asked, int64_t floorMs = 0)
      : value_(value), cap_(capMs), floor_(floorMs), asked_(asked) {}
  void Seek(int64_t) override {}
  void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) override {
    if (asked_) asked_->push_back(lengthMs);
    const int64_t ms = std::max(floor_, std::min(lengthMs, cap_));
    const size_t samples = static_cast<size_t>(44100 * ms / 1000) * 2;
    auto* out = new uint8_t[samples * 2];
    for (size_t i = 0; i < samples; ++i) std::memcpy(out + 2 * i, &value_, 2);
    *pcm = out;
    *size = static_cast<int>(samples * 2);
    *durationMs = ms;
  }

 private:
  int16_t value_;
  int64_t cap_;
  int64_t floor_;
  std::vector<int64_t>* asked_;
};

std::unique_ptr<PlayTrack> AudioTrack(int64_t start, int64_t length) {
  auto p = std::make_unique<PlayTrack>();
  p->trackKind = kTrackAudio;
  p->start = p->currentTime = start;
  p->length = p->sourceLength = length;
  return p;
}

PlayRange AudioRange(int64_t end) {
  PlayRange r = Range(0, end, 25);
  r.outputAudioInfo.sampleRate = 44100;
  r.outputAudioInfo.channels = 2;
  return r;
}

struct HookCall {
  int bytes;
  int last;
  int16_t firstSample;
};
int RecordHook(int64_t, void* user, int bytes, const uint8_t* pcm, int last, int) {
  int16_t first = 0;
  if (bytes >= 2) std::memcpy(&first, pcm, 2);
  static_cast<std::vector<HookCall>*>(user)->push_back({bytes, last, first});
  return 1;
}

TEST(EngineAudio, HookGetsTheMixOfBothTracksThenSilenceUpToTheEnd) {
  auto a = AudioTrack(0, 1000);
  auto b = AudioTrack(0, 1000);
  std::vector<HookCall> calls;
  CAVPlayer engine;
  engine.audioHook = &RecordHook;
  engine.hookUser = &calls;
  engine.createAudioReader = [](const PlayTrack& t, int, int) -> PlaybackAudioReaderRef {
    return std::make_unique<ConstantSound>(t.sourcePath[0] == 'b' ? 3000 : 1000, 100000, nullptr);
  };
  std::snprintf(b->sourcePath, sizeof b->sourcePath, "b");
  engine.SetPlayParams(AudioRange(1400), {a.get(), b.get()});
  g_stopPlayback = 0;
  g_pausePlayback = 0;
  engine.MixAudio();
  ASSERT_EQ(calls.size(), 2u);
  // One second of both tracks mixed into one buffer.
  EXPECT_EQ(calls[0].bytes, 44100 * 4);
  EXPECT_EQ(calls[0].last, 0);
  EXPECT_EQ(calls[0].firstSample, MixSample16(1000, 3000));
  // The play ends 400 ms into the second window, which has no sound: 400 ms of silence, last.
  EXPECT_EQ(calls[1].bytes, 44100 * 4 * 400 / 1000);
  EXPECT_EQ(calls[1].last, 1);
  EXPECT_EQ(calls[1].firstSample, 0);
  EXPECT_EQ(engine.audioFinished.load(), 1);
  EXPECT_EQ(a->decodeDone, 1);
  engine.Stop();
}

// The sound format of a damaged project file (a rate or a channel count no sound has) is mixed as
// a new project's sound, 44100 Hz stereo, rather than sizing the mix and its windows from it.
TEST(EngineAudio, ADamagedSoundFormatIsMixedAsANewProjectsSound) {
  const std::pair<int32_t, int32_t> formats[] = {
      {INT32_MAX, INT32_MAX}, {-44100, 2}, {44100, 1 << 20}, {500, 2}, {44100, -2}, {0, 9}};
  for (const auto& [rate, channels] : formats) {
    SCOPED_TRACE(::testing::Message() << rate << " Hz, " << channels << " channels");
    auto a = AudioTrack(0, 1000);
    std::vector<HookCall> calls;
    CAVPlayer engine;
    engine.audioHook = &RecordHook;
    engine.hookUser = &calls;
    engine.createAudioReader = [](const PlayTrack&, int, int) -> PlaybackAudioReaderRef {
      return std::make_unique<ConstantSound>(1000, 100000, nullptr);
    };
    PlayRange range = AudioRange(1400);
    range.outputAudioInfo.sampleRate = rate;
    range.outputAudioInfo.channels = channels;
    engine.SetPlayParams(range, {a.get()});
    EXPECT_EQ(engine.playRange.outputAudioInfo.sampleRate, 44100);
    EXPECT_EQ(engine.playRange.outputAudioInfo.channels, 2);
    g_stopPlayback = 0;
    g_pausePlayback = 0;
    engine.MixAudio();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].bytes, 44100 * 4);
    EXPECT_EQ(calls[0].firstSample, 1000);
    EXPECT_EQ(calls[1].bytes, 44100 * 4 * 400 / 1000);
    engine.Stop();
  }
}

// So is a frame rate no picture has: the play steps at 15 frames a second, and the sound of a frame
// is that step's.
TEST(EngineAudio, ADamagedFrameRatePlaysAtFifteenFramesASecond) {
  for (float rate : {1e9f, std::numeric_limits<float>::infinity(), -25.0f, 0.01f}) {
    SCOPED_TRACE(rate);
    CAVPlayer engine;
    PlayRange range = AudioRange(1000);
    range.outputVideoInfo.frameRate = rate;
    engine.SetPlayParams(range, {});
    EXPECT_EQ(engine.playRange.outputVideoInfo.frameRate, 15.0f);
    EXPECT_EQ(engine.frameAudioBytes, 44100 * 4 / 15);
    engine.Stop();
  }
  g_stopPlayback = 0;
}

// An own recording's batch holds a batch's worth of the play's time, however many frames its
// stored frame rate puts into that time, up to what a batch may hold.
TEST(EngineDecode, ARecordingsBatchIsHeldWhateverItsStoredFrameRate) {
  struct Case {
    float projectStep, sourceStep;
    int frames;
  } cases[] = {{40, 40, 6}, {40, 80, 6}, {40, 20, 12}, {40, 4, 60}, {40, 1, 96}, {40, 1e-6f, 96}, {40, 0, 96}};
  for (const Case& c : cases)
    EXPECT_EQ(CAVPlayer::RecordingBatchFrames(c.projectStep, c.sourceStep), c.frames) << c.sourceStep;
}

// The mixer and the decoding run on threads of their own, as in a play: while the decoding moves a
// video track on to its next clip (it replaces the track's entry in its list), the mixer mixes the
// sound track it took before the threads started. The thread checker's build sees any shared list.
TEST(EngineAudio, TheMixerKeepsItsTracksWhileTheDecodingMovesOnToTheNextClip) {
  std::unique_ptr<PlayTrack> video;
  PlayTrack* secondRaw = TwoClipVideoTrack(&video);
  auto a = AudioTrack(0, 400);
  std::vector<HookCall> calls;
  CAVPlayer engine;
  engine.audioHook = &RecordHook;
  engine.hookUser = &calls;
  engine.createAudioReader = [](const PlayTrack&, int, int) -> PlaybackAudioReaderRef {
    return std::make_unique<ConstantSound>(1000, 100000, nullptr);
  };
  engine.SetPlayParams(AudioRange(400), {video.get(), a.get()});
  g_stopPlayback = 0;
  g_pausePlayback = 0;
  std::thread decoding([&engine] {
    for (int pass = 0; pass < 3; ++pass) engine.DecodeNextFrames();
  });
  std::thread mixing([&engine] { engine.MixAudio(); });
  decoding.join();
  mixing.join();
  EXPECT_EQ(engine.decodeTracks[0], secondRaw);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes, 44100 * 4 * 400 / 1000);
  EXPECT_EQ(calls[0].firstSample, 1000);
  EXPECT_EQ(calls[0].last, 1);
  engine.Stop();
}

TEST(EngineAudio, LastWindowOfAClipIsShortenedToWhatRemains) {
  auto a = AudioTrack(0, 2500);
  std::vector<int64_t> asked;
  std::vector<HookCall> calls;
  CAVPlayer engine;
  engine.audioHook = &RecordHook;
  engine.hookUser = &calls;
  engine.createAudioReader = [&asked](const PlayTrack&, int, int) -> PlaybackAudioReaderRef {
    return std::make_unique<ConstantSound>(500, 100000, &asked);
  };
  engine.SetPlayParams(AudioRange(2500), {a.get()});
  g_stopPlayback = 0;
  g_pausePlayback = 0;
  engine.MixAudio();
  EXPECT_EQ(asked, (std::vector<int64_t>{1000, 1000, 500}));
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].bytes, 44100 * 4 / 2);
  EXPECT_EQ(calls[2].last, 1);
  EXPECT_DOUBLE_EQ(a->decodedTime, 2500);
  engine.Stop();
}

TEST(EngineAudio, PreviewMixQueuesHalfSecondWindowsAndTheOutputTakesThem) {
  auto video = VideoTrack(0, 2000, std::make_shared<SolidReader>(0xFF00FF00, 100));
  auto a = AudioTrack(0, 2000);
  std::vector<int64_t> asked;
  CAVPlayer engine;
  engine.createAudioReader = [&asked](const PlayTrack&, int, int) -> PlaybackAudioReaderRef {
    return std::make_unique<ConstantSound>(1234, 300, &asked, 300);  // every read gives 300 ms
  };
  engine.SetPlayParams(AudioRange(2000), {video.get(), a.get()});
  g_stopPlayback = 0;
  g_pausePlayback = 0;
  engine.MixAudio();
  // The mixer fills windows of half a second whatever the reads give: each read asks for what is
  // still missing, and what a read gives beyond a window is kept for the next one.
  EXPECT_EQ(asked, (std::vector<int64_t>{500, 200, 400, 100, 300, 500, 200}));
  EXPECT_DOUBLE_EQ(a->decodedTime, 2000);
  ASSERT_EQ(engine.audioBuffers.size(), 4u);
  for (unsigned bytes : engine.audioBufferSizes) EXPECT_EQ(bytes, 44100u * 4 / 2);
  EXPECT_DOUBLE_EQ(engine.mixPosition, 2000);
  EXPECT_EQ(engine.audioFinished.load(), 1);

  PcmBuffer chunk{};
  chunk.channels = 2;
  chunk.bitsPerSample = 16;
  chunk.sampleRate = 44100;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CAVPlayer::AudioBufferCallback(&chunk, &engine), 22050);
    ASSERT_NE(chunk.channelData, nullptr);
    int16_t left = 0, right = 0;
    std::memcpy(&left, chunk.channelData[0] + 22049 * 2, 2);
    std::memcpy(&right, chunk.channelData[1] + 22049 * 2, 2);
    EXPECT_EQ(left, 1234);
    EXPECT_EQ(right, 1234);
  }
  // Mixed to the end and nothing waiting: the output is told to end.
  EXPECT_EQ(CAVPlayer::AudioBufferCallback(&chunk, &engine), -1);
  EXPECT_EQ(chunk.channelData[0], nullptr);
  EXPECT_EQ(CAVPlayer::AudioBufferCallback(nullptr, &engine), 0);
  engine.Stop();
}

// Clips that follow each other on a track meet sample-exactly: the first one's sound ends on the
// frame where the second one's begins, with no silence between and nothing of either lost, when
// the join falls inside a window and when the reads give windows of their own length.
TEST(EngineAudio, ClipsBackToBackMeetOnTheSameSampleFrame) {
  struct Case {
    const char* name;
    bool hook;
    int64_t cap;  // ms a read gives at most
  } cases[] = {{"audio hook", true, 100000}, {"audio hook, reads of 70 ms", true, 70}, {"preview output", false, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = AudioTrack(0, 1500);
    auto b = std::make_unique<PlayTrack>();
    b->trackKind = kTrackAudio;
    b->start = b->currentTime = 1500;
    b->length = b->sourceLength = 1500;
    std::snprintf(b->sourcePath, sizeof b->sourcePath, "b");
    b->previousClip = a.get();
    a->nextClip = std::move(b);
    static std::vector<int16_t> heard;
    heard.clear();
    CAVPlayer engine;
    if (c.hook) {
      engine.audioHook = [](int64_t, void*, int bytes, const uint8_t* pcm, int, int) {
        for (int i = 0; i + 3 < bytes; i += 4) {
          int16_t left;
          std::memcpy(&left, pcm + i, 2);
          heard.push_back(left);
        }
        return 1;
      };
    }
    const int64_t cap = c.cap;
    engine.createAudioReader = [cap](const PlayTrack& t, int, int) -> PlaybackAudioReaderRef {
      return std::make_unique<ConstantSound>(t.sourcePath[0] == 'b' ? 2000 : 1000, cap, nullptr, cap < 1000 ? cap : 0);
    };
    engine.SetPlayParams(AudioRange(3000), {a.get()});
    g_stopPlayback = 0;
    g_pausePlayback = 0;
    if (c.hook) {
      engine.MixAudio();
    } else {
      // The output takes the windows as the mixer queues them, as the audio device's thread does.
      std::thread mixer([&engine] { engine.MixAudio(); });
      PcmBuffer chunk{};
      chunk.channels = 2;
      chunk.bitsPerSample = 16;
      chunk.sampleRate = 44100;
      for (int turn = 0; turn < 100; ++turn) {
        const int frames = CAVPlayer::AudioBufferCallback(&chunk, &engine);
        if (frames < 0) break;
        for (int i = 0; i < frames; ++i) {
          int16_t left;
          std::memcpy(&left, chunk.channelData[0] + 2 * i, 2);
          heard.push_back(left);
        }
      }
      mixer.join();
    }
    ASSERT_EQ(heard.size(), 132300u);
    const auto firstB = std::find(heard.begin(), heard.end(), 2000) - heard.begin();
    EXPECT_EQ(firstB, 66150);
    EXPECT_EQ(std::count(heard.begin(), heard.begin() + 66150, 1000), 66150);
    EXPECT_EQ(std::count(heard.begin() + 66150, heard.end(), 2000), 66150);
    EXPECT_EQ(engine.audioFinished.load(), 1);
    engine.Stop();
  }
}

// A clip's sound reader can take seconds to make (a long media file's sound is converted whole
// first). The second clip's reader here takes 3.5 s of the clock to make: made only when the mix
// reaches the clip (2.5 s before it sounds), it would hold up the mix until the output ran dry.
// Made ahead, its sound is mixed before the clock reaches the join, and the output never waits.
TEST(EngineAudio, ASlowSoundReaderOfTheNextClipHoldsUpNeitherTheOutputNorTheJoin) {
  auto a = AudioTrack(0, 5000);
  auto b = std::make_unique<PlayTrack>();
  b->trackKind = kTrackAudio;
  b->start = b->currentTime = 5000;
  b->length = b->sourceLength = 1500;
  std::snprintf(b->sourcePath, sizeof b->sourcePath, "b");
  b->previousClip = a.get();
  a->nextClip = std::move(b);
  CAVPlayer engine;
  std::atomic<int64_t> joinMixedAt{-1};  // the clock when the second clip's sound was first read
  struct SlowSound : ConstantSound {
    SlowSound(CAVPlayer* e, std::atomic<int64_t>* at)
        : ConstantSound(2000, 100000, nullptr), engine(e), firstRead(at) {}
    void Read(int64_t lengthMs, uint8_t** pcm, int* size, int64_t* durationMs) override {
      int64_t none = -1;
      firstRead->compare_exchange_strong(none, engine->CurrentTime());
      ConstantSound::Read(lengthMs, pcm, size, durationMs);
    }
    CAVPlayer* engine;
    std::atomic<int64_t>* firstRead;
  };
  engine.createAudioReader = [&engine, &joinMixedAt](const PlayTrack& t, int, int) -> PlaybackAudioReaderRef {
    if (t.sourcePath[0] != 'b') return std::make_unique<ConstantSound>(1000, 100000, nullptr);
    // Slow: done once the clock has gone 3.5 s on from when the making began.
    const int64_t began = engine.CurrentTime();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine.CurrentTime() < began + 3500 && !g_stopPlayback && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return std::make_unique<SlowSound>(&engine, &joinMixedAt);
  };
  engine.SetPlayParams(AudioRange(6500), {a.get()});
  ASSERT_EQ(engine.Play(), 1);
  PumpUntil([&] { return engine.audioFinished.load() == 1 && engine.CurrentTime() >= 6000; }, 60000);
  const int64_t underruns = engine.soundUnderruns.load();
  engine.Stop();
  EXPECT_EQ(underruns, 0);
  ASSERT_GE(joinMixedAt.load(), 0);
  EXPECT_LT(joinMixedAt.load(), 5000);
}

// The temporary WAV files in a folder.
int WavFilesIn(const std::string& folder) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".wav") ++n;
  return n;
}

// The play's sound through the engine's own reader of media files is the file's sound converted
// to the play's format, sample for sample from the clip's in-point.
TEST(EngineAudio, AMediaFileClipGivesItsSoundSampleForSample) {
  TempDir dir;
  const std::string tone = dir.File("tone.m4a");
  ASSERT_TRUE(MakeTone(tone, 3.0, 22050, 1));
  auto a = AudioTrack(0, 1500);
  a->inPoint = 700;
  std::snprintf(a->sourcePath, sizeof a->sourcePath, "%s", tone.c_str());
  std::vector<uint8_t> mixed;
  CAVPlayer engine;
  engine.audioHook = [](int64_t, void* user, int bytes, const uint8_t* pcm, int, int) {
    auto* to = static_cast<std::vector<uint8_t>*>(user);
    to->insert(to->end(), pcm, pcm + bytes);
    return 1;
  };
  engine.hookUser = &mixed;
  engine.SetPlayParams(AudioRange(1500), {a.get()});
  g_stopPlayback = 0;
  g_pausePlayback = 0;
  engine.MixAudio();
  engine.Stop();
  ASSERT_EQ(mixed.size(), 44100u * 4 * 3 / 2);
  CMediaReader reader;
  reader.Init("");
  ASSERT_EQ(reader.DecodeAudioToWav(tone.c_str(), nullptr, 44100, 2, -1), 1);
  reader.Seek(700);
  std::vector<uint8_t> direct;
  while (direct.size() < mixed.size()) {
    uint8_t* pcm = nullptr;
    int size = 0;
    int64_t ms = 0;
    reader.ReadAudioPcm(0, -1, 500000, 1, &pcm, &size, &ms);
    if (!pcm || size <= 0) {
      delete[] pcm;
      break;
    }
    direct.insert(direct.end(), pcm, pcm + size);
    delete[] pcm;
  }
  reader.CloseAndDeleteAudio();
  ASSERT_GE(direct.size(), mixed.size());
  direct.resize(mixed.size());
  EXPECT_TRUE(direct == mixed);
  EXPECT_NE(std::count(mixed.begin(), mixed.end(), 0), static_cast<long>(mixed.size()));
}

// A Stop while the sound of a long media file is being converted (the mix seeking far into it, the
// next clip's reader being made ahead) ends the conversions where they are, and no temporary file
// is left. The play is held halfway through the seek, at one of the reads of the long sound (the
// reads are counted at the engines' checks for a stop); after the Stop, the held conversion reads
// next to nothing of the half it had still to go.
TEST(EngineAudio, AStopEndsTheSoundConversionsUnderWayAndLeavesNoFile) {
  TempDir dir;
  const std::string temp = dir.File("temp");
  std::filesystem::create_directories(temp);
  ScopedEnv tmpdir("TMPDIR", temp.c_str());
  const std::string tone = dir.File("tone.wav");
  const std::string longSound = dir.File("long.aac");
  ASSERT_TRUE(MakeTone(tone, 1.0, 44100, 2));
  ASSERT_TRUE(MakeLongAdts(dir.path(), longSound, 3600));  // ten hours, without an index
  constexpr int64_t kFarMs = 35990000 - 500000;

  struct Reads {
    std::mutex lock;
    std::map<const CFFMpeg*, int> all, afterStop;
    int Of(const CFFMpeg* e) {
      std::lock_guard<std::mutex> g(lock);
      return all[e];
    }
  } reads;
  testkit::RunGate gate;
  std::atomic<int> holdAt{INT_MAX};
  std::atomic<const CFFMpeg*> held{nullptr};
  CFFMpeg::s_stopCheckTap = [&](const CFFMpeg& e) {
    int n;
    {
      std::lock_guard<std::mutex> g(reads.lock);
      n = ++reads.all[&e];
      if (e.Cancelled()) ++reads.afterStop[&e];
    }
    if (n == holdAt.load()) {
      held = &e;
      gate.Pass([&e] { return e.Cancelled(); });
    }
  };
  struct ClearTap {
    ~ClearTap() { CFFMpeg::s_stopCheckTap = nullptr; }
  } clearTap;

  // The reads of the whole conversion: the long sound opened and the seek far into it.
  int whole = 0;
  {
    CMediaReader reader;
    reader.Init("");
    ASSERT_EQ(reader.DecodeAudioToWav(longSound.c_str(), nullptr, 44100, 2, -1), 1);
    reader.Seek(kFarMs);
    whole = reads.Of(&reader.m_engine);
    reader.CloseAndDeleteAudio();
  }
  ASSERT_GT(whole, 200) << "the seek reads too little of the file to be held halfway";
  {
    std::lock_guard<std::mutex> g(reads.lock);
    reads.all.clear();
    reads.afterStop.clear();
  }

  // A short clip, then two clips far into the long sound, each long enough (200 s) that the play
  // does not come to its end before the hold, however busy the machine.
  constexpr int64_t kFarClipMs = 200000;
  auto a = AudioTrack(0, 500);
  std::snprintf(a->sourcePath, sizeof a->sourcePath, "%s", tone.c_str());
  PlayTrack* last = a.get();
  for (int64_t start : {int64_t(500), 500 + kFarClipMs}) {
    auto far = AudioTrack(start, kFarClipMs);
    far->inPoint = kFarMs - (start - 500);
    std::snprintf(far->sourcePath, sizeof far->sourcePath, "%s", longSound.c_str());
    far->previousClip = last;
    last->nextClip = std::move(far);
    last = last->nextClip.get();
  }
  holdAt = whole / 2;
  CAVPlayer engine;
  engine.SetPlayParams(AudioRange(500 + 2 * kFarClipMs), {a.get()});
  ASSERT_EQ(engine.Play(), 1);
  // Only a seek into the long sound reads that much: the conversion is held halfway into it.
  PumpUntil([&] { return gate.Held() || engine.audioFinished.load(); }, 120000);
  ASSERT_TRUE(gate.Held()) << "no conversion read half of what the seek reads";
  EXPECT_GE(WavFilesIn(temp), 1);
  engine.Stop();
  EXPECT_EQ(WavFilesIn(temp), 0);
  const CFFMpeg* stopped = held.load();
  std::lock_guard<std::mutex> g(reads.lock);
  EXPECT_LT(reads.afterStop[stopped], whole / 10)
      << reads.afterStop[stopped] << " reads after the stop, of the " << whole - whole / 2 << " left";
  EXPECT_LT(reads.all[stopped], whole / 2 + whole / 10);
}

}  // namespace

namespace {

// Composes the frame at each time in turn (the clock position is the play's start) and reports
// what the overlay hooks were asked to show.
struct OverlayRun {
  std::vector<std::string> Run(PlayTrack* track, const std::vector<int64_t>& times) {
    std::vector<std::string> shown;
    static std::vector<std::string>* sink = nullptr;
    sink = &shown;
    PlaybackHooks hooks;
    hooks.drawCaption = [](HDC, const RECT&, const CaptionRecord& c, float) {
      sink->push_back("caption " + std::to_string(c.start));
    };
    hooks.showSurvey = [](HWND, const RECT&, const SurveyRecord& s, const std::function<void()>& resume) {
      sink->push_back("quiz " + std::to_string(s.start));
      resume();  // the page is answered at once
    };
    SetPlaybackHooks(hooks);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 12);
    SelectObject(dc, bitmap);
    CAVPlayer engine;
    engine.targetRect = CRect(0, 0, 16, 12);
    g_stopPlayback = 0;
    for (int64_t t : times) {
      engine.SetPlayParams(Range(t, 100000, 25), {track});
      engine.ComposeFrame(dc);
    }
    engine.Stop();
    SetPlaybackHooks(PlaybackHooks());
    DeleteDC(dc);
    DeleteObject(bitmap);
    return shown;
  }
};

std::unique_ptr<PlayTrack> OverlayTrack(int8_t kind) {
  auto p = std::make_unique<PlayTrack>();
  p->trackKind = kind;
  p->itemCursor = -1;
  p->frameQueue = std::make_shared<FrameQueue>();
  p->frameQueue->overlayList = std::make_unique<OverlayListHolder>();
  return p;
}

TEST(EngineOverlay, CaptionsAreShownInTheirSpanAndTheCursorWaitsForTheNext) {
  auto text = OverlayTrack(kTrackText);
  for (int64_t start : {100, 300}) {
    CaptionRecord c;
    c.start = start;
    c.duration = 100;
    text->frameQueue->overlayList->captions.Add(c);
  }
  const auto shown = OverlayRun().Run(text.get(), {50, 100, 199, 200, 250, 300, 399, 400, 500});
  EXPECT_EQ(shown, (std::vector<std::string>{"caption 100", "caption 100", "caption 300", "caption 300"}));
}

TEST(EngineOverlay, QuizIsShownOnceAtTheTickOfItsStep) {
  auto survey = OverlayTrack(kTrackSurvey);
  SurveyRecord s;
  s.start = 5000;
  survey->frameQueue->overlayList->surveys.Add(s);
  // At 25 fps the quiz belongs to [5000, 5040); after the page closes the same position does not
  // show it again.
  const auto shown = OverlayRun().Run(survey.get(), {4960, 5000, 5000, 5020, 5040});
  EXPECT_EQ(shown, (std::vector<std::string>{"quiz 5000"}));
  EXPECT_EQ(g_pausePlayback.load(), 0);
}

// The play's window moves while the quiz holds the play (into full screen, and out of it): the page
// is shown where the pictures go now, a move not yet taken by the composing thread included, and
// asked to follow every move made while it is open, from the composing thread that waits for it.
TEST(EngineOverlay, AQuizPageFollowsThePlaysTargetMovedWhileTheQuizHoldsThePlay) {
  auto survey = OverlayTrack(kTrackSurvey);
  SurveyRecord s;
  s.start = 5000;
  survey->frameQueue->overlayList->surveys.Add(s);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 12);
  SelectObject(dc, bitmap);
  HDC fullScreen = CreateCompatibleDC(nullptr);
  CAVPlayer engine;
  engine.targetRect = CRect(0, 0, 16, 12);
  g_stopPlayback = 0;
  engine.SetPlayParams(Range(5000, 100000, 25), {survey.get()});
  const auto text = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  const CRect first(100, 50, 740, 530), second(20, 30, 340, 270), third(0, 0, 1280, 960);
  std::vector<std::string> calls;  // on this thread: the composing one
  std::function<void()> resume;
  PlaybackHooks hooks;
  hooks.showSurvey = [&](HWND, const RECT& r, const SurveyRecord&, const std::function<void()>& answer) {
    calls.push_back("show " + text(r));
    resume = answer;
    engine.MoveTarget(fullScreen, second);
  };
  hooks.moveSurvey = [&](HWND, const RECT& r) {
    calls.push_back("move " + text(r));
    if (calls.size() == 2) {
      engine.MoveTarget(fullScreen, third);
    } else if (resume) {
      resume();  // answered
    }
  };
  SetPlaybackHooks(hooks);
  // A page that never follows leaves the play waiting: the play is stopped after a bound instead.
  std::mutex lock;
  std::condition_variable answered;
  bool done = false;
  std::thread bound([&] {
    std::unique_lock<std::mutex> l(lock);
    if (!answered.wait_for(l, std::chrono::seconds(30), [&] { return done; })) g_stopPlayback = 1;
  });
  // The window moved just before the quiz came, after the composing thread had taken its target.
  engine.MoveTarget(fullScreen, first);
  engine.ComposeFrame(dc);
  {
    std::lock_guard<std::mutex> l(lock);
    done = true;
  }
  answered.notify_all();
  bound.join();
  EXPECT_EQ(g_stopPlayback.load(), 0) << "the quiz still held the play";
  EXPECT_EQ(calls, (std::vector<std::string>{"show " + text(first), "move " + text(second), "move " + text(third)}));
  EXPECT_EQ(g_pausePlayback.load(), 0);
  engine.Stop();
  g_stopPlayback = 0;
  SetPlaybackHooks(PlaybackHooks());
  DeleteDC(fullScreen);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
