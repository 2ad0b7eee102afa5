// Frame composition in the playback engine: one output frame at the clock position, made of the
// current frame of every video track (crop, flip, rotation, colour, effects, motion, overlay,
// placement, transition, and for own recordings their user-info text, graphic and cursor), the
// current callout and caption, and the quiz due at that time.
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/PlaybackState.h"
#include "ReUse/HulTimeline/ProjPlayer.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "ReUse/StringManager.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/user.h"

using namespace Gdiplus;

namespace {
// Handles at most one waiting message of this thread below WM_USER; whether there was one.
bool PumpOneMessage() {
  MSG msg;
  if (PeekMessage(&msg, nullptr, 0, 0x3FF, PM_NOREMOVE) && PeekMessage(&msg, nullptr, 0, 0x3FF, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return true;
  }
  return false;
}

// The index of the overlay item at the PlayTrack's cursor when the time lies in its span
// [start, start + span); the cursor moves on past an item whose span the time has passed. -1 when
// nothing is shown.
template <class Record, class Span>
int CurrentItem(PlayTrack* p, const CArray<Record>& list, int64_t t, Span span) {
  const int count = static_cast<int>(list.GetSize());
  if (count == 0) return -1;
  int k = p->itemCursor < 0 ? 0 : p->itemCursor;
  if (k >= count) k = count - 1;
  const Record& r = list[k];
  if (t >= r.start + span(r)) {
    p->itemCursor = k + 1;
    return -1;
  }
  return t < r.start ? -1 : k;
}

// How long before a transition starts a preview makes ready what its first step needs.
constexpr int64_t kPrepareTransitionMs = 1000;

int QueueCount(const FrameQueue* q) {
  std::lock_guard<std::mutex> lock(g_decoderSection);
  return q->count;
}

static_assert(sizeof(RecordingCursorRecord) == CursorRecordLayout::kSize);

// The cursor effect of a cursor record as the recording code draws it (zero without one).
RecordingCursorRecord RecordingCursorOf(const CursorRecord* settings) {
  RecordingCursorRecord cursor = QorZeroRecord<RecordingCursorRecord>();
  if (settings) {
    uint8_t bytes[CursorRecordLayout::kSize];
    EncodeCursorRecord(*settings, bytes);
    QorReadRecord(bytes, &cursor);
  }
  return cursor;
}

CArray<HBITMAP> Handles(const std::vector<BitmapHandleRef>& images) {
  CArray<HBITMAP> handles;
  for (const BitmapHandleRef& image : images) handles.Add(image.get());
  return handles;
}

// Draws over the whole target what an own recording shows over its frames: its user-info text
// and graphic, the recorded cursor (cursorBlock: image index, x and y in thousandths, click kind)
// with the cursor effect that covers the time, and the cursor image of the second section.
void DrawOwnRecordingOverlays(PlayTrack* p, int64_t t, HDC dc, const CRect& target, const int32_t cursorBlock[4],
                              uint8_t imageIndexB) {
  RecordingTextOverlay text = QorZeroRecord<RecordingTextOverlay>();
  const bool hasText = p->textOverlay && p->textOverlay->size() >= sizeof(RecordingTextOverlay);
  if (hasText) QorReadRecord(p->textOverlay->data(), &text);
  const RecordingCursorTrack* track = p->cursorTrack.get();
  // The cursor effects are timed in the recording's own time: the composition time taken into the
  // part of the recording that the clip plays.
  const CursorRecord* found = nullptr;
  if (track && !track->records.empty())
    found = CAVPlayer::FindCursorRecord(&p->cursorIndex, p->inPoint + (t - p->start), track->records);
  const RecordingCursorRecord cursor = RecordingCursorOf(found);
  const CArray<HBITMAP> imagesA = track ? Handles(track->imagesA) : CArray<HBITMAP>();
  const CArray<HBITMAP> imagesB = track ? Handles(track->imagesB) : CArray<HBITMAP>();
  CDC cdc(dc);
  const RECT frame = target;
  DrawRecordingOverlays(&cdc, &frame, hasText ? &text : nullptr, p->overlayGraphic.get(), &p->recordingVideoInfo,
                        &imagesA, found ? &cursor : nullptr, found ? found->cursorImage.get() : nullptr, cursorBlock,
                        &imagesB, static_cast<signed char>(imageIndexB));
}
}  // namespace

CRect CAVPlayer::PlacementRect(const ClipVideoConfig* config, const CRect& target) {
  const int W = target.Width();
  const int H = target.Height();
  if (!config || !(config->placement.Width > 1.192092896e-07f) || !(config->placement.Height > 1.192092896e-07f))
    return target;
  const StoredRectF& p = config->placement;
  if (p.X - 1 < 0.0001f && p.Y - 1 < 0.0001f && p.Width - 1 < 0.0001f && p.Height - 1 < 0.0001f) {
    const int left = target.left + (W / 2 - 50);
    const int top = target.top + (H / 2 - 30);
    return CRect(left, top, left + 100, top + 60);
  }
  const int left = static_cast<int>(W * p.X / 100 + target.left);
  const int top = static_cast<int>(H * p.Y / 100 + target.top);
  const int right = static_cast<int>(W * p.Width / 100 + left);
  const int bottom = static_cast<int>(H * p.Height / 100 + top);
  return CRect(left, top, right, bottom);
}

void CAVPlayer::DrawCursorImage(CDC* dc, const RECT* rect, const CArray<HBITMAP>* images, const CursorRecord* settings,
                                const int32_t position[4]) {
  const RecordingCursorRecord cursor = RecordingCursorOf(settings);
  DrawRecordedCursor(dc, rect, images, settings ? &cursor : nullptr, settings ? settings->cursorImage.get() : nullptr,
                     position);
}

const CursorRecord* CAVPlayer::FindCursorRecord(int* index, int64_t time, const std::vector<CursorRecord>& list) {
  if (!index) return nullptr;
  for (size_t i = *index < 0 ? 0 : static_cast<size_t>(*index); i < list.size(); ++i) {
    int64_t end;
    std::memcpy(&end, list[i].values24, sizeof end);  // the end is the int64 at record offset 24
    if (list[i].start <= time && (time < end || end == 0)) {
      *index = static_cast<int>(i);
      return &list[i];
    }
  }
  return nullptr;
}

CalloutStyle CAVPlayer::MakeCalloutStyle(const CalloutRecord& c) {
  CalloutStyle s;
  s.styleByte1 = static_cast<int8_t>(c.styleBytes144[0]);
  s.styleByte2 = static_cast<int8_t>(c.styleBytes144[1]);
  s.styleValue1 = c.style148;
  s.styleByte3 = static_cast<int8_t>(c.styleBytes152[0]);
  s.styleValues2to5[0] = c.style156;
  s.styleValues2to5[1] = c.style160;
  s.styleValues2to5[2] = c.style164;
  s.styleValues2to5[3] = c.style168;
  s.rotation = c.rotation;
  s.styleValue6 = c.style192;
  s.styleByte4 = static_cast<int8_t>(c.styleBytes196[0]);
  s.styleByte5 = static_cast<int8_t>(c.styleBytes196[1]);
  s.flipHorizontal = c.pictureFlipX;
  s.flipVertical = c.pictureFlipY;
  return s;
}

// The composed picture's own rectangle: the picture is made at its corner and copied into the play
// rectangle at the end, so what is placed in it (clips on the upper tracks, their transitions,
// callouts, captions, a recording's overlays) is placed from its corner, wherever the play
// rectangle lies in its window.
CRect CAVPlayer::PictureRect() const { return CRect(0, 0, targetRect.Width(), targetRect.Height()); }

void CAVPlayer::ReleaseComposeSurfaces() {
  composePicture_.reset();
  stepPicture_.reset();
  stepResult_.reset();
}

void CAVPlayer::ReadyComposeSurfaces(HDC target) {
  const int W = targetRect.Width();
  const int H = targetRect.Height();
  if (!target || W <= 0 || H <= 0) return;
  // A memory picture of a frame's size made for the first time costs a page fault per page (tens
  // of milliseconds, more on a busy machine): the pictures every frame and the first transition
  // of the play need are made here, before the clock starts, rather than within a frame's time.
  if (!composePicture_) composePicture_ = std::make_unique<frameops::KeptPicture>();
  composePicture_->Take(target, W, H);
  const CRect picture = PictureRect();
  for (size_t i = 0; i < playTracks.size(); ++i) {
    PlayTrack* first = playTracks[i];
    if (!first || first->trackKind != kTrackVideo) continue;
    for (PlayTrack* p = first; p; p = p->nextClip.get()) {
      const ClipRecord* clip = p->clipRecord;
      if (!clip || !clip->transition || clip->transition->duration <= 0) continue;
      const TransitionRecord& transition = *clip->transition;
      if (transition.start + transition.duration < currentTime_.load() || transition.start >= playRange.length)
        continue;
      const CRect dest = PlacementRect(p->videoConfig, picture);
      const CRect area = i == 0 ? CRect(0, 0, dest.Width(), dest.Height()) : dest;
      if (area.Width() <= 0 || area.Height() <= 0) continue;
      // What the transition's getting ready would make a piece at a time (PrepareTransition).
      if (area.left != 0 || area.top != 0) {
        if (!stepPicture_) stepPicture_ = std::make_unique<frameops::KeptPicture>();
        stepPicture_->Take(target, area.Width(), area.Height());
      }
      if (!stepResult_) stepResult_ = std::make_unique<frameops::KeptPicture>();
      stepResult_->Take(target, area.Width(), area.Height());
      return;
    }
  }
}

void CAVPlayer::ComposeFrame(HDC target) {
  const int W = targetRect.Width();
  const int H = targetRect.Height();
  // A production is told of a frame it does not get (a stopped play wants none).
  const auto lost = [this](const char* why) {
    if (frameHook.load() && !g_stopPlayback && composeFailed) composeFailed(why);
  };
  if (!target || W <= 0 || H <= 0) {
    lost("A frame of the output could not be composed.");
    return;
  }
  HDC memDC = CreateCompatibleDC(target);
  // Each frame is composed into the picture kept from the frame before, cleared as a new one is (a
  // new picture of a frame's size costs a page fault per page of its memory).
  if (!composePicture_) composePicture_ = std::make_unique<frameops::KeptPicture>();
  HBITMAP keptBitmap = memDC ? composePicture_->Take(target, W, H) : nullptr;
  HBITMAP memBitmap = !memDC ? nullptr : keptBitmap ? keptBitmap : CreateCompatibleBitmap(target, W, H);
  HGDIOBJ old = memBitmap ? SelectObject(memDC, memBitmap) : nullptr;
  if (!old) {
    // Without its surface the frame cannot be composed.
    if (memDC) DeleteDC(memDC);
    if (memBitmap && !keptBitmap) DeleteObject(memBitmap);
    lost("A frame of the output could not be composed.");
    return;
  }
  const float rate = playRange.outputVideoInfo.frameRate >= 0.0001f ? playRange.outputVideoInfo.frameRate : 15.0f;
  const int64_t step = static_cast<int64_t>(1000 / rate);
  const int64_t t = currentTime_.load();
  bool abandoned = false;
  {
    Graphics g(memDC);
    const size_t count = playTracks.size();
    for (size_t i = 0; i < count; ++i) {
      if (g_stopPlayback) {
        abandoned = true;
        break;
      }
      PlayTrack* p = playTracks[i];
      if (!p) continue;
      switch (p->trackKind) {
        case kTrackVideo: ComposeVideoEntry(i, t, memDC, memBitmap, &g); break;
        case kTrackCallout: ComposeCalloutEntry(p, t, memDC); break;
        case kTrackText: ComposeTextEntry(p, t, memDC); break;
        case kTrackSurvey: ComposeSurveyEntry(p, t, step); break;
        default: break;
      }
    }
  }
  // A production's hook reads the composed picture where it lies (a copy only when it cannot be
  // read there), and nothing reads the production's target: the picture goes there only in a
  // preview. A Stop on the clock's thread clears the hook while this thread composes.
  const FrameHookProc hook = frameHook.load();
  if (!abandoned && !hook) BitBlt(target, targetRect.left, targetRect.top, W, H, memDC, 0, 0, SRCCOPY);
  if (!abandoned && hook) {
    std::unique_ptr<Bitmap> frame(frameops::PixelsOf(memDC, memBitmap));
    if (!frame) frame.reset(frameops::BitmapOf(memBitmap));
    if (frame && frame->GetLastStatus() != Ok) frame.reset();
    if (frame)
      hook(t, hookUser, frame.get());
    else
      lost("A composed frame could not be taken for the output.");
  }
  SelectObject(memDC, old);
  DeleteDC(memDC);
  if (!keptBitmap) DeleteObject(memBitmap);
}

void CAVPlayer::ComposeVideoEntry(size_t index, int64_t t, HDC memDC, HBITMAP memBitmap, Graphics* g) {
  PlayTrack* p = playTracks[index];
  if (t < p->start || p->length == 0) return;
  if (t >= p->start + p->length) p->queueDrained = 1;
  if (p->queueDrained) {
    if (!p->nextClip) return;
    // The clip that ends lets go of the pictures kept for its transition into the next.
    StateOf(p)->incoming.reset();
    StateOf(p)->incomingFitted.reset();
    p = p->nextClip.get();
    playTracks[index] = p;
    PlayTrackEngineState* state = StateOf(p);
    std::lock_guard<std::mutex> lock(g_decoderSection);
    if (!state->firstFrameAhead) state->firstFrame.reset();
  }
  FrameQueue* q = p->frameQueue.get();
  if (!q) return;
  if (QueueCount(q) < 2 && !p->decodeDone) {
    const VideoStreamInfo& v = playRange.outputVideoInfo;
    const uint32_t limit = static_cast<uint32_t>(v.durationMs) - static_cast<uint32_t>(v.startMs);
    for (;;) {
      PumpOneMessage();
      const int n = QueueCount(q);
      if (n <= 1 && static_cast<double>(limit) <= decodeHorizon) break;
      if (g_stopPlayback || n > 1 || p->decodeDone) break;
      std::unique_lock<std::mutex> lock(g_decoderSection);
      g_frameQueueChanged.wait_for(lock, std::chrono::milliseconds(20),
                                   [q, n] { return q->count != n || g_stopPlayback; });
    }
  }
  FrameNode* node = nullptr;
  std::vector<FrameNode*> passed;
  // A frame is due at the composition's time when it is the one nearest to it: a clip that starts
  // between two frames of the output has its pictures at its own times, half a frame either way.
  const float rate = playRange.outputVideoInfo.frameRate >= 0.0001f ? playRange.outputVideoInfo.frameRate : 15.0f;
  const double due = static_cast<double>(t) + 500.0 / rate;
  Bitmap* early = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_decoderSection);
    if (q->count <= 0 || !q->cursor) return;
    // Frames whose time the clock has passed (a composition that came late) are let go: the frame
    // shown is the last one due at the composition's time, so the pictures keep with the clock.
    while (q->cursor->next && q->cursor->next->time >= 0 && q->cursor->next->time <= due) {
      FrameNode* gone = q->cursor;
      q->cursor = gone->next;
      q->head = gone->next;
      gone->next->previous = nullptr;
      q->count = q->count > 0 ? q->count - 1 : 0;
      passed.push_back(gone);
    }
    node = q->cursor;
    // The clip's first picture before its time (the clip before it has no picture left for this
    // frame): it is shown, and kept for the frame it is due at.
    if (!p->ownFormat && node->frame && node->time > due) early = frameops::CloneFull(node->frame);
    if (!early) {
      q->cursor = node->next;
      q->head = node->next;
      if (node->next) node->next->previous = nullptr;
      if (q->tail == node) q->tail = nullptr;
      q->count = q->count > 0 ? q->count - 1 : 0;
      // The clip's last frame (its decoding is over and nothing follows in the queue): it is
      // still shown, and the entry moves on at the next tick. A queue that the composition has
      // merely caught up with is waited for at the next tick.
      if (!q->cursor && p->decodeDone) p->queueDrained = 1;
    }
  }
  g_frameQueueChanged.notify_all();  // room for the decode thread
  for (FrameNode* gone : passed) FreeFrameNode(gone);
  Bitmap* frame = nullptr;
  int32_t cursorBlock[4] = {};
  uint8_t imageIndexB = 0;
  if (early) {
    frame = early;
  } else if (p->ownFormat) {
    if (!node->recording) {
      FreeFrameNode(node);
      return;
    }
    frame = node->recording->image;
    node->recording->image = nullptr;
    std::memcpy(cursorBlock, node->recording->cursor, sizeof cursorBlock);
    imageIndexB = node->recording->flag;
    FreeFrameNode(node);
  } else {
    frame = node->frame;
    node->frame = nullptr;
    FreeFrameNode(node);
  }
  if (!frame) return;
  const ClipVideoConfig* config = p->videoConfig;
  const CRect picture = PictureRect();
  CRect dest = PlacementRect(config, picture);
  if (config) {
    frame = frameops::Crop(frame, config->crop);
    frameops::Flip(frame, config->flip);
    if (config->rotation > 0 && frame) {
      Bitmap* canvasOf = p->clipRecord && p->clipRecord->frameImage ? p->clipRecord->frameImage.get() : frame;
      frame = frameops::Rotate(frame, config->rotation, static_cast<int>(canvasOf->GetWidth()),
                               static_cast<int>(canvasOf->GetHeight()));
    }
    frameops::AdjustColors(&frame, *config);
  }
  if (!frame) return;
  if (effectHook) effectHook(t, &frame, p, effectHookUser);
  if (!frame) return;
  float opacity = 1.0f;
  int transformed = 0;
  const ClipRecord* clip = p->clipRecord;
  if (clip && clip->overlay) {
    RECT d = dest;
    CProjPlayer::DrawMotion(clip->overlay->motionState.get(), &d, picture, t, clip, g, &transformed, &opacity);
    dest = d;
    if (const auto& composite = GetPlaybackHooks().compositeClipFrame) {
      if (Bitmap* composed = frameops::BitmapOf(memBitmap)) {
        composite(g, dest, frame, *clip->overlay, composed);
        delete composed;
      }
    }
  }
  if (index == 0) frameops::DrawWithOpacity(g, frame, Rect(0, 0, dest.Width(), dest.Height()), opacity);
  if (clip && clip->transition) {
    const int64_t elapsed = t - clip->transition->start;
    if (elapsed >= 0 && elapsed <= clip->transition->duration) {
      delete frame;
      frame = nullptr;
      // Where the frame went into the composition: the first track's frame lies at the memory
      // picture's corner (the play window's rectangle may lie anywhere in its window).
      const CRect area = index == 0 ? CRect(0, 0, dest.Width(), dest.Height()) : dest;
      // A preview reads the composed picture where it lies (it is only read until the step is
      // drawn back into it); a production through a copy.
      Bitmap* composed = !frameHook.load() ? frameops::PixelsOf(memDC, memBitmap) : nullptr;
      if (!composed) composed = frameops::BitmapOf(memBitmap);
      if (composed) {
        const bool whole = area.left == 0 && area.top == 0 && area.Width() == static_cast<int>(composed->GetWidth()) &&
                           area.Height() == static_cast<int>(composed->GetHeight());
        if (whole) {
          frame = composed;  // the copy of the whole picture is that picture already
        } else {
          frame = composed->Clone(Rect(area.left, area.top, area.Width(), area.Height()), composed->GetPixelFormat());
          delete composed;
        }
      }
      // The steps' surfaces are kept from one step to the next.
      if (!stepPicture_) stepPicture_ = std::make_unique<frameops::KeptPicture>();
      if (!stepResult_) stepResult_ = std::make_unique<frameops::KeptPicture>();
      frameops::KeptPicture* kept = stepPicture_.get();
      frameops::KeptPicture* keptResult = stepResult_.get();
      if (frame) {
        composedFormat_ = frame->GetPixelFormat();
        Bitmap* incoming = FittedIncomingPicture(p, area.Width(), area.Height(), composedFormat_);
        // The step is drawn straight on the composed picture where that gives the same pixels,
        // rather than on a surface primed with that picture and drawn back into it.
        const bool inPlace = incoming && frameops::DrawTransitionStepInPlace(g, memDC, area, elapsed, *clip->transition,
                                                                             incoming, keptResult);
        if (!inPlace)
          frameops::DrawTransitionStep(g, memDC, frame, area, elapsed, *clip->transition, incoming, kept, keptResult);
      }
    } else if (elapsed < 0 && elapsed >= -kPrepareTransitionMs && !frameHook.load()) {
      const CRect area = index == 0 ? CRect(0, 0, dest.Width(), dest.Height()) : dest;
      PrepareTransition(p, memDC, area);
    }
  }
  if (transformed) g->ResetTransform();
  delete frame;
  if (p->ownFormat) DrawOwnRecordingOverlays(p, t, memDC, picture, cursorBlock, imageIndexB);
}

