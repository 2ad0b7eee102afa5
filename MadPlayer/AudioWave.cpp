// RIFF WAVE file of PCM samples, all numbers little-endian. The sizes are written as 0xFFFFFFFF
// and replaced at Finish.
#include "MadPlayer/AudioFile.h"

namespace {

struct WaveOutput {
  FILE* stream = nullptr;
  bool configured = false;
  uint32_t channels = 0;
  uint32_t speed = 0;
  uint32_t precision = 0;
  PcmPackFn pack = PackPcmS16LE;
  // Bytes that follow the RIFF size field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // header, then samples and padding.
  uint32_t riffSize = 0;
  uint32_t dataBytes = 0;
  long start = -1;    // file position of "RIFF"
  long dataPos = -1;  // file position of "data"
};
WaveOutput g_wave;

int Init(const char* path) {
  g_wave = WaveOutput();
  const unsigned char header[12] = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
  if (audiofile::OpenWithHeader(path, g_wave.stream, g_wave.start, header, sizeof header) == -1) return -1;
  g_wave.riffSize = 4;
  return 0;
}

// Both chunk headers are written by the first successful call, as the packer and sizes depend on
// one fixed format. A later call with other settings gets the first ones back.
int Config(AudioControl* control) {
  if (!g_wave.configured) {
    uint32_t precision = control->config.precision;
    if (precision == 0) precision = 16;
    if (precision > 32) precision = 32;
    const uint32_t channels = control->config.channels;
    const uint32_t speed = control->config.speed;
    // Bytes per frame, with each sample rounded up to whole bytes: 12-bit stereo gives 2 * 2 = 4,
    // and at 44100 Hz a byte rate of 176400. The precision field itself keeps the 12.
    const uint32_t blockAlign = ((precision + 7) / 8) * channels;

    unsigned char fmt[24] = {'f', 'm', 't', ' '};
    audiofile::PutLE32(fmt + 4, 16);
    audiofile::PutLE16(fmt + 8, 1);
    audiofile::PutLE16(fmt + 10, channels);
    audiofile::PutLE32(fmt + 12, speed);
    audiofile::PutLE32(fmt + 16, speed * blockAlign);
    audiofile::PutLE16(fmt + 20, blockAlign);
    audiofile::PutLE16(fmt + 22, precision);
    if (!audiofile::Write(g_wave.stream, fmt, sizeof fmt)) return -1;
    g_wave.riffSize += sizeof fmt;

    // Taken between the two writes, so it points at the "data" id; the size to replace lies 4
    // bytes further.
    g_wave.dataPos = audiofile::Position(g_wave.stream);
    unsigned char data[8] = {'d', 'a', 't', 'a'};
    audiofile::PutLE32(data + 4, 0xFFFFFFFFu);
    if (!audiofile::Write(g_wave.stream, data, sizeof data)) return -1;
    g_wave.riffSize += sizeof data;

    // Set after both writes succeeded, because Finish relies on it before it patches dataPos.
    g_wave.configured = true;
    g_wave.channels = channels;
    g_wave.speed = speed;
    g_wave.precision = precision;
    g_wave.pack = audiofile::LittleEndianPacker(precision);
  }
  control->config.channels = g_wave.channels;
  control->config.speed = g_wave.speed;
  control->config.precision = g_wave.precision;
  return 0;
}

int Play(AudioControl* control) {
  const long written = audiofile::PackAndWrite(g_wave.stream, g_wave.pack, control);
  if (written < 0) return -1;
  // Both sums grow by the bytes actually packed, so they hold for any precision and channel count.
  g_wave.dataBytes += static_cast<uint32_t>(written);
  g_wave.riffSize += static_cast<uint32_t>(written);
  return 0;
}

int Finish() {
  audiofile::FinishSteps steps;
  // Without an earlier Config this writes the two chunk headers now, leaving a well-formed file
  // with no samples.
  if (!g_wave.configured && g_wave.stream != nullptr) steps.ConfigureDefault(Config);
  if (g_wave.stream != nullptr && g_wave.configured) {
    // The pad byte counts for RIFF but not for the data chunk. Three 8-bit mono samples leave
    // dataBytes at 3 and riffSize at 4 + 24 + 8 + 3 + 1 = 40.
    if (steps.PadToEven(g_wave.stream, g_wave.dataBytes)) ++g_wave.riffSize;
    steps.WriteSize(g_wave.stream, g_wave.dataPos, 4, g_wave.dataBytes, false);
    steps.WriteSize(g_wave.stream, g_wave.start, 4, g_wave.riffSize, false, false);
  }
  const int result = steps.Close(g_wave.stream);
  g_wave = WaveOutput();
  return result;
}

}  // namespace

int audio_wave(AudioControl* control) {
  static const audiofile::FileModule module{Init, Config, Play, Finish};
  return audiofile::Dispatch(module, control);
}
