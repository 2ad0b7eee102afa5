/*
 * Turns marker, caption, callout, cursor and survey records into byte images and back, with one
 * encoder and one decoder for each kind. Both sides of a pair address the buffer through the same
 * offsets, so a field moved or resized on one side has to change on the other too. Text and
 * pictures of variable size do not travel in the image: a marker's name and memo and a callout's
 * text leave their length there, a cursor picture just a flag, and the caller carries the rest.
 * The functions keep no state and are given no buffer size, so the caller must supply a whole
 * record's bytes.
 */
#include "ReUse/HulTimeline/AnnotationRecords.h"

#include <cstring>

using namespace layout;

void EncodeMarkerRecord(const MarkerRecord& m, uint8_t* b) {
  namespace L = MarkerRecordLayout;
  // Has to come before the puts: bytes of the record that no field covers then go out as zero
  // instead of what the buffer held before.
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, m.start);
  // The length alone is stored, so a marker named "Intro" puts 5 here and its letters must be
  // written elsewhere by the caller.
  PutI32(b, L::nameLength, m.name.GetLength());
  PutI32(b, L::memoLength, m.memo.GetLength());
}

// The name and memo come back as a new MarkerRecord has them. Their lengths are handed out exactly
// as stored, signed and without a range check, for the caller to judge before it fetches the
// texts.
void DecodeMarkerRecord(const uint8_t* b, MarkerRecord* m, int32_t* nameLength, int32_t* memoLength) {
  namespace L = MarkerRecordLayout;
  *m = MarkerRecord();
  m->start = GetI64(b, L::start);
  *nameLength = GetI32(b, L::nameLength);
  *memoLength = GetI32(b, L::memoLength);
}

void EncodeCaptionRecord(const CaptionRecord& c, uint8_t* b) {
  namespace L = CaptionRecordLayout;
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, c.start);
  // The byte blocks are copied unread, which lets their content survive a decode and encode
  // unchanged. Their count is the member's own size, so resizing such an array also changes how
  // much of the record it covers.
  PutBytes(b, L::bytes8, c.bytes8, sizeof c.bytes8);
  PutI64(b, L::duration, c.duration);
  PutBytes(b, L::style28, c.style28, sizeof c.style28);
  PutBytes(b, L::font, c.font, sizeof c.font);
  EncodeRectF(c.position, b, L::position);
  PutBytes(b, L::style112, c.style112, sizeof c.style112);
  PutU32(b, L::colour, c.colour);
  PutBytes(b, L::style120, c.style120, sizeof c.style120);
  PutU32(b, L::secondColour, c.secondColour);
  PutBytes(b, L::style180, c.style180, sizeof c.style180);
  EncodeRectF(c.secondRect, b, L::secondRect);
  PutBytes(b, L::style212, c.style212, sizeof c.style212);
  PutI32(b, L::rotation, c.rotation);
  PutBytes(b, L::style344, c.style344, sizeof c.style344);
  PutBytes(b, L::style444, c.style444, sizeof c.style444);
}

// The target is reset first, so nothing from an earlier use of the same object survives the
// decode.
void DecodeCaptionRecord(const uint8_t* b, CaptionRecord* c) {
  namespace L = CaptionRecordLayout;
  *c = CaptionRecord();
  c->start = GetI64(b, L::start);
  GetBytes(b, L::bytes8, c->bytes8, sizeof c->bytes8);
  c->duration = GetI64(b, L::duration);
  GetBytes(b, L::style28, c->style28, sizeof c->style28);
  GetBytes(b, L::font, c->font, sizeof c->font);
  c->position = DecodeRectF(b, L::position);
  GetBytes(b, L::style112, c->style112, sizeof c->style112);
  c->colour = GetU32(b, L::colour);
  GetBytes(b, L::style120, c->style120, sizeof c->style120);
  c->secondColour = GetU32(b, L::secondColour);
  GetBytes(b, L::style180, c->style180, sizeof c->style180);
  c->secondRect = DecodeRectF(b, L::secondRect);
  GetBytes(b, L::style212, c->style212, sizeof c->style212);
  c->rotation = GetI32(b, L::rotation);
  GetBytes(b, L::style344, c->style344, sizeof c->style344);
  GetBytes(b, L::style444, c->style444, sizeof c->style444);
}

