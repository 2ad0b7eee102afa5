// The playback engine's threads and clock: start, clock ticks, the compose thread, stop, pause and
// resume, and the clock message to the registered windows.
#include "ReUse/HulTimeline/AVPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>

#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/PlaybackState.h"
#include "platform/base/Time.h"
#include "platform/user/TimerClock.h"
#include "platform/user/user.h"

std::atomic<int> g_stopPlayback{0};
std::atomic<int> g_pausePlayback{0};
std::atomic<int> g_playProgress{0};
std::atomic<HANDLE> g_frameEvent{nullptr};
std::mutex g_decoderSection;
std::condition_variable g_frameQueueChanged;
std::mutex g_bufferSection;

namespace {
thread_local const CAVPlayer* t_engineOf = nullptr;  // the engine whose thread this is

// How far the preview clock may fall behind its time before it leaves ticks out.
constexpr double kLongDelayMs = 300;
// The longest a play's start waits for its first pictures and sound before the clock starts.
constexpr int kStartPatienceMs = 5000;

// The frame step of a play in milliseconds (a project without a rate plays at 15 per second).
double FrameStep(const PlayRange& range) {
  const float rate = range.outputVideoInfo.frameRate;
  return 1000.0 / (rate >= 0.0001f ? rate : 15.0f);
}
}  // namespace

CAVPlayer::CAVPlayer() = default;

CAVPlayer::~CAVPlayer() {
  if (!threads_.empty() || !playTracks.empty() || audioOutput) Stop();
  JoinThreads();
  ReleaseQueues();
  ReleaseComposeSurfaces();
  FreeAudioBuffers();
  delete[] outputPlanes_;
}

bool CAVPlayer::OnEngineThread() const { return t_engineOf == this; }

void CAVPlayer::StartThread(UINT (*proc)(LPVOID), bool gated) {
  StartTask([this, proc] { proc(this); }, gated);
}

void CAVPlayer::StartTask(std::function<void()> task, bool gated) {
  EngineThread t;
  t.done = std::make_shared<std::atomic<bool>>(false);
  t.gate = std::make_shared<std::atomic<bool>>(!gated);
  auto done = t.done;
  auto gate = t.gate;
  t.thread = std::thread([this, task = std::move(task), done, gate] {
    t_engineOf = this;
    while (!gate->load() && !g_stopPlayback.load()) Sleep(2);
    if (gate->load()) task();
    done->store(true);
  });
  std::vector<EngineThread> finished;
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    // Threads that have ended (a reader opened ahead) are joined here rather than kept to the Stop.
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (it->done->load() && it->thread.get_id() != self) {
        finished.push_back(std::move(*it));
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    threads_.push_back(std::move(t));
  }
  for (EngineThread& f : finished) f.thread.join();
}

void CAVPlayer::JoinThreads() {
  const std::thread::id self = std::this_thread::get_id();
  for (;;) {
    std::vector<EngineThread> threads;
    {
      std::lock_guard<std::mutex> lock(threadsLock_);
      for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->thread.get_id() == self) {
          ++it;  // an engine thread never joins itself: the client's next Stop does
        } else {
          threads.push_back(std::move(*it));
          it = threads_.erase(it);
        }
      }
    }
    // Done when no thread but this one is left (a thread being joined may have started another).
    if (threads.empty()) return;
    for (EngineThread& t : threads) {
      // An engine thread may be sending the clock to a window of this thread: handle what it sends.
      while (!t.done->load()) {
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(2);
      }
      t.thread.join();
    }
  }
}

PlayTrackEngineState* CAVPlayer::StateOf(PlayTrack* track) {
  if (!track->engineState) track->engineState = std::make_shared<PlayTrackEngineState>();
  return track->engineState.get();
}

