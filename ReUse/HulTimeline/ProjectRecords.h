// The project tree: a ProjectList of ProjectRecords, each with its TrackRecords, each video or
// audio track with its ClipRecords and their attached blocks. In memory the records are C++
// objects that own what they refer to; each has a reader and a writer of its stored byte layout
// (RecordLayouts.h). Fields that are runtime objects (images, decoders, motion states) are stored as
// 0 and never taken from a file; the stored values of the attached-block fields only say whether the
// block follows.
#pragma once

#include <cstdint>
#include <vector>

#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/OwnedBlock.h"
#include "ReUse/HulTimeline/RecordLayouts.h"
#include "ReUse/QorMan/Common/QorRecords.h"

// A rectangle of four floats as GDI+ keeps it (x, y, width, height), stored as 16 bytes.
struct StoredRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  bool operator==(const StoredRectF&) const = default;
};
void EncodeRectF(const StoredRectF& r, uint8_t* b, size_t off);
StoredRectF DecodeRectF(const uint8_t* b, size_t off);

// The descriptions of one video stream (100 bytes) and one audio stream (68 bytes) are the
// recording container's records (VideoStreamInfo, AudioStreamInfo), stored as they lie in memory.
// A record declared without an initialiser holds no defined values: zero it with {}.
static_assert(sizeof(VideoStreamInfo) == VideoStreamInfoLayout::kSize, "VideoStreamInfo is a plain 100-byte record");
static_assert(sizeof(AudioStreamInfo) == AudioStreamInfoLayout::kSize, "AudioStreamInfo is a plain 68-byte record");

void EncodeVideoStreamInfo(const VideoStreamInfo& v, uint8_t* b);
VideoStreamInfo DecodeVideoStreamInfo(const uint8_t* b);
void EncodeAudioStreamInfo(const AudioStreamInfo& a, uint8_t* b);
AudioStreamInfo DecodeAudioStreamInfo(const uint8_t* b);

// What a track shows and holds.
enum TrackKind : int8_t {
  kTrackVideo = 2,
  kTrackAudio = 3,
  kTrackMarker = 4,
  kTrackText = 5,
  kTrackSpecialEffect = 6,
  kTrackCallout = 7,
  kTrackCursor = 8,
  kTrackSurvey = 9,
};
// The label the timeline shows for a kind ("Video", "Audio", ...); empty for an unknown kind.
const char* TrackKindLabel(int kind);

// Media kinds of a clip's source.
enum MediaKind : int8_t { kMediaVideo = 0, kMediaAudio = 1, kMediaImage = 2 };

// The transition at the end of a clip, into the next clip (88 bytes).
struct TransitionRecord {
  int64_t start = 0;
  char transitionName[TransitionRecordLayout::kTransitionNameSize] = {};
  int64_t duration = 0;
  int32_t transitionIndex = 0;
  BitmapRef fromImage;  // runtime: the outgoing clip at the storyboard's preview size
  BitmapRef toImage;    // runtime: the incoming clip at the storyboard's preview size
};
void EncodeTransitionRecord(const TransitionRecord& t, uint8_t* b);
TransitionRecord DecodeTransitionRecord(const uint8_t* b);

struct ClipMaskSettings;  // a clip's mask choice and area, defined with the mask list

// The settings of a picture-in-picture clip (140 bytes).
struct ClipOverlaySettings {
  char motionName[ClipOverlaySettingsLayout::kNameSize] = {};
  std::shared_ptr<MotionState> motionState;  // runtime: made when a motion is chosen
  char maskName[ClipOverlaySettingsLayout::kNameSize] = {};
  // The clip's mask setting as the compositing routine reads it; kept as stored, never an address.
  int32_t maskReference = 0;
  // Read by the compositing routine; its int32 at block offsets 44 and 48 flip the frame.
  alignas(4) uint8_t compositing[ClipOverlaySettingsLayout::kCompositingSize] = {};
  // runtime: the mask choice with its area, made by the clip video configuration; the stored
  // mask index is maskReference.
  std::shared_ptr<ClipMaskSettings> maskSettings;

