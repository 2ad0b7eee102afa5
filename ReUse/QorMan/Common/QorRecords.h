// The stored records of the recording container (".dqz", ".dqv"), with their exact byte layouts.
//
// File layout: int32 head flag (-1 plain) at 0; RecordingHeader at 4; VideoStreamInfo of video
// stream 0 at 1828; AudioStreamInfo of audio stream 0 at 1928; data from 1996: the video part of
// stream 0 (frame records, frame offset table, cursor sections; VideoStreamInfo::dataSize bytes),
// the MP3 data of audio stream 0 (AudioStreamInfo::dataSize bytes), further video streams
// (RecordingHeader::furtherVideoBytes), further audio streams (RecordingHeader::furtherAudioBytes,
// each a 68-byte AudioStreamInfo and its data), then the settings section: RecordingWindowSettings
// and its picture, RecordingTextOverlay and its graphic, TimestampOverlaySettings, and survey data
// to the end.
//
// Every record here is a plain structure of fixed-width fields whose offsets equal the stored
// ones (checked below), read and written whole by QorReadRecord/QorWriteRecord on this
// little-endian platform. Ranges without a meaning for this system are kept as opaque bytes, so a
// record read from a file is written back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/base/base.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stored records are little-endian");

// Offsets of the fixed head.
constexpr int kQorFlagOffset = 0;
constexpr int kQorHeaderOffset = 4;
constexpr int kQorVideoInfoOffset = 1828;
constexpr int kQorAudioInfoOffset = 1928;
constexpr int kQorDataStart = 1996;
// Bytes of the head area behind the flag that an enciphered head covers.
constexpr int kQorHeadAreaBytes = 2048;

struct RecordingHeader {
  BYTE byte0;
  char text1[32];        // +1: read only from an enciphered head
  char headerText[527];  // +33: the recording settings' header text
  int64_t startMs;       // +560
  int64_t durationMs;    // +568
  BYTE bytes576[168];
  int32_t videoStreamCount;   // +744
  int32_t furtherVideoBytes;  // +748: 100-byte info plus data of each further video stream
  int32_t audioStreamCount;   // +752
  int32_t furtherAudioBytes;  // +756: 68-byte info plus data of each further audio stream
  BYTE bytes760[4];
  int32_t value764;
  int32_t value768;
  BYTE bytes772[12];
  int32_t value784;
  BYTE bytes788[1036];
};

struct VideoStreamInfo {
  int32_t formatWord;   // +0
  int32_t width;        // +4
  int32_t height;       // +8
  int32_t imageBytes;   // +12: bytes of one raw picture (row stride x height)
  int32_t formatWord2;  // +16
  float frameRate;      // +20
  BYTE bytes24[16];
  int32_t dataSize;          // +40: bytes of the stream's data
  int32_t frameTableOffset;  // +44: relative to the data start
  int32_t startMs;           // +48
  int32_t durationMs;        // +52
  int32_t frameCount;        // +56
  int32_t cursorFlag;        // +60: frame records carry a 16-byte cursor block; section A exists
  int32_t blockCursorFlag;   // +64: image blocks carry a 16-byte tail
  int32_t cursorImageFlag;   // +68: frame records carry a 1-byte image index; section B exists
  int32_t dataOffset;        // +72: file offset of the data (in memory only)
  int32_t streamIndex;       // +76
  BYTE bytes80[20];
};

struct AudioStreamInfo {
  int32_t sampleRate;     // +0
  int32_t bitsPerSample;  // +4: eight times the channel count for ordinary media
  int32_t channels;       // +8
  int32_t sampleFormat;   // +12
  BYTE bytes16[4];
  int32_t ordinal;        // +20: ordinal of an appended stream
  float durationSeconds;  // +24
  int32_t dataSize;       // +28: bytes of the stream's MP3 data
  int32_t dataOffset;     // +32: file offset of the data (in memory only)
  BYTE bytes36[4];
  int32_t startMs;      // +40
  int32_t streamIndex;  // +44: counting the video streams first
  BYTE bytes48[20];
};

