#include "ReUse/HulFFMpeg/FrameConvert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "ReUse/GdiDrawing.h"
#include "ReUse/HulFFMpeg/DLLManager.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The scaler's vector code converts rows in groups of pixels and may touch bytes behind the last
// pixel of a row; pictures whose rows are not a whole number of such groups go through a padded
// scratch buffer.
constexpr int kRowAlign = 64;
constexpr int kPadBytes = 256;

bool AlignedRows(int width) { return (static_cast<int64_t>(width) * 4) % kRowAlign == 0; }

// An owned buffer of rows with padded stride.
struct Scratch {
  uint8_t* data = nullptr;
  int stride = 0;
  ~Scratch() { FFCALL(av_free)(data); }
  bool Alloc(int width, int height) {
    stride = FFALIGN(width * 4, kRowAlign);
    data = static_cast<uint8_t*>(FFCALL(av_malloc)(static_cast<size_t>(stride) * height + kPadBytes));
    return data != nullptr;
  }
};

// The scaler's colour functions through the media layer's lookup.
ScalerColourCalls LayerScalerColourCalls() {
  return {FFCALL(sws_getColorspaceDetails), FFCALL(sws_setColorspaceDetails), FFCALL(sws_getCoefficients)};
}

bool UsableFrame(const AVFrame* frame) {
  return frame && frame->data[0] && frame->width > 0 && frame->height > 0 && frame->format >= 0 &&
         FFCALL(sws_isSupportedInput)(static_cast<AVPixelFormat>(frame->format));
}

// Converts the frame into w x h BGRA rows at `dst` (stride `dstStride`), read in the colours it declares.
bool ScaleToBgra(AVFrame* frame, int w, int h, uint8_t* dst, int dstStride, CScaleCache* cache) {
  CScaleCache local;
  CScaleCache* c = cache ? cache : &local;
  SwsContext* ctx = c->Get(frame->width, frame->height, frame->format, w, h, AV_PIX_FMT_BGRA, DeclaredColours(frame));
  if (!ctx) return false;
  uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
  int strides[4] = {dstStride, 0, 0, 0};
  int rows = FFCALL(sws_scale)(ctx, frame->data, frame->linesize, 0, frame->height, planes, strides);
  return rows == h;
}

// Scaling contexts let go by their caches, for the next cache that converts the same sizes and
// formats; the oldest is freed when the pool is full. Never destroyed: the contexts stay reachable
// until the process ends.
constexpr int kKeySize = 11;
constexpr int kKeyThreads = 6;  // where the key holds the number of threads
struct PooledScaler {
  int key[kKeySize];
  SwsContext* ctx;
};
constexpr size_t kPooledScalers = 8;
std::mutex& PoolLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}
std::vector<PooledScaler>& Pool() {
  static auto* pool = new std::vector<PooledScaler>;
  return *pool;
}

SwsContext* TakePooledScaler(const int key[kKeySize]) {
  std::lock_guard<std::mutex> hold(PoolLock());
  auto& pool = Pool();
  for (auto it = pool.end(); it != pool.begin();) {
    --it;
    if (std::equal(key, key + kKeySize, it->key)) {
      SwsContext* ctx = it->ctx;
      pool.erase(it);
      return ctx;
    }
  }
  return nullptr;
}

void GivePooledScaler(const int key[kKeySize], SwsContext* ctx) {
  SwsContext* dropped = nullptr;
  {
    std::lock_guard<std::mutex> hold(PoolLock());
    auto& pool = Pool();
    if (pool.size() >= kPooledScalers) {
      dropped = pool.front().ctx;
      pool.erase(pool.begin());
    }
    PooledScaler entry{};
    std::copy(key, key + kKeySize, entry.key);
    entry.ctx = ctx;
    pool.push_back(entry);
  }
  if (dropped) FFCALL(sws_freeContext)(dropped);
}

// Luma at or above this level (8-bit, in either range) makes a pixel that is not black in any
// Y'CbCr matrix: red rises with Cr and blue with Cb while green falls with both, so red and blue
// both at zero leave green above the luma's own level, well past the conversion's rounding.
constexpr uint8_t kBrightLuma = 32;

