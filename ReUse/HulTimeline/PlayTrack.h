// The play list that the playback engine plays: per track a chain of PlayTracks, one per clip that
// has not ended before the position, linked in clip order, each carrying what the engine needs to
// decode, place and time its clip; and one PlayTrack per non-empty annotation list, holding a copy
// of the list taken when the play list was built.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/EffectList.h"
#include "ReUse/HulTimeline/ProjectRecords.h"

struct FrameNode;             // a decoded frame queued by the engine's decode side
struct PlayTrackEngineState;  // what the playback engine keeps for a clip while it plays it

// The cursor track of an own recording: the cursor images of its two cursor sections and the
// cursor records of the first, whose pictures are their own images.
struct RecordingCursorTrack {
  std::vector<BitmapHandleRef> imagesA;
  std::vector<BitmapHandleRef> imagesB;
  std::vector<CursorRecord> records;
};

// What the play list needs of an own recording, read from its file or handed over by its open
// decoder. The objects are shared by the decoder and every PlayTrack that plays the recording.
struct RecordingPlayData {
  VideoStreamInfo videoInfo{};                                  // the recording's own video stream
  AudioStreamInfo audioInfo{};                                  // its own audio stream
  int32_t dataOffset = 0;                                       // file offset of the data section
  std::shared_ptr<const std::vector<int32_t>> frameOffsets;     // per frame, relative to dataOffset
  BitmapRef windowPicture;                                      // the picture of the window settings
  BitmapRef overlayGraphic;                                     // the graphic of the text overlay
  std::shared_ptr<const std::vector<uint8_t>> windowSettings;   // 136 bytes
  std::shared_ptr<const std::vector<uint8_t>> textOverlay;      // 1144 bytes
  std::shared_ptr<const std::vector<uint8_t>> settingsBlock84;  // 84 bytes
  std::shared_ptr<const RecordingCursorTrack> cursorTrack;
};

// The copy of an annotation list that an overlay PlayTrack plays.
struct OverlayListHolder {
  CArray<CalloutRecord> callouts;  // kind Callout
  CArray<CaptionRecord> captions;  // kind Text
  CArray<CursorRecord> cursors;    // kind Cursor
  CArray<SurveyRecord> surveys;    // kind Survey
};

// The frames decoded ahead for one track, shared by the PlayTracks of that track. The nodes belong
// to the playback engine, which empties the queue before the play list is released. An overlay
// PlayTrack's queue holds the copied annotation list instead.
struct FrameQueue {
  int count = 0;
  FrameNode* head = nullptr;
  FrameNode* cursor = nullptr;  // the next frame to show
  FrameNode* tail = nullptr;
  std::unique_ptr<OverlayListHolder> overlayList;
};

struct PlayTrack {
  PlayTrack() { streamSlots[0] = streamSlots[1] = streamSlots[2] = streamSlots[3] = -1; }
  // Releases the rest of the chain one PlayTrack at a time, so a long chain never nests deeply.
  ~PlayTrack();
  PlayTrack(const PlayTrack&) = delete;
  PlayTrack& operator=(const PlayTrack&) = delete;

  char sourcePath[ClipRecordLayout::kSourcePathSize] = {};
  int8_t trackKind = 0;  // Video, Audio, or for overlays Callout, Text, Cursor, Survey
  // The clip (its effect, overlay and transition data): the play list's own copy of the clip
  // record, taken when the list was built, so that an edit, an undo or a redo during the play never
  // frees or changes what the engine reads. Its pictures, motion and decoder are shared with the
  // project's clip.
  const ClipRecord* clipRecord = nullptr;
  std::shared_ptr<const ClipRecord> clipCopy;
  int ownFormat = 0;           // 1 for a video clip of an own recording
  int64_t recordingFrame = 0;  // -1 for a video clip of an own recording: no frame read yet

  // The own recording's data (video clips of own recordings).
  VideoStreamInfo recordingVideoInfo{};
  AudioStreamInfo recordingAudioInfo{};
  int32_t dataOffset = 0;
  std::shared_ptr<const std::vector<int32_t>> frameOffsets;
  BitmapRef windowPicture;
  BitmapRef overlayGraphic;
  std::shared_ptr<const std::vector<uint8_t>> windowSettings;
  std::shared_ptr<const std::vector<uint8_t>> textOverlay;
  std::shared_ptr<const std::vector<uint8_t>> settingsBlock84;
  std::shared_ptr<const RecordingCursorTrack> cursorTrack;

  // Set by the engine while it plays the clip.
  void* recordingHandle = nullptr;  // the recording file kept open between batches of frames
  int keyFrameState[2] = {};
  int cursorIndex = 0;
  double decodedTime = 0;
  double sourceTime = 0;
  char audioFile[ClipRecordLayout::kSourcePathSize] = {};

  ClipDecoderRef decoder;   // the reader of the clip's pictures, opened by the engine
  int8_t streamSlots[4];    // stream indices, -1 for none; the third names the video stream
  int64_t start = 0;        // the clip's place on the timeline
  int64_t length = 0;       // the span played from start: the clip's timeline length
  int64_t currentTime = 0;  // where playback of this clip begins
  int queueDrained = 0;
  std::atomic<int> decodeDone{0};                // set by the decode thread, read by the compose thread
  int64_t inPoint = 0;                           // where decoding starts in the source
  int64_t sourceLength = 0;                      // end of the source span
  const ClipVideoConfig* videoConfig = nullptr;  // the copy's video configuration
  VideoStreamInfo outputVideoInfo{};             // the project's video (video PlayTracks)
  AudioStreamInfo outputAudioInfo{};             // the project's audio (audio PlayTracks)
  std::shared_ptr<FrameQueue> frameQueue;
  int itemCursor = 0;  // overlays: the next item of the copied list to consider
  // A copy of the track's special-effect list taken when the play list was built, so edits of the
  // lists during a play never reach the engine; null when the track has none.
  std::shared_ptr<const EffectList> effectList;
  int effectCursor = 0;

  // The engine's state of the clip (its readers, black-frame buffer, recording decoding state),
  // made when a play starts and released with the PlayTrack.
  std::shared_ptr<PlayTrackEngineState> engineState;

  PlayTrack* previousClip = nullptr;
  std::unique_ptr<PlayTrack> nextClip;  // the rest of the chain, owned by this PlayTrack

  // Takes the recording's data, sharing its objects.
  void SetRecordingData(const RecordingPlayData& data);
};

// A play list: the chains of the tracks in track order, then the overlay PlayTracks of the kinds
// Callout, Text, Cursor and Survey. `entries` holds each chain's current PlayTrack; the engine
// moves an entry along its chain as clips end. `chains` owns every PlayTrack, so each lives until
// the list is cleared or destroyed, wherever the entries stand.
struct PlayList {
  std::vector<PlayTrack*> entries;
  std::vector<std::unique_ptr<PlayTrack>> chains;

  void Append(std::unique_ptr<PlayTrack> chain) {
    entries.push_back(chain.get());
    chains.push_back(std::move(chain));
  }
  void Clear() {
    entries.clear();
    chains.clear();
  }
  size_t size() const { return entries.size(); }
};
