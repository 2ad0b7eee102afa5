// Decodes the first audio stream of a media file (WAV, MP3 and whatever else FFmpeg reads,
// recognised by content, not by extension) to interleaved signed 16-bit PCM at a chosen rate and
// channel count. The source of the DirectShow subset's audio renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CAudioFileDecoder {
 public:
  CAudioFileDecoder();
  ~CAudioFileDecoder();
  CAudioFileDecoder(const CAudioFileDecoder&) = delete;
  CAudioFileDecoder& operator=(const CAudioFileDecoder&) = delete;

  // Opens path; rate and channels 0 or less keep the file's own (channels above 8 become 2).
  // False when the file does not open or holds no decodable audio.
  bool Open(const char* path, int rate = 0, int channels = 0);
  void Close();
  bool IsOpen() const;

  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }
  // Duration of the file in milliseconds, -1 when the container does not tell.
  int64_t DurationMs() const { return durationMs_; }

  // Decodes up to maxFrames frames into out (maxFrames x Channels() samples); answers the frames
  // delivered, 0 at the end of the stream.
  int Read(int16_t* out, int maxFrames);
  // Goes to a position in milliseconds, exactly: the file is decoded again from its start and the
  // frames before the position are dropped. False when the file cannot be opened again.
  bool Seek(int64_t ms);

 private:
  struct State;
  bool Fill(int wantedFrames);

  std::unique_ptr<State> state_;
  std::string path_;
  int askedRate_ = 0;
  int askedChannels_ = 0;
  int rate_ = 0;
  int channels_ = 0;
  int64_t durationMs_ = -1;
};
