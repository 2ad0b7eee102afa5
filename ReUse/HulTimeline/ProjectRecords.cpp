/*
 * Converts the timeline's projects, tracks, clips and their attached blocks between C++ objects
 * and fixed-size stored records. An encoder fills a buffer supplied by the caller, and the
 * matching decoder reads the same offsets back. Lists and attached blocks stay outside their
 * owner's record: decoding a project or track returns a count, and decoding a clip returns flags
 * and a size, which tell the reader what follows. Buffer lengths are not checked here, so the
 * caller must pass room for a whole record. A few small helpers set names, read stream details and
 * recognise own recordings by extension.
 */
#include "ReUse/HulTimeline/ProjectRecords.h"

#include <strings.h>
#include <cstring>

using namespace layout;

// Writes into a larger record at off and touches only those 16 bytes: with off 40 the height lands
// at byte 52 and the next field can begin at 56.
void EncodeRectF(const StoredRectF& r, uint8_t* b, size_t off) {
  PutF32(b, off, r.X);
  PutF32(b, off + 4, r.Y);
  PutF32(b, off + 8, r.Width);
  PutF32(b, off + 12, r.Height);
}

StoredRectF DecodeRectF(const uint8_t* b, size_t off) {
  StoredRectF r;
  r.X = GetF32(b, off);
  r.Y = GetF32(b, off + 4);
  r.Width = GetF32(b, off + 8);
  r.Height = GetF32(b, off + 12);
  return r;
}

void EncodeVideoStreamInfo(const VideoStreamInfo& v, uint8_t* b) { QorWriteRecord(v, b); }

VideoStreamInfo DecodeVideoStreamInfo(const uint8_t* b) {
  VideoStreamInfo v;
  QorReadRecord(b, &v);
  return v;
}

void EncodeAudioStreamInfo(const AudioStreamInfo& a, uint8_t* b) { QorWriteRecord(a, b); }

AudioStreamInfo DecodeAudioStreamInfo(const uint8_t* b) {
  AudioStreamInfo a;
  QorReadRecord(b, &a);
  return a;
}

// Takes a plain int so that a kind outside the enum still reaches the default. The result points
// to a string literal, so it is never null and must not be freed.
const char* TrackKindLabel(int kind) {
  switch (kind) {
    case kTrackVideo: return "Video";
    case kTrackAudio: return "Audio";
    case kTrackMarker: return "Marker";
    case kTrackText: return "Text";
    case kTrackSpecialEffect: return "Special Effect";
    case kTrackCallout: return "Callout";
    case kTrackCursor: return "Cursor";
    case kTrackSurvey: return "Survey";
    default: return "";
  }
}

void EncodeTransitionRecord(const TransitionRecord& t, uint8_t* b) {
  namespace L = TransitionRecordLayout;
  // Clearing has to come before the fields, or it would wipe them. It also gives bytes that no
  // field covers a fixed value. The two preview images are not written.
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, t.start);
  PutText(b, L::transitionName, t.transitionName, L::kTransitionNameSize);
  PutI64(b, L::duration, t.duration);
  PutI32(b, L::transitionIndex, t.transitionIndex);
}

// Both preview images come back empty, because the stored record has no picture to restore.
TransitionRecord DecodeTransitionRecord(const uint8_t* b) {
  namespace L = TransitionRecordLayout;
  TransitionRecord t;
  t.start = GetI64(b, L::start);
  GetText(b, L::transitionName, t.transitionName, L::kTransitionNameSize);
  t.duration = GetI64(b, L::duration);
  t.transitionIndex = GetI32(b, L::transitionIndex);
  return t;
}

// The motion state and the mask settings object are left out. Only the two names, the mask
// reference and the raw compositing bytes survive a save.
void EncodeClipOverlaySettings(const ClipOverlaySettings& o, uint8_t* b) {
  namespace L = ClipOverlaySettingsLayout;
  std::memset(b, 0, L::kSize);
  PutText(b, L::motionName, o.motionName, L::kNameSize);
  PutText(b, L::maskName, o.maskName, L::kNameSize);
  PutI32(b, L::maskReference, o.maskReference);
  PutBytes(b, L::compositing, o.compositing, L::kCompositingSize);
}

// The compositing block is copied as raw bytes, so FlipHorizontal and FlipVertical work on the
// result at once, while motionState and maskSettings stay null until other code makes them.
ClipOverlaySettings DecodeClipOverlaySettings(const uint8_t* b) {
  namespace L = ClipOverlaySettingsLayout;
  ClipOverlaySettings o;
  GetText(b, L::motionName, o.motionName, L::kNameSize);
  GetText(b, L::maskName, o.maskName, L::kNameSize);
  o.maskReference = GetI32(b, L::maskReference);
  GetBytes(b, L::compositing, o.compositing, L::kCompositingSize);
  return o;
}

