// The stored layouts: each record is read from bytes built by hand at the offsets of its file
// format, and written back to exactly those bytes.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "FakeModelServices.h"
#include "ReUse/HulTimeline/AnnotationRecords.h"
#include "ReUse/HulTimeline/EffectList.h"
#include "ReUse/HulTimeline/ProjectRecords.h"

using namespace fakes;

namespace {

// One row of the size table. The name is streamed into the failure message, so a mismatch says
// which layout is off.
struct SizeCase {
  const char* name;
  uint32_t size;
  uint32_t expected;
};

// Compares the kSize constants, not sizeof of the in-memory types, because records such as clips
// and callouts hold strings and images whose memory size has nothing to do with the file.
TEST(RecordLayout, EveryStoredRecordHasItsFileSize) {
  const SizeCase cases[] = {
      {"ProjectList", ProjectListLayout::kSize, 8},
      {"ProjectRecord", ProjectRecordLayout::kSize, 192},
      {"TrackRecord", TrackRecordLayout::kSize, 188},
      {"ClipRecord", ClipRecordLayout::kSize, 648},
      {"TransitionRecord", TransitionRecordLayout::kSize, 88},
      {"ClipOverlaySettings", ClipOverlaySettingsLayout::kSize, 140},
      {"ClipVideoConfig", ClipVideoConfigLayout::kSize, 64},
      {"ClipAudioSettings", ClipAudioSettingsLayout::kSize, 16},
      {"VideoStreamInfo", VideoStreamInfoLayout::kSize, 100},
      {"AudioStreamInfo", AudioStreamInfoLayout::kSize, 68},
      {"MarkerRecord", MarkerRecordLayout::kSize, 32},
      {"CaptionRecord", CaptionRecordLayout::kSize, 456},
      {"CalloutRecord", CalloutRecordLayout::kSize, 568},
      {"CursorRecord", CursorRecordLayout::kSize, 96},
      {"SurveyRecord", SurveyRecordLayout::kSize, 168},
      {"EffectList", EffectListLayout::kSize, 48},
      {"EffectEntry", EffectEntryLayout::kSize, 128},
  };
  // EXPECT rather than ASSERT keeps the loop going, so one run reports all the wrong sizes
  // together.
  for (const SizeCase& c : cases) EXPECT_EQ(c.size, c.expected) << c.name;
}

// The video block begins at 16 and the audio block at 116, so a field's place is the block start
// plus its offset inside the block. Width is 16 + 4 = 20, frame rate 16 + 20 = 36 and stream index
// 16 + 76 = 92.
TEST(RecordLayout, ProjectRecordWithStreamInfos) {
  std::vector<uint8_t> b(192, 0);
  Put64(b, 0, 123456);  // totalSourceLength
  Put64(b, 8, 98765);   // duration
  Put32(b, 20, 640);    // output width
  Put32(b, 24, 480);    // output height
  PutF(b, 36, 15.0f);   // frame rate
  Put32(b, 64, 1000);   // play start
  Put32(b, 68, 61000);  // play end
  Put32(b, 92, 3);      // stream index
  // Byte 17 lies inside the video block but has no check of its own below. The comparison of the
  // whole buffer at the end fails if decoding or encoding drops it.
  b[17] = 0xAB;         // a byte only the container reads
  Put32(b, 116, 44100);
  Put32(b, 120, 16);
  Put32(b, 124, 2);
  PutF(b, 116 + 24, 12.5f);  // audio duration in seconds
  b[116 + 60] = 0xCD;        // a byte only the container reads
  b[185] = 3;                // trackCount
  ProjectRecord p;
  // The stored track count comes back as the return value. The tracks themselves are not part of
  // these 192 bytes, so the array has to be sized separately before the record is written back.
  EXPECT_EQ(DecodeProjectRecord(b.data(), &p), 3);
  EXPECT_EQ(p.totalSourceLength, 123456);
  EXPECT_EQ(p.duration, 98765);
  EXPECT_EQ(p.videoInfo.width, 640);
  EXPECT_EQ(p.videoInfo.height, 480);
  EXPECT_FLOAT_EQ(p.videoInfo.frameRate, 15.0f);
  EXPECT_EQ(p.videoInfo.startMs, 1000);
  EXPECT_EQ(p.videoInfo.durationMs, 61000);
  EXPECT_EQ(p.videoInfo.streamIndex, 3);
  EXPECT_EQ(p.audioInfo.sampleRate, 44100);
  EXPECT_EQ(p.audioInfo.bitsPerSample, 16);
  EXPECT_EQ(p.audioInfo.channels, 2);
  EXPECT_FLOAT_EQ(p.audioInfo.durationSeconds, 12.5f);

  // Written back: the same bytes, with the track count of the array it now holds.
  p.tracks.resize(3);
  // Filling with 0xEE exposes bytes the encoder skips: an unwritten reserved byte would stay 0xEE
  // where 0 is expected. The other round trips here rely on the same fill.
  std::vector<uint8_t> out(192, 0xEE);
  EncodeProjectRecord(p, out.data());
  EXPECT_EQ(out, b);
}

TEST(RecordLayout, TrackRecord) {
  std::vector<uint8_t> b(188, 0);
  PutStr(b, 0, "0123456789ABCDEF0123456789ABCDEF");  // 32 characters, no terminator
  b[32] = 3;                                         // kind Audio
  b[33] = 0xFF;                                      // insertMark
  PutStr(b, 34, "Track2");
  Put32(b, 136, 2);  // clipCount
  Put32(b, 140, 0);
  // The id takes 36 characters, bytes 144 to 179, which leaves room for a terminator before the
  // index at 184. The track id at the start of the record has no such room.
  PutStr(b, 144, "A1B2C3D4-0000-4000-8000-00000000000F");
  Put32(b, 184, 7);
  TrackRecord t;
  EXPECT_EQ(DecodeTrackRecord(b.data(), &t), 2);
  // The length must be given, since the 32 characters fill the field and a plain C string
  // comparison would read on into whatever follows it.
  EXPECT_EQ(std::string(t.trackId, 32), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(t.kind, kTrackAudio);
  EXPECT_EQ(t.insertMark, 0xFF);
  EXPECT_STREQ(t.trackName, "Track2");
  EXPECT_STREQ(t.effectListId, "A1B2C3D4-0000-4000-8000-00000000000F");
  EXPECT_EQ(t.effectListIndex, 7);
  // The encoder takes the clip count from the array, so two empty clips are enough to bring back
  // the 2 stored at 136.
  t.clips.resize(2);
  std::vector<uint8_t> out(188, 0xEE);
  EncodeTrackRecord(t, out.data());
  EXPECT_EQ(out, b);
  EXPECT_STREQ(TrackKindLabel(t.kind), "Audio");
  EXPECT_STREQ(TrackKindLabel(kTrackSpecialEffect), "Special Effect");
}

// The optional blocks are not inside the 648 bytes. The record holds a mark for each and the size
// of the stream info, and decoding hands these back as flags for whoever reads the blocks next.
TEST(RecordLayout, ClipRecordReadsPlainFieldsAndBlockMarks) {
  std::vector<uint8_t> b(648, 0);
  Put64(b, 0, 5000);
  b[12] = 0;  // mediaKind video
  b[13] = 1;  // audioPart
  Put32(b, 16, 1);
  PutStr(b, 281, "mov,mp4,m4a");
  // The path starts at 301, an odd offset, directly after the 20 bytes that begin with the format
  // name at 281. Fields therefore cannot be assumed to be aligned.
  PutStr(b, 301, "/media/clip one.DQZ");
  Put64(b, 568, 2000);
  Put64(b, 576, 10000);
  Put64(b, 592, 8000);
  // Runtime values as another writer left them: never used.
  for (uint32_t off = 600; off < 616; off += 4) Put32(b, off, 0x12345678);
  Put32(b, 632, 0x0BADF00D);
  // A mark counts as present for any nonzero value, not just 1. The overlay and audio marks stay 0
  // in this buffer, so their flags must come back false.
  Put32(b, 616, 0x00400000);  // transition present
  Put32(b, 624, 0x00500000);  // video configuration present
  Put32(b, 636, 100);
  Put32(b, 640, 0x00600000);
  ClipRecord c;
  ClipBlockFlags f = DecodeClipRecord(b.data(), &c);
  EXPECT_EQ(c.start, 5000);
  EXPECT_EQ(c.mediaKind, 0);
  EXPECT_EQ(c.audioPart, 1);
  EXPECT_EQ(c.ownFormat, 1);
  EXPECT_STREQ(c.formatName, "mov,mp4,m4a");
  EXPECT_STREQ(c.sourcePath, "/media/clip one.DQZ");
  EXPECT_EQ(c.inPoint, 2000);
  EXPECT_EQ(c.sourceLength, 10000);
  EXPECT_EQ(c.timelineLength, 8000);
  // Five nonzero runtime words were planted above, and none may turn into an image or a decoder,
  // as they mean nothing outside the process that wrote them.
  EXPECT_FALSE(c.thumbnail || c.frameImage || c.pictureImage || c.cachedFrame || c.decoder);
  EXPECT_TRUE(f.transition);
  EXPECT_FALSE(f.overlay);
  EXPECT_TRUE(f.videoConfig);
  EXPECT_FALSE(f.audioSettings);
  EXPECT_EQ(f.streamInfoSize, 100);
  EXPECT_TRUE(IsOwnRecordingPath(c.sourcePath));

  // Written back: runtime fields 0, present blocks marked 1.
  c.transition.emplace();
  c.videoConfig.emplace();
  // The encoder derives both the size and the mark from the block the clip holds, so 100 bytes of
  // any content give 100 at 636 and 1 at 640.
  c.streamInfo.assign(100, 0);
  std::vector<uint8_t> expected = b;
  for (uint32_t off = 600; off < 616; off += 4) Put32(expected, off, 0);
  Put32(expected, 632, 0);
  Put32(expected, 616, 1);
  Put32(expected, 624, 1);
  Put32(expected, 640, 1);
  std::vector<uint8_t> out(648, 0xEE);
  EncodeClipRecord(c, out.data());
  EXPECT_EQ(out, expected);
}

// Runs four block types through decode and encode in turn. They share one output buffer, which is
// resized and refilled with 0xEE before each later block so that bytes left by the one before
// cannot hide a gap.
TEST(RecordLayout, ClipBlocks) {
  std::vector<uint8_t> t(88, 0);
  Put64(t, 0, 7000);
  PutStr(t, 8, "Fade");
  Put64(t, 48, 2000);
  Put32(t, 72, 4);
  TransitionRecord tr = DecodeTransitionRecord(t.data());
  EXPECT_EQ(tr.start, 7000);
  EXPECT_STREQ(tr.transitionName, "Fade");
  EXPECT_EQ(tr.duration, 2000);
  EXPECT_EQ(tr.transitionIndex, 4);
  std::vector<uint8_t> out(88, 0xEE);
  EncodeTransitionRecord(tr, out.data());
  EXPECT_EQ(out, t);

  std::vector<uint8_t> o(140, 0);
  PutStr(o, 0, "Zoom In");
  PutStr(o, 44, "Circle");
  Put32(o, 84, 3);   // mask reference, kept as stored
  Put32(o, 132, 1);  // flip horizontally
  Put32(o, 136, 1);  // flip vertically
  // Offset 90 is inside the compositing values, for which no field is checked here; the byte is
  // covered by the round trip alone.
  o[90] = 0x5A;      // compositing value
  ClipOverlaySettings ov = DecodeClipOverlaySettings(o.data());
  EXPECT_STREQ(ov.motionName, "Zoom In");
  EXPECT_STREQ(ov.maskName, "Circle");
  EXPECT_EQ(ov.maskReference, 3);
  EXPECT_EQ(ov.FlipHorizontal(), 1);
  EXPECT_EQ(ov.FlipVertical(), 1);
  EXPECT_FALSE(ov.motionState);
  out.assign(140, 0xEE);
  EncodeClipOverlaySettings(ov, out.data());
  EXPECT_EQ(out, o);

  std::vector<uint8_t> v(64, 0);
  Put32(v, 0, 90);
  Put32(v, 4, 2);
  // Negative settings are stored as 32-bit two's complement, so -20 goes in as 0xFFFFFFEC and must
  // be read back as signed.
  Put32(v, 8, static_cast<uint32_t>(-20));
  Put32(v, 12, 30);
  Put32(v, 16, 40);
  Put32(v, 20, static_cast<uint32_t>(-50));
  PutF(v, 28, 5.0f);
  PutF(v, 40, 90.0f);
  PutF(v, 44, 20.0f);
  PutF(v, 48, 20.0f);
  PutF(v, 52, 60.0f);
  PutF(v, 56, 60.0f);
  ClipVideoConfig vc = DecodeClipVideoConfig(v.data());
  EXPECT_EQ(vc.rotation, 90);
  EXPECT_EQ(vc.flip, 2);
  EXPECT_EQ(vc.contrast, -20);
  EXPECT_EQ(vc.saturation, 30);
  EXPECT_EQ(vc.brightness, 40);
  EXPECT_EQ(vc.hue, -50);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces. The four floats run from 28 to 40, so 5 is the first member and 90
  // the last.
  EXPECT_EQ(vc.crop, (StoredRectF{5, 0, 0, 90}));
  EXPECT_EQ(vc.placement, (StoredRectF{20, 20, 60, 60}));
  out.assign(64, 0xEE);
  EncodeClipVideoConfig(vc, out.data());
  EXPECT_EQ(out, v);

  std::vector<uint8_t> a(16, 0);
  Put32(a, 0, 100);
  Put32(a, 4, 100);
  ClipAudioSettings as = DecodeClipAudioSettings(a.data());
  EXPECT_EQ(as.values[0], 100);
  EXPECT_EQ(as.values[1], 100);
  out.assign(16, 0xEE);
  EncodeClipAudioSettings(as, out.data());
  EXPECT_EQ(out, a);
}

// Checks writing only. The texts stay outside the 32 bytes, and the record keeps their lengths: 5
// for the name at 12 and 11 for the memo at 20.
TEST(RecordLayout, MarkerRecordStoresLengthsNotPointers) {
  MarkerRecord m;
  m.start = 4500;
  m.name = "Intro";
  m.memo = "first scene";
  std::vector<uint8_t> out(32, 0xEE);
  EncodeMarkerRecord(m, out.data());
  // Starting from zeros means a memory address written anywhere in the record would fail the
  // comparison.
  std::vector<uint8_t> expected(32, 0);
  Put64(expected, 0, 4500);
  Put32(expected, 12, 5);
  Put32(expected, 20, 11);
  EXPECT_EQ(out, expected);
}

TEST(RecordLayout, CaptionRecordKeepsItsStyleBytes) {
  std::vector<uint8_t> b(456, 0);
  // Neighbouring bytes get different values, so a style range copied from the wrong offset shows
  // up. The known fields are written over this pattern and must therefore come after it.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  Put32(b, 24, 0);   // text: stored apart
  Put32(b, 440, 0);  // motion state: runtime
  Put64(b, 0, 12000);
  Put64(b, 16, 4000);
  PutF(b, 96, 10.0f);
  PutF(b, 100, 80.0f);
  PutF(b, 104, 80.0f);
  PutF(b, 108, 10.0f);
  Put32(b, 116, 0xFFFFFF);
  Put32(b, 176, 0xFFFFFF);
  Put32(b, 340, 45);
  CaptionRecord c;
  DecodeCaptionRecord(b.data(), &c);
  EXPECT_EQ(c.start, 12000);
  EXPECT_EQ(c.duration, 4000);
  EXPECT_EQ(c.position, (StoredRectF{10, 80, 80, 10}));
  EXPECT_EQ(c.colour, 0xFFFFFFu);
  EXPECT_EQ(c.secondColour, 0xFFFFFFu);
  EXPECT_EQ(c.rotation, 45);
  // Byte 36 still holds the pattern, 36 * 7 + 1 = 253, which fixes where the font bytes begin.
  EXPECT_EQ(c.font[0], b[36]);
  std::vector<uint8_t> out(456, 0xEE);
  EncodeCaptionRecord(c, out.data());
  EXPECT_EQ(out, b);
}

TEST(RecordLayout, CalloutRecordKeepsItsStyleBytes) {
  std::vector<uint8_t> b(568, 0);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
  for (uint32_t off : {24u, 68u, 188u, 220u}) Put32(b, off, 0);  // owned texts: stored apart
  Put64(b, 0, 3000);
  Put32(b, 8, 17);
  Put64(b, 16, 1000);
  // The 36 characters fill bytes 28 to 63, right up to the text length at 64. With no terminator
  // in the field, the check below goes through ShapeIdText.
  PutStr(b, 28, "0C6A1E3B-5D7F-4A2B-9C8D-1E2F3A4B5C6D");
  Put32(b, 64, 0);  // text length of an empty text
  Put32(b, 136, 0x0000FF);
  Put32(b, 172, 30);
  Put32(b, 200, 1);
  Put32(b, 204, 0);
  PutF(b, 240, 10.0f);
  PutF(b, 256, 2.5f);
  // Clears the pattern from byte 276 to 535, so that zeros follow the path put there next.
  std::memset(b.data() + 276, 0, 260);
  PutStr(b, 276, "/pictures/arrow.bmp");
  CalloutRecord c;
  DecodeCalloutRecord(b.data(), &c);
  EXPECT_EQ(c.start, 3000);
  EXPECT_EQ(c.id, 17);
  EXPECT_EQ(c.duration, 1000);
  EXPECT_EQ(c.ShapeIdText(), CString("0C6A1E3B-5D7F-4A2B-9C8D-1E2F3A4B5C6D"));
  EXPECT_EQ(c.textColour, 0x0000FFu);
  EXPECT_EQ(c.rotation, 30);
  EXPECT_EQ(c.pictureFlipX, 1);
  EXPECT_EQ(c.position.X, 10.0f);
  EXPECT_FLOAT_EQ(c.durationSeconds, 2.5f);
  EXPECT_STREQ(c.filePath, "/pictures/arrow.bmp");
  EXPECT_EQ(c.styleBytes152[0], b[152]);
  std::vector<uint8_t> out(568, 0xEE);
  EncodeCalloutRecord(c, out.data());
  EXPECT_EQ(out, b);

  // The text length follows the text the record holds.
  c.text = "Click here";
  EncodeCalloutRecord(c, out.data());
  // The length is little-endian, so the 10 characters show in its lowest byte. The word at 68 must
  // stay 0 even though the record now holds a text.
  EXPECT_EQ(out[64], 10);
  EXPECT_EQ(out[68], 0);
}

TEST(RecordLayout, CursorAndSurveyRecords) {
  std::vector<uint8_t> b(96, 0);
  for (size_t i = 24; i < 96; ++i) b[i] = static_cast<uint8_t>(i);
  Put64(b, 0, 800);
  Put32(b, 12, 0x7FFF0000);  // a picture marked by another writer's handle value
  Put32(b, 16, 16);
  Put32(b, 20, 16);
  CursorRecord c;
  // The result says whether a picture was marked at 12. The image itself is not in the record, so
  // cursorImage stays empty until someone reads it.
  EXPECT_TRUE(DecodeCursorRecord(b.data(), &c));
  EXPECT_EQ(c.start, 800);
  EXPECT_FALSE(c.cursorImage);
  EXPECT_EQ(c.values16[0], 16);
  EXPECT_EQ(c.values16[1], 16);
  std::vector<uint8_t> out(96, 0xEE);
  EncodeCursorRecord(c, out.data());
  // The expected bytes can change only after decoding, which needed the mark. The encoder writes 0
  // because this record holds no image.
  Put32(b, 12, 0);  // written back without a picture
  EXPECT_EQ(out, b);

  std::vector<uint8_t> s(168, 0);
  for (size_t i = 8; i < 168; ++i) s[i] = static_cast<uint8_t>(255 - i);
  Put64(s, 0, 99000);
  SurveyRecord sr;
  DecodeSurveyRecord(s.data(), &sr);
  EXPECT_EQ(sr.start, 99000);
  out.assign(168, 0xEE);
  EncodeSurveyRecord(sr, out.data());
  EXPECT_EQ(out, s);
}

TEST(RecordLayout, EffectListAndEntry) {
  std::vector<uint8_t> l(48, 0);
  PutStr(l, 0, "11111111-2222-4333-8444-555555555555");
  Put32(l, 40, 2);
  Put32(l, 44, 0x00ABCDEF);  // the stored entry pointer is ignored
  EffectList list;
  EXPECT_EQ(DecodeEffectList(l.data(), &list), 2);
  EXPECT_STREQ(list.id, "11111111-2222-4333-8444-555555555555");
  // The count at 40 is written from the entries held, so the two that decoding announced must
  // exist before encoding.
  list.entries.resize(2);
  std::vector<uint8_t> out(48, 0xEE);
  EncodeEffectList(list, out.data());
  Put32(l, 44, 0);
  EXPECT_EQ(out, l);

  std::vector<uint8_t> e(128, 0);
  // The pattern runs from 1 to 128 and is never 0, so bytes without a field check, such as 8 to 15
  // and 124 to 127, are lost visibly if the entry does not carry them.
  for (size_t i = 0; i < e.size(); ++i) e[i] = static_cast<uint8_t>(i + 1);
  Put64(e, 0, 2500);
  Put64(e, 16, 5000);
  Put64(e, 32, 300);
  Put64(e, 40, 400);
  Put32(e, 56, 10);
  Put32(e, 60, 20);
  Put32(e, 64, 90);
  Put32(e, 68, 80);
  Put32(e, 72, 42);
  std::memset(e.data() + 76, 0, 40);
  PutStr(e, 76, "Zoom and Pan");
  Put32(e, 116, 24);
  Put32(e, 120, 0);
  EffectEntry entry;
  EXPECT_EQ(DecodeEffectEntry(e.data(), &entry), 24);
  EXPECT_EQ(entry.start, 2500);
  EXPECT_EQ(entry.duration, 5000);
  EXPECT_EQ(entry.leadIn, 300);
  EXPECT_EQ(entry.leadOut, 400);
  EXPECT_EQ(entry.area[0], 10);
  EXPECT_EQ(entry.area[3], 80);
  EXPECT_EQ(entry.effectId, 42);
  EXPECT_STREQ(entry.name, "Zoom and Pan");
  // Decoding returned the parameter size, 24, without filling the parameters; the encoder writes
  // the size of what the entry holds.
  entry.params.assign(24, 0);
  out.assign(128, 0xEE);
  EncodeEffectEntry(entry, out.data());
  EXPECT_EQ(out, e);
}

// The whole last extension has to match, so dqzz fails, and a dot in a folder name does not count.
TEST(RecordLayout, OwnRecordingExtensionsInAnyCase) {
  struct Case {
    const char* path;
    bool own;
  } cases[] = {
      {"/a/b.dqz", true},  {"/a/b.DQZ", true},  {"/a/b.Dqv", true}, {"/a/b.exe", true},
      {"/a/b.mp4", false}, {"/a.dqz/b", false}, {"/a/b", false},    {"/a/b.dqzz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnRecordingPath(c.path), c.own) << c.path;
}

TEST(RecordLayout, StreamInfoFieldsOfAClip) {
  ClipRecord c;
  EXPECT_EQ(c.StreamIndex(), -1);
  VideoStreamInfo v{};
  v.streamIndex = 2;
  v.frameRate = 25.0f;
  c.streamInfo.resize(100);
  EncodeVideoStreamInfo(v, c.streamInfo.data());
  EXPECT_EQ(c.StreamIndex(), 2);
  EXPECT_FLOAT_EQ(c.StreamFrameRate(), 25.0f);
  // The shortened block still starts with video bytes, so its size is what tells the two kinds
  // apart. The stream index of a video block lies at 76, beyond these 68 bytes, and must not be
  // read.
  c.streamInfo.resize(68);  // an audio block names no video stream
  EXPECT_EQ(c.StreamIndex(), -1);
}

}  // namespace