CString CalloutRecord::ShapeIdText() const {
  CString s;
  // The id may fill the whole array with no closing zero; strnlen then stops at the array's end,
  // where a plain string copy would read on.
  s.Append(shapeId, static_cast<int>(strnlen(shapeId, sizeof shapeId)));
  return s;
}

void CalloutRecord::SetShapeId(const char* id) { SetFixedText(shapeId, sizeof shapeId, id, sizeof shapeId); }

void EncodeCalloutRecord(const CalloutRecord& c, uint8_t* b) {
  namespace L = CalloutRecordLayout;
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, c.start);
  PutI32(b, L::id, c.id);
  PutBytes(b, L::bytes12, c.bytes12, sizeof c.bytes12);
  PutI64(b, L::duration, c.duration);
  // The count comes from the layout and not from the member, so the shapeId array must hold at
  // least kShapeIdSize bytes, here and in the decoder.
  PutBytes(b, L::shapeId, c.shapeId, L::kShapeIdSize);
  PutI32(b, L::textLength, c.text.GetLength());
  PutBytes(b, L::font, c.font, sizeof c.font);
  PutBytes(b, L::bytes132, c.bytes132, sizeof c.bytes132);
  PutU32(b, L::textColour, c.textColour);
  PutBytes(b, L::bytes140, c.bytes140, sizeof c.bytes140);
  // From here to 204 most offsets are plain numbers that the decoder repeats. They follow one
  // another without gaps: 4 bytes at 144 lead to 148, and the rotation at 172 ends at 176.
  PutBytes(b, 144, c.styleBytes144, 4);
  PutI32(b, 148, c.style148);
  PutBytes(b, 152, c.styleBytes152, 4);
  PutI32(b, 156, c.style156);
  PutI32(b, 160, c.style160);
  PutI32(b, 164, c.style164);
  PutI32(b, 168, c.style168);
  PutI32(b, 172, c.rotation);
  PutBytes(b, L::bytes176, c.bytes176, sizeof c.bytes176);
  PutI32(b, 192, c.style192);
  PutBytes(b, 196, c.styleBytes196, 4);
  PutI32(b, 200, c.pictureFlipX);
  PutI32(b, 204, c.pictureFlipY);
  PutBytes(b, L::bytes208, c.bytes208, sizeof c.bytes208);
  PutBytes(b, L::bytes224, c.bytes224, sizeof c.bytes224);
  EncodeRectF(c.position, b, L::position);
  // Written as held, not worked out from the duration stored above.
  PutF32(b, L::durationSeconds, c.durationSeconds);
  PutF32(b, L::secondTime, c.secondTime);
  // The three values lie 4 bytes apart, at +0, +4 and +8.
  for (int i = 0; i < 3; ++i) PutI32(b, L::propertyValues + 4 * i, c.propertyValues[i]);
  PutText(b, L::filePath, c.filePath, L::kFilePathSize);
  PutBytes(b, L::bytes536, c.bytes536, sizeof c.bytes536);
  EncodeRectF(c.secondRect, b, L::secondRect);
  PutBytes(b, L::bytes556, c.bytes556, sizeof c.bytes556);
}

