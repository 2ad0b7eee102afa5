// The reader of ordinary media files (video, audio and pictures that FFmpeg can open): open a
// file, take the next picture of a stream as a 32-bit bitmap, seek, convert the file's audio to
// a temporary WAV file and take that audio as PCM windows, close. One reader opens one file in
// its life and is used by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ReUse/HulFFMpeg/FFCmdUtils.h"
#include "ReUse/HulFFMpeg/FFMpeg.h"
#include "ReUse/HulFFMpeg/FFmpeg_opt.h"

class CMediaReader {
 public:
  CMediaReader();
  virtual ~CMediaReader();
  CMediaReader(const CMediaReader&) = delete;
  CMediaReader& operator=(const CMediaReader&) = delete;

  // Binds the FFmpeg libraries (the process's first call decides the folder); returns 1.
  int Init(const char* folder);
  // Opens the file for decoding; 1 on success, 0 when it cannot be opened. Only the first call
  // has an effect: later ones return 1.
  int Open(const char* path);
  // Closes the decoders and the file; -1 (no meaning).
  int Close();
  // Deletes the temporary WAV file of DecodeAudioToWav, then closes.
  int CloseAndDeleteAudio();
  // Prepares the conversion of the file's audio to 16-bit PCM at the rate and channel count (0 or
  // less: the file's own) through a temporary WAV file; 1 on success, 0 otherwise. The sound is
  // that of stream `soundStream` (an index among the file's streams) when it holds sound, else the
  // file's default sound stream (-1 asks for that one).
  int DecodeAudioToWav(const char* path, void* unused1, int sampleRate, int channels, int soundStream);
  // A flag of the caller's that ends the audio conversion when set, from any thread: the set-up
  // (a conversion cancelled there leaves no temporary file), a seek or a window under way stops at
  // its next check and nothing more is converted (the windows are empty). Given before
  // DecodeAudioToWav; the flag must outlive the reader. Null: none.
  void SetCancelFlag(const std::atomic<int>* flag) { m_engine.m_cancel = flag; }
  // The next picture of the stream as a new bitmap that the caller deletes; no bitmap at the end
  // of the stream or on an error. With `skipBlack` non-null, all-black pictures are passed over
  // (the first of them is given when only black follows up to the end); GetFrameTime tells the
  // time of the picture given. The first picture after the open or a seek is looked for over a
  // bounded stretch of the file only (CFFMpeg::m_firstPictureLook): when none comes there (a damaged
  // file whose pictures never decode), no bitmap is given, as at the end, until the next Seek.
  int GetFrame(int streamIndex, Gdiplus::Bitmap** out, int* skipBlack);
  // The same picture scaled to `width` x `height` in its conversion (a thumbnail): the decoded
  // frame is never converted at its own size unless it may be black and `skipBlack` is given.
  // With `within` set the picture is fitted within `width` x `height` at its own proportions
  // instead (a picture that fits keeps its size).
  int GetScaledFrame(int streamIndex, int width, int height, Gdiplus::Bitmap** out, int* skipBlack,
                     bool within = false);
  // The pictures of a stream whose file turns them to be shown (its display matrix) are handed out
  // turned, at the shown size; with `asStored` set they are handed out as the file stores them.
  void SetPicturesAsStored(bool asStored) { m_engine.m_picturesAsStored = asStored; }
  // The size the stream's pictures are shown at (their sample aspect ratio and turn); false for a
  // stream that holds no pictures.
  bool ShownPictureSize(int streamIndex, int* width, int* height) {
    return m_engine.ShownPictureSize(streamIndex, width, height);
  }
  // The next picture as a GDI bitmap that the reader keeps (until the next call or its end).
  int GetFrameHBitmap(int streamIndex, HBITMAP* out);
  // The next `windowUs` microseconds of converted audio in a new buffer (delete[]), its byte count
  // and its duration in ms; the result of the conversion step (AVERROR_EOF after the end). The
  // sound is that of the stream DecodeAudioToWav took.
  int ReadAudioPcm(int streamIndex, int unused1, int64_t windowUs, int unused2, uint8_t** buffer, int* size,
                   int64_t* durationMs);
  // Moves to `ms` milliseconds from the file's start (0 or less: the start). -1 when no file is
  // open, else 1.
  int Seek(double ms);
  // Time in ms from the file's start of the last picture or sound block given; -1 when none.
  int64_t GetFrameTime() const { return m_engine.LastFrameTimeMs(); }
  const char* GetVersion() const { return "6.4.0.1"; }

  // ---- Information, drawing and saving ----
  // For callers outside the editor. A stream is an index among the input streams; an index out
  // of range gives 0 unless said otherwise. Values handed out "in halves" are 32-bit values given
  // in two calls: the low 16 bits (high = 0) and the high 16 bits (high != 0).
  static int Half(int64_t value, int high);