// True when the frame is a Y'CbCr (or grey) picture with 8-bit luma samples one byte apart in its
// first plane and one of them is bright: its conversion to 32 bits is then not black.
bool HasBrightLuma(const AVFrame* frame) {
  const AVPixFmtDescriptor* d = FFCALL(av_pix_fmt_desc_get)(static_cast<AVPixelFormat>(frame->format));
  if (!d || d->nb_components < 1 ||
      (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                   AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER)))
    return false;
  const AVComponentDescriptor& luma = d->comp[0];
  if (luma.plane != 0 || luma.depth != 8 || luma.step != 1 || luma.offset != 0 || luma.shift != 0) return false;
  if (!frame->data[0] || frame->linesize[0] < frame->width) return false;
  for (int y = 0; y < frame->height; y++) {
    const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
    for (int x = 0; x < frame->width; x++)
      if (row[x] >= kBrightLuma) return true;
  }
  return false;
}

bool BlackRows(const uint8_t* rows, int stride, int w, int h) {
  for (int y = 0; y < h; y++) {
    const uint8_t* row = rows + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; x++) {
      uint32_t px;
      memcpy(&px, row + 4 * x, 4);
      if (px & 0x00FFFFFFu) return false;
    }
  }
  return true;
}

// A new 32-bit bitmap (PixelFormat32bppARGB) whose pixels are left unset, for a conversion that
// writes every one of them: a picture's worth of clearing per frame is not repeated in vain.
class UnsetBitmap final : public Gdiplus::Bitmap {
 public:
  static Gdiplus::Bitmap* New(int width, int height) {
    auto store = Gdiplus::detail::NewStore(width, height, Gdiplus::PixelFormat32bppARGB, /*clear=*/false);
    return store ? new (std::nothrow) UnsetBitmap(std::move(store)) : nullptr;
  }

 private:
  explicit UnsetBitmap(std::unique_ptr<Gdiplus::detail::PixelStore> store) : Bitmap(std::move(store)) {}
};

void CopyRows(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int rowBytes, int rows) {
  for (int y = 0; y < rows; y++)
    memcpy(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride, rowBytes);
}

// Fills the padding after each row with copies of its last pixel. Sharing out chroma, the scaler
// pairs each pixel with its right neighbour, and the last pixel of an odd row with the one after the
// row: that must be the edge again, not whatever the memory held before (which made the colour of
// the last column differ from one conversion to the next).
void ExtendRows(uint8_t* rows, int stride, int width, int height) {
  for (int y = 0; y < height; y++) {
    uint8_t* row = rows + static_cast<size_t>(y) * stride;
    const uint8_t* last = row + (width - 1) * 4;
    const int padEnd = y + 1 < height ? stride : stride + kPadBytes;
    for (int x = width * 4; x + 4 <= padEnd; x += 4) memcpy(row + x, last, 4);
  }
}

void KeepBuffer(void*, uint8_t*) {}

// Converts the BGRA rows into the planes through a context made with threads: the scaler shares
// the rows among them only when it is handed whole frames. The frames wrap the caller's memory
// through references that free nothing. Rows written, or -2.
int ScaleOnThreads(SwsContext* ctx, const uint8_t* rows, int rowStride, int width, int height, int dstFormat,
                   uint8_t* const dst[4], int dstW, int dstH, const int dstStride[4]) {
  AVFrame* in = FFCALL(av_frame_alloc)();
  AVFrame* out = FFCALL(av_frame_alloc)();
  int result = -2;
  if (in && out) {
    in->format = AV_PIX_FMT_BGRA;
    in->width = width;
    in->height = height;
    in->data[0] = const_cast<uint8_t*>(rows);
    in->linesize[0] = rowStride;
    out->format = dstFormat;
    out->width = dstW;
    out->height = dstH;
    for (int i = 0; i < 4; ++i) {
      out->data[i] = dst[i];
      out->linesize[i] = dst[i] ? dstStride[i] : 0;
    }
    // Both frames counted as references to memory given (a source without one would be copied
    // whole first).
    in->buf[0] = FFCALL(av_buffer_create)(const_cast<uint8_t*>(rows), 1, &KeepBuffer, nullptr, 0);
    out->buf[0] = FFCALL(av_buffer_create)(dst[0], 1, &KeepBuffer, nullptr, 0);
    if (in->buf[0] && out->buf[0] && FFCALL(sws_scale_frame)(ctx, out, in) >= 0 && out->data[0] == dst[0])
      result = dstH;
  }
  FFCALL(av_frame_free)(&in);
  FFCALL(av_frame_free)(&out);
  return result;
}

}  // namespace