int CAVPlayer::SetPlayParams(const PlayRange& range, const std::vector<PlayTrack*>& list) {
  playTracks.clear();
  decodeTracks.clear();
  playRange = range;
  // The sound format comes from a project file: one that no sound has (a damaged file) plays as a
  // new project's sound does, rather than sizing the mix and the output from it. A play without a
  // format (both 0) keeps none.
  AudioStreamInfo& a = playRange.outputAudioInfo;
  const bool none = a.sampleRate == 0 && a.channels == 0;
  if (!none &&
      (a.sampleRate < kMinSampleRate || a.sampleRate > kMaxSampleRate || a.channels < 1 || a.channels > kMaxChannels)) {
    a.sampleRate = 44100;
    a.channels = 2;
  }
  // So does a frame rate no picture has: the play's step, batches and sound per frame come from it.
  float& frameRate = playRange.outputVideoInfo.frameRate;
  if (!(frameRate >= kMinFrameRate && frameRate <= kMaxFrameRate)) frameRate = 15.0f;
  soundCancel_ = std::make_shared<std::atomic<int>>(0);  // a Stop before ends no conversion of this play
  decodeHorizon = mixPosition = static_cast<double>(range.start);
  currentTime_ = range.start;
  const float rate = frameRate;
  // The media readers deliver 16-bit samples, and the audio output plays 16-bit samples.
  mixBits_ = 16;
  frameAudioBytes = static_cast<int>(a.sampleRate * a.channels * (mixBits_ / 8) * (1.0 / rate));
  frameAudioBuffer.assign(static_cast<size_t>(std::max(0, frameAudioBytes)), 0);
  outputFormat = PcmBuffer{};
  if (frameAudioBytes > 0 && a.channels > 0 && a.channels <= 8) {
    outputFormat.channels = a.channels;
    outputFormat.bitsPerSample = mixBits_;
    outputFormat.sampleRate = a.sampleRate;
    outputFormat.frameCount = static_cast<uint32_t>(frameAudioBytes / (mixBits_ / 8 * a.channels));
    if (!audioOutput) audioOutput = new CAudioManager();
    audioOutput->Close(1);
    audioOutput->Open(&outputFormat);
  }
  soundChains_.clear();
  for (PlayTrack* p : list) {
    playTracks.push_back(p);
    decodeTracks.push_back(p);
    if (p && p->trackKind == kTrackAudio) soundChains_.push_back(p);
  }
  firstTrack = list.empty() ? nullptr : list.front();
  return 1;
}

int CAVPlayer::HasPlayTrackOfKind(int kind) {
  for (PlayTrack* p : decodeTracks) {
    if (!p || p->trackKind != kind) continue;
    if (kind == kTrackVideo || kind == kTrackAudio) return p->length > 0 ? 1 : 0;
    return 1;
  }
  return 0;
}

// A play that starts inside a clip starts that clip's pictures and sound at the matching time of
// its source, so picture, sound and clock agree from the first tick.
void CAVPlayer::PrepareChainStarts() {
  for (PlayTrack* first : decodeTracks) {
    for (PlayTrack* p = first; p; p = p->nextClip.get()) {
      StateOf(p);
      if (p != first) continue;
      const int64_t into = p->currentTime - p->start;
      if ((p->trackKind != kTrackVideo && p->trackKind != kTrackAudio) || into <= 0 || into >= p->length) continue;
      p->decodedTime = static_cast<double>(into);
      p->sourceTime = static_cast<double>(into);
      if (p->trackKind == kTrackVideo && p->decoder && !p->ownFormat) p->decoder->Seek(p->inPoint + into);
    }
  }
}

