// The engine's clock and threads with stand-in readers: start, end of play, stop, pause and
// resume, stop while decoding, and the clock messages a headless window receives.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "EngineFixture.h"
#include "platform/user/TestDriver.h"

using namespace enginetest;

namespace {

// How long a test waits for what the engine's threads are about to do: a bound against hangs, not
// a timing check (each wait ends as soon as its condition holds).
constexpr int kPatience = 30000;

// The ticks (their positions) among the clock messages.
std::vector<LPARAM> Ticks(const std::vector<std::pair<WPARAM, LPARAM>>& messages) {
  std::vector<LPARAM> ticks;
  for (const auto& m : messages)
    if (m.first == 0) ticks.push_back(m.second);
  return ticks;
}

// A preview without sound whose time the test holds: the timer clock stands still (a preview
// without sound runs on it), and Step moves it a frame step of 40 ms at a time and waits until the
// clock has told the window of the step (its tick, or the stop at the end of the play), so the
// ticks come whatever the machine's pace.
struct HeldClock {
  HeldClock() { driver.UseManualTimers(); }
  // Moves the play on by one step; false when no message came for it.
  bool Step() {
    const size_t before = Log().Take().size();
    driver.MoveTimerClock(40);
    return PumpUntil([&] { return Log().Take().size() > before; }, kPatience);
  }
  user::TestDriver driver;
};

struct EngineClock : ::testing::Test {
  void SetUp() override {
    std::lock_guard<std::mutex> g(Log().lock);
    Log().messages.clear();
    window = MakeClockWindow();
    target = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(target, 32, 24);
    SelectObject(target, bitmap);
  }
  void TearDown() override {
    DeleteDC(target);
    DeleteObject(bitmap);
    DestroyWindow(window);
  }
  void Prepare(CAVPlayer& engine, const PlayRange& range, const std::vector<PlayTrack*>& list) {
    engine.clockWindows = {window};
    engine.targetDC = target;
    engine.targetRect = CRect(0, 0, 32, 24);
    engine.SetPlayParams(range, list);
  }
  HWND window = nullptr;
  HDC target = nullptr;
  HBITMAP bitmap = nullptr;
};

TEST_F(EngineClock, OverlayOnlyPlayListStartsNothingAndSendsNothing) {
  CAVPlayer engine;
  PlayTrack overlay;
  overlay.trackKind = kTrackText;
  Prepare(engine, Range(0, 1000, 25), {&overlay});
  EXPECT_EQ(engine.Play(), 0);
  PumpUntil([] { return false; }, 100);
  EXPECT_TRUE(Log().Take().empty());
}

TEST_F(EngineClock, PlayToTheEndTicksEveryStepAndEndsWithAStop) {
  auto reader = std::make_shared<SolidReader>(0xFFFF0000, 100);
  auto track = VideoTrack(0, 400, reader);
  CAVPlayer engine;
  Prepare(engine, Range(0, 400, 25), {track.get()});
  HeldClock clock;
  ASSERT_EQ(engine.Play(), 1);
  // One tick for each step, at 40, 80, ... 360; the step to the end position brings (2, 0) from
  // the stop at the end instead.
  for (LPARAM at = 40; at <= 400; at += 40) {
    ASSERT_TRUE(clock.Step()) << "nothing came for the step to " << at;
    const auto messages = Log().Take();
    ASSERT_EQ(messages.size(), static_cast<size_t>(at / 40)) << "at " << at;
    EXPECT_EQ(messages.back(), (at < 400 ? std::pair<WPARAM, LPARAM>{0, at} : std::pair<WPARAM, LPARAM>{2, 0}));
  }
  engine.Stop();
  const auto messages = Log().Take();
  EXPECT_EQ(Ticks(messages), (std::vector<LPARAM>{40, 80, 120, 160, 200, 240, 280, 320, 360}));
  EXPECT_EQ(messages.back(), (std::pair<WPARAM, LPARAM>{2, 0}));
  EXPECT_EQ(g_playProgress.load(), 100);
  EXPECT_GT(reader->given.load(), 0);
  // The compose thread drew the clip's frames into the target.
  EXPECT_EQ(GetPixel(target, 16, 12) & 0xFFFFFF, RGB(255, 0, 0));
}

// A preview starts its clock once the first batch of frames is decoded and the picture at the start
// is composed: Play returns with that picture in the target, composed before any tick fell due.
TEST_F(EngineClock, PreviewComposesThePictureAtTheStartBeforeTheClockStarts) {
  auto track = VideoTrack(0, 60000, std::make_shared<SolidReader>(0xFF00FF00, 100000));
  CAVPlayer engine;
  Prepare(engine, Range(0, 60000, 25), {track.get()});
  ASSERT_EQ(engine.Play(), 1);
  EXPECT_GE(engine.composedFrames.load(), 1);
  EXPECT_EQ(GetPixel(target, 16, 12) & 0xFFFFFF, RGB(0, 255, 0));
  engine.Stop();
}

struct HookedFrame {
  int64_t position;
  Gdiplus::ARGB colour;  // 0 for the closing call without a frame
};
int RecordFrame(int64_t position, void* user, Gdiplus::Bitmap* frame) {
  static_cast<std::vector<HookedFrame>*>(user)->push_back({position, frame ? ColourOf(frame) | 0xFF000000u : 0});
  return 1;
}

TEST_F(EngineClock, ProductionHandsEveryComposedFrameToTheHookFromTheStartThenANullAtTheEnd) {
  auto track = VideoTrack(0, 400, std::make_shared<SolidReader>(0xFF0000FF, 100));
  std::vector<HookedFrame> frames;
  CAVPlayer engine;
  engine.interactive = 0;
  engine.frameHook = &RecordFrame;
  engine.hookUser = &frames;
  Prepare(engine, Range(0, 400, 25), {track.get()});
  ASSERT_EQ(engine.Play(), 1);
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(frames.empty());  // the clock waits for the client to be ready
  engine.producerReady = 1;
  PumpUntil([&] { return !Log().Take().empty(); }, kPatience);
  engine.Stop();
  ASSERT_EQ(frames.size(), 11u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(frames[i].position, static_cast<int64_t>(40 * i));
    EXPECT_EQ(frames[i].colour, 0xFF0000FFu) << i;
  }
  EXPECT_EQ(frames[10].position, 400);
  EXPECT_EQ(frames[10].colour, 0u);
  // Without ticks to the windows only the stop at the end reaches them.
  EXPECT_EQ(Log().Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
}

// A clip that starts between two frames of the output: each frame shows the clip's picture nearest
// its time, counted from the clip's own start, however the clip before it ended.
TEST_F(EngineClock, AClipStartingBetweenFramesShowsThePictureNearestEachFramesTime) {
  std::vector<Gdiplus::ARGB> colours;
  for (int k = 0; k < 12; ++k) colours.push_back(0xFF000000u | static_cast<Gdiplus::ARGB>(0x10 + 0x10 * k));
  for (int64_t start : {230, 250, 270}) {
    SCOPED_TRACE(start);
    auto first = VideoTrack(0, start, std::make_shared<SolidReader>(0xFFFF0000, 100));
    auto second = VideoTrack(start, 400, std::make_shared<SequenceReader>(colours));
    second->frameQueue = first->frameQueue;
    first->nextClip = std::move(second);
    std::vector<HookedFrame> frames;
    CAVPlayer engine;
    engine.interactive = 0;
    engine.frameHook = &RecordFrame;
    engine.hookUser = &frames;
    Prepare(engine, Range(0, start + 400, 25), {first.get()});
    ASSERT_EQ(engine.Play(), 1);
    engine.producerReady = 1;
    PumpUntil([&] { return !Log().Take().empty(); }, kPatience);
    engine.Stop();
    Log().messages.clear();
    for (const HookedFrame& f : frames) {
      if (f.position < start || f.position >= start + 400 - 20 || f.colour == 0) continue;
      const int64_t nearest = (f.position - start + 20) / 40;
      EXPECT_EQ(f.colour, colours[static_cast<size_t>(nearest)]) << "the frame at " << f.position << " ms";
    }
  }
}

int CountFrame(int64_t, void* user, Gdiplus::Bitmap*) {
  ++*static_cast<std::atomic<int>*>(user);
  return 1;
}

// Stop clears the frame hook while the clock thread composes: the hook is called whole or not at all.
TEST_F(EngineClock, StopInTheMiddleOfAProductionNeverCallsAClearedHook) {
  auto track = VideoTrack(0, 60000, std::make_shared<SolidReader>(0xFF0000FF, 100000));
  for (int round = 0; round < 40; ++round) {
    std::atomic<int> frames{0};
    CAVPlayer engine;
    engine.interactive = 0;
    engine.frameHook = &CountFrame;
    engine.hookUser = &frames;
    Prepare(engine, Range(0, 60000, 25), {track.get()});
    ASSERT_EQ(engine.Play(), 1);
    engine.producerReady = 1;
    const int stopAfter = 1 + round % 7;
    PumpUntil([&] { return frames.load() >= stopAfter; }, kPatience);
    ASSERT_GE(frames.load(), stopAfter) << round;
    engine.Stop();
    Log().Take();
  }
}

TEST_F(EngineClock, StartAtTheEndSendsOnlyTheStop) {
  auto track = VideoTrack(0, 1000, std::make_shared<SolidReader>(0xFF00FF00, 10));
  CAVPlayer engine;
  Prepare(engine, Range(1000, 1000, 25), {track.get()});
  ASSERT_EQ(engine.Play(), 1);
  PumpUntil([] { return !Log().Take().empty(); }, kPatience);
  engine.Stop();
  EXPECT_EQ(Log().Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{2, 0}}));
}