CScaleCache::~CScaleCache() { Reset(); }

void CScaleCache::Reset() {
  // A context with threads of its own is not kept: its threads would wait idle in the pool.
  if (m_ctx && m_key[kKeyThreads] > 1)
    FFCALL(sws_freeContext)(m_ctx);
  else if (m_ctx)
    GivePooledScaler(m_key, m_ctx);
  m_ctx = nullptr;
}

SwsContext* CScaleCache::Get(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat,
                             const PictureColours& srcColours, const PictureColours& dstColours) {
  if (!FFmpegBound() || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return nullptr;
  const int key[kKeySize] = {srcW,
                             srcH,
                             srcFormat,
                             dstW,
                             dstH,
                             dstFormat,
                             m_threads,
                             srcColours.matrix,
                             srcColours.range,
                             dstColours.matrix,
                             dstColours.range};
  static_assert(sizeof key == sizeof m_key);
  if (m_ctx && std::equal(key, key + kKeySize, m_key)) return m_ctx;
  Reset();
  m_ctx = TakePooledScaler(key);
  const bool made = !m_ctx;
  if (!m_ctx && m_threads > 1) {
    // A context whose conversions share the rows among threads: each thread writes rows of its own
    // from the whole source, so the rows are those of a conversion on one thread.
    m_ctx = FFCALL(sws_alloc_context)();
    const struct {
      const char* name;
      int64_t value;
    } options[] = {{"srcw", srcW},
                   {"srch", srcH},
                   {"src_format", srcFormat},
                   {"dstw", dstW},
                   {"dsth", dstH},
                   {"dst_format", dstFormat},
                   {"sws_flags", SWS_BILINEAR},
                   {"threads", m_threads}};
    bool set = m_ctx != nullptr;
    for (const auto& o : options) set = set && FFCALL(av_opt_set_int)(m_ctx, o.name, o.value, 0) >= 0;
    if (!set || FFCALL(sws_init_context)(m_ctx, nullptr, nullptr) < 0) {
      FFCALL(sws_freeContext)(m_ctx);
      m_ctx = nullptr;
    }
  }
  if (!m_ctx)
    m_ctx = FFCALL(sws_getContext)(srcW, srcH, static_cast<AVPixelFormat>(srcFormat), dstW, dstH,
                                   static_cast<AVPixelFormat>(dstFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
  // A context made here is given the colours (a pooled one has them already).
  if (made && m_ctx && !SetScalerColours(m_ctx, srcColours, dstColours, LayerScalerColourCalls())) {
    FFCALL(sws_freeContext)(m_ctx);
    m_ctx = nullptr;
  }
  if (m_ctx) std::copy(key, key + kKeySize, m_key);
  return m_ctx;
}

namespace {

// The turn of a display matrix of `size` bytes (nine 32-bit values); none for a short one.
PictureTurn TurnOfMatrixBytes(const uint8_t* data, size_t size) {
  if (!data || size < 9 * sizeof(int32_t)) return {};
  int32_t matrix[9];
  std::memcpy(matrix, data, sizeof matrix);
  return PictureTurnOfMatrix(matrix, FFCALL(av_display_rotation_get)(matrix));
}

}  // namespace

PictureTurn StreamPictureTurn(const AVStream* stream) {
  if (!stream || !FFmpegBound()) return {};
  size_t size = 0;
  const uint8_t* data = FFCALL(av_stream_get_side_data)(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  return TurnOfMatrixBytes(data, size);
}

PictureTurn FramePictureTurn(const AVFrame* frame) {
  if (!frame || !FFmpegBound()) return {};
  const AVFrameSideData* side = FFCALL(av_frame_get_side_data)(frame, AV_FRAME_DATA_DISPLAYMATRIX);
  if (side) return TurnOfMatrixBytes(side->data, side->size);
  // Decoders that read a photo's EXIF block without making a display matrix of its orientation
  // entry (WebP's) give the entry among the frame's facts, as its number.
  const AVDictionaryEntry* entry = FFCALL(av_dict_get)(frame->metadata, "Orientation", nullptr, 0);
  if (!entry || !entry->value) return {};
  const char* text = entry->value;
  while (*text == ' ') ++text;
  return text[0] >= '1' && text[0] <= '8' && text[1] == '\0' ? PictureTurnOfOrientation(text[0] - '0') : PictureTurn{};
}

int FrameToBitmap(AVFrame* frame, Gdiplus::Bitmap** out, CScaleCache* cache, const PictureTurn& turn) {
  return FrameToSizedBitmap(frame, 0, 0, out, cache, turn);
}

bool IsBlackFrame(AVFrame* frame, CScaleCache* cache) {
  if (!FFmpegBound() || !UsableFrame(frame)) return false;
  if (HasBrightLuma(frame)) return false;
  Scratch scratch;
  if (!scratch.Alloc(frame->width, frame->height) ||
      !ScaleToBgra(frame, frame->width, frame->height, scratch.data, scratch.stride, cache))
    return false;
  return BlackRows(scratch.data, scratch.stride, frame->width, frame->height);
}

int FrameToSizedBitmap(AVFrame* frame, int width, int height, Gdiplus::Bitmap** out, CScaleCache* cache,
                       const PictureTurn& turn) {
  if (!out) return -2;
  *out = nullptr;
  if (!FFmpegBound() || !UsableFrame(frame)) return -2;
  const int w = width > 0 ? width : turn.ShownWidth(frame->width, frame->height);
  const int h = height > 0 ? height : turn.ShownHeight(frame->width, frame->height);
  // Every row of the bitmap is written whole below (its stride is its width's bytes).
  std::unique_ptr<Gdiplus::Bitmap> bitmap(UnsetBitmap::New(w, h));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) {
    fprintf(stderr, "Could not allocate destination image\n");
    return -2;
  }
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return -2;
  bool ok;
  if (!turn.IsNone()) {
    // Converted at the stored picture's proportions, then turned into the bitmap.
    const int sw = turn.SwapsSides() ? h : w, sh = turn.SwapsSides() ? w : h;
    Scratch scratch;
    ok = scratch.Alloc(sw, sh) && ScaleToBgra(frame, sw, sh, scratch.data, scratch.stride, cache);
    if (ok) TurnPixels(scratch.data, scratch.stride, sw, sh, turn, static_cast<uint8_t*>(data.Scan0), data.Stride);
  } else if (AlignedRows(w) && data.Stride == w * 4) {
    ok = ScaleToBgra(frame, w, h, static_cast<uint8_t*>(data.Scan0), data.Stride, cache);
  } else {
    Scratch scratch;
    ok = scratch.Alloc(w, h) && ScaleToBgra(frame, w, h, scratch.data, scratch.stride, cache);
    if (ok) CopyRows(scratch.data, scratch.stride, static_cast<uint8_t*>(data.Scan0), data.Stride, w * 4, h);
  }
  bitmap->UnlockBits(&data);
  if (!ok) return -2;
  *out = bitmap.release();
  return 0;
}

int FrameToHBitmap(AVFrame* frame, HBITMAP* out, const PictureTurn& turn) {
  if (!out) return -2;
  *out = nullptr;
  if (!FFmpegBound() || !UsableFrame(frame)) return -2;
  const int sw = frame->width, sh = frame->height;
  Scratch scratch;
  if (!scratch.Alloc(sw, sh)) {
    fprintf(stderr, "Could not allocate destination image\n");
    return -2;
  }
  if (!ScaleToBgra(frame, sw, sh, scratch.data, scratch.stride, nullptr)) return -2;
  // Packed top-down rows for the bitmap, turned as shown.
  const int w = turn.ShownWidth(sw, sh), h = turn.ShownHeight(sw, sh);
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow) uint8_t[static_cast<size_t>(w) * 4 * h]);
  if (!rows) return -2;
  if (turn.IsNone())
    CopyRows(scratch.data, scratch.stride, rows.get(), w * 4, w * 4, h);
  else
    TurnPixels(scratch.data, scratch.stride, sw, sh, turn, rows.get(), w * 4);
  BITMAPINFO info;
  memset(&info, 0, sizeof(info));
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bitmap = CreateDIBitmap(display, &info.bmiHeader, CBM_INIT, rows.get(), &info, DIB_RGB_COLORS);
  DeleteDC(display);
  if (!bitmap) return -2;
  *out = bitmap;
  return 0;
}

int BgraToPicture(const uint8_t* src, int width, int height, int stride, int dstFormat, uint8_t* const dst[4], int dstW,
                  int dstH, const int dstStride[4], CScaleCache* cache, const PictureColours& dstColours) {
  if (!src || !dst || !dstStride || width <= 0 || height <= 0 || std::abs(stride) < width * 4) return -1;
  if (!FFmpegBound()) return -2;
  CScaleCache local;
  CScaleCache* c = cache ? cache : &local;
  SwsContext* ctx = c->Get(width, height, AV_PIX_FMT_BGRA, dstW, dstH, dstFormat, {}, dstColours);
  if (!ctx) return -2;
  // The scaler may read a little past the end of a row; a source whose rows are not a whole number
  // of its groups is read from a padded copy.
  Scratch scratch;
  const uint8_t* rows = src;
  int rowStride = stride;
  if (!AlignedRows(width) || stride != width * 4) {
    if (!scratch.Alloc(width, height)) return -2;
    CopyRows(src, stride, scratch.data, scratch.stride, width * 4, height);
    ExtendRows(scratch.data, scratch.stride, width, height);
    rows = scratch.data;
    rowStride = scratch.stride;
  }
  if (c->Threads() > 1)
    return ScaleOnThreads(ctx, rows, rowStride, width, height, dstFormat, dst, dstW, dstH, dstStride);
  const uint8_t* srcPlanes[4] = {rows, nullptr, nullptr, nullptr};
  int srcStrides[4] = {rowStride, 0, 0, 0};
  return FFCALL(sws_scale)(ctx, srcPlanes, srcStrides, 0, height, dst, dstStride);
}

int BgraToFrame(const uint8_t* src, int width, int height, int stride, uint8_t* dst[3], const int* dstW,
                const int* dstH, const int dstStride[3], void*, CScaleCache* cache) {
  if (!src) return -1;
  if (!dst || !dstW || !dstH || !dstStride) return -1;
  uint8_t* planes[4] = {dst[0], dst[1], dst[2], nullptr};
  int strides[4] = {dstStride[0], dstStride[1], dstStride[2], 0};
  return BgraToPicture(src, width, height, stride, AV_PIX_FMT_YUV420P, planes, *dstW, *dstH, strides, cache);
}

bool ExportTellsMatrix(int codecId, const AVOutputFormat* container) {
  switch (codecId) {
    case AV_CODEC_ID_MJPEG: return false;
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_MPEG2VIDEO: return true;
    default: break;
  }
  if (!container || !container->name) return false;
  // The muxers that write the colours of any stream: the ISO media family writes its colour box
  // for QuickTime and MP4 files only (not for 3GP, nor the iPod's and PSP's brands).
  for (const char* name : {"mov", "mp4", "matroska"})
    if (strcmp(container->name, name) == 0) return true;
  return false;
}

void SetExportColours(AVCodecContext* encoder, const AVOutputFormat* container) {
  if (!encoder || !FFmpegBound()) return;
  const AVPixFmtDescriptor* d = FFCALL(av_pix_fmt_desc_get)(encoder->pix_fmt);
  if (!d || d->nb_components < 3 ||
      (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BAYER)))
    return;
  const bool highDefinition = encoder->width >= 1280 || encoder->height > 576;
  if (highDefinition && ExportTellsMatrix(encoder->codec_id, container)) {
    encoder->colorspace = AVCOL_SPC_BT709;
    encoder->color_primaries = AVCOL_PRI_BT709;
    encoder->color_trc = AVCOL_TRC_BT709;
  } else {
    encoder->colorspace = AVCOL_SPC_SMPTE170M;
    encoder->color_primaries = AVCOL_PRI_SMPTE170M;
    encoder->color_trc = AVCOL_TRC_SMPTE170M;
  }
  switch (encoder->pix_fmt) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: encoder->color_range = AVCOL_RANGE_JPEG; break;
    default: encoder->color_range = encoder->codec_id == AV_CODEC_ID_MJPEG ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  }
}

