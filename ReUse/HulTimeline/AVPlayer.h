// CAVPlayer: plays a project's play list in real time. A decode thread keeps frames of every video
// track decoded ahead of the clock; a clock thread advances the position by one frame step per
// tick and tells the registered windows (UM_PLAY_CLOCK); a compose thread (preview) or the clock
// itself (production, with a frame hook) composes the frame at the clock position into the target
// DC; the audio tracks are mixed to PCM window by window and played through the audio output or
// handed to an audio hook.
//
// Every engine thread is joined by Stop before the data it uses (the play list, the frame queues,
// the audio buffers) may be freed; a Stop on an engine thread itself (the clock at the end of play)
// signals the others and leaves the joining to the next Stop or Play from the client, or to the
// destructor.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ReUse/Audio/AudioManager.h"
#include "ReUse/HulTimeline/PlayTrack.h"
#include "ReUse/HulTimeline/PlaybackHooks.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/TimerClock.h"

// The clock message: wParam 0 with the position in ms in lParam at every tick, 2 when stopped.
constexpr UINT UM_PLAY_CLOCK = 0x0400 + 691;

// Process-wide state of the playback engine, shared with its clients.
extern std::atomic<int> g_stopPlayback;   // 1 stops every engine thread
extern std::atomic<int> g_pausePlayback;  // 1 while paused (or while a quiz is shown)
extern std::atomic<int> g_playProgress;   // play progress in percent
extern std::atomic<HANDLE> g_frameEvent;  // releases the compose thread once per tick (preview with video)
extern std::mutex g_decoderSection;       // guards the links and counts of the frame queues
// Signalled (with g_decoderSection) when a frame is queued or taken: the composition waiting for
// a frame and the decode thread waiting for room wake at once rather than at their next poll.
extern std::condition_variable g_frameQueueChanged;
extern std::mutex g_bufferSection;  // guards the decoded audio buffer list

// One decoded frame of an own recording: its picture and the recorded cursor at that frame.
struct RecordingFrame {
  Gdiplus::Bitmap* image = nullptr;
  int32_t cursor[4] = {};  // cursor image index, x and y in thousandths, click kind
  uint8_t flag = 0;
};

// One queued frame: a bitmap of a media file or picture, or a recording frame, and the timeline
// time (ms) from which it is shown (negative: not known; the frame is shown in its turn).
struct FrameNode {
  Gdiplus::Bitmap* frame = nullptr;
  RecordingFrame* recording = nullptr;
  double time = -1;
  FrameNode* previous = nullptr;
  FrameNode* next = nullptr;
};

// The play description: where the play starts, where it ends (an absolute time), and the output
// video (frame rate, decode limit) and audio (rate, channels) of the play.
struct PlayRange {
  int64_t start = 0;
  int64_t length = 0;
  VideoStreamInfo outputVideoInfo{};
  AudioStreamInfo outputAudioInfo{};
};

typedef int (*FrameHookProc)(int64_t position, void* user, Gdiplus::Bitmap* frame);
typedef int (*AudioHookProc)(int64_t position, void* user, int bytes, const uint8_t* pcm, int last, int reserved);
typedef int (*EffectHookProc)(int64_t position, Gdiplus::Bitmap** frame, PlayTrack* track, void* user);
typedef int (*MaskHookProc)(Gdiplus::Graphics* g, Gdiplus::Bitmap* frame, const RECT* rect, const void* mask,
                            void* user);

class CDC;

namespace frameops {
class KeptPicture;
}

class CAVPlayer {
 public:
  // The sound formats a play mixes: rates in Hz, up to eight channels.
  static constexpr int kMinSampleRate = 1000;
  static constexpr int kMaxSampleRate = 384000;
  static constexpr int kMaxChannels = 8;
  // The frame rates a play steps at, in frames per second.
  static constexpr float kMinFrameRate = 0.1f;
  static constexpr float kMaxFrameRate = 1000.0f;

  CAVPlayer();
  // Stops a play that still runs and joins its threads.
  virtual ~CAVPlayer();
  CAVPlayer(const CAVPlayer&) = delete;
  CAVPlayer& operator=(const CAVPlayer&) = delete;

