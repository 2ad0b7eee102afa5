// The byte layouts of every record that the project model stores in files: one table per record,
// with the offset and size of each field. The readers and writers use these offsets only; the
// ranges that are not listed are written as zero (reserved) or kept as opaque bytes in the record
// (ranges that other editors of the record own).
#pragma once

#include "ReUse/HulTimeline/ByteLayout.h"

// The argument is used both as a namespace name and as message text, so each check has to stand
// after the closing brace of its namespace, where that name can be found. A table added without
// its own check line compiles with its offsets unverified.
#define MODEL_LAYOUT_CHECK(ns) \
  static_assert(layout::FieldsFit(ns::kFields, ns::kSize), #ns " fields overlap or overflow")

namespace VideoStreamInfoLayout {
// ProjectRecordLayout embeds this record whole as its 100-byte videoInfo range, so a change of
// size here must be made there too, and it moves all that follows.
constexpr uint32_t kSize = 100;
// Bytes 0-3, 12-19, 24-39, 60-75 and 80-99 belong to no field. An addition has to fit in one of
// these gaps if the offsets of existing files are to hold.
constexpr uint32_t width = 4, height = 8, frameRate = 20, dataSize = 40, frameTableOffset = 44, startMs = 48,
                   durationMs = 52, frameCount = 56, streamIndex = 76;
// Each row repeats the field's width by hand, because the offset constants carry no type. A row
// must change together with its constant, since the compile-time check sees just the rows: a
// constant without a row is not checked at all.
inline constexpr layout::Field kFields[] = {
    {"width", width, 4},
    {"height", height, 4},
    {"frameRate", frameRate, 4},
    {"dataSize", dataSize, 4},
    {"frameTableOffset", frameTableOffset, 4},
    {"startMs", startMs, 4},
    {"durationMs", durationMs, 4},
    {"frameCount", frameCount, 4},
    {"streamIndex", streamIndex, 4},
};
}  // namespace VideoStreamInfoLayout
MODEL_LAYOUT_CHECK(VideoStreamInfoLayout);

namespace AudioStreamInfoLayout {
// This is also the width of audioInfo in the project record, where it ends at 116 + 68 = 184.
constexpr uint32_t kSize = 68;
// Gaps lie at 12-23, 32-39 and 48-67. The order differs from the video record, where dataSize is
// at 40 and streamIndex at 76, so the offsets of the two stream records cannot be shared.
constexpr uint32_t sampleRate = 0, bitsPerSample = 4, channels = 8, durationSeconds = 24, dataSize = 28, startMs = 40,
                   streamIndex = 44;
inline constexpr layout::Field kFields[] = {
    {"sampleRate", sampleRate, 4},           {"bitsPerSample", bitsPerSample, 4}, {"channels", channels, 4},
    {"durationSeconds", durationSeconds, 4}, {"dataSize", dataSize, 4},           {"startMs", startMs, 4},
    {"streamIndex", streamIndex, 4},
};
}  // namespace AudioStreamInfoLayout
MODEL_LAYOUT_CHECK(AudioStreamInfoLayout);

namespace ProjectListLayout {
constexpr uint32_t kSize = 8;
// The count has one byte, so a stored list can name at most 255 projects; bytes 1-3 are unlisted
// and keep the next field at a multiple of four.
constexpr uint32_t projectCount = 0, projects = 4;
inline constexpr layout::Field kFields[] = {{"projectCount", projectCount, 1}, {"projects", projects, 4}};
}  // namespace ProjectListLayout
MODEL_LAYOUT_CHECK(ProjectListLayout);

namespace ProjectRecordLayout {
constexpr uint32_t kSize = 192;
// The two stream records sit inside the project record: 16 + 100 = 116 starts the audio part,
// which ends at 184. Byte 184 is unlisted, the one-byte trackCount follows at 185, and 186-187 are
// unlisted before tracks. One byte limits the stored count to 255 tracks.
constexpr uint32_t totalSourceLength = 0, duration = 8, videoInfo = 16, audioInfo = 116, trackCount = 185, tracks = 188;
inline constexpr layout::Field kFields[] = {
    {"totalSourceLength", totalSourceLength, 8},
    {"duration", duration, 8},
    {"videoInfo", videoInfo, 100},
    {"audioInfo", audioInfo, 68},
    {"trackCount", trackCount, 1},
    {"tracks", tracks, 4},
};
}  // namespace ProjectRecordLayout
MODEL_LAYOUT_CHECK(ProjectRecordLayout);

namespace TrackRecordLayout {
constexpr uint32_t kSize = 188;
// The fields cover all 188 bytes without a gap: for example, trackName runs from 34 to 34 + 102 =
// 136, where clipCount begins. Widening any of them would therefore shift all the later ones.
constexpr uint32_t trackId = 0, kind = 32, insertMark = 33, trackName = 34, clipCount = 136, clips = 140,
                   effectListId = 144, effectListIndex = 184;
// The effect list id is 40 bytes wide, the same as EffectListLayout::kIdSize, whereas the track's
// own id has 32. The two widths must not be swapped when ids are copied.
constexpr uint32_t kTrackIdSize = 32, kTrackNameSize = 102, kEffectListIdSize = 40;
inline constexpr layout::Field kFields[] = {
    {"trackId", trackId, kTrackIdSize},
    {"kind", kind, 1},
    {"insertMark", insertMark, 1},
    {"trackName", trackName, kTrackNameSize},
    {"clipCount", clipCount, 4},
    {"clips", clips, 4},
    {"effectListId", effectListId, kEffectListIdSize},
    {"effectListIndex", effectListIndex, 4},
};
}  // namespace TrackRecordLayout
MODEL_LAYOUT_CHECK(TrackRecordLayout);

namespace ClipRecordLayout {
constexpr uint32_t kSize = 648;
// The 8-byte fields lie at multiples of eight, but formatName and sourcePath start at the odd
// offsets 281 and 301, which suits byte arrays only. From 600 to 643 there are eleven 4-byte slots
// in a row; such a slot is too small for a 64-bit pointer, so a live object's address cannot
// simply be stored there. Bytes 8-11, 14-15, 20-280, 561-567, 584-591 and 644-647 are unlisted.
constexpr uint32_t start = 0, mediaKind = 12, audioPart = 13, ownFormat = 16, formatName = 281, sourcePath = 301,
                   inPoint = 568, sourceLength = 576, timelineLength = 592, thumbnail = 600, frameImage = 604,
                   pictureImage = 608, cachedFrame = 612, transition = 616, overlay = 620, videoConfig = 624,
                   audioSettings = 628, decoder = 632, streamInfoSize = 636, streamInfo = 640;
// sourcePath ends at 301 + 260 = 561, and the seven unlisted bytes after it bring inPoint to 568,
// a multiple of eight.
constexpr uint32_t kFormatNameSize = 20, kSourcePathSize = 260;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8},
    {"mediaKind", mediaKind, 1},
    {"audioPart", audioPart, 1},
    {"ownFormat", ownFormat, 4},
    {"formatName", formatName, kFormatNameSize},
    {"sourcePath", sourcePath, kSourcePathSize},
    {"inPoint", inPoint, 8},
    {"sourceLength", sourceLength, 8},
    {"timelineLength", timelineLength, 8},
    {"thumbnail", thumbnail, 4},
    {"frameImage", frameImage, 4},
    {"pictureImage", pictureImage, 4},
    {"cachedFrame", cachedFrame, 4},
    {"transition", transition, 4},
    {"overlay", overlay, 4},
    {"videoConfig", videoConfig, 4},
    {"audioSettings", audioSettings, 4},
    {"decoder", decoder, 4},
    {"streamInfoSize", streamInfoSize, 4},
    {"streamInfo", streamInfo, 4},
};
}  // namespace ClipRecordLayout
MODEL_LAYOUT_CHECK(ClipRecordLayout);

