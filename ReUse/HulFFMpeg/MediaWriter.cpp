/*
 * Turns composed pictures and sound into an output file by two routes, both needing Init first. In
 * the engine's route OpenTranscode comes first, AddFrame converts and encodes each piece, and
 * FinishTranscode completes the file; the bitmap methods end in AddFrame, and m_writeLock orders
 * the steps. In the raw route OpenVideoEncoder, EncodeVideoFrame and CloseVideoEncoder follow one
 * another, with WritePackets moving packets from encoder to file. The raw route takes no lock, yet
 * shares m_params, m_outputPath and m_scale with the other, so the caller must not run the two at
 * once.
 */
#include "ReUse/HulFFMpeg/MediaWriter.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace {

// Reads a float stored bit for bit in an integer slot of the parameters: 0x41C80000 is 25.0. A
// plain cast would give 1103626240.0 instead.
float FloatBits(int32_t v) {
  float f;
  memcpy(&f, &v, sizeof(f));
  return f;
}

// Keeps at most 259 characters and the closing zero; a longer path is cut, and a null one becomes
// empty.
void CopyPath(char (&dst)[260], const char* src) { snprintf(dst, sizeof(dst), "%s", src ? src : ""); }

}  // namespace

CMediaWriter::CMediaWriter() = default;

// Closes the raw route without draining it: pictures still waiting in the encoder are lost unless
// CloseVideoEncoder ran before.
CMediaWriter::~CMediaWriter() { ReleaseVideoEncoder(); }

// The result is 1 however the binding went; AddFrame and OpenVideoEncoder find out through
// FFmpegBound.
int CMediaWriter::Init(const char* folder) {
  InitFFmpeg(folder ? folder : "");
  return 1;
}

int CMediaWriter::OpenTranscode(const EncoderParams* params, const char* outputPath) {
  std::lock_guard<std::mutex> turn(m_writeLock);
  // Null parameters leave those of an earlier call in force.
  if (params) m_params = *params;
  CopyPath(m_outputPath, outputPath);
  // The sample's path is read here, so m_sampleInputPath has to be filled in before this call.
  CopyPath(m_engine.m_inputPath, m_sampleInputPath);
  if (!outputPath) return AVERROR(EINVAL);
  // The sample is decoded only until each stream has its first frame: its decoders run in this
  // thread, as a pool of decoding threads would cost more to start than that frame does.
  m_engine.m_decoderThreads = 1;
  return m_engine.OpenTranscode(m_outputPath, &m_params);
}

int CMediaWriter::AddFrame(uint8_t* data, int width, int height, int stride, int streamIndex, int kind) {
  if (!FFmpegBound()) return AVERROR(EINVAL);
  // The frame is converted into the stream's one template picture and encoded from there: a
  // frame of another thread waits until this one is in the output.
  std::lock_guard<std::mutex> turn(m_writeLock);
  uint8_t* planes[8] = {nullptr};
  int strides[8] = {0};
  // For sound, `stride` is the length of the data in bytes, and width and height are not used.
  if (kind == 1) {
    planes[0] = data;
    strides[0] = stride;
    return m_engine.WriteFrame(planes, strides, streamIndex, 1);
  }
  if (kind != 0) return AVERROR(EINVAL);
  // m_writeFrames is indexed up to 15, and a null entry means that the stream has no template to
  // convert into.
  if (streamIndex < 0 || streamIndex >= 16 || !m_engine.m_writeFrames[streamIndex]) return AVERROR(EINVAL);
  const AVFrame* tmpl = m_engine.m_writeFrames[streamIndex];
  if (tmpl->width <= 0 || tmpl->height <= 0) return AVERROR(EINVAL);
  // The picture is converted straight into the stream's template, in its own pixel format and
  // size, and encoded from there.
  AVFrame* picture = m_engine.WritableTemplatePicture(streamIndex);
  if (!picture) return -2;
  // The template's own declared matrix and range steer the conversion from RGB, so the samples
  // agree with what the frame says of itself. m_scale is shared by all calls, one more reason for
  // the lock.
  if (BgraToPicture(data, width, height, stride, picture->format, picture->data, picture->width, picture->height,
                    picture->linesize, &m_scale, DeclaredColours(picture)) < 0)
    return -2;
  return m_engine.WriteTemplatePicture(streamIndex);
}