  int newComposeIndex = 0;
  int pauseSleepMs = 100;
  std::atomic<int> interactive{1};
  CString toolFolder;
  CString tempFolder;
  CString workFolder;
  CRect targetRect;
  HDC targetDC = nullptr;
  HWND surveyParent = nullptr;
  std::atomic<FrameHookProc> frameHook{nullptr};  // cleared by a Stop on the clock's thread
  AudioHookProc audioHook = nullptr;
  void* hookUser = nullptr;
  EffectHookProc effectHook = nullptr;
  void* effectHookUser = nullptr;
  MaskHookProc maskHook = nullptr;  // kept for the client; the engine never calls it
  void* maskHookUser = nullptr;
  std::atomic<int> producerReady{0};
  // A production's word, on the clock's thread, that a frame could not be composed or its
  // composed picture could not be had for the frame hook, with the reason: the frame is missing
  // from the production. Changed only while no play runs.
  std::function<void(const char* why)> composeFailed;
  PlayTrack* firstTrack = nullptr;
  PlayTrack* decodeTrack = nullptr;
  int64_t audioHookPosition = 0;
  std::atomic<int> audioFinished{0};
  std::vector<PlayTrack*> playTracks;
  std::vector<PlayTrack*> decodeTracks;
  std::atomic<double> decodeHorizon{0};  // advanced by the decode thread, read by the compose thread
  double mixPosition = 0;
  PlayRange playRange;
  CAudioManager* audioOutput = nullptr;
  PcmBuffer outputFormat{};
  int frameAudioBytes = 0;
  std::vector<uint8_t> frameAudioBuffer;  // frameAudioBytes of silence, for the pushed audio
  int frameAudioOffset = 0;
  std::vector<PcmBuffer*> audioBuffers;
  std::vector<unsigned> audioBufferSizes;
  std::vector<HWND> clockWindows;
  // A test's hold on a preview's start: while it answers true, the start goes on waiting before
  // its clock as it waits for its first pictures (handling the client's window messages), past its
  // patience, so that the user's input comes while the play is starting. Unset in the programs.
  std::function<bool()> startHeld;

  // Makes the reader of a clip's frames when the PlayTrack has none (the project model's media
  // reader of its source, for the picture size its clip recorded); unset: such a clip yields no
  // frames.
  std::function<ClipDecoderRef(const PlayTrack& clip)> createFrameReader;
  // Makes the sound reader of a source for the mixer at the play's rate and channel count; unset:
  // the built-in readers (the media reader, the recording container for own recordings).
  std::function<PlaybackAudioReaderRef(const PlayTrack& track, int sampleRate, int channels)> createAudioReader;

  // ---- Play control ----
  // Takes the play description and the play list (its entries are kept, not owned) and opens the
  // audio output for the play's format; 1.
  int SetPlayParams(const PlayRange& range, const std::vector<PlayTrack*>& list);
  // Starts the threads; 0 when the list holds no video or audio PlayTrack of non-zero length.
  int Play();
  int Stop();
  int Pause();
  int Resume();
  int NotifyWindows(int64_t position, int state);
  int HasPlayTrackOfKind(int kind);
  void ComposeIfTarget();
  // Moves a running preview's pictures to another DC and rectangle (its window went into or out of
  // full screen): the composing thread takes them before its next picture. The DC it draws with
  // until then is answered: the caller keeps that one and `dc` alive until the play ends (Stop, or
  // the next Play) or a later move answers neither; any other DC it gave may go.
  HDC MoveTarget(HDC dc, const CRect& rect);
  void SetProjectFile(const CString&) {}
  // The clock position the compose step draws (written by the clock thread only).
  int64_t CurrentTime() const { return currentTime_.load(); }
  // Sample frames the sound output has played, 0 without one; the output goes when the play ends,
  // so it is read under the engine's lock.
  int64_t PlayedSoundFrames();

  // ---- Figures of the last play (reset by Play) ----
  // Preview: the ticks whose frame was not composed before the next tick came (composed late, or
  // let go after a long delay), and the refills of the audio output that found no mixed sound
  // waiting for them.
  std::atomic<int64_t> lateFrames{0};
  std::atomic<int64_t> soundUnderruns{0};
  // The frames composed and their composition time in microseconds, summed and the longest.
  std::atomic<int64_t> composedFrames{0};
  std::atomic<int64_t> composeMicros{0};
  std::atomic<int64_t> composeMaxMicros{0};
  // Preview: the longest processor time the compose thread took for one frame once the clock runs,
  // in microseconds: the composition's own cost, without the time the machine's other work kept
  // the thread waiting.
  std::atomic<int64_t> composeMaxCpuMicros{0};

