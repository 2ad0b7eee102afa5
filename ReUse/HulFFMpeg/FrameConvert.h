// Conversions between decoded FFmpeg pictures and the 32-bit pictures of the editor: a decoded
// frame (of any pixel format the decoder gives) becomes a GDI+ bitmap or a GDI bitmap handle, and
// a 32-bit BGRA picture becomes a planar YUV 4:2:0 picture for an encoder. A decoded frame is read
// in the colours it declares (PictureColours.h), an encoder's picture made in the colours it is
// tagged with. Every conversion scales bilinearly and reads and writes only inside the buffers it
// is given.
#pragma once

#include <cstdint>

#include "ReUse/HulFFMpeg/PictureColours.h"
#include "ReUse/HulFFMpeg/PictureTurn.h"
#include "platform/base/base.h"
#include "platform/gdi/WinGdi.h"

extern "C" {
struct AVStream;
struct AVOutputFormat;
}

namespace Gdiplus {
class Bitmap;
}

// A scaling context kept between conversions of pictures of one size, format and colours (a
// reader's frames, a writer's frames); made again when any of them changes. A context let go (by
// Reset, a change of size or the cache's end) is kept in a small process-wide pool, so the next
// cache that converts the same sizes and formats (the reader of the next file of a list of
// thumbnails) takes it instead of building one anew.
class CScaleCache {
 public:
  CScaleCache() = default;
  ~CScaleCache();
  CScaleCache(const CScaleCache&) = delete;
  CScaleCache& operator=(const CScaleCache&) = delete;
  // The context for the conversion, or null when it cannot be made. It reads the source and
  // writes the destination in the colours given (see SetScalerColours).
  SwsContext* Get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat,
                  const PictureColours& srcColours = {}, const PictureColours& dstColours = {});
  void Reset();
  // How many threads a conversion through this cache shares its rows among (1 by default); the
  // pictures are the same with any number. Takes effect with the next context made; a context
  // with threads is freed when let go rather than pooled.
  void SetThreads(int threads) { m_threads = threads > 1 ? threads : 1; }
  int Threads() const { return m_threads; }

 private:
  SwsContext* m_ctx = nullptr;
  int m_threads = 1;
  // srcW, srcH, srcFormat, dstW, dstH, dstFormat, threads, and the matrix and range of the source
  // and of the destination, of m_ctx
  int m_key[11] = {};
};

// The turn of the stream's pictures that its display matrix names; none without one.
PictureTurn StreamPictureTurn(const AVStream* stream);
// The turn that the display matrix a frame carries names, else the turn of the photo orientation
// entry a decoder gave among the frame's facts; none without either.
PictureTurn FramePictureTurn(const AVFrame* frame);
// How a decoded picture of a stream is shown: as the stream's display matrix says (a phone's
// recording), else as the frame itself says (a photo, whose decoder hands its orientation over
// with the picture).
inline PictureTurn ShownTurn(const PictureTurn& streamTurn, const AVFrame* frame) {
  return streamTurn.IsNone() ? FramePictureTurn(frame) : streamTurn;
}

// The decoded frame as a new 32-bit bitmap (PixelFormat32bppARGB, opaque) of its size that the
// caller deletes, turned as `turn` says (a quarter turn gives it the frame's height as its width).
// 0, or -2 with no bitmap when the frame holds no picture, its format cannot be converted, or
// memory runs out. The frame is not changed. `cache` (may be null) keeps the scaling context for
// the next call.
int FrameToBitmap(AVFrame* frame, Gdiplus::Bitmap** out, CScaleCache* cache = nullptr, const PictureTurn& turn = {});
// The same, scaled to `width` x `height` (bilinear, the size of the turned picture) in one pass
// from the decoded planes; a size of 0 or less is the turned frame's own.
int FrameToSizedBitmap(AVFrame* frame, int width, int height, Gdiplus::Bitmap** out, CScaleCache* cache,
                       const PictureTurn& turn = {});