TEST_F(EngineClock, StopWhileDecodingJoinsEveryThreadAndSendsOneStop) {
  auto track = VideoTrack(0, 60000, std::make_shared<SolidReader>(0xFF0000FF, 100000));
  CAVPlayer engine;
  Prepare(engine, Range(0, 60000, 25), {track.get()});
  ASSERT_EQ(engine.Play(), 1);
  PumpUntil([] { return Log().Take().size() >= 3; }, kPatience);
  g_stopPlayback = 0;
  engine.Stop();
  engine.Stop();  // a second Stop sends nothing more
  const auto messages = Log().Take();
  int stops = 0;
  for (const auto& m : messages)
    if (m.first == 2 && m.second == 0) ++stops;
  EXPECT_EQ(stops, 1);
  // The queue was emptied by the stop; the PlayTrack can go now.
  EXPECT_EQ(track->frameQueue->count, 0);
  EXPECT_EQ(track->frameQueue->head, nullptr);
}

// The pause holds the position while the time moves on, and no tick comes; once resumed, the play
// goes on from that position.
TEST_F(EngineClock, PauseHoldsThePositionAndResumeGoesOnFromIt) {
  auto track = VideoTrack(0, 60000, std::make_shared<SolidReader>(0xFF808080, 100000));
  CAVPlayer engine;
  Prepare(engine, Range(0, 60000, 25), {track.get()});
  HeldClock clock;
  ASSERT_EQ(engine.Play(), 1);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(clock.Step());
  const int64_t at = engine.CurrentTime();
  ASSERT_EQ(at, 120);
  // The clock stands still at the pause: no tick is under way. The time then moves on by a little
  // under the delay after which the clock lets ticks go (the clock thread sees the pause within
  // one of its waits, and what the time moved before that counts as played).
  engine.Pause();
  const size_t paused = Log().Take().size();
  clock.driver.MoveTimerClock(240);
  // No tick comes, however long the test waits for one.
  EXPECT_FALSE(PumpUntil([&] { return Log().Take().size() > paused; }, 300));
  EXPECT_EQ(engine.CurrentTime(), at);
  engine.Resume();
  ASSERT_TRUE(clock.Step());
  engine.Stop();
  const auto messages = Log().Take();
  ASSERT_GT(messages.size(), paused);
  EXPECT_EQ(messages[paused], (std::pair<WPARAM, LPARAM>{0, static_cast<LPARAM>(at + 40)}));
}

