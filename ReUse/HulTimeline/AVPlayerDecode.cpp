// Clip decoding for playback: the decode thread keeps every video track's frame queue a batch of
// frames ahead of the clock, from media files, own recordings and still pictures.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/HulTimeline/AVPlayer.h"
#include "ReUse/HulTimeline/FrameOps.h"
#include "ReUse/HulTimeline/PlaybackState.h"
#include "ReUse/QorMan/QorOverlay.h"

namespace {
// The decode thread adds a batch of frames to a track's queue when it holds kBatch frames or
// fewer; in a preview, when it holds fewer than about kPreviewAheadBytes of pictures, up to twice
// that: the composition may then take several frames' time (a transition, a busy machine) or the
// decoding stall (a key frame, another program) without the clock catching up with the frames.
constexpr int kBatch = 6;
// The most frames of an own recording decoded in one batch.
constexpr int kMaxRecordingBatch = 16 * kBatch;
constexpr size_t kPreviewAheadBytes = size_t{96} << 20;
// How far ahead of the time a media clip is first shown (its start, or the start of the transition
// into it) the decode thread opens its reader and reads its first picture: opening a decoder and
// its first frame take far more than a frame's time, which the frames queued of the clip before
// would not cover.
constexpr double kOpenAheadMs = 3000;

float ProjectStep(const PlayRange& range) {
  const float rate = range.outputVideoInfo.frameRate;
  return 1000.0f / (rate >= 0.0001f ? rate : 15.0f);
}

float SourceStep(const PlayTrack* t, float projectStep) {
  const float rate = t->clipRecord ? t->clipRecord->StreamFrameRate() : 0.0f;
  return rate >= 0.0001f ? 1000.0f / rate : projectStep;
}

// The timeline position past which nothing is decoded (the play's end).
double DecodeLimit(const PlayRange& range) {
  const VideoStreamInfo& v = range.outputVideoInfo;
  return static_cast<double>(static_cast<uint32_t>(v.durationMs) - static_cast<uint32_t>(v.startMs));
}

bool HasClipsToDecode(const PlayTrack* t) {
  return t && t->trackKind == kTrackVideo && (!t->decodeDone || t->nextClip);
}

int QueueCount(const PlayTrack* t) {
  if (!t->frameQueue) return 0;
  std::lock_guard<std::mutex> lock(g_decoderSection);
  return t->frameQueue->count;
}

}  // namespace

UINT CAVPlayer::DecodeThreadProc(LPVOID param) {
  auto* self = static_cast<CAVPlayer*>(param);
  const DWORD period = self->frameHook.load() ? 10 : static_cast<DWORD>(ProjectStep(self->playRange));
  const double limit = DecodeLimit(self->playRange);
  for (;;) {
    if (g_stopPlayback) break;
    if (g_pausePlayback) {
      Sleep(static_cast<DWORD>(self->pauseSleepMs));
      continue;
    }
    const bool decoded = self->DecodeNextFrames();
    if (g_stopPlayback) break;
    // Production: the next batch as soon as the composition has taken a frame. Preview: the next
    // batch at once while a queue has room for it, else as soon as a frame is taken (a thread
    // that slept a frame's time between batches fell behind whenever a batch took longer).
    if (self->frameHook || !decoded) {
      std::unique_lock<std::mutex> lock(g_decoderSection);
      g_frameQueueChanged.wait_for(lock, std::chrono::milliseconds(period));
    }
    if (g_stopPlayback) break;
    if (limit <= self->decodeHorizon) break;
  }
  return 1;
}

int CAVPlayer::RefillLevel(PlayTrack* t) const {
  if (!deepQueues_ || !t->frameQueue) return kBatch;
  // The size of the track's pictures, from the newest one queued (none yet: a batch).
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(g_decoderSection);
    const FrameNode* tail = t->frameQueue->tail;
    Gdiplus::Bitmap* picture = tail ? (tail->frame       ? tail->frame
                                       : tail->recording ? tail->recording->image
                                                         : nullptr)
                                    : nullptr;
    if (picture)
      bytes = static_cast<size_t>(picture->GetWidth()) * picture->GetHeight() *
              std::max<UINT>(Gdiplus::GetPixelFormatSize(picture->GetPixelFormat()) / 8, 1);
  }
  if (bytes == 0) return kBatch;
  return static_cast<int>(std::clamp<size_t>(kPreviewAheadBytes / bytes, kBatch, 2 * kBatch));
}

