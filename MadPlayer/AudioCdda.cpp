// Headerless CD audio: 16-bit big-endian stereo at 44100 Hz, padded to whole sectors.
#include "MadPlayer/AudioFile.h"

namespace {

constexpr uint32_t CD_FRAMESZ = 588;  // sample frames in one 2352-byte sector

struct CddaOutput {
  FILE* stream = nullptr;
  // Frames in the last, partly filled sector, kept below CD_FRAMESZ; 0 means the file ends on a
  // sector boundary.
  uint32_t samplecount = 0;
};
CddaOutput g_cdda;

int Init(const char* path) {
  g_cdda = CddaOutput();
  g_cdda.stream = audiofile::Open(path, false);
  return g_cdda.stream != nullptr ? 0 : -1;
}

// CD audio is always 2 channels, 44100 Hz, 16 bits: the caller converts to that.
int Config(AudioControl* control) {
  control->config.channels = 2;
  control->config.speed = 44100;
  control->config.precision = 16;
  return 0;
}

int Play(AudioControl* control) {
  unsigned char buffer[kAudioMaxBlock * 4];
  const mad_fixed_t* left = control->play.samples[0];
  const mad_fixed_t* right = control->play.samples[1];
  // A mono block is refused, not doubled: the layout has no header that could announce one
  // channel.
  if (left == nullptr || right == nullptr) {
    g_audioError = "stereo samples required";
    return -1;
  }
  for (uint32_t done = 0; done < control->play.nsamples;) {
    const uint32_t count = std::min(kAudioMaxBlock, control->play.nsamples - done);
    PackPcmS16BE(buffer, count, left + done, right + done, control->play.mode, control->play.stats);
    const size_t items = g_cdda.stream != nullptr ? std::fwrite(buffer, 4, count, g_cdda.stream) : 0;
    // Counted before the error check, so after a short write Finish still pads from the frames
    // that fwrite accepted.
    g_cdda.samplecount = static_cast<uint32_t>((g_cdda.samplecount + items) % CD_FRAMESZ);
    if (items != count) {
      g_audioError = ":fwrite";
      return -1;
    }
    done += count;
  }
  return 0;
}

int Finish() {
  int result = 0;
  if (g_cdda.samplecount != 0 && g_cdda.stream != nullptr) {
    const unsigned char silence[CD_FRAMESZ * 4] = {};
    // After 1000 frames samplecount is 412, so 176 silent frames (704 bytes) complete the second
    // sector.
    if (!audiofile::Write(g_cdda.stream, silence, (CD_FRAMESZ - g_cdda.samplecount) * 4)) result = -1;
  }
  // Close may set its own text. Keeping the earlier one reports the padding failure that came
  // first; Dispatch cleared the text before this step.
  const char* firstError = g_audioError;
  if (audiofile::Close(g_cdda.stream) != 0) result = -1;
  if (firstError != nullptr) g_audioError = firstError;
  g_cdda = CddaOutput();
  return result;
}

}  // namespace

int audio_cdda(AudioControl* control) {
  static const audiofile::FileModule module{Init, Config, Play, Finish};
  return audiofile::Dispatch(module, control);
}