bool CMediaWriter::HasPictureStream(int streamIndex) const {
  // The mutex is not recursive: a method that already holds it must not call this one.
  std::lock_guard<std::mutex> turn(m_writeLock);
  if (streamIndex < 0 || streamIndex >= 16 || !m_engine.m_writeFrames[streamIndex]) return false;
  const AVFrame* tmpl = m_engine.m_writeFrames[streamIndex];
  return tmpl->width > 0 && tmpl->height > 0;
}

int CMediaWriter::AddBitmapFrame(Gdiplus::Bitmap* bitmap) {
  if (!bitmap) return AVERROR(EINVAL);
  const int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  Gdiplus::Rect all(0, 0, w, h);
  Gdiplus::BitmapData data;
  // 32bppRGB lies in memory as blue, green, red and an unused byte, the order AddFrame expects of
  // a picture.
  if (bitmap->LockBits(&all, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppRGB, &data) != Gdiplus::Ok)
    return AVERROR(EINVAL);
  // The pixels are only valid while locked, so the bitmap is unlocked after AddFrame has returned,
  // whatever its result.
  int ret = AddFrame(static_cast<uint8_t*>(data.Scan0), w, h, data.Stride, 0, 0);
  bitmap->UnlockBits(&data);
  return ret;
}

int CMediaWriter::AddHBitmapFrame(HBITMAP* bitmap) {
  if (!bitmap) return AVERROR(EINVAL);
  std::unique_ptr<Gdiplus::Bitmap> picture(
      Gdiplus::Bitmap::FromHBITMAP(*bitmap, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE))));
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok) return AVERROR(EINVAL);
  return AddBitmapFrame(picture.get());
}

int CMediaWriter::FinishTranscode() {
  std::lock_guard<std::mutex> turn(m_writeLock);
  return m_engine.FinishTranscode() >= 0 ? 1 : 0;
}

// Copes with an encoder that is only partly open, so the failure paths of OpenVideoEncoder use it
// too. The pointers are cleared even when FFmpeg is not bound, and a second call finds nothing
// left to do.
void CMediaWriter::ReleaseVideoEncoder() {
  if (m_outputFile) fclose(m_outputFile);
  m_outputFile = nullptr;
  if (FFmpegBound()) {
    FFCALL(avcodec_free_context)(&m_codecContext);
    FFCALL(av_frame_free)(&m_encodeFrame);
    FFCALL(av_packet_free)(&m_packet);
  }
  m_codecContext = nullptr;
  m_encodeFrame = nullptr;
  m_packet = nullptr;
  m_codec = nullptr;
  m_frameCounter = 0;
  m_gotPacket = 0;
}

int CMediaWriter::OpenVideoEncoder(int codecId, EncoderParams params, const char* outputPath) {
  ReleaseVideoEncoder();  // one raw encoder at a time
  m_encoderCodecId = codecId;
  if (!FFmpegBound() || !outputPath) return -2;
  const AVCodec* codec = FFCALL(avcodec_find_encoder)(static_cast<AVCodecID>(codecId));
  if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return -2;
  m_codec = codec;
  m_params = params;
  CopyPath(m_outputPath, outputPath);
  // An existing file is emptied here. The later failures close the file but leave it in place,
  // empty.
  m_outputFile = fopen(m_outputPath, "wb");
  if (!m_outputFile) {
    m_codec = nullptr;
    return -1;
  }
  m_frameCounter = 0;

  m_codecContext = FFCALL(avcodec_alloc_context3)(codec);
  if (!m_codecContext) {
    ReleaseVideoEncoder();
    return -3;
  }
  // The fraction of the rate is dropped: 25.0 gives a time base of 1/25, and 29.97 gives 1/29.
  const int rate = static_cast<int>(FloatBits(params.v[66]));
  m_codecContext->bit_rate = params.v[69];
  m_codecContext->width = params.v[67];
  m_codecContext->height = params.v[68];
  m_codecContext->time_base = AVRational{1, rate > 0 ? rate : 0};
  m_codecContext->framerate = AVRational{rate > 0 ? rate : 0, 1};
  m_codecContext->gop_size = 10;
  m_codecContext->max_b_frames = 1;
  m_codecContext->pix_fmt = AV_PIX_FMT_YUV420P;
  SetExportColours(m_codecContext, nullptr);
  if (codecId == AV_CODEC_ID_H264) FFCALL(av_opt_set)(m_codecContext->priv_data, "preset", "slow", 0);
  // The rate and size are tested before the codec is opened, so a rate of 0, which would make a
  // time base of 1/0, never reaches avcodec_open2.
  if (rate <= 0 || params.v[67] <= 0 || params.v[68] <= 0 ||
      FFCALL(avcodec_open2)(m_codecContext, codec, nullptr) < 0) {
    ReleaseVideoEncoder();
    return -4;
  }
  m_encodeFrame = FFCALL(av_frame_alloc)();
  m_packet = FFCALL(av_packet_alloc)();
  if (!m_encodeFrame || !m_packet) {
    ReleaseVideoEncoder();
    return -5;
  }
  // Format and size have to be set before EncodeVideoFrame lets av_frame_get_buffer allocate the
  // planes, as it works out their sizes from them.
  m_encodeFrame->format = m_codecContext->pix_fmt;
  m_encodeFrame->width = m_codecContext->width;
  m_encodeFrame->height = m_codecContext->height;
  TakeEncoderColours(m_encodeFrame, m_codecContext);
  return 0;
}

