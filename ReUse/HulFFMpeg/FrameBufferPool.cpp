/*
 * Recycles the memory of decoded video pictures, so that a decoder doesn't allocate afresh for
 * each frame. A picture request takes a buffer from the pool's free list or allocates one, then
 * wraps it in a reference-counted library buffer; dropping the last reference runs a callback that
 * puts it back on the list. The pool's mutex guards the list, the counters and the closed flag.
 * Closing the pool frees the idle buffers, but the pool object lives on until the last buffer
 * still out is returned.
 */
#include "ReUse/HulFFMpeg/FrameBufferPool.h"

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FFCmdUtils.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace {

// Plane starts and line sizes are aligned for the widest vector loads of the decoders.
constexpr int kAlign = 64;
// Bytes past the last plane that decoders' vector code may read.
constexpr size_t kTailPadding = 64;

int AlignUp(int v, int a) { return (v + a - 1) / a * a; }

// The planes all lie in the allocation that base[0] starts, so freeing that one pointer releases
// them. The pool's counters are left alone.
void free_frame_buffer(FrameBuffer* buf) {
  FFCALL(av_freep)(&buf->base[0]);
  FFCALL(av_free)(buf);
}

}  // namespace

FrameBufferPool* create_buffer_pool() { return new FrameBufferPool(); }