// The clock keeps its own time whatever the pictures cost: a composition held up until the play has
// ended (a machine too slow for its pictures) holds up neither the ticks nor the end of the play,
// and the ticks it missed are counted late.
TEST_F(EngineClock, ACompositionHeldUpHoldsUpNeitherTheTicksNorTheEnd) {
  auto track = VideoTrack(0, 400, std::make_shared<SolidReader>(0xFFFF0000, 100));
  struct Hold {
    std::mutex lock;
    std::condition_variable changed;
    bool armed = false, held = false, released = false;
  } hold;
  CAVPlayer engine;
  engine.effectHookUser = &hold;
  engine.effectHook = [](int64_t, Gdiplus::Bitmap**, PlayTrack*, void* user) -> int {
    auto* h = static_cast<Hold*>(user);
    std::unique_lock<std::mutex> lock(h->lock);
    if (!h->armed) return 1;
    h->held = true;
    h->changed.notify_all();
    h->changed.wait_for(lock, std::chrono::milliseconds(kPatience), [h] { return h->released; });
    return 1;
  };
  Prepare(engine, Range(0, 400, 25), {track.get()});
  HeldClock clock;
  ASSERT_EQ(engine.Play(), 1);  // the picture at the start is composed before the clock starts
  {
    std::lock_guard<std::mutex> lock(hold.lock);
    hold.armed = true;
  }
  // The first tick's composition is held; the play's time then moves on step by step to the end.
  ASSERT_TRUE(clock.Step());
  ASSERT_TRUE(PumpUntil(
      [&] {
        std::lock_guard<std::mutex> lock(hold.lock);
        return hold.held;
      },
      kPatience))
      << "no composition was held up";
  for (int k = 1; k < 10; ++k) ASSERT_TRUE(clock.Step()) << "nothing came for step " << k + 1;
  bool held;
  {
    std::lock_guard<std::mutex> lock(hold.lock);
    held = hold.held;
    hold.released = true;
  }
  hold.changed.notify_all();
  engine.Stop();
  EXPECT_TRUE(held) << "no composition was held up";
  EXPECT_EQ(Ticks(Log().Take()), (std::vector<LPARAM>{40, 80, 120, 160, 200, 240, 280, 320, 360}));
  EXPECT_EQ(Log().Take().back(), (std::pair<WPARAM, LPARAM>{2, 0}));
  EXPECT_EQ(g_playProgress.load(), 100);
  EXPECT_GE(engine.lateFrames.load(), 7);  // the ticks after the one held up, at the least
}

