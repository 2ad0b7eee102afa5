// Sun/NeXT audio file of 8-bit G.711 mu-law samples, all header fields big-endian.
#include "MadPlayer/AudioFile.h"

namespace {

struct SndOutput {
  FILE* stream = nullptr;
  bool configured = false;
  uint32_t channels = 0;
  uint32_t speed = 0;
  // Sample bytes written so far, without the header; Finish stores this sum in the file.
  uint32_t dataBytes = 0;
  long start = -1;  // file position of the header
};
SndOutput g_snd;

// The header goes out once, and later calls answer with its channels and rate. Precision is
// reported as 8 whatever was asked for, since mu-law codes take one byte.
int Config(AudioControl* control) {
  if (!g_snd.configured) {
    g_snd.start = audiofile::Position(g_snd.stream);
    unsigned char header[24];
    audiofile::PutBE32(header + 0, 0x2E736E64u);
    audiofile::PutBE32(header + 4, 24);
    // The format's value for an unknown length, so a stream that cannot be patched is still a
    // legal file.
    audiofile::PutBE32(header + 8, 0xFFFFFFFFu);
    audiofile::PutBE32(header + 12, 1);
    audiofile::PutBE32(header + 16, control->config.speed);
    audiofile::PutBE32(header + 20, control->config.channels);
    if (!audiofile::Write(g_snd.stream, header, sizeof header)) return -1;
    g_snd.configured = true;
    g_snd.channels = control->config.channels;
    g_snd.speed = control->config.speed;
  }
  control->config.channels = g_snd.channels;
  control->config.speed = g_snd.speed;
  control->config.precision = 8;
  return 0;
}

int Play(AudioControl* control) {
  unsigned char buffer[kAudioMaxBlock * 2];
  const mad_fixed_t* left = control->play.samples[0];
  const mad_fixed_t* right = control->play.samples[1];
  if (left == nullptr) return 0;
  // One fwrite item is a whole frame, so the returned count compares directly with `count`.
  const size_t itemSize = right != nullptr ? 2 : 1;
  for (uint32_t done = 0; done < control->play.nsamples;) {
    const uint32_t count = std::min(kAudioMaxBlock, control->play.nsamples - done);
    PackPcmMuLaw(buffer, count, left + done, right != nullptr ? right + done : nullptr, control->play.mode,
                 control->play.stats);
    if (g_snd.stream == nullptr || std::fwrite(buffer, itemSize, count, g_snd.stream) != count) {
      g_audioError = ":fwrite";
      return -1;
    }
    g_snd.dataBytes += static_cast<uint32_t>(count * itemSize);
    done += count;
  }
  return 0;
}

// Opens the stream but writes nothing: the header needs the rate and channels that Config brings.
int Init(const char* path) {
  g_snd = SndOutput();
  g_snd.stream = audiofile::Open(path, false);
  return g_snd.stream != nullptr ? 0 : -1;
}

int Finish() {
  audiofile::FinishSteps steps;
  if (!g_snd.configured && g_snd.stream != nullptr) steps.ConfigureDefault(Config);
  // The length field lies 8 bytes into the header. 1000 stereo frames store 2000. A failure here
  // leaves a text but not a -1, because the unknown length remains valid.
  if (g_snd.configured) steps.WriteSize(g_snd.stream, g_snd.start, 8, g_snd.dataBytes, true, false);
  const int result = steps.Close(g_snd.stream);
  g_snd = SndOutput();
  return result;
}

}  // namespace

int audio_snd(AudioControl* control) {
  static const audiofile::FileModule module{Init, Config, Play, Finish};
  return audiofile::Dispatch(module, control);
}