// Values go out as they stand, without clamping, so whoever edits the configuration has to keep
// them in range.
void EncodeClipVideoConfig(const ClipVideoConfig& c, uint8_t* b) {
  namespace L = ClipVideoConfigLayout;
  std::memset(b, 0, L::kSize);
  PutI32(b, L::rotation, c.rotation);
  PutI32(b, L::flip, c.flip);
  PutI32(b, L::contrast, c.contrast);
  PutI32(b, L::saturation, c.saturation);
  PutI32(b, L::brightness, c.brightness);
  PutI32(b, L::hue, c.hue);
  EncodeRectF(c.crop, b, L::crop);
  EncodeRectF(c.placement, b, L::placement);
}

ClipVideoConfig DecodeClipVideoConfig(const uint8_t* b) {
  namespace L = ClipVideoConfigLayout;
  ClipVideoConfig c;
  c.rotation = GetI32(b, L::rotation);
  c.flip = GetI32(b, L::flip);
  c.contrast = GetI32(b, L::contrast);
  c.saturation = GetI32(b, L::saturation);
  c.brightness = GetI32(b, L::brightness);
  c.hue = GetI32(b, L::hue);
  c.crop = DecodeRectF(b, L::crop);
  c.placement = DecodeRectF(b, L::placement);
  return c;
}

void EncodeClipAudioSettings(const ClipAudioSettings& a, uint8_t* b) {
  // The four integers fill all 16 bytes, the last at values + 12, so this encoder needs no
  // clearing first.
  for (int i = 0; i < 4; ++i) PutI32(b, ClipAudioSettingsLayout::values + 4 * i, a.values[i]);
}

ClipAudioSettings DecodeClipAudioSettings(const uint8_t* b) {
  ClipAudioSettings a;
  for (int i = 0; i < 4; ++i) a.values[i] = GetI32(b, ClipAudioSettingsLayout::values + 4 * i);
  return a;
}

int32_t ClipRecord::StreamIndex() const {
  // The size tells the kind of block: an audio description has 68 bytes, fewer than the 100 of a
  // video one, so it gives -1 just as an empty block does. Without the test, audio fields would be
  // read as a stream index, or bytes past the end.
  if (streamInfo.size() < VideoStreamInfoLayout::kSize) return -1;
  return GetI32(streamInfo.data(), VideoStreamInfoLayout::streamIndex);
}

float ClipRecord::StreamFrameRate() const {
  if (streamInfo.size() < VideoStreamInfoLayout::kSize) return 0.0f;
  return GetF32(streamInfo.data(), VideoStreamInfoLayout::frameRate);
}

RecordedPictureSize ClipRecord::RecordedPicture() const {
  if (streamInfo.size() < VideoStreamInfoLayout::kSize) return {};
  return {GetI32(streamInfo.data(), VideoStreamInfoLayout::width),
          GetI32(streamInfo.data(), VideoStreamInfoLayout::height)};
}

void ClipRecord::SetSourcePath(const char* path) {
  // The limit is one less than the field size, which leaves the last byte for the terminator.
  SetFixedText(sourcePath, sizeof sourcePath, path, sizeof sourcePath - 1);
}

void ClipRecord::SetFormatName(const char* name) {
  SetFixedText(formatName, sizeof formatName, name, sizeof formatName - 1);
}

void EncodeClipRecord(const ClipRecord& c, uint8_t* b) {
  namespace L = ClipRecordLayout;
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, c.start);
  PutI8(b, L::mediaKind, c.mediaKind);
  PutI8(b, L::audioPart, c.audioPart);
  PutI32(b, L::ownFormat, c.ownFormat);
  PutText(b, L::formatName, c.formatName, L::kFormatNameSize);
  PutText(b, L::sourcePath, c.sourcePath, L::kSourcePathSize);
  PutI64(b, L::inPoint, c.inPoint);
  PutI64(b, L::sourceLength, c.sourceLength);
  PutI64(b, L::timelineLength, c.timelineLength);
  // Images, the cached frame and the decoder are runtime objects: stored as 0.
  PutU32(b, L::transition, c.transition ? 1u : 0u);
  PutU32(b, L::overlay, c.overlay ? 1u : 0u);
  PutU32(b, L::videoConfig, c.videoConfig ? 1u : 0u);
  PutU32(b, L::audioSettings, c.audioSettings ? 1u : 0u);
  // Here the real byte count is stored, not just a flag, since the description may be a video or
  // an audio one and the reader must know how much to take.
  PutI32(b, L::streamInfoSize, c.streamInfoSize());
  PutU32(b, L::streamInfo, c.streamInfo.empty() ? 0u : 1u);
}