Bitmap* CAVPlayer::FittedIncomingPicture(PlayTrack* p, int w, int h, PixelFormat format) {
  Bitmap* incoming = IncomingPicture(p);
  if (!incoming) return nullptr;
  // Brought to the rectangle's size once for the whole transition rather than at every step.
  PlayTrackEngineState* state = StateOf(p);
  Bitmap* fitted = state->incomingFitted.get();
  if (!fitted || static_cast<int>(fitted->GetWidth()) != w || static_cast<int>(fitted->GetHeight()) != h ||
      fitted->GetPixelFormat() != format) {
    std::unique_ptr<Bitmap> made;
    frameops::FitPicture(incoming, w, h, format, &made);
    state->incomingFitted = std::move(made);  // none when the picture has the size already
  }
  return state->incomingFitted ? state->incomingFitted.get() : incoming;
}

void CAVPlayer::PrepareTransition(PlayTrack* p, HDC memDC, const CRect& area) {
  // One piece per frame, each far shorter than a frame's time: the steps' surface (where needed) and the
  // engine's result picture (new memory of a frame's size each), the next clip's picture, that picture at the
  // rectangle's size.
  // A step over the picture from its corner is drawn on the composed picture itself: it needs no
  // surface of its own.
  if (!stepPicture_) stepPicture_ = std::make_unique<frameops::KeptPicture>();
  if ((area.left != 0 || area.top != 0) && !stepPicture_->Holds(area.Width(), area.Height())) {
    stepPicture_->Take(memDC, area.Width(), area.Height());
    return;
  }
  if (!stepResult_) stepResult_ = std::make_unique<frameops::KeptPicture>();
  if (!stepResult_->Holds(area.Width(), area.Height())) {
    stepResult_->Take(memDC, area.Width(), area.Height());
    return;
  }
  PlayTrackEngineState* state = StateOf(p);
  if (!state->incomingRead) {
    IncomingPicture(p);
    return;
  }
  FittedIncomingPicture(p, area.Width(), area.Height(), composedFormat_);
}