// Opening the reader of the clip that follows takes many frames' time (a decoder and its first
// picture): the decode thread goes on decoding the clip that plays meanwhile, so the frames the
// composition takes are made up for while the opening is still under way.
TEST_F(EngineClock, TheClipGoesOnBeingDecodedWhileTheNextClipsReaderOpens) {
  auto firstReader = std::make_shared<SolidReader>(0xFFFF0000, 100000);
  auto first = VideoTrack(0, 60000, firstReader);
  first->currentTime = 56000;  // the next clip comes within the opening distance at once
  auto second = std::make_unique<PlayTrack>();
  second->trackKind = kTrackVideo;
  second->start = 60000;
  second->length = second->sourceLength = 400;
  std::strcpy(second->sourcePath, "second.mp4");
  second->streamSlots[2] = 0;
  second->frameQueue = first->frameQueue;
  first->nextClip = std::move(second);
  std::mutex lock;
  std::condition_variable changed;
  int opened = 0;
  int givenWhenOpening = -1;
  bool release = false;
  CAVPlayer engine;
  engine.createFrameReader = [&](const PlayTrack&) -> ClipDecoderRef {
    std::unique_lock<std::mutex> hold(lock);
    ++opened;
    givenWhenOpening = firstReader->given.load();
    changed.notify_all();
    changed.wait_for(hold, std::chrono::milliseconds(kPatience), [&] { return release; });
    return std::make_shared<SolidReader>(0xFF0000FF, 10);
  };
  Prepare(engine, Range(56000, 60400, 25), {first.get()});
  ASSERT_EQ(engine.Play(), 1);
  auto opening = [&] {
    std::lock_guard<std::mutex> hold(lock);
    return givenWhenOpening;
  };
  PumpUntil([&] { return opening() >= 0; }, kPatience);
  ASSERT_GE(opening(), 0);
  // Well over what the queue holds: frames taken by the composition and decoded again.
  const int more = 40;
  PumpUntil([&] { return firstReader->given.load() >= opening() + more; }, kPatience);
  EXPECT_GE(firstReader->given.load(), opening() + more);
  {
    std::lock_guard<std::mutex> hold(lock);
    release = true;
  }
  changed.notify_all();
  engine.Stop();
  EXPECT_EQ(opened, 1);
}

