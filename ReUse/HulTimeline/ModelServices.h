// What the project model needs of the subsystems around it, each behind a small interface:
// the clip decoders of the media layer and of the recording container, bitmap copies and
// thumbnails, the cursor-image conversions, the default parameter blocks of the video effects, the
// first motion and mask preset names, and the window messages. The editor installs the real
// implementations; the tests install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/base.h"

namespace Gdiplus {
class Bitmap;
}

// Records of the model that the services fill or read (ProjectRecords.h, AnnotationRecords.h,
// MediaProbe.h, PlayTrack.h).
struct SurveyRecord;
struct MediaProbe;
struct RecordingPlayData;

// Runtime objects that other subsystems define; the model only holds them.
struct MotionState;         // the motion of a picture-in-picture clip
struct CaptionMotionState;  // the text motion state of a caption
struct SurveyContent;       // the texts and answers of a quiz or survey item
struct ClipBinItem;         // a clip-bin entry
struct MediaLibItem;        // a media-library entry

// A GDI+ bitmap held by the model. Several records may hold the same picture (an image clip's
// frame and picture); it is deleted once, when the last holder lets it go.
using BitmapRef = std::shared_ptr<Gdiplus::Bitmap>;
// A GDI bitmap handle held by the model (a cursor effect's picture), deleted once.
using BitmapHandleRef = std::shared_ptr<HBITMAP__>;

// Takes ownership of a bitmap that a decoder or a drawing helper made with `new`.
BitmapRef AdoptBitmap(Gdiplus::Bitmap* bitmap);
BitmapHandleRef AdoptBitmapHandle(HBITMAP bitmap);

// How the model frees what it adopted. The GDI+ module deletes bitmaps, the GDI module deletes
// bitmap handles; until they are installed, nothing is freed.
struct ModelDeleters {
  void (*deleteBitmap)(Gdiplus::Bitmap*) = nullptr;
  void (*deleteBitmapHandle)(HBITMAP) = nullptr;
};
void SetModelDeleters(const ModelDeleters& deleters);

// The picture size that a clip's project recorded for the video stream the clip plays (the width
// and height of its stream-info block); 0 x 0 when it recorded none. A file may say that its
// pictures are turned to be shown (a display matrix: a phone stores an upright recording lying
// down); its pictures are then handed out turned, at the shown size, which is the size a clip
// records. A project saved before pictures were turned recorded the stored size instead: where
// that differs from the shown size, the clip's pictures are handed out as stored, so that the
// project shows, crops and turns them as it did when it was saved. A turn that keeps the size (a
// half turn, a mirror, a quarter turn of a square picture) cannot be told apart: such pictures are
// handed out turned.
struct RecordedPictureSize {
  int32_t width = 0, height = 0;
  // True when the size is the stored picture's and not the shown picture's.
  bool IsStoredNotShown(int storedWidth, int storedHeight, int shownWidth, int shownHeight) const {
    return width == storedWidth && height == storedHeight && (width != shownWidth || height != shownHeight);
  }
  bool operator==(const RecordedPictureSize&) const = default;
};

// The open decoder of a clip: a recording decoder for own recordings, a media reader for other
// files. Clips of one source on one track share one decoder; it is released when its last clip lets
// it go, and its destructor closes the file.
class ClipDecoder {
 public:
  virtual ~ClipDecoder() = default;
  // True for a recording decoder (the clip's source is an own recording).
  virtual bool IsRecording() const = 0;
  // Moves to a time in milliseconds of the source; -1 when no file is open.
  virtual int Seek(int64_t ms) = 0;
  // Decodes the next frame of the stream into a new bitmap that the caller owns; null at the end of
  // the stream or on an error.
  virtual Gdiplus::Bitmap* GetFrame(int streamIndex) = 0;
  // Closes the decoders of the open file; the object stays usable.
  virtual void Close() = 0;
  // What the play list takes from an open recording decoder: its stream information, frame
  // offset table, settings records, pictures and cursor track, shared with the decoder. Null for a
  // media reader.
  virtual std::shared_ptr<const RecordingPlayData> GetRecordingPlayData() const { return nullptr; }
};
using ClipDecoderRef = std::shared_ptr<ClipDecoder>;

class IModelServices {
 public:
  virtual ~IModelServices() = default;

  // A media reader initialised with an empty folder and opened on the path, for a clip that
  // recorded the picture size `recorded` (its pictures are then handed out as RecordedPictureSize
  // says). The object is made even when the file cannot be opened (it then yields no frames); null
  // only when no reader exists.
  virtual ClipDecoderRef CreateMediaReader(const CString& path, RecordedPictureSize recorded) = 0;
  // A recording decoder given the path and the temporary folder, prepared and opened.
  virtual ClipDecoderRef CreateRecordingDecoder(const CString& path, const CString& tempFolder) = 0;

