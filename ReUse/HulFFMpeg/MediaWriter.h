// The writer of composed frames: either through the engine, into an output shaped by a short
// sample file of the target format (container, codecs, size and rate come from the sample), or
// through one raw video encoder that writes its packets straight into a file (an elementary
// stream, as disc authoring wants). Several threads may hand frames to one output: its opening,
// frames and finishing take their turns, one at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FrameConvert.h"

extern "C" {
struct AVCodec;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
}

class CMediaWriter {
 public:
  CMediaWriter();
  virtual ~CMediaWriter();
  CMediaWriter(const CMediaWriter&) = delete;
  CMediaWriter& operator=(const CMediaWriter&) = delete;

  // Binds the FFmpeg libraries; returns 1.
  int Init(const char* folder);

  // Opens the output at `outputPath` with m_sampleInputPath as the template of its streams; 0 or
  // a negative error code.
  int OpenTranscode(const EncoderParams* params, const char* outputPath);
  // Kind 0: a 32-bit BGRA picture (top row first, `stride` bytes a row) for the output stream;
  // it is scaled to the stream's size when it differs. Kind 1: `stride` bytes of audio, cut into
  // the audio encoder's frames (the rest waits for the next call). 0, -2 when the picture cannot
  // be converted, another negative code when the output refuses it.
  int AddFrame(uint8_t* data, int width, int height, int stride, int streamIndex, int kind);
  // Whether output stream `streamIndex` of the open output takes pictures (an output of a sound
  // format has none).
  bool HasPictureStream(int streamIndex) const;
  // The bitmap's pixels as a picture for output stream 0.
  int AddBitmapFrame(Gdiplus::Bitmap* bitmap);
  // A GDI bitmap as a picture for output stream 0.
  int AddHBitmapFrame(HBITMAP* bitmap);
  // Encodes what waits, writes the trailer and closes the output; 1, or 0 when the output could
  // not be completed.
  int FinishTranscode();

  // The raw video encoder: 0; -2 no encoder has the id (no file is made); -1 the file cannot be
  // made; -3 no codec context; -4 the codec does not open; -5 no frame. A failure leaves nothing
  // open.
  int OpenVideoEncoder(int codecId, EncoderParams params, const char* outputPath);
  // Encodes one BGRA picture of the encoder's size: 0; -1 no encoder is open; -2 no picture
  // buffer; -3 the picture is refused or its bytes cannot be written.
  int EncodeVideoFrame(const uint8_t* picture, int stride);
  // Drains the encoder, ends the stream with the MPEG end code and closes the file; 1, or 0 when
  // draining or writing fails (the encoder is released and the file closed in either case).
  int CloseVideoEncoder();
  const char* GetVersion() const { return "6.4.0.1"; }
  // How many threads share the conversion of each picture into the encoder's format (1 by
  // default); the encoded output is the same with any number.
  void SetConvertThreads(int threads) { m_scale.SetThreads(threads); }

  char m_sampleInputPath[260] = {0};
  int m_statusWord = 0;
  CFFMpeg m_engine;
  int m_encoderCodecId = 0;
  EncoderParams m_params{};
  FILE* m_outputFile = nullptr;
  char m_outputPath[260] = {0};
  int m_gotPacket = 0;
  int m_frameCounter = 0;
  const AVCodec* m_codec = nullptr;
  AVCodecContext* m_codecContext = nullptr;
  AVPacket* m_packet = nullptr;
  AVFrame* m_encodeFrame = nullptr;

 private:
  void ReleaseVideoEncoder();
  // Writes every packet the raw encoder has ready; false when encoding or writing fails.
  bool WritePackets();

  CScaleCache m_scale;
  // Held around each step of the output (OpenTranscode, AddFrame, HasPictureStream,
  // FinishTranscode).
  mutable std::mutex m_writeLock;
};