void TakeEncoderColours(AVFrame* picture, const AVCodecContext* encoder) {
  if (!picture || !encoder) return;
  picture->colorspace = encoder->colorspace;
  picture->color_range = encoder->color_range;
  picture->color_primaries = encoder->color_primaries;
  picture->color_trc = encoder->color_trc;
}

int HBitmapToDib(HBITMAP bitmap, BITMAPFILEHEADER* fileHeader, BYTE** dib, HGLOBAL* handle) {
  CGdiDrawing::BitmapToDib(bitmap, fileHeader, dib, handle);
  return 1;
}

int ScaleFrameToBgra(uint8_t* const src[3], int srcW, int srcH, const int srcStride[3], uint8_t* dst[3],
                     const int* dstW, const int* dstH, const int dstStride[3]) {
  if (!src || !src[0] || !src[1] || !src[2] || !srcStride || !dst || !dst[0] || !dstW || !dstH || !dstStride) return -1;
  if (!FFmpegBound()) return -2;
  CScaleCache cache;
  SwsContext* ctx = cache.Get(srcW, srcH, AV_PIX_FMT_YUV420P, *dstW, *dstH, AV_PIX_FMT_BGRA);
  if (!ctx) return -2;
  const int w = *dstW, h = *dstH;
  const uint8_t* srcPlanes[4] = {src[0], src[1], src[2], nullptr};
  int srcStrides[4] = {srcStride[0], srcStride[1], srcStride[2], 0};
  if (AlignedRows(w) && dstStride[0] == w * 4) {
    uint8_t* planes[4] = {dst[0], nullptr, nullptr, nullptr};
    int strides[4] = {dstStride[0], 0, 0, 0};
    FFCALL(sws_scale)(ctx, srcPlanes, srcStrides, 0, srcH, planes, strides);
    return 0;
  }
  if (std::abs(dstStride[0]) < w * 4) return -1;
  Scratch scratch;
  if (!scratch.Alloc(w, h)) return -2;
  uint8_t* planes[4] = {scratch.data, nullptr, nullptr, nullptr};
  int strides[4] = {scratch.stride, 0, 0, 0};
  FFCALL(sws_scale)(ctx, srcPlanes, srcStrides, 0, srcH, planes, strides);
  CopyRows(scratch.data, scratch.stride, dst[0], dstStride[0], w * 4, h);
  return 0;
}

bool IsBlackBitmap(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return false;
  const int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  if (w <= 0 || h <= 0) return false;
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data;
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &data) != Gdiplus::Ok)
    return false;
  bool black = true;
  for (int y = 0; y < h && black; y++) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) +
                                                            static_cast<ptrdiff_t>(y) * data.Stride);
    for (int x = 0; x < w; x++) {
      if (row[x] & 0x00FFFFFFu) {
        black = false;
        break;
      }
    }
  }
  bitmap->UnlockBits(&data);
  return black;
}
