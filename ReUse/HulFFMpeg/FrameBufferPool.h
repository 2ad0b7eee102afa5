// Decoder frame-buffer pool: video decoders that can decode into buffers of their user get their
// pictures from a pool that belongs to the input stream. Each picture handed out is wrapped in a
// reference-counted library buffer; when the decoder and every later holder (the filter graph)
// have let go of it, it goes back to the pool instead of being freed.
//
// Install: dec_ctx->opaque = pool; dec_ctx->get_buffer2 = codec_get_buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct FrameBufferPool;

// One pooled picture.
struct FrameBuffer {
  uint8_t* base[4];  // plane allocations; base[0] owns the one allocation
  uint8_t* data[4];  // where each plane's picture starts
  int linesize[4];
  int h, w;  // the picture size the buffer was made for
  AVPixelFormat pix_fmt;
  int refcount;  // 0 while in the pool, 1 while handed out
  FrameBufferPool* pool;
  FrameBuffer* next;  // next free buffer
  size_t size;        // bytes of the allocation
};

// The pool of one input stream: a list of free buffers. Buffers come back from whatever thread
// drops the last reference (decoder threads, the filter graph), so the list is locked. A pool
// that is freed while buffers are still held lives on until the last of them comes back.
struct FrameBufferPool {
  std::mutex lock;
  FrameBuffer* head = nullptr;
  int held = 0;  // buffers handed out and not yet back
  bool closed = false;
  int allocated = 0;  // buffers made so far (statistics)
};

FrameBufferPool* create_buffer_pool();
// Makes one buffer for the frame's size and format: 0, AVERROR(EINVAL) for a pixel format
// without a descriptor, AVERROR(ENOMEM), or the image allocator's error.
int alloc_buffer(FrameBufferPool* pool, AVCodecContext* s, const AVFrame* frame, FrameBuffer** pbuf);
// The decoder's get_buffer2 callback.
int codec_get_buffer(AVCodecContext* s, AVFrame* frame, int flags);
// Free callback of the library buffer wrapping a pooled picture: drops the pool's reference.
void codec_release_buffer(void* opaque, uint8_t* data);
// Drops one reference; at 0 the buffer returns to its pool (or is freed when the pool is gone).
void unref_buffer(FrameBuffer* buf);
// Frees every free buffer and the pool (at once, or when the last held buffer comes back).
void free_buffer_pool(FrameBufferPool** pool);
// Number of buffers now in the pool.
int buffer_pool_free_count(FrameBufferPool* pool);