  // ---- Composition ----
  void ComposeFrame(HDC target);
  static void DrawTextItem(HDC dc, Gdiplus::RectF item, CalloutRecord* callout, const CalloutStyle* style,
                           const POINT* points, int count);
  static CalloutStyle MakeCalloutStyle(const CalloutRecord& callout);
  // Draws a callout into the picture's rectangle of the DC, its position taken in percent of that
  // rectangle from its corner: the shape from its path text, then its picture and its text in its
  // font and colour. The play and the still preview both draw their callouts so.
  static void DrawCalloutItem(HDC dc, const CRect& picture, CalloutRecord* callout, const char* pathText);
  // The first cursor record from *index on that covers the time (end 0: open-ended), or null.
  static const CursorRecord* FindCursorRecord(int* index, int64_t time, const std::vector<CursorRecord>& list);
  // Draws a recorded cursor at a position record (image index, x and y in thousandths of the
  // rectangle, click kind 1 left or 2 right): with cursor-effect settings, their own image (or the
  // list's) at their size with the highlight and click shapes over it; without (null, or a
  // negative start), the list's image at its own size.
  static void DrawCursorImage(CDC* dc, const RECT* rect, const CArray<HBITMAP>* images, const CursorRecord* settings,
                              const int32_t position[4]);
  // The destination of a video entry in the target from its placement (percent of the frame).
  static CRect PlacementRect(const ClipVideoConfig* config, const CRect& target);

  // ---- Decoding and audio ----
  // One pass of the decode thread over the video tracks: a batch of frames for each whose queue
  // has room; decodeHorizon moves on to the least time up to which every track has queued its
  // frames (to the play's end once every track's last clip is decoded). True when any frame was asked for.
  bool DecodeNextFrames();
  static int DecodeFrame(CAVPlayer* player);
  // The frames of an own recording decoded in one batch, from the play's step and the recording's
  // own (both in ms): a batch's worth of the play's time, held to what a batch may hold.
  static int RecordingBatchFrames(float projectStep, float sourceStep);
  void ReopenClipReader(PlayTrack* track);
  int MixAudio();
  static int AudioBufferCallback(PcmBuffer* chunk, void* player);

  // ---- Preparation and pushed audio (no play runs them) ----
  // workFolder becomes tempFolder + "/AVDC" (made when missing). Each video entry of the play list
  // gets a thread that extracts its clip's next frames (ExtractFramesThreadProc), each audio entry
  // the name of its sound file in the work folder (audioFile) and a thread of its own; every thread
  // takes its entry from firstTrack. Returns once all have ended, with firstTrack the first entry
  // again; 1.
  int PrepareAudio();
  // A media clip: the external tool extracts the next 6 frames from the clip's position into a
  // folder of its own, which are read and let go, and the clip moves on by 6 frame steps (back to
  // its in-point and decoded when fewer than 2 came). An own recording: a batch of 10 frames is
  // decoded and let go. 0 without a track.
  static UINT ExtractFramesThreadProc(LPVOID player);
  static UINT PrepareAudioThreadProc(LPVOID player);
  // Runs QueueNextAudioBuffer once; 1.
  static UINT QueueAudioThreadProc(LPVOID player);
  // Writes the oldest mixed window to the audio output (only when interactive) and lets it go: 0
  // with no window waiting or no audio per frame; 1 (without writing) while the output holds
  // enough.
  int QueueNextAudioBuffer();
  // Queues interleaved PCM of the play's format on the audio output, opening it when it is not
  // open; 1.
  int WriteAudioBuffer(const uint8_t* pcm, int bytes);
  // Runs AdvanceAudioPositions once; 1.
  static UINT AudioPositionThreadProc(LPVOID player);
  // Counts one frame step of sound for every audio entry that has started at the clock and is not
  // a drained last clip; an entry counted to its end lets go of the sound read ahead for it and is
  // drained. Not while the mixer runs. 1.
  int AdvanceAudioPositions();