bool CAVPlayer::DecodeNextFrames() {
  bool decoded = false;
  for (size_t i = 0; i < decodeTracks.size() && !g_stopPlayback; ++i) {
    PlayTrack* e = decodeTracks[i];
    if (!HasClipsToDecode(e)) continue;
    if (QueueCount(e) <= RefillLevel(e)) {
      if (e->decodeDone) {
        e = e->nextClip.get();
        // A reader being opened ahead is the clip's reader once it is open.
        WaitForOpeningAhead(StateOf(e));
        // A reader opened ahead stands after the clip's first picture already.
        if (e->decoder && !e->ownFormat && !StateOf(e)->openedAhead) e->decoder->Seek(e->inPoint);
        decodeTracks[i] = e;
      }
      decodeTrack = e;
      DecodeFrame(this);
      decoded = true;
    }
    OpenNextClipAhead(e);
  }
  // The horizon is the timeline time up to which every track has queued its frames: the least
  // that any track still decoding has reached (a batch that found a clip's end, or whose black
  // frames were dropped, reached less than a batch's time). A pass refills only the tracks whose
  // queues the composition has drawn down, so the horizon never moves by what one track decoded
  // alone; the decoding ends no earlier than the slowest track reaches the end.
  double reached = -1;
  for (const PlayTrack* e : decodeTracks) {
    if (!HasClipsToDecode(e)) continue;
    double at = static_cast<double>(e->start) + (e->decodeDone ? static_cast<double>(e->length) : e->decodedTime);
    if (e->decodeDone) {
      const PlayTrack* next = e->nextClip.get();
      at = std::min(at, static_cast<double>(next->start) + next->decodedTime);
    }
    reached = reached < 0 ? at : std::min(reached, at);
  }
  if (reached > decodeHorizon.load()) decodeHorizon = reached;
  // Every video track has decoded its last clip: the decoding is over, wherever the horizon stands.
  if (std::none_of(decodeTracks.begin(), decodeTracks.end(), HasClipsToDecode))
    decodeHorizon = std::max(decodeHorizon.load(), DecodeLimit(playRange));
  return decoded;
}

void CAVPlayer::OpenNextClipAhead(PlayTrack* t) {
  PlayTrack* next = t->nextClip.get();
  // Only the engine's own readers of media clips: a still picture needs none, an own recording
  // keeps its file open between batches, and a reader the play list brought is left to its turn.
  if (!next || next->ownFormat || !createFrameReader || !next->sourcePath[0] || g_stopPlayback) return;
  if (next->clipRecord && next->clipRecord->streamInfo.empty()) return;
  PlayTrackEngineState* state = StateOf(next);
  {
    std::lock_guard<std::mutex> lock(g_decoderSection);
    if (state->openAheadTried) return;
  }
  // No opening has been started: the clip's reader is this thread's alone.
  if (next->decoder) return;
  double shown = static_cast<double>(next->start);
  if (t->clipRecord && t->clipRecord->transition)
    shown = std::min(shown, static_cast<double>(t->clipRecord->transition->start));
  if (static_cast<double>(t->start) + t->decodedTime + kOpenAheadMs < shown) return;
  {
    std::lock_guard<std::mutex> lock(g_decoderSection);
    state->openAheadTried = true;
    state->openingAhead = OnEngineThread();
  }
  // Opening a decoder and reading its first picture take many frames' time: on a thread of its
  // own during a play; in place when called outside one.
  const bool intoByTransition = t->clipRecord && t->clipRecord->transition;
  if (state->openingAhead)
    StartTask([this, next, intoByTransition] { OpenClipReaderAhead(next, intoByTransition); });
  else
    OpenClipReaderAhead(next, intoByTransition);
}

void CAVPlayer::OpenClipReaderAhead(PlayTrack* next, bool intoByTransition) {
  PlayTrackEngineState* state = StateOf(next);
  ClipDecoderRef reader = createFrameReader(*next);
  std::shared_ptr<Gdiplus::Bitmap> first;
  std::unique_ptr<Gdiplus::Bitmap> incoming;
  if (reader) {
    reader->Seek(next->inPoint + static_cast<int64_t>(next->decodedTime));
    first.reset(reader->GetFrame(next->streamSlots[2] < 0 ? 0 : next->streamSlots[2]));
    if (first && intoByTransition) incoming.reset(AsIncomingPicture(frameops::CloneFull(first.get()), next));
  }
  {
    std::lock_guard<std::mutex> lock(g_decoderSection);
    state->openingAhead = false;
    // A reader that could not be opened is tried again at the clip's turn.
    if (reader) {
      next->decoder = std::move(reader);
      state->openedAhead = true;
      state->firstFrameAhead = true;
      state->firstFrame = std::move(first);
      state->incomingAhead = std::move(incoming);
    }
  }
  g_frameQueueChanged.notify_all();
}