  // A full-size copy of a bitmap, or null.
  virtual Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap* bitmap) = 0;
  // A reduction of the bitmap to width x height, or null.
  virtual Gdiplus::Bitmap* MakeThumbnail(Gdiplus::Bitmap* bitmap, int width, int height) = 0;

  // The PNG file bytes of a cursor picture, made through the folder's temporary files; false when
  // the picture cannot be converted.
  virtual bool EncodeCursorImage(HBITMAP bitmap, const CString& folder, std::vector<uint8_t>* png) = 0;
  // A new bitmap handle on a white background from PNG bytes, through the temporary image file;
  // null when the bytes are no image.
  virtual HBITMAP DecodeCursorImage(const uint8_t* png, size_t size, const CString& tempImagePath) = 0;

  // A new zeroed parameter block with the defaults of the effect id.
  virtual std::vector<uint8_t> CreateDefaultEffectParams(int effectId) = 0;

  // Entry 0 of the clip motion presets and of the mask list; empty when the list is empty.
  virtual CString FirstMotionName() = 0;
  virtual CString FirstMaskName() = 0;

  // ---- Media information ----
  // Opens the file in process and fills the probe: start and duration in ms, the container
  // format's short name, one entry per video and audio stream. False, with nothing filled, when the
  // file cannot be opened.
  virtual bool GetMediaInfo(const CString& path, MediaProbe* probe) = 0;
  // The same for the audio streams alone.
  virtual bool GetAudioInfo(const CString& path, MediaProbe* probe) = 0;
  // The stream information of an own recording; false when the file is no recording.
  virtual bool GetRecordingInfo(const CString& path, MediaProbe* probe) = 0;
  // The probe of GetMediaInfo taken from the report of the external tool, which runs with the
  // tool folder and the temporary folder.
  virtual bool GetMediaInfoByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                                  MediaProbe* probe) = 0;
  // Converts the file's audio to a temporary MP3 through the external tool and fills the probe's
  // start, duration and audio streams from the tool's report.
  virtual bool ConvertToMp3ByTool(const CString& path, const CString& toolFolder, const CString& tempFolder,
                                  MediaProbe* probe) = 0;

  // ---- Pictures ----
  // The picture of an image file as a new bitmap, or null.
  virtual Gdiplus::Bitmap* LoadImageFile(const CString& path) = 0;
  // The width and height of a bitmap; false for null.
  virtual bool GetImageSize(Gdiplus::Bitmap* bitmap, int* width, int* height) = 0;
  // Deletes imagePath, then has the external tool write the frame of the source at ms into it.
  virtual void ExtractFrameByTool(const CString& toolFolder, const CString& sourcePath, const CString& tempFolder,
                                  const CString& imagePath, int64_t ms) = 0;

  // ---- Quiz and survey data ----
  // Appends the quiz and survey items stored at the offset of the file; returns their count.
  virtual int LoadSurveyData(const CString& path, CArray<SurveyRecord>* list, int offset) = 0;
  // Rewrites the quiz and survey data file from the list; 1 when written.
  virtual int SaveSurveyData(const CString& path, const CArray<SurveyRecord>& list) = 0;
  // The file offset behind a recording's settings records, where quiz data may follow; -1 when the
  // file is no readable recording.
  virtual int GetRecordingEndOffset(const CString& path) = 0;
};

// The services that do nothing: no decoders, no images, empty parameter blocks.
class NullModelServices : public IModelServices {
 public:
  ClipDecoderRef CreateMediaReader(const CString&, RecordedPictureSize) override { return nullptr; }
  ClipDecoderRef CreateRecordingDecoder(const CString&, const CString&) override { return nullptr; }
  Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap*) override { return nullptr; }
  Gdiplus::Bitmap* MakeThumbnail(Gdiplus::Bitmap*, int, int) override { return nullptr; }
  bool EncodeCursorImage(HBITMAP, const CString&, std::vector<uint8_t>*) override { return false; }
  HBITMAP DecodeCursorImage(const uint8_t*, size_t, const CString&) override { return nullptr; }
  std::vector<uint8_t> CreateDefaultEffectParams(int) override { return {}; }
  CString FirstMotionName() override { return CString(); }
  CString FirstMaskName() override { return CString(); }
  bool GetMediaInfo(const CString&, MediaProbe*) override { return false; }
  bool GetAudioInfo(const CString&, MediaProbe*) override { return false; }
  bool GetRecordingInfo(const CString&, MediaProbe*) override { return false; }
  bool GetMediaInfoByTool(const CString&, const CString&, const CString&, MediaProbe*) override { return false; }
  bool ConvertToMp3ByTool(const CString&, const CString&, const CString&, MediaProbe*) override { return false; }
  Gdiplus::Bitmap* LoadImageFile(const CString&) override { return nullptr; }
  bool GetImageSize(Gdiplus::Bitmap*, int*, int*) override { return false; }
  void ExtractFrameByTool(const CString&, const CString&, const CString&, const CString&, int64_t) override {}
  int LoadSurveyData(const CString&, CArray<SurveyRecord>*, int) override { return 0; }
  int SaveSurveyData(const CString&, const CArray<SurveyRecord>&) override { return 0; }
  int GetRecordingEndOffset(const CString&) override { return -1; }
};

// One frame of an open decoder at a time of its source: seeks there and decodes the next frame of
// the stream into a new bitmap that the caller owns; null without a decoder or a frame.
Gdiplus::Bitmap* GetDecoderFrameAtTime(ClipDecoder* decoder, int streamIndex, int64_t ms);
// One frame of a file at a time of its source, through the given decoder or, without one, through
// a decoder made for the call (a recording decoder with the temporary folder for own recordings,
// a media reader for a clip that recorded the picture size `recorded` otherwise) and released
// after it.
Gdiplus::Bitmap* GetFrameAtTime(IModelServices* services, const CString& path, ClipDecoder* decoder, int streamIndex,
                                int64_t ms, const CString& tempFolder, RecordedPictureSize recorded);

// How the model sends a window message synchronously (the window layer's SendMessage).
using MessageSender = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// The sender every new project manager starts with; the window layer installs SendMessage here.
void SetDefaultMessageSender(MessageSender sender);
MessageSender GetDefaultMessageSender();