// True when the frame converted to 32 bits (as FrameToBitmap converts it) has zero blue, green
// and red in every pixel, as IsBlackBitmap would tell of that bitmap; false also for a frame that
// cannot be converted. Frames with a bright luma sample are told apart without converting them;
// `cache` (may be null) keeps the scaling context of the conversion of the others.
bool IsBlackFrame(AVFrame* frame, CScaleCache* cache);
// The decoded frame, turned, as a new 32-bit GDI bitmap that the caller deletes with DeleteObject;
// 0 or -2.
int FrameToHBitmap(AVFrame* frame, HBITMAP* out, const PictureTurn& turn = {});
// Converts a 32-bit BGRA picture (top row first, `stride` bytes a row) into the planes of a
// `*dstW` x `*dstH` YUV 4:2:0 picture. Returns the rows written, -1 for a null source or bad
// sizes, -2 when the conversion cannot be made.
int BgraToFrame(const uint8_t* src, int width, int height, int stride, uint8_t* dst[3], const int* dstW,
                const int* dstH, const int dstStride[3], void* unused = nullptr, CScaleCache* cache = nullptr);
// Converts a 32-bit BGRA picture into the planes of a `dstW` x `dstH` picture of any pixel format
// the scaler can write, in the colours `dstColours` (unspecified: BT.601, the format's own range).
// Rows written, -1 for bad arguments, -2 when the conversion cannot be made.
int BgraToPicture(const uint8_t* src, int width, int height, int stride, int dstFormat, uint8_t* const dst[4], int dstW,
                  int dstH, const int dstStride[4], CScaleCache* cache, const PictureColours& dstColours = {});
// True when a file of the container `container` (null: an elementary stream, the encoder's packets
// alone) whose pictures the encoder `codecId` writes tells players the matrix of its Y'CbCr: the
// encoder writes it into its stream (H.264's video usability information, MPEG-2's sequence display
// extension), or the container keeps it beside the stream (the colour box of MP4 and QuickTime
// files, Matroska's colour element). MPEG-1, MPEG-4 part 2, H.263 and Sorenson's, and the Windows
// Media encoders write none, nor do AVI, ASF, FLV, MPEG program streams or 3GP files; such a file
// is read in BT.601 (our reader and the FFmpeg libraries read it so). Motion JPEG is BT.601 by its
// own definition, whatever its container says.
bool ExportTellsMatrix(int codecId, const AVOutputFormat* container);
// Gives an encoder, before it opens, the colours in which the export encodes its pictures, for its
// codec, size and pixel format and the container it writes into (null: none); the encoder and the
// container write them into the file where it can carry them, so that players show the pictures as
// the editor composed them. Pictures of high definition (more than 576 rows, or 1280 columns and
// more) take BT.709 (matrix, primaries and transfer) where the file says so (ExportTellsMatrix);
// every other picture takes BT.601, tagged SMPTE 170M, as players read a file that says nothing.
// Motion JPEG takes BT.601 at full range; the JPEG pixel formats full range, the others limited.
// An encoder of RGB, grey or palette pictures is left as it is.
void SetExportColours(AVCodecContext* encoder, const AVOutputFormat* container);
// The colours an encoder encodes in, given to a picture it is handed (its Y'CbCr is made in them).
void TakeEncoderColours(AVFrame* picture, const AVCodecContext* encoder);
// The bitmap as a packed DIB in global memory (see CGdiDrawing::BitmapToDib); returns 1.
int HBitmapToDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, BYTE** dib, HGLOBAL* handle);
// Scales planar YUV 4:2:0 planes into a `*dstW` x `*dstH` BGRA picture in dst[0]; 0, -1 for bad
// arguments, -2 when the conversion cannot be made.
int ScaleFrameToBgra(uint8_t* const src[3], int srcW, int srcH, const int srcStride[3], uint8_t* dst[3],
                     const int* dstW, const int* dstH, const int dstStride[3]);
// True when every pixel of the 32-bit bitmap has zero blue, green and red.
bool IsBlackBitmap(Gdiplus::Bitmap* bitmap);