 private:
  static UINT ClockThreadProc(LPVOID player);
  static UINT ComposeThreadProc(LPVOID player);
  static UINT DecodeThreadProc(LPVOID player);
  static UINT AudioThreadProc(LPVOID player);

  // The preparation step: a thread takes its entry (and lets the step go on to the next one), and
  // tells that it has ended.
  PlayTrack* TakePreparedTrack();
  void EndPreparation();
  void ExtractClipFrames(PlayTrack* t);
  int prepareRunning_ = 0;     // threads of the step still running (under g_decoderSection)
  bool prepareTaken_ = false;  // the last started has taken its entry (under g_decoderSection)
  std::condition_variable prepareChanged_;
  // The plane arrays of the chunks written to the audio output, kept while it may read them.
  std::vector<std::unique_ptr<BYTE*[]>> pushedPlaneArrays_;

  // Starts an engine thread; every one is joined by JoinThreads.
  void StartThread(UINT (*proc)(LPVOID), bool gated = false);
  void StartTask(std::function<void()> task, bool gated = false);
  // Joins every engine thread but the calling one, handling messages sent to this thread while it
  // waits (an engine thread may be sending the clock to one of its windows); a thread started by
  // one of them meanwhile is joined too.
  void JoinThreads();
  // Frees the frames still queued and the per-clip state of every chain in the lists.
  void ReleaseQueues();
  bool OnEngineThread() const;
  PlayTrackEngineState* StateOf(PlayTrack* track);
  void PrepareChainStarts();
  // Waits on the client's thread (handling its window messages below WM_USER) until `ready`
  // holds, the play stops, or a few seconds have passed (and, for a test, while startHeld holds).
  void WaitBeforeTheClock(const std::function<bool()>& ready);

  // The composed picture's rectangle: the size of targetRect at (0, 0).
  CRect PictureRect() const;
  void ComposeVideoEntry(size_t index, int64_t t, HDC memDC, HBITMAP memBitmap, Gdiplus::Graphics* g);
  Gdiplus::Bitmap* IncomingPicture(PlayTrack* p);
  // A first frame of `next` made the picture a transition leads to: through the clip's crop, flip
  // and colours, as its frames are shown (the frame is taken; null when the crop fails).
  static Gdiplus::Bitmap* AsIncomingPicture(Gdiplus::Bitmap* frame, const PlayTrack* next);
  // That picture at w x h in the format of the composed pictures (kept for the transition).
  Gdiplus::Bitmap* FittedIncomingPicture(PlayTrack* p, int w, int h, Gdiplus::PixelFormat format);
  // Before a transition starts: makes ready, a piece per frame, what its first step would
  // otherwise make all at once.
  void PrepareTransition(PlayTrack* p, HDC memDC, const CRect& area);
  void ComposeCalloutEntry(PlayTrack* p, int64_t t, HDC memDC);
  void ComposeTextEntry(PlayTrack* p, int64_t t, HDC memDC);
  void ComposeSurveyEntry(PlayTrack* p, int64_t t, int64_t step);
  void DecodeMediaBatch(PlayTrack* t);
  // Opens the reader of the media clip after `t` on its track and reads its first picture, once
  // the decoding of `t` has come within a few seconds of the time that clip is first shown. During
  // a play a thread of its own does the opening, so the frames of `t` go on being decoded.
  void OpenNextClipAhead(PlayTrack* t);
  // `intoByTransition`: a transition leads into the clip (its picture is made too).
  void OpenClipReaderAhead(PlayTrack* next, bool intoByTransition);
  // Waits until no opening ahead of the clip's reader is under way.
  static void WaitForOpeningAhead(PlayTrackEngineState* state);
  // How many frames a track's queue may hold for the decode thread to add a batch (see
  // DecodeNextFrames).
  int RefillLevel(PlayTrack* t) const;
  // The clip's next picture from its reader (the first one read ahead when there is one); the
  // caller owns it. Null when the reader has no more.
  Gdiplus::Bitmap* ReadClipFrame(PlayTrack* t);
  void DecodeRecordingBatch(PlayTrack* t);
  void QueueFrame(PlayTrack* t, FrameNode* node);
  void FreeAudioBuffers();
  void MixClipSound(PlayTrack* clip, uint8_t* mix, size_t bytes, size_t frameBytes, int rate);
  // The sound reader of a clip for the mixer at the play's rate and channel count.
  PlaybackAudioReaderRef MakeSoundReader(const PlayTrack& clip, int rate, int channels);
  // During a play, starts making the sound reader of the clip after `t` on its track on a thread
  // of its own, so converting that clip's sound does not hold up the mix (and with it the sound
  // output) when the mix reaches it.
  void MakeNextSoundReaderAhead(PlayTrack* t, int rate, int channels);
  // Waits until no making ahead of the clip's sound reader is under way; true when one was made
  // ahead, which is then in `*reader` (null: none could be made).
  bool TakeSoundReaderAhead(PlayTrackEngineState* state, PlaybackAudioReaderRef* reader);