void CAVPlayer::WaitForOpeningAhead(PlayTrackEngineState* state) {
  std::unique_lock<std::mutex> lock(g_decoderSection);
  g_frameQueueChanged.wait(lock, [state] { return !state->openingAhead; });
}

Gdiplus::Bitmap* CAVPlayer::ReadClipFrame(PlayTrack* t) {
  PlayTrackEngineState* state = StateOf(t);
  std::shared_ptr<Gdiplus::Bitmap> first;
  {
    std::lock_guard<std::mutex> lock(g_decoderSection);
    if (state->firstFrameAhead) {
      state->firstFrameAhead = false;
      // The picture read ahead: the clip's first frame (none: the reader had nothing to give).
      if (!state->firstFrame) return nullptr;
      first = state->firstFrame;
    }
  }
  if (first) return frameops::CloneFull(first.get());
  return t->decoder ? t->decoder->GetFrame(t->streamSlots[2] < 0 ? 0 : t->streamSlots[2]) : nullptr;
}

int CAVPlayer::DecodeFrame(CAVPlayer* self) {
  PlayTrack* t = self->decodeTrack;
  if (!t) return 0;
  if (QueueCount(t) > self->RefillLevel(t) + 4) return 1;
  if (!self->workFolder.IsEmpty() && !CFileManager::FileExists(self->workFolder))
    CreateDirectory(self->workFolder, nullptr);
  if (t->ownFormat)
    self->DecodeRecordingBatch(t);
  else
    self->DecodeMediaBatch(t);
  return 1;
}

void CAVPlayer::ReopenClipReader(PlayTrack* t) {
  // The clip has been decoded (or the play stops): its reader, the engine's own, is let go at once
  // rather than kept open to the end of the play. A later batch of the clip, which only a new
  // play list brings, opens a reader again where the clip stands.
  t->decoder.reset();
}

void CAVPlayer::QueueFrame(PlayTrack* t, FrameNode* node) {
  if (!t->frameQueue) {
    FreeFrameNode(node);
    return;
  }
  FrameQueue* q = t->frameQueue.get();
  std::lock_guard<std::mutex> lock(g_decoderSection);
  node->previous = q->tail;
  node->next = nullptr;
  if (q->tail) q->tail->next = node;
  q->tail = node;
  if (!q->head) q->head = node;
  if (!q->cursor) q->cursor = node;
  ++q->count;
  g_frameQueueChanged.notify_all();
}

void CAVPlayer::DecodeMediaBatch(PlayTrack* t) {
  const ClipRecord* clip = t->clipRecord;
  if (!t->decoder && createFrameReader && t->sourcePath[0]) {
    t->decoder = createFrameReader(*t);
    if (t->decoder) t->decoder->Seek(t->inPoint + static_cast<int64_t>(t->decodedTime));
  }
  const float step = ProjectStep(playRange);
  const float sourceStep = SourceStep(t, step);
  // A clip without stream information is a still picture; a PlayTrack without a clip record is
  // read from its reader.
  const bool picture = clip && clip->streamInfo.empty();
  PlayTrackEngineState* state = StateOf(t);
  for (int slot = 0; slot < kBatch; ++slot) {
    if (g_stopPlayback) {
      ReopenClipReader(t);
      return;
    }
    const double next = t->decodedTime + step;
    if (static_cast<double>(t->length) < next) {
      t->decodeDone = 1;
      ReopenClipReader(t);
      return;
    }
    t->decodedTime = next;
    Gdiplus::Bitmap* frame = nullptr;
    if (picture) {
      frame = frameops::CloneFull(clip->frameImage.get());
      if (!frame) continue;
    } else if (sourceStep > step && sourceStep > t->decodedTime - t->sourceTime && t->sourceTime > 0) {
      // A source of a lower rate: the newest frame again.
      {
        std::lock_guard<std::mutex> lock(g_decoderSection);
        FrameNode* tail = t->frameQueue ? t->frameQueue->tail : nullptr;
        if (tail && tail->frame) frame = frameops::CloneFull(tail->frame);
      }
      if (!frame) continue;
    } else {
      frame = ReadClipFrame(t);
      if (!frame) {
        t->decodeDone = 1;
        ReopenClipReader(t);
        return;
      }
      const size_t zeroBytes = static_cast<size_t>(frame->GetWidth()) * frame->GetHeight() * 3;
      if (state->zeroFrame.size() != zeroBytes) state->zeroFrame.assign(zeroBytes, 0);
      if (CGdiplusDrawing::CompareBitmapPixels(frame, state->zeroFrame.data()) == 0) {
        delete frame;  // an all-black frame is dropped; it uses up the slot
        t->decodedTime -= step;
        continue;
      }
      t->sourceTime += sourceStep;
      if (sourceStep < step && sourceStep < t->decodedTime - t->sourceTime) {
        delete frame;  // a source of a higher rate: this frame is skipped, the slot read again
        t->decodedTime -= step;
        --slot;
        continue;
      }
    }
    auto* node = new FrameNode();
    node->frame = frame;
    node->time = static_cast<double>(t->start) + t->decodedTime - step;
    QueueFrame(t, node);
    if (g_stopPlayback) {
      ReopenClipReader(t);
      return;
    }
  }
}