// The picture a transition leads into: the first frame of the clip after `p` on its track, the one
// the decode thread read when it opened that clip's reader ahead, or else read with a reader of its
// own (the decoder reaches that clip only when the transition is over); a still picture is its own
// frame. Null when nothing follows or the frame cannot be read (the transition then falls back to
// the record's picture).
Bitmap* CAVPlayer::IncomingPicture(PlayTrack* p) {
  PlayTrackEngineState* state = StateOf(p);
  if (state->incomingRead) return state->incoming.get();
  state->incomingRead = true;
  PlayTrack* next = p->nextClip.get();
  if (!next || next->ownFormat || next->start > p->start + p->length + 1) return nullptr;
  const ClipRecord* clip = next->clipRecord;
  if (clip && clip->streamInfo.empty()) {
    if (clip->frameImage) state->incoming.reset(frameops::CloneFull(clip->frameImage.get()));
    return state->incoming.get();
  }
  bool openedAhead = false;
  std::shared_ptr<Bitmap> ahead;
  std::unique_ptr<Bitmap> madeAhead;
  {
    PlayTrackEngineState* nextState = StateOf(next);
    // A reader being opened ahead is waited for rather than a second one opened here.
    std::unique_lock<std::mutex> lock(g_decoderSection);
    g_frameQueueChanged.wait(lock, [nextState] { return !nextState->openingAhead; });
    openedAhead = nextState->openedAhead;
    ahead = nextState->firstFrame;
    madeAhead = std::move(nextState->incomingAhead);
  }
  if (madeAhead) {
    state->incoming = std::move(madeAhead);
    return state->incoming.get();
  }
  Bitmap* frame = nullptr;
  if (openedAhead) {
    frame = ahead ? frameops::CloneFull(ahead.get()) : nullptr;
  } else {
    if (!createFrameReader || !next->sourcePath[0]) return nullptr;
    if (ClipDecoderRef reader = createFrameReader(*next)) {
      reader->Seek(next->inPoint);
      frame = reader->GetFrame(next->streamSlots[2] < 0 ? 0 : next->streamSlots[2]);
    }
  }
  state->incoming.reset(AsIncomingPicture(frame, next));
  return state->incoming.get();
}

