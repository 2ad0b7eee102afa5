/*
 * Runs the sound device from command records. Command passes each one to a WaveOutQueue, except
 * that Config first picks the packer for the precision and then reopens the queue with it. The
 * buffers and the pause flag are static, so all players share them.
 */
#include "MadPlayer/AudioPlayer_win32.h"

#include "MadPlayer/AudioDataManager.h"

CAudioPlayer_win32* g_audioPlayerWin32 = nullptr;
OutputBuffer CAudioPlayer_win32::s_buffers[2];
bool CAudioPlayer_win32::s_paused = false;

CAudioPlayer_win32::CAudioPlayer_win32() : queue_(s_buffers, &s_paused, false) { g_audioPlayerWin32 = this; }

CAudioPlayer_win32::~CAudioPlayer_win32() {
  // Destroying an older player must not clear the pointer to a newer one.
  if (g_audioPlayerWin32 == this) g_audioPlayerWin32 = nullptr;
}

int CAudioPlayer_win32::Config(AudioControl* control) {
  const uint32_t bits = control->config.precision;
  PcmPackFn pack = nullptr;
  switch (bits) {
    case 8: pack = CAudioDataManager::PackPcmU8; break;
    case 16: pack = CAudioDataManager::PackPcmS16LE; break;
    case 24: pack = CAudioDataManager::PackPcmS24LE; break;
    case 32: pack = CAudioDataManager::PackPcmS32LE; break;
    default: return -1;
  }
  // Reached only with a supported precision, so a refused one leaves an open device as it was. A
  // failed flush also returns before the close.
  if (queue_.opened()) {
    if (queue_.Flush() == -1) return -1;
    queue_.Close();
  }
  return queue_.Open(control->config.channels, control->config.speed, bits, pack);
}

int CAudioPlayer_win32::Command(AudioControl* control) {
  switch (control->command) {
    case AudioCommandInit: return queue_.Init();
    case AudioCommandConfig: return Config(control);
    case AudioCommandPlay: return queue_.Play(control);
    case AudioCommandStop: return control->stop.flush == 0 ? queue_.Pause(true) : queue_.Reset();
    case AudioCommandFinish: return queue_.Finish();
    default: return 0;
  }
}

int CAudioPlayer_win32::Close() {
  if (!queue_.opened()) return 0;
  if (queue_.Flush() == -1) return -1;
  return queue_.Close();
}
