// CQorDecoder: opens one recording of the system's own container and delivers its frames one at a
// time, with the recording's settings section (window settings with its picture, text overlay with
// its graphic, time-stamp settings) and cursor track read for the overlay drawing.
//
// Owners: set path (and key for an enciphered head), PrepareOpen, Open, then Seek and GetFrame
// per picture, and Close. The key frame of the last decoding is kept, so frames that share it
// (sequential playback) inflate it once. The pictures and cursor images are held shared, so a play
// list may keep them after the decoder lets them go.
#pragma once

#include <memory>
#include <vector>

#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorOverlay.h"
#include "platform/gdi/gdi.h"

// A cursor effect of cursor section A with its own image as a bitmap (null when it has none).
struct QorCursorEffect {
  RecordingCursorRecord record = QorZeroRecord<RecordingCursorRecord>();
  QorBitmapHandle image;
};

class CQorDecoder {
 public:
  CQorDecoder();
  virtual ~CQorDecoder();
  CQorDecoder(const CQorDecoder&) = delete;
  CQorDecoder& operator=(const CQorDecoder&) = delete;

  // Forgets the previous recording.
  void PrepareOpen();
  // Reads the head and the sections. 1 when the head was read, 0 when the file holds none (the
  // frame count is then 0 and every Seek and GetFrame fails).
  int Open();
  // Sets the current frame: position is a frame number when byFrame is not 0, else milliseconds.
  // 0 when the frame exists, else -1.
  int Seek(int64_t position, int byFrame);
  // Decodes the current frame (the current frame is not advanced) into *out (null when nothing
  // decoded). 0, or -1 when the current frame does not exist (*out untouched).
  int GetFrame(int unused1, std::unique_ptr<QorPicture>* out, int unused2);
  // The same as a new 24-bit GDI+ bitmap that the caller deletes.
  int GetFrame(int unused1, Gdiplus::Bitmap** out, int unused2);
  // GetFrame as a bitmap (null when nothing decoded); the caller deletes it.
  int GetFrameHBitmap(int unused1, HBITMAP* out, int unused2);
  // PCM (interleaved 16-bit, the stream's own format) of audio stream streamIndex (counted with
  // the video streams first) from audioPosition for lengthMs. The result of the decoding, or -1.
  int ReadAudio(int streamIndex, int lengthMs, BYTE** pcm, int* pcmBytes, int64_t* durationMs);
  void Close();

  // Set by the owner.
  CString path;
  CString tempFolder;
  CString key;            // key text of an enciphered head
  CString streamOnePath;  // receives the data of audio stream 1 when set
  int startOffset = 0;

  // Read by Open.
  RecordingHeader header = QorZeroRecord<RecordingHeader>();
  VideoStreamInfo video = QorZeroRecord<VideoStreamInfo>();
  AudioStreamInfo audioInfo = QorZeroRecord<AudioStreamInfo>();
  AudioStreamInfo audioInfo2 = QorZeroRecord<AudioStreamInfo>();
  int dataStart = 0;
  int audioChannels = 0, audioWord = 0, audioRate = 0;
  int audioOffset = 0, audioSize = 0;
  int64_t audioPosition = 0;
  RecordingWindowSettings windowSettings = QorZeroRecord<RecordingWindowSettings>();
  QorGdiplusBitmap windowPicture;  // null when the recording stores none or it is no picture
  RecordingTextOverlay textOverlay = QorZeroRecord<RecordingTextOverlay>();
  QorGdiplusBitmap overlayGraphic;  // likewise
  TimestampOverlaySettings stamp = QorZeroRecord<TimestampOverlaySettings>();
  // The cursor images of sections A and B; an image that is no picture is left out.
  CArray<QorBitmapHandle> cursorImagesA;
  CArray<QorBitmapHandle> cursorImagesB;
  CArray<QorCursorEffect> cursorRecords;
  QorCursorEffect currentCursor;
  // The tails of the last frame decoded (cursor position and image index).
  int32_t lastTail16[4] = {};
  BYTE lastTail1 = 0;

  uint32_t GetCurrentFrame() const { return currentFrame_; }
  int GetFrameCount() const { return static_cast<int>(frameTable_.size()); }
  // The frame offset table (relative to dataStart).
  const std::vector<int32_t>& GetFrameTable() const { return frameTable_; }

 private:
  void ReleaseBuffers();
  void ClearCursorTrack();
  void SelectCursorRecord(int64_t timeMs);
  void DrawOverlays(QorPicture* picture);

  uint32_t currentFrame_ = 0;
  HANDLE file_ = nullptr;
  std::vector<int32_t> frameTable_;
  QorKeyFrameCache cache_;
};