// Resets *c first, so a reused clip keeps nothing from its earlier content. The block pointers and
// streamInfo are still empty on return; the caller has to use the returned flags and size to read
// and attach them.
ClipBlockFlags DecodeClipRecord(const uint8_t* b, ClipRecord* c) {
  namespace L = ClipRecordLayout;
  *c = ClipRecord();
  c->start = GetI64(b, L::start);
  c->mediaKind = GetI8(b, L::mediaKind);
  c->audioPart = GetI8(b, L::audioPart);
  c->ownFormat = GetI32(b, L::ownFormat);
  GetText(b, L::formatName, c->formatName, L::kFormatNameSize);
  GetText(b, L::sourcePath, c->sourcePath, L::kSourcePathSize);
  c->inPoint = GetI64(b, L::inPoint);
  c->sourceLength = GetI64(b, L::sourceLength);
  c->timelineLength = GetI64(b, L::timelineLength);
  ClipBlockFlags f;
  f.transition = GetU32(b, L::transition) != 0;
  f.overlay = GetU32(b, L::overlay) != 0;
  f.videoConfig = GetU32(b, L::videoConfig) != 0;
  f.audioSettings = GetU32(b, L::audioSettings) != 0;
  // The length comes from this field alone; the separate streamInfo presence value is written but
  // not consulted here.
  f.streamInfoSize = GetI32(b, L::streamInfoSize);
  return f;
}

void TrackRecord::SetTrackName(const char* name) {
  SetFixedText(trackName, sizeof trackName, name, sizeof trackName - 1);
}

// A GUID text of 36 characters; the rest of the field stays zero.
void TrackRecord::SetEffectListId(const char* id) { SetFixedText(effectListId, sizeof effectListId, id, 36); }

void EncodeTrackRecord(const TrackRecord& t, uint8_t* b) {
  namespace L = TrackRecordLayout;
  std::memset(b, 0, L::kSize);
  // The id fills its field with no terminator, so it is copied as bytes rather than as text.
  PutBytes(b, L::trackId, t.trackId, L::kTrackIdSize);
  PutI8(b, L::kind, t.kind);
  PutU8(b, L::insertMark, t.insertMark);
  PutText(b, L::trackName, t.trackName, L::kTrackNameSize);
  PutI32(b, L::clipCount, t.clipCount());
  PutText(b, L::effectListId, t.effectListId, L::kEffectListIdSize);
  PutI32(b, L::effectListIndex, t.effectListIndex);
}

// The returned count is not kept in *t: clips is empty and clipCount() gives 0 until the caller
// has added the clips it reads.
int32_t DecodeTrackRecord(const uint8_t* b, TrackRecord* t) {
  namespace L = TrackRecordLayout;
  *t = TrackRecord();
  GetBytes(b, L::trackId, t->trackId, L::kTrackIdSize);
  t->kind = GetI8(b, L::kind);
  t->insertMark = GetU8(b, L::insertMark);
  GetText(b, L::trackName, t->trackName, L::kTrackNameSize);
  GetText(b, L::effectListId, t->effectListId, L::kEffectListIdSize);
  t->effectListIndex = GetI32(b, L::effectListIndex);
  return GetI32(b, L::clipCount);
}

void EncodeProjectRecord(const ProjectRecord& p, uint8_t* b) {
  namespace L = ProjectRecordLayout;
  std::memset(b, 0, L::kSize);
  PutI64(b, L::totalSourceLength, p.totalSourceLength);
  PutI64(b, L::duration, p.duration);
  EncodeVideoStreamInfo(p.videoInfo, b + L::videoInfo);
  EncodeAudioStreamInfo(p.audioInfo, b + L::audioInfo);
  // trackCount() stops at 127, so a project with 130 tracks stores 127. Code that writes the
  // tracks afterwards must write that same number, or a reader would lose its place.
  PutI8(b, L::trackCount, p.trackCount());
}

// As with a track, only the count comes back and tracks is left empty for the caller to fill.
int8_t DecodeProjectRecord(const uint8_t* b, ProjectRecord* p) {
  namespace L = ProjectRecordLayout;
  *p = ProjectRecord();
  p->totalSourceLength = GetI64(b, L::totalSourceLength);
  p->duration = GetI64(b, L::duration);
  p->videoInfo = DecodeVideoStreamInfo(b + L::videoInfo);
  p->audioInfo = DecodeAudioStreamInfo(b + L::audioInfo);
  return GetI8(b, L::trackCount);
}

// Judges by name only and never opens the file. The last dot decides: "D:\my.dir\take.DQV" gives
// ".DQV" and is accepted, while "D:\my.dir\take" gives ".dir\take" and is refused at the separator
// test. A null path or one without a dot gives false.
bool IsOwnRecordingPath(const char* path) {
  if (!path) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  // An extension never holds a folder separator.
  if (std::strchr(dot, '/') || std::strchr(dot, '\\')) return false;
  return strcasecmp(dot, ".dqz") == 0 || strcasecmp(dot, ".dqv") == 0 || strcasecmp(dot, ".exe") == 0;
}