  struct EngineThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::shared_ptr<std::atomic<bool>> gate;  // a thread started suspended waits for it
  };
  std::mutex threadsLock_;
  // A target moved while the play runs (MoveTarget), and the DC the composing thread draws with.
  std::mutex targetLock_;
  bool targetMoved_ = false;
  HDC movedDC_ = nullptr;
  CRect movedRect_;
  HDC drawingDC_ = nullptr;
  uint64_t targetMoves_ = 0;  // how often MoveTarget was called
  // On the composing thread, before a picture: takes a moved target.
  void TakeMovedTarget();
  // On the composing thread: where the play's pictures go now (a moved target not yet taken
  // included), and how often the target has been moved so far.
  uint64_t TargetPlace(CRect* rect);
  std::vector<EngineThread> threads_;
  std::atomic<int64_t> currentTime_{0};
  // When Play started the clock, on the timer clock: a preview's time counts from then (written
  // before the clock thread starts).
  user::Clock::time_point clockStart_{};
  // Preview: the clock's tick at currentTime_, and the last tick whose frame has been composed.
  std::atomic<int64_t> tickIndex_{0};
  std::atomic<int64_t> composedTick_{-1};
  // When Resume was last called, on the timer clock (its count since the clock's epoch).
  std::atomic<user::Clock::rep> resumedAt_{0};
  // The timer clock's time of the last Pause(): a pause is left out of the play's time from the
  // Pause that began it to the Resume that ended it, however the clock's slices fall.
  std::atomic<user::Clock::rep> pausedAt_{0};
  std::atomic<bool> mixing_{false};  // the audio thread has not finished its mix yet
  // The first clips of the audio tracks, taken from the play list by SetPlayParams before any
  // thread starts: the mixer walks these, never decodeTracks, whose video entries the decode
  // thread replaces meanwhile.
  std::vector<PlayTrack*> soundChains_;
  // Whether the play has pictures and sound, found by Play before it starts the threads (the clock
  // reads these rather than the lists the other threads change).
  int playHasVideo_ = 0;
  int playHasAudio_ = 0;
  // Signalled (with g_bufferSection) when a sound reader made ahead is ready.
  std::condition_variable soundReaderReady_;
  // Set by Stop: the sound conversions of the play's readers (being made ahead, seeking or reading
  // a window) end at once rather than being waited for. A new one for each play (SetPlayParams,
  // Play).
  std::shared_ptr<std::atomic<int>> soundCancel_ = std::make_shared<std::atomic<int>>(0);
  BYTE** outputPlanes_ = nullptr;  // the plane array the audio output's chunk reads from
  int mixBits_ = 16;
  // A preview keeps its frame queues deeper than a production (set by Play).
  bool deepQueues_ = false;

  // The memory pictures a preview composes into, draws a transition's steps on and has the
  // transition engine render its result into, kept from frame to frame (made on the first use);
  // released when the play stops.
  std::unique_ptr<frameops::KeptPicture> composePicture_, stepPicture_, stepResult_;
  Gdiplus::PixelFormat composedFormat_ = Gdiplus::PixelFormat32bppRGB;  // of the copies of the composed picture
  void ReleaseComposeSurfaces();
  // A preview's start: makes the memory pictures above, of the sizes the frames and the play's
  // first transition take, so that no tick makes one.
  void ReadyComposeSurfaces(HDC target);
};