Bitmap* CAVPlayer::AsIncomingPicture(Bitmap* frame, const PlayTrack* next) {
  // The clip's own crop, flip and colours, as its frames are shown once it plays.
  if (const ClipVideoConfig* config = next->videoConfig; config && frame) {
    frame = frameops::Crop(frame, config->crop);
    frameops::Flip(frame, config->flip);
    frameops::AdjustColors(&frame, *config);
  }
  return frame;
}

void CAVPlayer::ComposeCalloutEntry(PlayTrack* p, int64_t t, HDC memDC) {
  if (!p->frameQueue || !p->frameQueue->overlayList) return;
  CArray<CalloutRecord>& list = p->frameQueue->overlayList->callouts;
  const int k = CurrentItem(p, list, t, [](const CalloutRecord& c) { return c.duration; });
  if (k < 0) return;
  CalloutRecord& c = list[k];
  if (c.shapePath.IsEmpty()) return;
  DrawCalloutItem(memDC, PictureRect(), &c, c.shapePath);
}

void CAVPlayer::DrawCalloutItem(HDC dc, const CRect& picture, CalloutRecord* c, const char* pathText) {
  if (!dc || !c || !pathText) return;
  const float W = static_cast<float>(picture.Width());
  const float H = static_cast<float>(picture.Height());
  RectF item(picture.left + W * c->position.X / 100, picture.top + H * c->position.Y / 100, W * c->position.Width / 100,
             H * c->position.Height / 100);
  const CalloutStyle style = MakeCalloutStyle(*c);
  std::vector<POINT> outline;
  if (const auto& draw = GetPlaybackHooks().drawShapePaths) draw(dc, item, pathText, style, &outline);
  DrawTextItem(dc, item, c, &style, outline.data(), static_cast<int>(outline.size()));
}

