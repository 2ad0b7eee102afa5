// Internal helpers of the record-file library: the head of a recording with the file's length,
// and the checks that keep every offset and size read from a file inside that file.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/Common/QorFileIo.h"
#include "platform/base/LittleEndian.h"

struct QorHead {
  bool ok = false;          // a whole head was read
  bool enciphered = false;  // the head was enciphered (and deciphered with the given key)
  int64_t position = 0;     // offset of the flag
  int64_t fileLength = 0;
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  AudioStreamInfo audio = QorZeroRecord<AudioStreamInfo>();

  int64_t DataStart() const { return position + kQorDataStart; }
  // Non-negative sizes as the head gives them (a negative size counts as 0).
  int64_t VideoSize() const { return std::max<int32_t>(video.dataSize, 0); }
  int64_t AudioSize() const { return std::max<int32_t>(audio.dataSize, 0); }
  int64_t FurtherVideo() const { return std::max<int32_t>(header.furtherVideoBytes, 0); }
  int64_t FurtherAudio() const { return std::max<int32_t>(header.furtherAudioBytes, 0); }
  int64_t AudioDataStart() const { return DataStart() + VideoSize(); }
  int64_t SettingsOffset() const { return AudioDataStart() + AudioSize() + FurtherVideo() + FurtherAudio(); }
  // Offset of the frame offset table and of the cursor sections behind it.
  int64_t TableStart() const { return DataStart() + std::max<int32_t>(video.frameTableOffset, 0); }
  int64_t FrameCount() const { return std::max<int32_t>(video.frameCount, 0); }
  int64_t CursorStart() const { return TableStart() + 4 * FrameCount(); }
  bool InFile(int64_t offset, int64_t size) const { return offset >= 0 && size >= 0 && offset + size <= fileLength; }
};

// Reads the head at position; with allowEnciphered false an enciphered head is read as plain.
QorHead QorLoadHead(const CString& path, int64_t position, const CString& key, bool allowEnciphered);

// The base offset when above 0, else 0.
inline int64_t QorBaseOffset() { return g_recordingBaseOffset > 0 ? g_recordingBaseOffset : 0; }

// A 64-bit offset or size as the int32 the functions hand out (clamped).
inline int QorToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Reads an int32 at offset through f; false on a short read.
inline bool QorReadInt(const CQorFile* f, int64_t offset, int32_t* value) {
  BYTE b[4];
  if (!f || f->ReadAt(offset, b, 4) != 4) return false;
  *value = ReadLE32(b);
  return true;
}

inline bool QorWriteInt(CQorFile* f, int64_t offset, int32_t value) {
  BYTE b[4];
  WriteLE32(b, value);
  return f && f->WriteAt(offset, b, 4);
}

// Reads a stored record at offset through f; the rest stays zero on a short read. Returns the
// bytes read.
template <QorStoredRecord T>
inline int64_t QorReadRecordAt(const CQorFile* f, int64_t offset, T* out) {
  BYTE b[sizeof(T)] = {};
  const int64_t n = f ? f->ReadAt(offset, b, sizeof(T)) : 0;
  QorReadRecord(b, out);
  return n;
}

template <QorStoredRecord T>
inline bool QorWriteRecordAt(CQorFile* f, int64_t offset, const T& record) {
  BYTE b[sizeof(T)];
  QorWriteRecord(record, b);
  return f && f->WriteAt(offset, b, sizeof(T));
}

// Reads the tails of an image block at offset: 16 bytes when hasTail16, then 1 byte when
// hasTail1 (each into its target when not null). false on a short read.
inline bool QorReadBlockTails(const CQorFile* f, int64_t offset, int hasTail16, int hasTail1, BYTE tail16[16],
                              BYTE* tail1) {
  if (hasTail16) {
    BYTE t[16] = {};
    const bool whole = f->ReadAt(offset, t, 16) == 16;
    if (tail16) std::memcpy(tail16, t, 16);
    if (!whole) return false;
    offset += 16;
  }
  if (hasTail1) {
    BYTE t = 0;
    if (f->ReadAt(offset, &t, 1) != 1) return false;
    if (tail1) *tail1 = t;
  }
  return true;
}

// Greatest picture size a recording of fileLength bytes can hold: zlib cannot inflate one byte
// into more than about 1032, so a larger picture cannot come from the file.
inline int64_t QorMaxPictureBytes(int64_t fileLength) {
  return std::min<int64_t>(INT_MAX / 2, 1100 * fileLength + 65536);
}

// The picture geometry of a video stream: row stride imageBytes / height. False when the
// dimensions are not positive, the stride is below 3 bytes per pixel, or the picture is larger
// than the file can hold.
bool QorPictureGeometry(const VideoStreamInfo& video, int64_t fileLength, int* stride, int64_t* pictureBytes);