struct RecordingWindowSettings {
  char title[101];  // +0
  BYTE windowMode;  // +101: 0 maximised, 1 normal, 2 full screen
  BYTE borderless;  // +102
  BYTE byte103;
  int32_t backgroundColour;  // +104
  int32_t controlCount;      // +108
  int32_t controls[5];       // +112
  int32_t pictureSize;       // +132: picture bytes following the record
};

struct RecordingTextOverlay {
  int32_t showText;           // +0
  int32_t textLeft;           // +4, thousandths of the frame width
  int32_t textTop;            // +8, thousandths of the frame height
  int32_t textWidth;          // +12
  int32_t textHeight;         // +16
  BYTE font[60];              // +20: LOGFONTA
  int32_t textColour;         // +80
  int32_t textBackColour;     // +84
  char text[1028];            // +88
  int32_t showGraphic;        // +1116
  int32_t graphicLeft;        // +1120
  int32_t graphicTop;         // +1124
  int32_t changeTime;         // +1128
  int32_t transparency;       // +1132
  int32_t transparentColour;  // +1136
  int32_t graphicSize;        // +1140: graphic bytes following the record
};

struct TimestampOverlaySettings {
  int32_t left;    // +0, percent of the frame
  int32_t top;     // +4
  int32_t width;   // +8
  int32_t height;  // +12
  BYTE bytes16[60];
  int32_t colour;  // +76
  BYTE bytes80[4];
};

// A cursor effect as recordings store it (cursor section A).
struct RecordingCursorRecord {
  int64_t start;  // +0, milliseconds
  BYTE bytes8[4];
  int32_t image;   // +12: not 0 = the record has its own image in the following list
  int32_t width;   // +16
  int32_t height;  // +20
  BYTE bytes24[8];
  int32_t highlightShape;   // +32
  int32_t highlightColour;  // +36
  BYTE bytes40[12];
  int32_t leftShape;   // +52
  int32_t leftColour;  // +56
  BYTE bytes60[12];
  int32_t rightShape;   // +72
  int32_t rightColour;  // +76
  BYTE bytes80[16];
};

