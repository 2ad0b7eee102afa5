// CWavPlayer: the samples of one PCM WAV file in memory, played through waveOut as a single
// buffer, written back to a WAV file, or mixed with another player's samples. The playback engine
// also uses it as a plain holder for mixing (SetFormatChunk, SetData, MixFrom, GetData).
#pragma once

#include <atomic>

#include "platform/base/WinTypes.h"
#include "platform/mm/MmSystem.h"

#pragma pack(push, 1)
struct WavRiffHeader {
  char riff[4];   // "RIFF"
  uint32_t size;  // RIFF size
  char wave[4];   // "WAVE"
};
struct WavFormatChunk {
  char id[4];     // "fmt "
  uint32_t size;  // chunk size
  uint16_t formatTag;
  uint16_t channels;
  uint32_t sampleRate;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WavRiffHeader) == 12 && sizeof(WavFormatChunk) == 24, "WAV header layouts");

class CWavPlayer {
 public:
  CWavPlayer();
  ~CWavPlayer();
  CWavPlayer(const CWavPlayer&) = delete;
  CWavPlayer& operator=(const CWavPlayer&) = delete;

  int Open(uint16_t channels, uint32_t sampleRate, uint16_t bits);
  // Stops, closes the device and frees the samples.
  int Close();
  // Loads a PCM WAV file whole (several "data" chunks are joined) and opens the device for it.
  int LoadFile(const char* path);
  int SaveFile(const char* path);
  int Play();
  int Stop();
  int Pause();
  // Mixes the other player's samples into this one's (same format, both stopped with data); 1 or 0.
  int MixFrom(const CWavPlayer* other);
  static void WaveOutProc(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

  int HasData() const { return m_data != nullptr; }
  int IsStopped() const { return m_stopped; }
  uint16_t GetChannels() const { return m_format.channels; }
  uint32_t GetSampleRate() const { return m_format.sampleRate; }
  uint16_t GetBitsPerSample() const { return m_format.bitsPerSample; }
  BYTE* GetData() const { return m_data; }
  uint32_t GetDataSize() const { return m_dataSize; }
  // Lends a buffer (no copy, no free): the lender takes it back (SetData(nullptr), SetDataSize(0))
  // before the player is closed or destroyed.
  void SetData(BYTE* data) { m_data = data; }
  void SetDataSize(uint32_t size) { m_dataSize = size; }
  void SetFormatChunk(const WavFormatChunk* chunk);

 private:
  WavRiffHeader m_riff{};
  WavFormatChunk m_format{};
  BYTE* m_data = nullptr;  // malloc/realloc
  uint32_t m_dataSize = 0;
  HWAVEOUT m_waveOut = nullptr;
  WAVEHDR m_header{};
  std::atomic<int> m_stopped{1};
  std::atomic<int> m_paused{0};
};
