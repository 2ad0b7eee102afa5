// The sound-device output module: decoded audio plays through waveOut from two alternating
// buffers (WaveOutQueue).
#include "MadPlayer/AudioOutput.h"
#include "MadPlayer/WaveOutQueue.h"

namespace {

OutputBuffer g_outputBuffers[2];
bool g_outputPaused = false;
WaveOutQueue g_win32(g_outputBuffers, &g_outputPaused, true);

int Config(AudioControl* control) {
  // Rounds the depth down to whole bytes, so 20 becomes 16 and 12 becomes 8. Anything below 8
  // comes out as 0 and takes the 16-bit default.
  uint32_t bits = control->config.precision & ~7u;
  if (bits == 0) bits = 16;
  if (bits > 32) bits = 32;

  // An open queue is flushed and closed before it is opened in the new format. A failed flush
  // returns with the old format still open.
  if (g_win32.opened()) {
    if (g_win32.Flush() == -1) return -1;
    g_win32.Close();
  }
  PcmPackFn pack = bits == 8 ? PackPcmU8 : bits == 16 ? PackPcmS16LE : bits == 24 ? PackPcmS24LE : PackPcmS32LE;
  if (g_win32.Open(control->config.channels, control->config.speed, bits, pack) == -1) return -1;
  // Written back only after a successful open, so the caller sees the depth in use.
  control->config.precision = bits;
  return 0;
}

}  // namespace

const WaveOutQueue& AudioWin32Queue() { return g_win32; }

int audio_win32(AudioControl* control) {
  g_audioError = nullptr;
  switch (control->command) {
    case AudioCommandInit: return g_win32.Init();
    case AudioCommandConfig: return Config(control);
    case AudioCommandPlay: return g_win32.Play(control);
    case AudioCommandStop: return control->stop.flush == 0 ? g_win32.Pause(true) : g_win32.Reset();
    case AudioCommandFinish: return g_win32.Finish();
    default: return 0;
  }
}
