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

// Runtime objects that other subsystems define; the model only holds them.
struct MotionState;          // the motion of a picture-in-picture clip
struct CaptionMotionState;   // the text motion state of a caption
struct SurveyContent;        // the texts and answers of a quiz or survey item
struct ClipBinItem;          // a clip-bin entry
struct MediaLibItem;         // a media-library entry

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
};
using ClipDecoderRef = std::shared_ptr<ClipDecoder>;

class IModelServices {
 public:
  virtual ~IModelServices() = default;

  // A media reader initialised with an empty folder and opened on the path. The object is made even
  // when the file cannot be opened (it then yields no frames); null only when no reader exists.
  virtual ClipDecoderRef CreateMediaReader(const CString& path) = 0;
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
};

// The services that do nothing: no decoders, no images, empty parameter blocks.
class NullModelServices : public IModelServices {
 public:
  ClipDecoderRef CreateMediaReader(const CString&) override { return nullptr; }
  ClipDecoderRef CreateRecordingDecoder(const CString&, const CString&) override { return nullptr; }
  Gdiplus::Bitmap* CloneBitmap(Gdiplus::Bitmap*) override { return nullptr; }
  Gdiplus::Bitmap* MakeThumbnail(Gdiplus::Bitmap*, int, int) override { return nullptr; }
  bool EncodeCursorImage(HBITMAP, const CString&, std::vector<uint8_t>*) override { return false; }
  HBITMAP DecodeCursorImage(const uint8_t*, size_t, const CString&) override { return nullptr; }
  std::vector<uint8_t> CreateDefaultEffectParams(int) override { return {}; }
  CString FirstMotionName() override { return CString(); }
  CString FirstMaskName() override { return CString(); }
};

// How the model sends a window message synchronously (the window layer's SendMessage).
using MessageSender = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// The sender every new project manager starts with; the window layer installs SendMessage here.
void SetDefaultMessageSender(MessageSender sender);
MessageSender GetDefaultMessageSender();

// A new GUID text: 36 upper-case hexadecimal characters in groups 8-4-4-4-12, no braces.
CString NewGuidText();
