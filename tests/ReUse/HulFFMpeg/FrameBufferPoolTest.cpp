/*
 * Checks the pool that hands picture buffers to a decoder through its get_buffer2 callback. The
 * pool travels in the context's opaque field, and BufferOf gets from a frame back to the pool's
 * own record of the buffer. One group of tests decodes a clip encoded in memory, with and without
 * frame threads; the other calls the callback directly. Both compare the number of buffers made
 * with the number lying free. A buffer returns to the free list when the last reference to its
 * picture is dropped, so frames and decoder contexts have to be released before those counts are
 * compared.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/FrameBufferPool.h"
#include "TestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Encodes `frames` moving pictures of w x h with MPEG-1 video (I, P and B pictures).
std::vector<std::vector<uint8_t>> EncodeClip(int w, int h, int frames) {
  std::vector<std::vector<uint8_t>> packets;
  const AVCodec* enc = FFCALL(avcodec_find_encoder)(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecContext* c = FFCALL(avcodec_alloc_context3)(enc);
  c->width = w;
  c->height = h;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  // Short groups with up to two B pictures make the decoder keep reference pictures and deliver in
  // another order than it decodes, so several buffers are in use at once.
  c->gop_size = 6;
  c->max_b_frames = 2;
  // The caller sees a failed open as an empty list.
  if (FFCALL(avcodec_open2)(c, enc, nullptr) < 0) {
    FFCALL(avcodec_free_context)(&c);
    return packets;
  }
  AVFrame* f = FFCALL(av_frame_alloc)();
  AVPacket* p = FFCALL(av_packet_alloc)();
  f->width = w;
  f->height = h;
  f->format = AV_PIX_FMT_YUV420P;
  FFCALL(av_frame_get_buffer)(f, 0);
  auto drain = [&] {
    while (FFCALL(avcodec_receive_packet)(c, p) == 0) {
      // The bytes are copied because the packet is emptied and reused right after.
      packets.emplace_back(p->data, p->data + p->size);
      FFCALL(av_packet_unref)(p);
    }
  };
  for (int i = 0; i < frames; i++) {
    // The encoder may still hold a reference to the previous picture, so the frame needs data of
    // its own before it is drawn over.
    FFCALL(av_frame_make_writable)(f);
    // Rows are linesize apart, which can be more than the width. The sum wraps at 256 through the
    // cast.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) f->data[0][y * f->linesize[0] + x] = static_cast<uint8_t>(x * 3 + y + i * 5);
    for (int pl = 1; pl < 3; pl++)
      for (int y = 0; y < h / 2; y++) memset(f->data[pl] + y * f->linesize[pl], 128 + i, static_cast<size_t>(w / 2));
    f->pts = i;
    FFCALL(avcodec_send_frame)(c, f);
    drain();
  }
  // A null frame tells the encoder that the input has ended, which releases the pictures it held
  // back for B pictures.
  FFCALL(avcodec_send_frame)(c, nullptr);
  drain();
  FFCALL(av_packet_free)(&p);
  FFCALL(av_frame_free)(&f);
  FFCALL(avcodec_free_context)(&c);
  return packets;
}

// The pool and the callback are set before avcodec_open2, so that the decoder uses them from its
// first picture. With more than one frame thread the callback can run on a worker thread.
AVCodecContext* NewPooledDecoder(FrameBufferPool* pool, int threads) {
  const AVCodec* dec = FFCALL(avcodec_find_decoder)(AV_CODEC_ID_MPEG1VIDEO);
  AVCodecContext* d = FFCALL(avcodec_alloc_context3)(dec);
  d->opaque = pool;
  d->get_buffer2 = codec_get_buffer;
  d->thread_count = threads;
  d->thread_type = FF_THREAD_FRAME;
  EXPECT_EQ(FFCALL(avcodec_open2)(d, dec, nullptr), 0);
  return d;
}

// Returns null for a frame without a buffer; otherwise the record is the opaque pointer attached
// to the first buffer reference.
FrameBuffer* BufferOf(const AVFrame* f) {
  return f->buf[0] ? static_cast<FrameBuffer*>(FFCALL(av_buffer_get_opaque)(f->buf[0])) : nullptr;
}

}  // namespace

class PoolDecodeTest : public ::testing::TestWithParam<int> {};

TEST_P(PoolDecodeTest, DecodedPicturesComeFromThePoolAndGoBack) {
  auto packets = EncodeClip(64, 48, 12);
  ASSERT_FALSE(packets.empty());
  FrameBufferPool* pool = create_buffer_pool();
  AVCodecContext* d = NewPooledDecoder(pool, GetParam());
  AVPacket* p = FFCALL(av_packet_alloc)();
  AVFrame* f = FFCALL(av_frame_alloc)();
  std::vector<AVFrame*> held;  // pictures a filter graph still holds
  int decoded = 0;
  auto receive = [&] {
    while (FFCALL(avcodec_receive_frame)(d, f) == 0) {
      decoded++;
      FrameBuffer* fb = BufferOf(f);
      EXPECT_NE(fb, nullptr);
      if (fb) {
        EXPECT_EQ(fb->pool, pool);
        EXPECT_EQ(f->data[0], fb->data[0]);
        EXPECT_EQ(f->linesize[0] % 64, 0);
      }
      // The clone holds a reference of its own, so the unref below does not send this buffer back.
      // Pictures 4, 8 and 12 are kept, three in all.
      if (decoded % 4 == 0) held.push_back(FFCALL(av_frame_clone)(f));
      FFCALL(av_frame_unref)(f);
    }
  };
  for (auto& pk : packets) {
    // av_new_packet adds the padding that decoders may read past the data, which the vectors do
    // not have.
    ASSERT_EQ(FFCALL(av_new_packet)(p, static_cast<int>(pk.size())), 0);
    memcpy(p->data, pk.data(), pk.size());
    EXPECT_GE(FFCALL(avcodec_send_packet)(d, p), 0);
    FFCALL(av_packet_unref)(p);
    receive();
  }
  // A null packet starts draining; without it the pictures still held inside the decoder would be
  // missing from the 12.
  FFCALL(avcodec_send_packet)(d, nullptr);
  receive();
  EXPECT_EQ(decoded, 12);
  // Buffers are reused: far fewer were made than pictures decoded.
  EXPECT_LT(pool->allocated, 12);
  // The decoder goes first because its reference pictures occupy buffers too. After that each
  // buffer is either free or held by one of the clones.
  FFCALL(avcodec_free_context)(&d);
  int allocated = pool->allocated;
  EXPECT_EQ(buffer_pool_free_count(pool) + static_cast<int>(held.size()), allocated);
  // Freeing the pool while pictures are held: they stay valid and are freed when let go.
  free_buffer_pool(&pool);
  EXPECT_EQ(pool, nullptr);
  for (AVFrame* h : held) {
    EXPECT_NE(h->data[0], nullptr);
    FFCALL(av_frame_free)(&h);
  }
  FFCALL(av_frame_free)(&f);
  FFCALL(av_packet_free)(&p);
}

// One thread decodes in the calling thread, three use frame threading.
INSTANTIATE_TEST_SUITE_P(Threads, PoolDecodeTest, ::testing::Values(1, 3));

// Plays the decoder's part without decoding, so that size, format and the moment of release can be
// chosen freely.
class PoolDirectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool = create_buffer_pool();
    const AVCodec* dec = FFCALL(avcodec_find_decoder)(AV_CODEC_ID_MPEG1VIDEO);
    ctx = FFCALL(avcodec_alloc_context3)(dec);
    ctx->opaque = pool;
    ctx->codec = dec;  // as an opened decoder has it
  }
  void TearDown() override {
    // The context was never opened. The codec set by hand is taken out again so that it is freed
    // in the state it was allocated in.
    ctx->codec = nullptr;
    FFCALL(avcodec_free_context)(&ctx);
    free_buffer_pool(&pool);
  }
  // Fills in the fields the callback reads and returns its result: 0 on success, -1 for a picture
  // it refuses.
  int Get(AVFrame* f, int w, int h, AVPixelFormat fmt = AV_PIX_FMT_YUV420P) {
    f->width = w;
    f->height = h;
    f->format = fmt;
    return codec_get_buffer(ctx, f, 0);
  }
  FrameBufferPool* pool = nullptr;
  AVCodecContext* ctx = nullptr;
};

TEST_F(PoolDirectTest, APictureIsLaidOutForTheDecoder) {
  AVFrame* f = FFCALL(av_frame_alloc)();
  ASSERT_EQ(Get(f, 640, 480), 0);
  FrameBuffer* fb = BufferOf(f);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->w, 640);
  EXPECT_EQ(fb->h, 480);
  EXPECT_EQ(fb->refcount, 1);
  // In 4:2:0 the chroma planes have half the width and height, so planes 1 and 2 need at least 320
  // bytes per row and 240 rows.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f->data[i]) % 32, 0u) << i;
    EXPECT_EQ(f->linesize[i] % 32, 0) << i;
    EXPECT_GE(f->linesize[i], i ? 320 : 640);
  }
  EXPECT_EQ(f->data[3], nullptr);
  EXPECT_EQ(f->extended_data, f->data);
  // the planes lie inside the one allocation, each after the one before
  EXPECT_GE(f->data[1], f->data[0] + f->linesize[0] * 480);
  EXPECT_GE(f->data[2], f->data[1] + f->linesize[1] * 240);
  EXPECT_LE(f->data[2] + f->linesize[2] * 240, fb->base[0] + fb->size);
  FFCALL(av_frame_unref)(f);
  EXPECT_EQ(buffer_pool_free_count(pool), 1);
  // The record can still be read because the pool keeps the released buffer on its free list.
  EXPECT_EQ(fb->refcount, 0);
  // the same size takes the same buffer again
  ASSERT_EQ(Get(f, 640, 480), 0);
  EXPECT_EQ(BufferOf(f), fb);
  EXPECT_EQ(pool->allocated, 1);
  FFCALL(av_frame_free)(&f);
}

TEST_F(PoolDirectTest, ABufferOfAnotherSizeIsReplaced) {
  AVFrame* a = FFCALL(av_frame_alloc)();
  AVFrame* b = FFCALL(av_frame_alloc)();
  ASSERT_EQ(Get(a, 64, 48), 0);
  ASSERT_EQ(Get(b, 64, 48), 0);
  FFCALL(av_frame_unref)(a);
  FFCALL(av_frame_unref)(b);
  EXPECT_EQ(buffer_pool_free_count(pool), 2);
  // The pool takes one of the two free 64x48 buffers, finds that it does not fit and makes a new
  // one. That leaves one free and raises the count made from 2 to 3.
  ASSERT_EQ(Get(a, 128, 96), 0);  // the picture size changed
  EXPECT_EQ(BufferOf(a)->w, 128);
  EXPECT_EQ(buffer_pool_free_count(pool), 1);
  EXPECT_EQ(pool->allocated, 3);
  // The size fits no free buffer here either, and the last old one is used up.
  ASSERT_EQ(Get(b, 128, 96, AV_PIX_FMT_YUV422P), 0);  // and the format
  EXPECT_EQ(BufferOf(b)->pix_fmt, AV_PIX_FMT_YUV422P);
  EXPECT_EQ(buffer_pool_free_count(pool), 0);
  FFCALL(av_frame_free)(&a);
  FFCALL(av_frame_free)(&b);
  EXPECT_EQ(buffer_pool_free_count(pool), 2);
}

TEST_F(PoolDirectTest, InvalidPicturesAreRefused) {
  LogCapture log;
  AVFrame* f = FFCALL(av_frame_alloc)();
  EXPECT_EQ(Get(f, 0, 48), -1);
  // Both sides are 1048576, far beyond what a picture may have.
  EXPECT_EQ(Get(f, 1 << 20, 1 << 20), -1);
  EXPECT_TRUE(log.Contains("codec_get_buffer: image parameters invalid"));
  // The check comes before any allocation, so a refused picture costs no buffer.
  EXPECT_EQ(pool->allocated, 0);
  FFCALL(av_frame_free)(&f);
}

TEST(FrameBufferPool, AudioDecodersUseTheLibraryBuffers) {
  FrameBufferPool* pool = create_buffer_pool();
  const AVCodec* dec = FFCALL(avcodec_find_decoder)(AV_CODEC_ID_PCM_S16LE);
  AVCodecContext* d = FFCALL(avcodec_alloc_context3)(dec);
  d->opaque = pool;
  // The same callback is installed, but for audio it leaves the allocation to the library, so the
  // pool's count stays at 0.
  d->get_buffer2 = codec_get_buffer;
  d->sample_rate = 8000;
  d->ch_layout.order = AV_CHANNEL_ORDER_NATIVE;
  d->ch_layout.nb_channels = 1;
  d->ch_layout.u.mask = AV_CH_LAYOUT_MONO;
  ASSERT_EQ(FFCALL(avcodec_open2)(d, dec, nullptr), 0);
  AVPacket* p = FFCALL(av_packet_alloc)();
  ASSERT_EQ(FFCALL(av_new_packet)(p, 128), 0);
  memset(p->data, 0, 128);
  EXPECT_EQ(FFCALL(avcodec_send_packet)(d, p), 0);
  AVFrame* f = FFCALL(av_frame_alloc)();
  EXPECT_EQ(FFCALL(avcodec_receive_frame)(d, f), 0);
  // 128 bytes of 16-bit mono sound are 64 samples.
  EXPECT_EQ(f->nb_samples, 64);
  EXPECT_EQ(pool->allocated, 0);
  FFCALL(av_frame_free)(&f);
  FFCALL(av_packet_free)(&p);
  FFCALL(avcodec_free_context)(&d);
  free_buffer_pool(&pool);
}