void CAVPlayer::WaitBeforeTheClock(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartPatienceMs);
  const auto held = [this] { return startHeld && startHeld(); };
  while (!g_stopPlayback && (held() || (!ready() && std::chrono::steady_clock::now() < deadline))) {
    // The engine's threads may be sending to a window of this thread.
    MSG msg;
    if (PeekMessage(&msg, nullptr, 0, 0x3FF, PM_NOREMOVE) && PeekMessage(&msg, nullptr, 0, 0x3FF, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    std::unique_lock<std::mutex> lock(g_decoderSection);
    g_frameQueueChanged.wait_for(lock, std::chrono::milliseconds(5));
  }
}

int CAVPlayer::Play() {
  JoinThreads();  // threads of an earlier play that ended by itself
  {
    // The target is the one the client has just set; a move made for an earlier play is forgotten.
    std::lock_guard<std::mutex> lock(targetLock_);
    targetMoved_ = false;
    movedDC_ = nullptr;
    drawingDC_ = targetDC;
  }
  g_stopPlayback = 0;
  soundCancel_ = std::make_shared<std::atomic<int>>(0);
  g_pausePlayback = 0;
  audioFinished = 0;
  lateFrames = 0;
  soundUnderruns = 0;
  composedFrames = 0;
  composeMicros = 0;
  composeMaxMicros = 0;
  composeMaxCpuMicros = 0;
  tickIndex_ = 0;
  composedTick_ = -1;
  const int hasVideo = HasPlayTrackOfKind(kTrackVideo);
  const int hasAudio = HasPlayTrackOfKind(kTrackAudio);
  playHasVideo_ = hasVideo;
  playHasAudio_ = hasAudio;
  if (!hasVideo && !hasAudio) return 0;
  if (workFolder.IsEmpty() && !tempFolder.IsEmpty()) workFolder = tempFolder + "/AVDC";
  PrepareChainStarts();
  const bool preview = frameHook.load() == nullptr;
  deepQueues_ = preview;
  if (hasVideo) StartThread(&CAVPlayer::DecodeThreadProc);
  // The sound is mixed on a thread of its own, which may wait for the output without holding up
  // the pictures.
  mixing_ = hasAudio != 0;
  if (hasAudio) StartThread(&CAVPlayer::AudioThreadProc);
  // The clock starts once the first window of sound is mixed and, in a preview, the decode thread
  // has been once over every video track (the first batch of frames of each is queued: opening a
  // decoder and its first frame take far more than a frame's time), so the play does not begin
  // behind its clock.
  const bool soundFirst = hasAudio && !audioHook;
  const bool picturesFirst = preview && hasVideo;
  const double start = static_cast<double>(playRange.start);
  WaitBeforeTheClock([this, soundFirst, picturesFirst, start] {
    if (soundFirst && mixing_) {
      std::lock_guard<std::mutex> lock(g_bufferSection);
      if (audioBuffers.empty()) return false;
    }
    return !picturesFirst || decodeHorizon.load() > start;
  });
  if (picturesFirst) {
    g_frameEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    newComposeIndex = 0;
    StartThread(&CAVPlayer::ComposeThreadProc);
    // The frame at the start is composed before the clock and the sound start: what a first
    // composition does once (fonts, the renderers' first use) makes no tick late, and the clock's
    // first tick finds that position shown.
    SetEvent(g_frameEvent.load());
    WaitBeforeTheClock([this] { return composedTick_.load() >= 0 || g_pausePlayback; });
  }
  // The output is made ready before the clock starts: a clock that reaches the end at once stops
  // the play on its own thread, and that Stop takes the output away and frees it.
  CAudioManager* output = nullptr;
  {
    std::lock_guard<std::mutex> lock(threadsLock_);  // the clock reads the output's position
    if (!audioOutput) audioOutput = new CAudioManager();
    output = audioOutput;
  }
  output->SetRefillHook(nullptr, nullptr);
  if (hasAudio && preview) {
    output->SetRefillHook(&CAVPlayer::AudioBufferCallback, this);
    output->StartPlayback();
  }
  clockStart_ = user::TimerNow();
  StartThread(&CAVPlayer::ClockThreadProc);
  return 1;
}

int CAVPlayer::Stop() {
  // The audio output goes first: its callback must not run into the buffers freed below.
  CAudioManager* output = nullptr;
  {
    std::lock_guard<std::mutex> lock(threadsLock_);
    output = audioOutput;
    audioOutput = nullptr;
  }
  if (output) {
    output->RequestStop();
    output->Close(1);
    delete output;
  }
  int expected = 0;
  if (g_stopPlayback.compare_exchange_strong(expected, 1)) NotifyWindows(0, 2);
  g_stopPlayback = 1;
  soundCancel_->store(1);
  frameHook = nullptr;
  // The compose thread may be waiting for the next tick: it wakes to see the stop.
  if (HANDLE ev = g_frameEvent.load()) SetEvent(ev);
  if (OnEngineThread()) return 1;  // the clock at the end of play: the client joins and frees
  JoinThreads();
  ReleaseQueues();
  ReleaseComposeSurfaces();
  playTracks.clear();
  decodeTracks.clear();
  soundChains_.clear();
  FreeAudioBuffers();
  if (HANDLE ev = g_frameEvent.exchange(nullptr)) CloseHandle(ev);
  return 1;
}

int64_t CAVPlayer::PlayedSoundFrames() {
  std::lock_guard<std::mutex> lock(threadsLock_);
  return audioOutput ? audioOutput->PlayedFrames() : 0;
}

int CAVPlayer::Pause() {
  pausedAt_ = user::TimerNow().time_since_epoch().count();
  g_pausePlayback = 1;
  std::lock_guard<std::mutex> lock(threadsLock_);
  if (audioOutput) audioOutput->Pause(pauseSleepMs);
  return 1;
}

int CAVPlayer::Resume() {
  resumedAt_ = user::TimerNow().time_since_epoch().count();
  g_pausePlayback = 0;
  std::lock_guard<std::mutex> lock(threadsLock_);
  if (audioOutput) audioOutput->Resume();
  return 1;
}

int CAVPlayer::NotifyWindows(int64_t position, int state) {
  const std::vector<HWND> windows = clockWindows;
  for (HWND w : windows)
    SendMessage(w, UM_PLAY_CLOCK, static_cast<WPARAM>(state), static_cast<LPARAM>(static_cast<int32_t>(position)));
  return static_cast<int>(windows.size());
}

namespace {
// The processor time this thread has had, in microseconds.
int64_t ThreadCpuMicros() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
}  // namespace

HDC CAVPlayer::MoveTarget(HDC dc, const CRect& rect) {
  std::lock_guard<std::mutex> lock(targetLock_);
  targetMoved_ = true;
  movedDC_ = dc;
  movedRect_ = rect;
  ++targetMoves_;
  return drawingDC_;
}

uint64_t CAVPlayer::TargetPlace(CRect* rect) {
  std::lock_guard<std::mutex> lock(targetLock_);
  *rect = targetMoved_ ? movedRect_ : targetRect;
  return targetMoves_;
}

void CAVPlayer::TakeMovedTarget() {
  std::lock_guard<std::mutex> lock(targetLock_);
  if (targetMoved_) {
    targetDC = movedDC_;
    targetRect = movedRect_;
    targetMoved_ = false;
  }
  drawingDC_ = targetDC;
}

void CAVPlayer::ComposeIfTarget() {
  TakeMovedTarget();
  if (!targetDC) return;
  const auto t0 = std::chrono::steady_clock::now();
  const int64_t cpu0 = ThreadCpuMicros();
  ComposeFrame(targetDC);
  const int64_t us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  const int64_t cpu = ThreadCpuMicros() - cpu0;
  // A preview's compositions once the clock runs (the first one, before it, does once what the
  // first use of the renderers needs).
  for (int64_t longest = composeMaxCpuMicros.load();
       composedTick_.load() >= 0 && cpu > longest && !composeMaxCpuMicros.compare_exchange_weak(longest, cpu);) {
  }
  ++composedFrames;
  composeMicros += us;
  for (int64_t longest = composeMaxMicros.load();
       us > longest && !composeMaxMicros.compare_exchange_weak(longest, us);) {
  }
}

void CAVPlayer::ReleaseQueues() {
  std::vector<FrameQueue*> queues;
  auto collect = [&queues](PlayTrack* p) {
    for (; p; p = p->nextClip.get()) {
      if (p->frameQueue && std::find(queues.begin(), queues.end(), p->frameQueue.get()) == queues.end())
        queues.push_back(p->frameQueue.get());
      if (p->engineState) p->engineState->Release();
    }
  };
  for (PlayTrack* p : playTracks) collect(p);
  for (PlayTrack* p : decodeTracks) collect(p);
  std::lock_guard<std::mutex> lock(g_decoderSection);
  for (FrameQueue* q : queues) {
    FrameNode* n = q->cursor ? q->cursor : q->head;
    while (n) {
      FrameNode* next = n->next;
      FreeFrameNode(n);
      n = next;
    }
    q->head = q->cursor = q->tail = nullptr;
    q->count = 0;
  }
}

namespace {

// How long a preview play has run, in ms, from when Play started its clock, time spent paused left
// out. With sound it is the sound the audio output has taken, carried on by the timer clock between
// the output's takes (by one take's worth at most), so the pictures keep with what is heard
// whatever pace the device keeps; without sound, or from the moment the output has taken nothing
// for a second (it has nothing to take, or there is no device), the timer clock leads, from where
// the sound stood. The timer clock is the steady clock, or a test's that stands still until the
// test moves it (TimerClock.h).
class PlayTime {
 public:
  using Clock = user::Clock;
  PlayTime(std::function<int64_t()> soundFrames, int rate, Clock::time_point origin)
      : soundFrames_(std::move(soundFrames)), rate_(rate), origin_(origin), soundSeen_(origin) {}

  double Now() {
    const Clock::time_point now = user::TimerNow();
    if (!soundFrames_) return Ms(now - origin_);
    const double sound = static_cast<double>(soundFrames_()) * 1000.0 / rate_;
    if (sound != soundMs_) {
      soundMs_ = sound;
      soundSeen_ = now;
    }
    const double since = Ms(now - soundSeen_);
    const double t = soundMs_ + std::min(since, kCarryMs);
    if (since > kSilentOutputMs) {
      soundFrames_ = nullptr;
      origin_ = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(t));
    }
    return t;
  }
  void Paused(Clock::duration d) {
    origin_ += d;
    soundSeen_ += d;
  }

 private:
  static double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
  static constexpr double kCarryMs = 50;
  static constexpr double kSilentOutputMs = 1000;
  std::function<int64_t()> soundFrames_;
  int rate_;
  Clock::time_point origin_;
  double soundMs_ = 0;
  Clock::time_point soundSeen_;
};

}  // namespace