namespace TransitionRecordLayout {
constexpr uint32_t kSize = 88;
// The name ends at 8 + 37 = 45, so bytes 45-47 stay unlisted and duration starts at 48. Further
// unlisted ranges are 56-71 and 84-87.
constexpr uint32_t start = 0, transitionName = 8, duration = 48, transitionIndex = 72, fromImage = 76, toImage = 80;
constexpr uint32_t kTransitionNameSize = 37;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8},         {"transitionName", transitionName, kTransitionNameSize},
    {"duration", duration, 8},   {"transitionIndex", transitionIndex, 4},
    {"fromImage", fromImage, 4}, {"toImage", toImage, 4},
};
}  // namespace TransitionRecordLayout
MODEL_LAYOUT_CHECK(TransitionRecordLayout);

namespace ClipOverlaySettingsLayout {
constexpr uint32_t kSize = 140;
// Both names share kNameSize, so changing it moves motionState, maskName and everything behind
// them. The ranges fill the record exactly: 88 + 52 = 140.
constexpr uint32_t motionName = 0, motionState = 40, maskName = 44, maskReference = 84, compositing = 88;
constexpr uint32_t kNameSize = 40, kCompositingSize = 52;
inline constexpr layout::Field kFields[] = {
    {"motionName", motionName, kNameSize},
    {"motionState", motionState, 4},
    {"maskName", maskName, kNameSize},
    {"maskReference", maskReference, 4},
    {"compositing", compositing, kCompositingSize},
};
}  // namespace ClipOverlaySettingsLayout
MODEL_LAYOUT_CHECK(ClipOverlaySettingsLayout);