// A preview keeps the picture it composes into from frame to frame; each frame still starts from
// the clean picture a new one is, so nothing of the frame before shows through.
TEST_F(EngineClock, EachPreviewFrameIsComposedOnACleanPicture) {
  auto track = VideoTrack(0, 40, std::make_shared<SolidReader>(0xFFFF0000, 10));
  CAVPlayer engine;
  Prepare(engine, Range(0, 400, 25), {track.get()});
  g_stopPlayback = 0;
  engine.DecodeNextFrames();
  engine.ComposeFrame(target);
  EXPECT_EQ(GetPixel(target, 16, 12) & 0xFFFFFF, RGB(255, 0, 0));
  // Past the clip nothing is drawn: the target shows the clean picture.
  engine.SetPlayParams(Range(100, 400, 25), {track.get()});
  engine.ComposeFrame(target);
  EXPECT_EQ(GetPixel(target, 16, 12) & 0xFFFFFF, RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(target, 0, 0) & 0xFFFFFF, RGB(0, 0, 0));
  // A target of another size gets a picture of its size.
  engine.targetRect = CRect(0, 0, 16, 12);
  engine.ComposeFrame(target);
  EXPECT_EQ(GetPixel(target, 8, 6) & 0xFFFFFF, RGB(0, 0, 0));
  engine.Stop();
}

TEST(EngineCursor, FindsTheFirstRecordThatCoversTheTime) {
  std::vector<CursorRecord> list(3);
  auto setEnd = [](CursorRecord& c, int64_t end) { std::memcpy(c.values24, &end, 8); };
  list[0].start = 0;
  setEnd(list[0], 100);
  list[1].start = 100;
  setEnd(list[1], 200);
  list[2].start = 200;
  setEnd(list[2], 0);  // open-ended
  struct Case {
    int from;
    int64_t time;
    int found;  // -1: none
  } cases[] = {{0, 50, 0}, {0, 150, 1}, {1, 99, -1}, {0, 5000, 2}, {2, 150, -1}};
  for (const Case& c : cases) {
    int index = c.from;
    const CursorRecord* r = CAVPlayer::FindCursorRecord(&index, c.time, list);
    if (c.found < 0) {
      EXPECT_EQ(r, nullptr) << c.time;
      EXPECT_EQ(index, c.from);
    } else {
      EXPECT_EQ(r, &list[static_cast<size_t>(c.found)]) << c.time;
      EXPECT_EQ(index, c.found);
    }
  }
}

TEST(EnginePlacement, PlacementGivesTheDestinationRectangle) {
  const CRect target(0, 0, 640, 360);
  ClipVideoConfig empty;
  ClipVideoConfig tiny;
  tiny.placement = {0, 0, 1, 1};
  ClipVideoConfig half;
  half.placement = {10, 20, 50, 50};
  EXPECT_EQ(CAVPlayer::PlacementRect(nullptr, target), target);
  EXPECT_EQ(CAVPlayer::PlacementRect(&empty, target), target);
  EXPECT_EQ(CAVPlayer::PlacementRect(&tiny, target), CRect(270, 150, 370, 210));
  EXPECT_EQ(CAVPlayer::PlacementRect(&half, target), CRect(64, 72, 384, 252));
}

}  // namespace