// Preview: tick k falls due when the play has run k steps (PlayTime), so the position advances at
// the project's rate whatever each tick costs, in step with the sound. Production: every frame is
// composed in turn, as fast as the work goes.
UINT CAVPlayer::ClockThreadProc(LPVOID param) {
  auto* self = static_cast<CAVPlayer*>(param);
  const double step = FrameStep(self->playRange);
  const int64_t end = self->playRange.length;
  const double start = static_cast<double>(self->playRange.start);
  double pos = start;
  int64_t tick = 0;
  const int hasVideo = self->playHasVideo_;
  const int hasAudio = self->playHasAudio_;
  const bool production = self->frameHook.load() != nullptr;
  if (production) {
    while (!self->producerReady && !g_stopPlayback) Sleep(5);
  } else if (hasVideo) {
    std::lock_guard<std::mutex> lock(self->threadsLock_);
    for (EngineThread& t : self->threads_) t.gate->store(true);
  }
  std::function<int64_t()> soundFrames;
  if (!production && hasAudio && self->outputFormat.sampleRate > 0) {
    soundFrames = [self]() -> int64_t { return self->PlayedSoundFrames(); };
  }
  PlayTime played(soundFrames, self->outputFormat.sampleRate > 0 ? self->outputFormat.sampleRate : 44100,
                  self->clockStart_);
  int64_t lateCounted = 0;  // the ticks up to this one have been checked for lateness
  for (;;) {
    if (HANDLE ev = g_frameEvent.load()) SetEvent(ev);
    if (g_stopPlayback == 1) {
      if (self->interactive) self->NotifyWindows(static_cast<int64_t>(pos), 2);
      break;
    }
    if (g_pausePlayback) {
      // The pause is left out from the Pause that began it (not before the clock started, and not
      // after it was first seen) to the Resume that ended it: the play goes on from where it held.
      const user::Clock::time_point seen = user::TimerNow();
      const user::Clock::time_point began =
          std::clamp(user::Clock::time_point(user::Clock::duration(self->pausedAt_.load())), self->clockStart_, seen);
      while (g_pausePlayback && g_stopPlayback != 1) {
        Sleep(static_cast<DWORD>(self->pauseSleepMs));
        if (HANDLE ev = g_frameEvent.load()) SetEvent(ev);
      }
      if (g_stopPlayback == 1) continue;
      const user::Clock::time_point now = user::TimerNow();
      played.Paused(std::clamp(user::Clock::time_point(user::Clock::duration(self->resumedAt_.load())), began, now) -
                    began);
      continue;
    }
    if (production && hasVideo) self->ComposeIfTarget();
    ++tick;
    if (!production) {
      // Waits for the tick's time, in short slices so that a stop or a pause is seen at once.
      const double dueMs = static_cast<double>(tick) * step;
      for (double t = played.Now(); t < dueMs && !g_stopPlayback && !g_pausePlayback; t = played.Now()) {
        const double wait = std::min(dueMs - t, 20.0);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
      }
      if (g_stopPlayback || g_pausePlayback) {
        --tick;
        continue;
      }
      // A tick that comes late is sent at once, so the clock makes up a short delay tick by tick;
      // after a long one (a window that kept the clock waiting) the ticks whose time has passed
      // are let go and the position goes to where the time has got to.
      const int64_t reached = static_cast<int64_t>(played.Now() / step);
      if (static_cast<double>(reached - tick) * step > kLongDelayMs) tick = reached;
      // Every tick before this one whose frame has not been composed by now came late.
      if (hasVideo && tick - 1 > lateCounted) {
        const int64_t composed = self->composedTick_.load();
        if (tick - 1 > composed) self->lateFrames += tick - 1 - std::max(composed, lateCounted);
        lateCounted = tick - 1;
      }
    }
    pos = start + static_cast<double>(tick) * step;
    if (static_cast<double>(end) <= pos) {
      pos = static_cast<double>(end);
      g_playProgress = 100;
      break;
    }
    const int64_t now = static_cast<int64_t>(pos);
    self->tickIndex_ = tick;
    self->currentTime_ = now;
    if (self->interactive) self->NotifyWindows(now, 0);
    g_playProgress = end > 0 ? static_cast<int>(now * 100.0 / static_cast<double>(end)) : 100;
  }
  // A production ends when its sound has been handed over too: the mixer may still be at work
  // when the last frame is composed.
  while (production && self->mixing_ && !g_stopPlayback) Sleep(5);
  if (const FrameHookProc hook = self->frameHook.load(); production && hook)
    hook(static_cast<int64_t>(pos), self->hookUser, nullptr);
  self->Stop();
  return 1;
}

// Composes the frame at the clock position once per tick: the clock sets the frame event at every
// tick and this thread takes it back before it composes, so a tick that comes while it composes is
// composed next, and a position already shown (a paused play) is not composed again.
UINT CAVPlayer::ComposeThreadProc(LPVOID param) {
  auto* self = static_cast<CAVPlayer*>(param);
  bool composed = false;
  int64_t shown = 0;
  self->TakeMovedTarget();
  if (self->targetDC) self->ReadyComposeSurfaces(self->targetDC);
  while (!g_stopPlayback) {
    HANDLE ev = g_frameEvent.load();
    if (!ev) {
      Sleep(10);
      continue;
    }
    if (WaitForSingleObject(ev, 30000) != WAIT_OBJECT_0) continue;
    ResetEvent(ev);
    if (g_stopPlayback) break;
    const int64_t tick = self->tickIndex_;
    const int64_t now = self->currentTime_;
    if (composed && now == shown) continue;
    self->ComposeIfTarget();
    composed = true;
    shown = now;
    self->composedTick_ = tick;
  }
  return 1;
}