namespace ClipVideoConfigLayout {
constexpr uint32_t kSize = 64;
// Six 4-byte values fill 0-23, then 24-27 is unlisted. The two 16-byte ranges follow each other
// directly, 28-43 and 44-59, and 60-63 is unlisted again.
constexpr uint32_t rotation = 0, flip = 4, contrast = 8, saturation = 12, brightness = 16, hue = 20, crop = 28,
                   placement = 44;
inline constexpr layout::Field kFields[] = {
    {"rotation", rotation, 4},     {"flip", flip, 4}, {"contrast", contrast, 4}, {"saturation", saturation, 4},
    {"brightness", brightness, 4}, {"hue", hue, 4},   {"crop", crop, 16},        {"placement", placement, 16},
};
}  // namespace ClipVideoConfigLayout
MODEL_LAYOUT_CHECK(ClipVideoConfigLayout);

namespace ClipAudioSettingsLayout {
constexpr uint32_t kSize = 16;
// One range spans the whole record, so this table says nothing about how the 16 bytes are divided.
constexpr uint32_t values = 0;
inline constexpr layout::Field kFields[] = {{"values", values, 16}};
}  // namespace ClipAudioSettingsLayout
MODEL_LAYOUT_CHECK(ClipAudioSettingsLayout);

namespace MarkerRecordLayout {
constexpr uint32_t kSize = 32;
// The name and memo slots hold four bytes each, too few for the text itself, and each has its
// length in the four bytes just before it. Bytes 8-11 and 28-31 are unlisted.
constexpr uint32_t start = 0, nameLength = 12, name = 16, memoLength = 20, memo = 24;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8}, {"nameLength", nameLength, 4}, {"name", name, 4}, {"memoLength", memoLength, 4},
    {"memo", memo, 4},
};
}  // namespace MarkerRecordLayout
MODEL_LAYOUT_CHECK(MarkerRecordLayout);

namespace CaptionRecordLayout {
constexpr uint32_t kSize = 456;
// A number in a field name is that field's own offset, so a range that moves has to be renamed as
// well. The ranges join without a gap from 0 to 456: font, for example, covers 36-95 and position
// starts at 96.
constexpr uint32_t start = 0, bytes8 = 8, duration = 16, text = 24, style28 = 28, font = 36, position = 96,
                   style112 = 112, colour = 116, style120 = 120, secondColour = 176, style180 = 180, secondRect = 196,
                   style212 = 212, rotation = 340, style344 = 344, motionState = 440, style444 = 444;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8},
    {"bytes8", bytes8, 8},
    {"duration", duration, 8},
    {"text", text, 4},
    {"style28", style28, 8},
    {"font", font, 60},
    {"position", position, 16},
    {"style112", style112, 4},
    {"colour", colour, 4},
    {"style120", style120, 56},
    {"secondColour", secondColour, 4},
    {"style180", style180, 16},
    {"secondRect", secondRect, 16},
    {"style212", style212, 128},
    {"rotation", rotation, 4},
    {"style344", style344, 96},
    {"motionState", motionState, 4},
    {"style444", style444, 12},
};
}  // namespace CaptionRecordLayout
MODEL_LAYOUT_CHECK(CaptionRecordLayout);