void CAVPlayer::ComposeTextEntry(PlayTrack* p, int64_t t, HDC memDC) {
  if (!p->frameQueue || !p->frameQueue->overlayList) return;
  const CArray<CaptionRecord>& list = p->frameQueue->overlayList->captions;
  const int k = CurrentItem(p, list, t, [](const CaptionRecord& c) { return c.duration; });
  if (k < 0) return;
  const CaptionRecord& c = list[k];
  const float progress = c.duration > 0 ? static_cast<float>(t - c.start) / static_cast<float>(c.duration) : 0.0f;
  if (const auto& draw = GetPlaybackHooks().drawCaption) draw(memDC, PictureRect(), c, progress);
}

void CAVPlayer::ComposeSurveyEntry(PlayTrack* p, int64_t t, int64_t step) {
  if (!p->frameQueue || !p->frameQueue->overlayList) return;
  const CArray<SurveyRecord>& list = p->frameQueue->overlayList->surveys;
  // The cursor past the last quiz: every quiz has been shown (the walk would stay on the last).
  if (p->itemCursor >= static_cast<int>(list.GetSize())) return;
  const int k = CurrentItem(p, list, t, [step](const SurveyRecord&) { return step; });
  if (k < 0 || !interactive) return;
  const SurveyRecord& s = list[k];
  // A quiz is shown once: the cursor moves past it before the page opens, so a composition that
  // runs again at the same clock position after the page has closed does not show it again.
  p->itemCursor = k + 1;
  // The play pauses while the quiz is open, its sound too, and the page's answer resumes it as the
  // Play button does: the clock leaves out the time the quiz was open, to the moment of the answer.
  Pause();
  // The page goes where the play's pictures go now; when the play's window moves while the quiz
  // holds the play (into or out of full screen), the page follows it there.
  CRect place;
  uint64_t moves = TargetPlace(&place);
  if (const auto& show = GetPlaybackHooks().showSurvey) show(surveyParent, place, s, [this] { Resume(); });
  while (g_pausePlayback) {
    PumpOneMessage();
    if (g_stopPlayback || !g_pausePlayback) break;
    if (const uint64_t now = TargetPlace(&place); now != moves) {
      moves = now;
      if (const auto& move = GetPlaybackHooks().moveSurvey) move(surveyParent, place);
    }
    Sleep(50);
  }
  // What the page's closing left for this thread (its last drawing) is taken before the play goes
  // on: the thread takes no messages while it composes, and the page waits hidden for the next quiz.
  for (int left = 0; left < 100 && PumpOneMessage(); ++left) {
  }
}