#define QOR_CHECK_FIELD(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")
static_assert(sizeof(RecordingHeader) == 1824);
QOR_CHECK_FIELD(RecordingHeader, text1, 1);
QOR_CHECK_FIELD(RecordingHeader, headerText, 33);
QOR_CHECK_FIELD(RecordingHeader, startMs, 560);
QOR_CHECK_FIELD(RecordingHeader, durationMs, 568);
QOR_CHECK_FIELD(RecordingHeader, videoStreamCount, 744);
QOR_CHECK_FIELD(RecordingHeader, furtherVideoBytes, 748);
QOR_CHECK_FIELD(RecordingHeader, audioStreamCount, 752);
QOR_CHECK_FIELD(RecordingHeader, furtherAudioBytes, 756);
QOR_CHECK_FIELD(RecordingHeader, value764, 764);
QOR_CHECK_FIELD(RecordingHeader, value768, 768);
QOR_CHECK_FIELD(RecordingHeader, value784, 784);
static_assert(sizeof(VideoStreamInfo) == 100);
QOR_CHECK_FIELD(VideoStreamInfo, width, 4);
QOR_CHECK_FIELD(VideoStreamInfo, imageBytes, 12);
QOR_CHECK_FIELD(VideoStreamInfo, formatWord2, 16);
QOR_CHECK_FIELD(VideoStreamInfo, frameRate, 20);
QOR_CHECK_FIELD(VideoStreamInfo, dataSize, 40);
QOR_CHECK_FIELD(VideoStreamInfo, frameTableOffset, 44);
QOR_CHECK_FIELD(VideoStreamInfo, startMs, 48);
QOR_CHECK_FIELD(VideoStreamInfo, durationMs, 52);
QOR_CHECK_FIELD(VideoStreamInfo, frameCount, 56);
QOR_CHECK_FIELD(VideoStreamInfo, cursorFlag, 60);
QOR_CHECK_FIELD(VideoStreamInfo, blockCursorFlag, 64);
QOR_CHECK_FIELD(VideoStreamInfo, cursorImageFlag, 68);
QOR_CHECK_FIELD(VideoStreamInfo, dataOffset, 72);
QOR_CHECK_FIELD(VideoStreamInfo, streamIndex, 76);
static_assert(sizeof(AudioStreamInfo) == 68);
QOR_CHECK_FIELD(AudioStreamInfo, channels, 8);
QOR_CHECK_FIELD(AudioStreamInfo, sampleFormat, 12);
QOR_CHECK_FIELD(AudioStreamInfo, ordinal, 20);
QOR_CHECK_FIELD(AudioStreamInfo, durationSeconds, 24);
QOR_CHECK_FIELD(AudioStreamInfo, dataSize, 28);
QOR_CHECK_FIELD(AudioStreamInfo, dataOffset, 32);
QOR_CHECK_FIELD(AudioStreamInfo, startMs, 40);
QOR_CHECK_FIELD(AudioStreamInfo, streamIndex, 44);
static_assert(sizeof(RecordingWindowSettings) == 136);
QOR_CHECK_FIELD(RecordingWindowSettings, windowMode, 101);
QOR_CHECK_FIELD(RecordingWindowSettings, borderless, 102);
QOR_CHECK_FIELD(RecordingWindowSettings, backgroundColour, 104);
QOR_CHECK_FIELD(RecordingWindowSettings, controlCount, 108);
QOR_CHECK_FIELD(RecordingWindowSettings, controls, 112);
QOR_CHECK_FIELD(RecordingWindowSettings, pictureSize, 132);
static_assert(sizeof(RecordingTextOverlay) == 1144);
QOR_CHECK_FIELD(RecordingTextOverlay, font, 20);
QOR_CHECK_FIELD(RecordingTextOverlay, textColour, 80);
QOR_CHECK_FIELD(RecordingTextOverlay, text, 88);
QOR_CHECK_FIELD(RecordingTextOverlay, showGraphic, 1116);
QOR_CHECK_FIELD(RecordingTextOverlay, graphicLeft, 1120);
QOR_CHECK_FIELD(RecordingTextOverlay, changeTime, 1128);
QOR_CHECK_FIELD(RecordingTextOverlay, transparentColour, 1136);
QOR_CHECK_FIELD(RecordingTextOverlay, graphicSize, 1140);
static_assert(sizeof(TimestampOverlaySettings) == 84);
QOR_CHECK_FIELD(TimestampOverlaySettings, colour, 76);
static_assert(sizeof(RecordingCursorRecord) == 96);
QOR_CHECK_FIELD(RecordingCursorRecord, image, 12);
QOR_CHECK_FIELD(RecordingCursorRecord, width, 16);
QOR_CHECK_FIELD(RecordingCursorRecord, highlightShape, 32);
QOR_CHECK_FIELD(RecordingCursorRecord, leftShape, 52);
QOR_CHECK_FIELD(RecordingCursorRecord, rightShape, 72);
QOR_CHECK_FIELD(RecordingCursorRecord, rightColour, 76);
#undef QOR_CHECK_FIELD

template <class T>
concept QorStoredRecord = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;

// Reads a record from its stored bytes (exactly sizeof(T) of them).
template <QorStoredRecord T>
inline void QorReadRecord(const BYTE* bytes, T* out) {
  std::memcpy(out, bytes, sizeof(T));
}

// Writes a record as its stored bytes.
template <QorStoredRecord T>
inline void QorWriteRecord(const T& record, BYTE* bytes) {
  std::memcpy(bytes, &record, sizeof(T));
}

// A record with every byte zero.
template <QorStoredRecord T>
inline T QorZeroRecord() {
  T r;
  std::memset(&r, 0, sizeof(T));
  return r;
}