// The stored text length is not read or returned here, and the text stays as a new CalloutRecord
// has it; a caller that wants the text must take its length from the buffer itself.
void DecodeCalloutRecord(const uint8_t* b, CalloutRecord* c) {
  namespace L = CalloutRecordLayout;
  *c = CalloutRecord();
  c->start = GetI64(b, L::start);
  c->id = GetI32(b, L::id);
  GetBytes(b, L::bytes12, c->bytes12, sizeof c->bytes12);
  c->duration = GetI64(b, L::duration);
  GetBytes(b, L::shapeId, c->shapeId, L::kShapeIdSize);
  GetBytes(b, L::font, c->font, sizeof c->font);
  GetBytes(b, L::bytes132, c->bytes132, sizeof c->bytes132);
  c->textColour = GetU32(b, L::textColour);
  GetBytes(b, L::bytes140, c->bytes140, sizeof c->bytes140);
  GetBytes(b, 144, c->styleBytes144, 4);
  c->style148 = GetI32(b, 148);
  GetBytes(b, 152, c->styleBytes152, 4);
  c->style156 = GetI32(b, 156);
  c->style160 = GetI32(b, 160);
  c->style164 = GetI32(b, 164);
  c->style168 = GetI32(b, 168);
  c->rotation = GetI32(b, 172);
  GetBytes(b, L::bytes176, c->bytes176, sizeof c->bytes176);
  c->style192 = GetI32(b, 192);
  GetBytes(b, 196, c->styleBytes196, 4);
  c->pictureFlipX = GetI32(b, 200);
  c->pictureFlipY = GetI32(b, 204);
  GetBytes(b, L::bytes208, c->bytes208, sizeof c->bytes208);
  GetBytes(b, L::bytes224, c->bytes224, sizeof c->bytes224);
  c->position = DecodeRectF(b, L::position);
  c->durationSeconds = GetF32(b, L::durationSeconds);
  c->secondTime = GetF32(b, L::secondTime);
  for (int i = 0; i < 3; ++i) c->propertyValues[i] = GetI32(b, L::propertyValues + 4 * i);
  GetText(b, L::filePath, c->filePath, L::kFilePathSize);
  GetBytes(b, L::bytes536, c->bytes536, sizeof c->bytes536);
  c->secondRect = DecodeRectF(b, L::secondRect);
  GetBytes(b, L::bytes556, c->bytes556, sizeof c->bytes556);
}

void EncodeCursorRecord(const CursorRecord& c, uint8_t* b) {
  namespace L = CursorRecordLayout;
  std::memset(b, 0, L::kSize);
  PutI64(b, L::start, c.start);
  PutBytes(b, L::bytes8, c.bytes8, sizeof c.bytes8);
  // Just whether there is a picture is recorded, as 1 or 0.
  PutU32(b, L::cursorImage, c.cursorImage ? 1u : 0u);
  PutI32(b, L::size16, c.values16[0]);
  PutI32(b, L::size16 + 4, c.values16[1]);
  PutBytes(b, L::values24, c.values24, sizeof c.values24);
}

// Returns whether the record was written with a picture. The cursorImage member itself is not
// filled, so on true the caller has to supply it.
bool DecodeCursorRecord(const uint8_t* b, CursorRecord* c) {
  namespace L = CursorRecordLayout;
  *c = CursorRecord();
  c->start = GetI64(b, L::start);
  GetBytes(b, L::bytes8, c->bytes8, sizeof c->bytes8);
  c->values16[0] = GetI32(b, L::size16);
  c->values16[1] = GetI32(b, L::size16 + 4);
  GetBytes(b, L::values24, c->values24, sizeof c->values24);
  return GetU32(b, L::cursorImage) != 0;
}

// Unlike the other encoders this one does not clear the buffer: bytes outside the start and the
// body keep what they held.
void EncodeSurveyRecord(const SurveyRecord& s, uint8_t* b) {
  namespace L = SurveyRecordLayout;
  PutI64(b, L::start, s.start);
  PutBytes(b, L::body, s.body, sizeof s.body);
}

void DecodeSurveyRecord(const uint8_t* b, SurveyRecord* s) {
  namespace L = SurveyRecordLayout;
  *s = SurveyRecord();
  s->start = GetI64(b, L::start);
  GetBytes(b, L::body, s->body, sizeof s->body);
}