void CAVPlayer::DrawTextItem(HDC dc, RectF item, CalloutRecord* callout, const CalloutStyle* style, const POINT* points,
                             int count) {
  if (!dc || !callout || !style) return;
  Graphics g(dc);
  HRGN region = count >= 3 ? CreatePolygonRgn(points, count, ALTERNATE) : nullptr;
  const bool rotated = style->rotation > 0;
  if (rotated) {
    const REAL cx = item.X + item.Width / 2;
    const REAL cy = item.Y + item.Height / 2;
    g.TranslateTransform(cx, cy);
    g.RotateTransform(static_cast<REAL>(style->rotation));
    g.TranslateTransform(-cx, -cy);
  }
  if (region) {
    g.SetClip(region, CombineModeReplace);
    DeleteObject(region);
  }
  if (!callout->picturePath.IsEmpty()) {
    // The user's picture as it is shown (a phone's photo upright), in any format the libraries read.
    if (Image* picture = LoadPictureFile(callout->picturePath)) {
      if (style->flipHorizontal) picture->RotateFlip(RotateNoneFlipX);
      if (style->flipVertical) picture->RotateFlip(RotateNoneFlipY);
      const int8_t transparency = static_cast<int8_t>(callout->styleBytes196[1]);
      const float opacity = transparency > 0 ? 1.0f - transparency / 100.0f : 1.0f;
      ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity, 0}, {0, 0, 0, 0, 1}}};
      ImageAttributes attributes;
      attributes.SetColorMatrix(&m);
      g.DrawImage(picture, item, 0, 0, static_cast<REAL>(picture->GetWidth()), static_cast<REAL>(picture->GetHeight()),
                  UnitPixel, &attributes);
      delete picture;
    }
  }
  if (!callout->text.IsEmpty()) {
    char face[33] = {};
    std::memcpy(face, callout->font + 28, 32);
    int32_t height;
    std::memcpy(&height, callout->font, 4);
    if (face[0] == 0 || std::strcmp(face, "System") == 0) {
      std::strcpy(face, "Times New Roman");
      const int32_t sixteen = 16;
      std::memcpy(callout->font, &sixteen, 4);
      std::memcpy(callout->font + 4, &sixteen, 4);
      height = 16;
    }
    std::unique_ptr<wchar_t[]> text(CStringManager::AnsiToWide(callout->text));
    std::unique_ptr<wchar_t[]> faceName(CStringManager::AnsiToWide(face));
    const COLORREF c = callout->textColour;
    SolidBrush brush(Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
    Font font(faceName.get(), static_cast<REAL>(std::abs(height)), FontStyleRegular, UnitPoint);
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    g.DrawString(text.get(), -1, &font, item, &format, &brush);
  }
  if (rotated) g.ResetTransform();
  g.ResetClip();
}