namespace CalloutRecordLayout {
constexpr uint32_t kSize = 568;
// As in the caption record, start is at 0 and duration at 16, but the font is at 72 instead of 36.
// The ranges again leave no gap, with the last one ending at 556 + 12 = 568.
constexpr uint32_t start = 0, id = 8, bytes12 = 12, duration = 16, name = 24, shapeId = 28, textLength = 64, text = 68,
                   font = 72, bytes132 = 132, textColour = 136, bytes140 = 140, drawingStyle = 144, bytes176 = 176,
                   picturePath = 188, drawingStyle2 = 192, bytes208 = 208, shapePath = 220, bytes224 = 224,
                   position = 240, durationSeconds = 256, secondTime = 260, propertyValues = 264, filePath = 276,
                   bytes536 = 536, secondRect = 540, bytes556 = 556;
// filePath has its 260 bytes inside the record (276-535), unlike picturePath and shapePath, which
// are 4-byte slots and cannot contain a path themselves.
constexpr uint32_t kShapeIdSize = 36, kFilePathSize = 260;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8},
    {"id", id, 4},
    {"bytes12", bytes12, 4},
    {"duration", duration, 8},
    {"name", name, 4},
    {"shapeId", shapeId, kShapeIdSize},
    {"textLength", textLength, 4},
    {"text", text, 4},
    {"font", font, 60},
    {"bytes132", bytes132, 4},
    {"textColour", textColour, 4},
    {"bytes140", bytes140, 4},
    {"drawingStyle", drawingStyle, 32},
    {"bytes176", bytes176, 12},
    {"picturePath", picturePath, 4},
    {"drawingStyle2", drawingStyle2, 16},
    {"bytes208", bytes208, 12},
    {"shapePath", shapePath, 4},
    {"bytes224", bytes224, 16},
    {"position", position, 16},
    {"durationSeconds", durationSeconds, 4},
    {"secondTime", secondTime, 4},
    {"propertyValues", propertyValues, 12},
    {"filePath", filePath, kFilePathSize},
    {"bytes536", bytes536, 4},
    {"secondRect", secondRect, 16},
    {"bytes556", bytes556, 12},
};
}  // namespace CalloutRecordLayout
MODEL_LAYOUT_CHECK(CalloutRecordLayout);

namespace CursorRecordLayout {
constexpr uint32_t kSize = 96;
// The fields fill all 96 bytes, as 24 + 72 = 96. ToModelCursorRecord sizes its buffer by this
// record and passes a recording's cursor data through it, so a change here affects that conversion
// too.
constexpr uint32_t start = 0, bytes8 = 8, cursorImage = 12, size16 = 16, values24 = 24;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8},   {"bytes8", bytes8, 4},      {"cursorImage", cursorImage, 4},
    {"size16", size16, 8}, {"values24", values24, 72},
};
}  // namespace CursorRecordLayout
MODEL_LAYOUT_CHECK(CursorRecordLayout);

namespace SurveyRecordLayout {
constexpr uint32_t kSize = 168;
// Only the start is addressed separately; the other 160 bytes are one range, 8-167.
constexpr uint32_t start = 0, body = 8;
inline constexpr layout::Field kFields[] = {{"start", start, 8}, {"body", body, 160}};
}  // namespace SurveyRecordLayout
MODEL_LAYOUT_CHECK(SurveyRecordLayout);

namespace EffectListLayout {
constexpr uint32_t kSize = 48;
// count at 40 and entries at 44 come straight after the 40-byte id, so a wider id would run into
// the count.
constexpr uint32_t id = 0, count = 40, entries = 44;
constexpr uint32_t kIdSize = 40;
inline constexpr layout::Field kFields[] = {{"id", id, kIdSize}, {"count", count, 4}, {"entries", entries, 4}};
}  // namespace EffectListLayout
MODEL_LAYOUT_CHECK(EffectListLayout);

namespace EffectEntryLayout {
constexpr uint32_t kSize = 128;
// The 8-byte ranges come first, up to offset 56, and the ranges leave no gap up to 124 + 4 = 128.
// paramSize sits directly before the 4-byte params slot, the same pairing of length and slot as in
// the marker record.
constexpr uint32_t start = 0, bytes8 = 8, duration = 16, bytes24 = 24, leadIn = 32, leadOut = 40, bytes48 = 48,
                   area = 56, effectId = 72, name = 76, paramSize = 116, params = 120, bytes124 = 124;
constexpr uint32_t kNameSize = 40;
inline constexpr layout::Field kFields[] = {
    {"start", start, 8},       {"bytes8", bytes8, 8},     {"duration", duration, 8},   {"bytes24", bytes24, 8},
    {"leadIn", leadIn, 8},     {"leadOut", leadOut, 8},   {"bytes48", bytes48, 8},     {"area", area, 16},
    {"effectId", effectId, 4}, {"name", name, kNameSize}, {"paramSize", paramSize, 4}, {"params", params, 4},
    {"bytes124", bytes124, 4},
};
}  // namespace EffectEntryLayout
MODEL_LAYOUT_CHECK(EffectEntryLayout);