bool CMediaWriter::WritePackets() {
  for (;;) {
    int ret = FFCALL(avcodec_receive_packet)(m_codecContext, m_packet);
    // EAGAIN means the encoder wants another picture first, EOF that it is fully drained. Both end
    // the loop as success, so a call may well write nothing.
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) return false;
    m_gotPacket = 1;
    const size_t size = static_cast<size_t>(m_packet->size);
    const bool written = fwrite(m_packet->data, 1, size, m_outputFile) == size;
    // Released before the write is judged, so the packet's data is freed on failure too.
    FFCALL(av_packet_unref)(m_packet);
    if (!written) return false;
  }
}

// The picture must have the encoder's width and height, since only its stride is passed.
int CMediaWriter::EncodeVideoFrame(const uint8_t* picture, int stride) {
  if (!m_outputFile || !m_encodeFrame || !m_codecContext) return -1;
  if (!m_encodeFrame->buf[0] && FFCALL(av_frame_get_buffer)(m_encodeFrame, 32) < 0) return -2;
  // The encoder may still hold a reference to the planes of an earlier picture; drawing over them
  // would change that picture, so a shared buffer is replaced by a copy first.
  if (FFCALL(av_frame_make_writable)(m_encodeFrame) < 0) return -2;
  fflush(stdout);
  const int w = m_codecContext->width, h = m_codecContext->height;
  if (BgraToPicture(picture, w, h, stride, m_encodeFrame->format, m_encodeFrame->data, w, h, m_encodeFrame->linesize,
                    &m_scale, DeclaredColours(m_encodeFrame)) < 0)
    return -3;
  // Counted in units of the time base: picture 50 at 1/25 s is shown at 2 s.
  m_encodeFrame->pts = m_frameCounter;
  m_gotPacket = 0;
  if (FFCALL(avcodec_send_frame)(m_codecContext, m_encodeFrame) < 0 || !WritePackets()) return -3;
  m_frameCounter++;
  return 0;
}

int CMediaWriter::CloseVideoEncoder() {
  if (!m_outputFile || !m_codecContext) {
    ReleaseVideoEncoder();
    return 0;
  }
  fflush(stdout);
  // A null frame tells the encoder that no more pictures come, and WritePackets then collects
  // those held back. After this it accepts no further picture, so it is released below.
  bool ok = FFCALL(avcodec_send_frame)(m_codecContext, nullptr) >= 0 && WritePackets();
  if (ok) {
    static const uint8_t kEndCode[4] = {0x00, 0x00, 0x01, 0xB7};
    ok = fwrite(kEndCode, 1, sizeof(kEndCode), m_outputFile) == sizeof(kEndCode);
  }
  // Buffered bytes may only reach the disk here, so a failed close counts as a failed file. The
  // pointer is then cleared so that ReleaseVideoEncoder does not close it twice.
  if (fclose(m_outputFile) != 0) ok = false;
  m_outputFile = nullptr;
  ReleaseVideoEncoder();
  return ok ? 1 : 0;
}
