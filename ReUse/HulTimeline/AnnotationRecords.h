// The records of the annotation lists: markers, captions, callouts, cursor effects and quiz or
// survey items. Each begins with its start time in milliseconds. In memory a record owns its texts
// and pictures; its writer stores the text and picture fields as 0 (the companion files keep them
// apart), and the byte ranges that the annotation panels and the drawing code own are kept as they
// were read.
#pragma once

#include <cstdint>

#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "ReUse/HulTimeline/RecordLayouts.h"

// A marker (32 bytes).
struct MarkerRecord {
  int64_t start = 0;
  CString name;  // "Marker%d" for a new marker
  CString memo;
};
// Writes the record with the lengths of the name and the memo.
void EncodeMarkerRecord(const MarkerRecord& m, uint8_t* b);
// Reads a stored marker; the name and the memo follow apart, with the lengths returned here.
void DecodeMarkerRecord(const uint8_t* b, MarkerRecord* m, int32_t* nameLength, int32_t* memoLength);

// A caption (456 bytes). Its text-style part begins at byte 24.
struct CaptionRecord {
  int64_t start = 0;
  uint8_t bytes8[8] = {};
  int64_t duration = 0;
  CString text;  // stored apart in the caption file
  uint8_t style28[8] = {};
  uint8_t font[60] = {};  // a LOGFONT as stored
  StoredRectF position;   // percent of the frame
  uint8_t style112[4] = {};
  COLORREF colour = 0;
  uint8_t style120[56] = {};
  COLORREF secondColour = 0;
  uint8_t style180[16] = {};
  StoredRectF secondRect;
  uint8_t style212[128] = {};
  int32_t rotation = 0;  // degrees
  uint8_t style344[96] = {};
  std::shared_ptr<CaptionMotionState> motionState;  // runtime: the caption's text motion
  uint8_t style444[12] = {};
};
void EncodeCaptionRecord(const CaptionRecord& c, uint8_t* b);
void DecodeCaptionRecord(const uint8_t* b, CaptionRecord* c);

// A callout (568 bytes). Its name, text, picture path and shape path are owned texts.
struct CalloutRecord {
  int64_t start = 0;
  int32_t id = 0;  // tells callouts with the same start apart
  uint8_t bytes12[4] = {};
  int64_t duration = 0;
  CString name;
  char shapeId[CalloutRecordLayout::kShapeIdSize] = {};  // 36 characters, no terminator
  CString text;
  uint8_t font[60] = {};  // a LOGFONT as stored
  uint8_t bytes132[4] = {};
  COLORREF textColour = 0;
  uint8_t bytes140[4] = {};
  // The drawing style read by the callout drawing.
  uint8_t styleBytes144[4] = {};
  int32_t style148 = 0;
  uint8_t styleBytes152[4] = {};  // byte 152 is 1 on a new callout
  int32_t style156 = 0;
  int32_t style160 = 0;
  int32_t style164 = 0;
  int32_t style168 = 0;
  int32_t rotation = 0;  // degrees
  uint8_t bytes176[12] = {};
  CString picturePath;  // the bitmap file of the picture shape
  int32_t style192 = 0;
  uint8_t styleBytes196[4] = {};  // byte 197: the picture's transparency in percent
  int32_t pictureFlipX = 0;
  int32_t pictureFlipY = 0;
  uint8_t bytes208[12] = {};
  CString shapePath;  // the path text of the shape
  uint8_t bytes224[16] = {};
  StoredRectF position;  // percent of the frame
  float durationSeconds = 0;
  float secondTime = 0;
  int32_t propertyValues[3] = {};
  char filePath[CalloutRecordLayout::kFilePathSize] = {};
  uint8_t bytes536[4] = {};
  StoredRectF secondRect;
  uint8_t bytes556[12] = {};

  // The shape id as a text (at most 36 characters).
  CString ShapeIdText() const;
  void SetShapeId(const char* id);
};
void EncodeCalloutRecord(const CalloutRecord& c, uint8_t* b);
void DecodeCalloutRecord(const uint8_t* b, CalloutRecord* c);

// A cursor effect (96 bytes).
struct CursorRecord {
  int64_t start = 0;
  uint8_t bytes8[4] = {};
  BitmapHandleRef cursorImage;  // stored apart in the cursor file's image section
  int32_t values16[2] = {};     // 16 and 16 on a new cursor effect
  uint8_t values24[72] = {};
};
// Writes the record; the image field holds 1 when the record has a picture.
void EncodeCursorRecord(const CursorRecord& c, uint8_t* b);
// Reads a stored record; returns whether its stored image field marks a picture.
bool DecodeCursorRecord(const uint8_t* b, CursorRecord* c);

// A quiz or survey item (168 bytes); the rest of it belongs to the quiz and survey data file.
struct SurveyRecord {
  int64_t start = 0;
  uint8_t body[160] = {};                  // bytes 8 to 167 of the stored record
  std::shared_ptr<SurveyContent> content;  // its name, feedback and questions

  // The item's own fields (byte offsets of the stored record): 0 survey, 1 quiz (12); the question
  // type chosen when it was made, 0 selection, 1 filling, 2 simple answer (16); the answer
  // numbering style 0-6 (37); the flag to show the feedback after all questions (52).
  int32_t kind() const { return layout::GetI32(body, 12 - 8); }
  void setKind(int32_t v) { layout::PutI32(body, 12 - 8, v); }
  int8_t questionType() const { return static_cast<int8_t>(body[16 - 8]); }
  void setQuestionType(int8_t v) { body[16 - 8] = static_cast<uint8_t>(v); }
  int8_t numbering() const { return static_cast<int8_t>(body[37 - 8]); }
  void setNumbering(int8_t v) { body[37 - 8] = static_cast<uint8_t>(v); }
  int32_t showFeedbackAfterAll() const { return layout::GetI32(body, 52 - 8); }
  void setShowFeedbackAfterAll(int32_t v) { layout::PutI32(body, 52 - 8, v); }
};
void EncodeSurveyRecord(const SurveyRecord& s, uint8_t* b);
void DecodeSurveyRecord(const uint8_t* b, SurveyRecord* s);

// The int32 at byte 8 of a stored item, which the key search compares with an item id: a callout's
// id; for the other items the value their editors keep there (0 for a marker).
inline int32_t ItemKeyId(const CalloutRecord& c) { return c.id; }
inline int32_t ItemKeyId(const CaptionRecord& c) { return layout::GetI32(c.bytes8, 0); }
inline int32_t ItemKeyId(const CursorRecord& c) { return layout::GetI32(c.bytes8, 0); }
inline int32_t ItemKeyId(const SurveyRecord& s) { return layout::GetI32(s.body, 0); }
inline int32_t ItemKeyId(const MarkerRecord&) { return 0; }