  int32_t FlipHorizontal() const { return layout::GetI32(compositing, 44); }
  int32_t FlipVertical() const { return layout::GetI32(compositing, 48); }

  // The fields of the compositing block that the clip video configuration edits in place, by
  // their offsets in the block: the key colour and its tolerance, the shadow and border styles
  // (one-byte distance, blur and transparency, then colours and a direction), the quarter turns
  // and the two flips.
  static constexpr uint32_t kKeyColour = 0, kKeyLevel = 4, kShade = 8, kBorder = 24, kQuarterTurns = 40,
                            kFlipHorizontal = 44, kFlipVertical = 48;
  // Within a shadow or border style: distance, blur and transparency are one byte each.
  static constexpr uint32_t kOutlineDistance = 0, kOutlineBlur = 1, kOutlineTransparency = 2, kOutlineColour = 4,
                            kOutlineColour2 = 8, kOutlineDirection = 12;
  uint8_t* CompositingByte(uint32_t offset) { return compositing + offset; }
  // A 32-bit field of the block (offset a multiple of 4).
  int32_t* CompositingInt(uint32_t offset) { return reinterpret_cast<int32_t*>(compositing + offset); }
  COLORREF* CompositingColour(uint32_t offset) { return reinterpret_cast<COLORREF*>(compositing + offset); }
  int32_t CompositingValue(uint32_t offset) const { return layout::GetI32(compositing, offset); }
};
static_assert(ClipOverlaySettingsLayout::kCompositingSize == 52 && ClipOverlaySettingsLayout::compositing % 4 == 0,
              "the compositing block's 32-bit fields lie on 4-byte boundaries");
void EncodeClipOverlaySettings(const ClipOverlaySettings& o, uint8_t* b);
ClipOverlaySettings DecodeClipOverlaySettings(const uint8_t* b);

// The video configuration of a video or image clip (64 bytes).
struct ClipVideoConfig {
  int32_t rotation = 0;    // degrees, 0 to 360
  int32_t flip = 0;        // 1 horizontal, 2 vertical, 0 none
  int32_t contrast = 0;    // -100 to 100
  int32_t saturation = 0;  // -100 to 100
  int32_t brightness = 0;  // -100 to 100
  int32_t hue = 0;         // -100 to 100
  StoredRectF crop;        // percent of the source frame; empty = no crop
  StoredRectF placement;   // percent of the output frame; empty = the whole frame
};
void EncodeClipVideoConfig(const ClipVideoConfig& c, uint8_t* b);
ClipVideoConfig DecodeClipVideoConfig(const uint8_t* b);

// The audio settings of a clip of an audio track (16 bytes), edited by the audio clip dialog.
struct ClipAudioSettings {
  int32_t values[4] = {};
};
void EncodeClipAudioSettings(const ClipAudioSettings& a, uint8_t* b);
ClipAudioSettings DecodeClipAudioSettings(const uint8_t* b);

// One clip of a video or audio track (648 bytes).
struct ClipRecord {
  int64_t start = 0;
  int8_t mediaKind = 0;
  int8_t audioPart = 0;
  int32_t ownFormat = 0;
  char formatName[ClipRecordLayout::kFormatNameSize] = {};
  char sourcePath[ClipRecordLayout::kSourcePathSize] = {};
  int64_t inPoint = 0;
  int64_t sourceLength = 0;
  int64_t timelineLength = 0;
  BitmapRef thumbnail;     // runtime: 60 x 60 picture of the first frame
  BitmapRef frameImage;    // runtime: full-size first frame, or the picture of an image clip
  BitmapRef pictureImage;  // runtime: the picture of an image clip (the same object as frameImage)
  BitmapRef cachedFrame;   // runtime: the last frame fetched or composed for the clip
  OwnedBlock<TransitionRecord> transition;
  OwnedBlock<ClipOverlaySettings> overlay;
  OwnedBlock<ClipVideoConfig> videoConfig;
  OwnedBlock<ClipAudioSettings> audioSettings;
  ClipDecoderRef decoder;  // runtime: shared by the clips of one track cut from one source
  // A copy of the VideoStreamInfo (100 bytes) or AudioStreamInfo (68 bytes) of the stream the clip
  // plays; empty when there is none.
  std::vector<uint8_t> streamInfo;