  // The file.
  int GetStreamCount();
  int GetInputStreamCount() { return GetStreamCount(); }
  int GetFileBitRate();             // bits per second; 0 when unknown
  int GetFileStartHalf(int high);   // start time in ms
  const char* GetFormatName();      // FFmpeg's short and long name of the format;
  const char* GetFormatLongName();  // null without a file
  int IsFileEnded();                // 1 also when no file is open

  // Stream kinds.
  int IsAudioStream(int stream) { return m_engine.IsAudioStream(stream); }
  int IsVideoStream(int stream) { return m_engine.IsVideoStream(stream); }
  int IsSubtitleStream(int stream) { return m_engine.IsSubtitleStream(stream); }
  int FirstAudioStream() { return FirstStreamOfType(1); }  // -1 when there is none
  int FirstVideoStream() { return FirstStreamOfType(0); }
  int FirstSubtitleStream() { return FirstStreamOfType(3); }
  int AudioStreamCount() { return StreamsOfType(1); }
  int VideoStreamCount() { return StreamsOfType(0); }
  int SubtitleStreamCount() { return StreamsOfType(3); }

  // Per stream.
  // The decoder's name as a new[] text the caller deletes; null out of range. The three names
  // answer alike.
  char* GetCodecName(int stream);
  char* GetDecoderName(int stream) { return GetCodecName(stream); }
  char* GetStreamCodecName(int stream) { return GetCodecName(stream); }
  int GetCodecBitRate(int stream);
  // What the decoder saw last: sample rate, channels, sample format, picture size, pixel format
  // (width and pixel format -1 out of range).
  int GetSampleRate(int stream);
  int GetChannels(int stream);
  int GetSampleFormat(int stream);
  int GetWidth(int stream);
  int GetHeight(int stream);
  int GetPixelFormat(int stream);
  int GetSampleBitRate(int stream);  // sample rate x channels x 8
  // The stream's start and duration in ms, in halves; `scaled` applies the stream's timestamp
  // scale (the input option -itsscale).
  int GetStreamStartHalf(int stream, int scaled, int high);
  int GetStreamDurationHalf(int stream, int scaled, int high);

  // The frame last decoded.
  int GetFrameWidth();
  int GetFrameFormat();
  int IsKeyFrame();
  int GetPictureType();
  int GetFramePtsHalf(int high);
  int GetFramePacketDtsHalf(int high);
  int GetFrameBestTimeHalf(int high);
  int GetFramePacketDurationHalf(int high);
  int FrameHoldsPicture();

  // Pictures. Each writes its file anew; 1 when written, 0 otherwise.
  int SaveFrameAsJpeg(const char* path);      // the frame last decoded
  int SaveKeptBitmapAsBmp(const char* path);  // the bitmap of DecodeFrameToKeptBitmap
  int SaveBitmap(HBITMAP bitmap, const char* path, int asJpeg);
  // Draws the bitmap (null: the kept one) stretched into the rectangle of the device context.
  int DrawBitmap(HDC dc, HBITMAP bitmap, const RECT* rect);
  // The size of the reader's file in halves (0 when it does not exist; nothing is created).
  int GetFileSizeHalf(int high);

  // Settings.
  // Seek to the time given in halves of its milliseconds; 1 when the seek was made, else 0.
  int SeekHalves(int lowMs, int highMs);
  // Decodes the next picture of the stream into the kept bitmap (which the reader owns); the
  // decode result.
  int DecodeFrameToKeptBitmap(int stream);
  HBITMAP GetKeptBitmap() const { return m_savedHBitmap; }
  int GetStreamIndex() const { return m_streamIndex; }
  void SetStreamIndex(int stream) { m_streamIndex = stream; }
  // Three integers kept for the caller (0, 0 and 20000 at the start); which is 0, 1 or 2.
  int GetStoredValue(int which) const;
  void SetStoredValue(int which, int value);
  void SetExtraValues(int a, int b) { m_extraValues[0] = a, m_extraValues[1] = b; }
  int IsReady() const { return m_ready; }
  char* GetPathBuffer() { return m_path; }
  // Keeps a copy of the caller's text in slot 0, 1 or 2 (null empties the slot); the copy, or
  // null for a slot out of range.
  const char* KeepText(int slot, const char* text);

  CFFMpeg m_engine;
  char m_path[260] = {0};
  CFFCmdUtils m_ownCmdUtils;
  CFFmpeg_opt m_ownOpt;
  HBITMAP m_hbitmap = nullptr;
  int m_ready = 0;
  int m_opened = 0;
  char m_wavPath[260] = {0};
  HBITMAP m_savedHBitmap = nullptr;
  int m_streamIndex = -1;
  int m_storedValues[3] = {0, 0, 20000};
  int m_extraValues[2] = {0, 0};
  std::string m_keptTexts[3];

 private:
  int FirstStreamOfType(int type);
  int StreamsOfType(int type);
  InputStream* StreamAt(int stream);
  AVFormatContext* FileContext();
};
