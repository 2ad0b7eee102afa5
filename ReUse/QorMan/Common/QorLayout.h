// Internal helpers of the record-file library: files at byte offsets, the head of a recording
// with the file's length, and the checks that keep every offset and size read from a file inside
// that file.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "ReUse/FileManager.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "platform/base/LittleEndian.h"

// ---- Files: platform handles opened through the foundation's file manager ----

// A handle the library opened itself, closed at the end of its scope (or by reset); null when the
// open failed. It stands wherever a handle is asked for.
class QorFile {
 public:
  QorFile() = default;
  explicit QorFile(HANDLE h) : h_(h) {}
  ~QorFile() { reset(); }
  QorFile(QorFile&& o) noexcept : h_(o.release()) {}
  QorFile& operator=(QorFile&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = o.release();
    }
    return *this;
  }
  QorFile(const QorFile&) = delete;
  QorFile& operator=(const QorFile&) = delete;

  operator HANDLE() const { return h_; }
  HANDLE get() const { return h_; }
  HANDLE release() {
    HANDLE h = h_;
    h_ = nullptr;
    return h;
  }
  void reset() {
    if (h_) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// An existing file for reading (null when missing).
inline QorFile QorOpenRead(const CString& path) { return QorFile(CFileManager::OpenFileForRead(path, 0)); }
// For reading and writing, created when missing, never cut.
inline QorFile QorOpenWrite(const CString& path) { return QorFile(CFileManager::OpenFileForWrite(path, 0)); }
// A new empty file (an existing one is emptied) for reading and writing.
QorFile QorCreateFile(const CString& path);

// The file's size (0 for a null handle).
int64_t QorFileSize(HANDLE file);
// The size of the file at path as 64 bits; 0 when it is missing.
int64_t QorPathSize(const CString& path);
// Reads up to size bytes at offset; returns the bytes read (0 at or past the end, or on error).
int64_t QorReadAt(HANDLE file, int64_t offset, void* buffer, int64_t size);
// Writes size bytes at offset (-1: the end); true when every byte was written.
bool QorWriteAt(HANDLE file, int64_t offset, const void* buffer, int64_t size);
// Cuts or extends the file to size bytes.
bool QorSetFileSize(HANDLE file, int64_t size);
// The bytes [offset, offset + size) that exist.
std::vector<BYTE> QorReadRange(HANDLE file, int64_t offset, int64_t size);
// Copies length bytes (-1: to the source's end) from the source offset to the destination offset
// (-1: its end) in 20 MB chunks, stopping at the first short read. The bytes copied, or -1 when a write fails.
int64_t QorCopyRange(HANDLE dest, int64_t destOffset, HANDLE source, int64_t sourceOffset, int64_t length);
// Appends size bytes to the file at path (made when missing); true when every byte was written.
bool QorAppendToFile(const CString& path, const void* buffer, int64_t size);
// Deletes the file when it exists.
inline void QorDeleteFile(const CString& path) {
  if (!path.IsEmpty() && CFileManager::FileExists(path)) DeleteFileA(path);
}
// Rewrites a file through a temporary file beside it: build receives the old file and the new
// (empty) one and writes the new contents; when it returns true the new file is renamed over the
// old one. false leaves the old file as it was.
bool QorRewriteFile(const CString& path, const std::function<bool(HANDLE source, HANDLE dest)>& build);
// The running program's work folder (CWorkFolder::Current).
CString QorProgramTempFolder();

// ---- The head of a recording ----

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
inline bool QorReadInt(HANDLE f, int64_t offset, int32_t* value) {
  BYTE b[4];
  if (QorReadAt(f, offset, b, 4) != 4) return false;
  *value = ReadLE32(b);
  return true;
}

inline bool QorWriteInt(HANDLE f, int64_t offset, int32_t value) {
  BYTE b[4];
  WriteLE32(b, value);
  return QorWriteAt(f, offset, b, 4);
}

// Reads a stored record at offset through f; the rest stays zero on a short read. Returns the
// bytes read.
template <QorStoredRecord T>
inline int64_t QorReadRecordAt(HANDLE f, int64_t offset, T* out) {
  BYTE b[sizeof(T)] = {};
  const int64_t n = QorReadAt(f, offset, b, sizeof(T));
  QorReadRecord(b, out);
  return n;
}

template <QorStoredRecord T>
inline bool QorWriteRecordAt(HANDLE f, int64_t offset, const T& record) {
  BYTE b[sizeof(T)];
  QorWriteRecord(record, b);
  return QorWriteAt(f, offset, b, sizeof(T));
}

// Reads the tails of an image block at offset: 16 bytes when hasTail16, then 1 byte when
// hasTail1 (each into its target when not null). false on a short read.
inline bool QorReadBlockTails(HANDLE f, int64_t offset, int hasTail16, int hasTail1, BYTE tail16[16], BYTE* tail1) {
  if (hasTail16) {
    BYTE t[16] = {};
    const bool whole = QorReadAt(f, offset, t, 16) == 16;
    if (tail16) std::memcpy(tail16, t, 16);
    if (!whole) return false;
    offset += 16;
  }
  if (hasTail1) {
    BYTE t = 0;
    if (QorReadAt(f, offset, &t, 1) != 1) return false;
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