  int32_t streamInfoSize() const { return static_cast<int32_t>(streamInfo.size()); }
  // The stream index (int32 at byte 76 of a video stream-info block); -1 without a video block.
  int32_t StreamIndex() const;
  // The frame rate (float at byte 20 of a video stream-info block); 0 without one.
  float StreamFrameRate() const;
  // The picture size of a video stream-info block (bytes 4 and 8); 0 x 0 without one.
  RecordedPictureSize RecordedPicture() const;
  void SetSourcePath(const char* path);
  void SetFormatName(const char* name);
};

// Which blocks follow a stored clip, as its stored block fields tell.
struct ClipBlockFlags {
  bool transition = false;
  bool overlay = false;
  bool videoConfig = false;
  bool audioSettings = false;
  int32_t streamInfoSize = 0;
};
// Writes the 648 bytes of the clip; the block fields hold 1 for a present block, the runtime fields
// 0. The blocks themselves are written by the project file writer.
void EncodeClipRecord(const ClipRecord& c, uint8_t* b);
// Reads the plain fields of a stored clip and tells which blocks follow it; the runtime fields and
// the blocks of *c are cleared.
ClipBlockFlags DecodeClipRecord(const uint8_t* b, ClipRecord* c);

// One row of the timeline (188 bytes).
struct TrackRecord {
  char trackId[TrackRecordLayout::kTrackIdSize] = {};  // 32 hex characters, no terminator
  int8_t kind = 0;
  uint8_t insertMark = 0;
  char trackName[TrackRecordLayout::kTrackNameSize] = {};
  std::vector<ClipRecord> clips;  // in start order
  char effectListId[TrackRecordLayout::kEffectListIdSize] = {};
  int32_t effectListIndex = 0;

  int32_t clipCount() const { return static_cast<int32_t>(clips.size()); }
  void SetTrackName(const char* name);
  void SetEffectListId(const char* id);
};
// Writes the 188 bytes of the track with the clip count of its array; the clips follow apart.
void EncodeTrackRecord(const TrackRecord& t, uint8_t* b);
// Reads a stored track; returns its stored clip count (the clips follow apart).
int32_t DecodeTrackRecord(const uint8_t* b, TrackRecord* t);

// One project (192 bytes).
struct ProjectRecord {
  int64_t totalSourceLength = 0;
  int64_t duration = 0;
  VideoStreamInfo videoInfo{};
  AudioStreamInfo audioInfo{};
  std::vector<TrackRecord> tracks;  // in timeline row order

  // At most 127 tracks can be stored.
  int8_t trackCount() const { return static_cast<int8_t>(tracks.size() > 127 ? 127 : tracks.size()); }
};
void EncodeProjectRecord(const ProjectRecord& p, uint8_t* b);
// Reads a stored project; returns its stored track count.
int8_t DecodeProjectRecord(const uint8_t* b, ProjectRecord* p);

// The project list (8 bytes in the file): the projects of the editor, one in practice.
struct ProjectList {
  std::vector<ProjectRecord> projects;

  int8_t projectCount() const { return static_cast<int8_t>(projects.size() > 127 ? 127 : projects.size()); }
};

// True when the path names an own recording: its extension is ".dqz", ".dqv" or ".exe" in any case.
bool IsOwnRecordingPath(const char* path);