int CAVPlayer::RecordingBatchFrames(float projectStep, float sourceStep) {
  // A recording of more frames per step than the project's fills the same time with more frames;
  // its frame rate is read from its file, so the batch is held to what the queue can take.
  if (!(sourceStep < projectStep)) return kBatch;
  const double frames = kBatch * (static_cast<double>(projectStep) / sourceStep);
  return frames < kMaxRecordingBatch ? static_cast<int>(frames) : kMaxRecordingBatch;
}

void CAVPlayer::DecodeRecordingBatch(PlayTrack* t) {
  PlayTrackEngineState* state = StateOf(t);
  const CString spare = workFolder + "/qordectemp.dat";
  const float step = ProjectStep(playRange);
  const float sourceStep = SourceStep(t, step);
  // The recording's own place: where its decoding stands on the timeline (other tracks may have
  // decoded less, or more).
  const double from =
      (static_cast<double>(t->inPoint) +
       t->decodedTime / static_cast<double>(t->length > 0 ? t->length : 1) * static_cast<double>(t->sourceLength)) /
      1000.0;
  int count = kBatch;
  const double rate = playRange.outputVideoInfo.frameRate >= 0.0001f ? playRange.outputVideoInfo.frameRate : 15.0;
  const double to = from + count / rate;
  if (g_stopPlayback) {
    state->Release();
    return;
  }
  count = RecordingBatchFrames(step, sourceStep);
  if (!t->frameOffsets || t->frameOffsets->empty() || count <= 0) {
    t->decodeDone = 1;
    return;
  }
  std::vector<FrameOutputRecord> out(static_cast<size_t>(count));
  int first = static_cast<int>(t->recordingFrame);
  int got = count;
  // The recording's time-stamp settings: frames that carry a capture time show it there.
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  const bool stamped = t->settingsBlock84 && t->settingsBlock84->size() == sizeof(stamp);
  if (stamped) QorReadRecord(t->settingsBlock84->data(), &stamp);
  state->recordingHandle = DecodeRecordingFrames(t->sourcePath, state->recordingHandle, &t->recordingVideoInfo,
                                                 stamped ? &stamp : nullptr, spare, from, to, t->frameOffsets->data(),
                                                 t->dataOffset, &first, &got, &state->keyFrames, out.data());
  t->recordingFrame = static_cast<int64_t>(first) + got;
  if (got <= 0 || !out[0].picture) {
    t->decodeDone = 1;
    state->Release();
    return;
  }
  for (int i = 0; i < got; ++i) {
    const double next = t->decodedTime + step;
    if (static_cast<double>(t->length) < next) {
      t->decodeDone = 1;
      state->Release();
      return;
    }
    t->decodedTime = next;
    t->sourceTime += sourceStep;
    if (sourceStep < step && sourceStep < t->decodedTime - t->sourceTime) {
      t->decodedTime -= step;
      continue;
    }
    if (!out[static_cast<size_t>(i)].picture) continue;
    auto* rec = new RecordingFrame();
    rec->image = QorPictureToGdiplusBitmap(*out[static_cast<size_t>(i)].picture);
    std::memcpy(rec->cursor, out[static_cast<size_t>(i)].tail16, sizeof rec->cursor);
    rec->flag = out[static_cast<size_t>(i)].tail1;
    auto* node = new FrameNode();
    node->recording = rec;
    node->time = static_cast<double>(t->start) + t->decodedTime - step;
    QueueFrame(t, node);
    if (g_stopPlayback) {
      state->Release();
      return;
    }
  }
  if (t->recordingFrame + 1 >= t->recordingVideoInfo.frameCount || got < kBatch) {
    t->decodeDone = 1;
    state->Release();
  }
}