// On success the new buffer is on no list and its refcount is still zero; the caller does the
// rest. On failure *pbuf is left unwritten.
int alloc_buffer(FrameBufferPool* pool, AVCodecContext* s, const AVFrame* frame, FrameBuffer** pbuf) {
  const AVPixelFormat fmt = static_cast<AVPixelFormat>(frame->format);
  if (!FFCALL(av_pix_fmt_desc_get)(fmt)) return AVERROR(EINVAL);

  auto* buf = static_cast<FrameBuffer*>(FFCALL(av_mallocz)(sizeof(FrameBuffer)));
  if (!buf) return AVERROR(ENOMEM);

  int w = frame->width, h = frame->height;
  int linesize_align[AV_NUM_DATA_POINTERS];
  // Enlarges w and h to what the codec needs around the picture; the frame's own size stays
  // unchanged.
  FFCALL(avcodec_align_dimensions2)(s, &w, &h, linesize_align);

  int linesize[4] = {0};
  int ret = FFCALL(av_image_fill_linesizes)(linesize, fmt, w);
  size_t sizes[4] = {0};
  if (ret >= 0) {
    for (int i = 0; i < 4; i++) {
      // The stricter of the two alignments wins. With 64, a line of 968 bytes grows to 1024.
      int a = linesize_align[i] > kAlign ? linesize_align[i] : kAlign;
      linesize[i] = AlignUp(linesize[i], a);
    }
    ptrdiff_t ls[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    ret = FFCALL(av_image_fill_plane_sizes)(sizes, fmt, h, ls);
  }
  size_t total = 0;
  for (size_t sz : sizes) total += sz;
  if (ret >= 0) {
    buf->base[0] = static_cast<uint8_t*>(FFCALL(av_malloc)(total + kTailPadding));
    if (!buf->base[0]) ret = AVERROR(ENOMEM);
  }
  if (ret < 0) {
    // Every failing path arrives with base[0] null, so only the header needs freeing.
    FFCALL(av_free)(buf);
    fflog(s, AV_LOG_ERROR, "alloc_buffer: av_image_alloc() failed\n");
    return ret;
  }
  // Planes follow each other in the one allocation; each size is a multiple of the alignment.
  uint8_t* p = buf->base[0];
  for (int i = 0; i < 4; i++) {
    if (!sizes[i]) break;
    buf->base[i] = p;
    p += sizes[i];
  }
  for (int i = 0; i < 4; i++) {
    buf->linesize[i] = buf->base[i] ? linesize[i] : 0;
    buf->data[i] = buf->base[i];  // decoders of this release never draw outside the picture
  }
  // The unpadded size is kept because reuse compares it with the next frame's size.
  buf->w = frame->width;
  buf->h = frame->height;
  buf->pix_fmt = fmt;
  buf->pool = pool;
  buf->size = total;
  *pbuf = buf;
  std::lock_guard<std::mutex> lock(pool->lock);
  pool->allocated++;
  return 0;
}

int codec_get_buffer(AVCodecContext* s, AVFrame* frame, int flags) {
  auto* pool = static_cast<FrameBufferPool*>(s->opaque);
  const AVPixFmtDescriptor* desc =
      frame->format >= 0 ? FFCALL(av_pix_fmt_desc_get)(static_cast<AVPixelFormat>(frame->format)) : nullptr;
  // Audio, decoders that cannot decode into outside buffers and hardware frames use the library's.
  if (!pool || s->codec_type != AVMEDIA_TYPE_VIDEO || !s->codec || !(s->codec->capabilities & AV_CODEC_CAP_DR1) ||
      (desc && (desc->flags & AV_PIX_FMT_FLAG_HWACCEL)))
    return FFCALL(avcodec_default_get_buffer2)(s, frame, flags);

  if (FFCALL(av_image_check_size)(frame->width, frame->height, 0, s) < 0 || frame->format < 0 || !desc) {
    fflog(s, AV_LOG_ERROR, "codec_get_buffer: image parameters invalid\n");
    return -1;
  }

  FrameBuffer* buf = nullptr;
  {
    std::lock_guard<std::mutex> lock(pool->lock);
    buf = pool->head;
    if (buf) {
      pool->head = buf->next;
      buf->next = nullptr;
    }
  }
  // Only the popped buffer is checked. After a change of size, other old buffers stay listed until
  // they are popped in turn or the pool is closed.
  if (buf && (buf->w != frame->width || buf->h != frame->height || buf->pix_fmt != frame->format)) {
    free_frame_buffer(buf);  // made for another picture: replaced
    buf = nullptr;
  }
  if (!buf) {
    int ret = alloc_buffer(pool, s, frame, &buf);
    if (ret < 0) return ret;
  }

  // The size adds the tail padding again because buf->size leaves it out.
  AVBufferRef* ref = FFCALL(av_buffer_create)(buf->base[0], buf->size + kTailPadding, codec_release_buffer, buf, 0);
  if (!ref) {
    free_frame_buffer(buf);
    return AVERROR(ENOMEM);
  }
  if (buf->refcount) {
    FFCALL(av_log)(nullptr, AV_LOG_FATAL, "Assertion %s failed at %s:%d\n", "!buf->refcount", __FILE__, __LINE__);
  }
  buf->refcount = 1;
  {
    // Each increment is matched by the decrement in unref_buffer; the pool's deletion depends on
    // this count.
    std::lock_guard<std::mutex> lock(pool->lock);
    pool->held++;
  }

  frame->buf[0] = ref;
  for (int i = 0; i < 4; i++) {
    frame->data[i] = buf->data[i];
    frame->linesize[i] = buf->linesize[i];
  }
  frame->extended_data = frame->data;
  return 0;
}

void codec_release_buffer(void* opaque, uint8_t*) { unref_buffer(static_cast<FrameBuffer*>(opaque)); }

void unref_buffer(FrameBuffer* buf) {
  if (buf->refcount <= 0) {
    FFCALL(av_log)(nullptr, AV_LOG_FATAL, "Assertion %s failed at %s:%d\n", "buf->refcount > 0", __FILE__, __LINE__);
    return;
  }
  if (--buf->refcount) return;
  FrameBufferPool* pool = buf->pool;
  bool deletePool = false;
  {
    std::lock_guard<std::mutex> lock(pool->lock);
    pool->held--;
    if (!pool->closed) {
      buf->next = pool->head;
      pool->head = buf;
      // Once listed, the buffer may be taken by another thread, so this function must let go of
      // it.
      buf = nullptr;
    } else {
      deletePool = pool->held == 0;
    }
  }
  if (buf) free_frame_buffer(buf);
  // Deletion waits until the guard's scope has ended, since the guard unlocks a mutex inside the
  // pool.
  if (deletePool) delete pool;
}

void free_buffer_pool(FrameBufferPool** ppool) {
  FrameBufferPool* pool = ppool ? *ppool : nullptr;
  if (!pool) return;
  *ppool = nullptr;
  FrameBuffer* list;
  bool deletePool;
  {
    std::lock_guard<std::mutex> lock(pool->lock);
    list = pool->head;
    pool->head = nullptr;
    pool->closed = true;
    // With nothing held, no later release would delete the pool, so it's done here. With two held,
    // the second release does it.
    deletePool = pool->held == 0;
  }
  while (list) {
    FrameBuffer* next = list->next;
    free_frame_buffer(list);
    list = next;
  }
  if (deletePool) delete pool;
}

int buffer_pool_free_count(FrameBufferPool* pool) {
  std::lock_guard<std::mutex> lock(pool->lock);
  int n = 0;
  for (FrameBuffer* b = pool->head; b; b = b->next) n++;
  return n;
}
