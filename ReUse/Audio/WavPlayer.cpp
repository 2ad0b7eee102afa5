/*
 * Holds the samples of a PCM WAV file in one malloc block and plays them through waveOut as a
 * single buffer. LoadFile closes the earlier file, reads the chunks and opens the device with the
 * format it found; Play, Pause and Stop then steer the device through m_stopped and m_paused,
 * which the device callback reads as well. The device is given a pointer into the sample block
 * itself, so that block has to stay in place while the buffer is queued. SaveFile writes the
 * loaded chunks back, and MixFrom changes the samples in place.
 */
#include "ReUse/Audio/WavPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ReUse/Audio/PcmMix.h"

CWavPlayer::CWavPlayer() = default;

CWavPlayer::~CWavPlayer() { Close(); }

int CWavPlayer::Open(uint16_t channels, uint32_t sampleRate, uint16_t bits) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = channels;
  wfx.nSamplesPerSec = sampleRate;
  wfx.wBitsPerSample = bits;
  // Bytes per frame: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at 44100 frames per second the
  // byte rate below becomes 176400.
  wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wfx.nAvgBytesPerSec = sampleRate * wfx.nBlockAlign;
  wfx.cbSize = 0;
  m_paused = 0;
  m_stopped = 1;
  if (waveOutOpen(&m_waveOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(&CWavPlayer::WaveOutProc),
                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    // Null marks the device as not open; Close tests for it before calling waveOutClose.
    m_waveOut = nullptr;
    return 0;
  }
  return 1;
}

int CWavPlayer::Close() {
  // The buffer has to come back from the device first: waveOutClose refuses while one is still
  // queued.
  Stop();
  if (m_waveOut) {
    const MMRESULT r = waveOutClose(m_waveOut);
    m_waveOut = nullptr;
    if (r != MMSYSERR_NOERROR) return 0;
  }
  if (m_data) {
    std::free(m_data);
    m_data = nullptr;
    m_dataSize = 0;
  }
  return 1;
}

int CWavPlayer::LoadFile(const char* path) {
  Close();
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long fileBytes = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // Lets each header check close the file and return 0 in one statement, before a device is
  // opened.
  auto fail = [f] {
    std::fclose(f);
    return 0;
  };
  if (std::fread(&m_riff, sizeof(m_riff), 1, f) != 1 || std::memcmp(m_riff.wave, "WAVE", 4) != 0) return fail();
  // Format tag 1 is PCM, and 16 is the size of the fields that follow the chunk's id and size in
  // WavFormatChunk.
  if (std::fread(&m_format, sizeof(m_format), 1, f) != 1 || std::memcmp(m_format.id, "fmt", 3) != 0 ||
      m_format.formatTag != 1 || m_format.size < 16)
    return fail();
  // A longer "fmt " chunk (18 bytes and up) is passed over to the chunk behind it.
  if (m_format.size > 16 && std::fseek(f, static_cast<long>(m_format.size - 16), SEEK_CUR) != 0) return fail();
  char id[4];
  uint32_t size = 0;
  bool more = std::fread(id, 4, 1, f) == 1 && std::fread(&size, 4, 1, f) == 1;
  long position = std::ftell(f);
  // The RIFF chunk ends 8 bytes past its size (its id and size come first).
  const long riffEnd = static_cast<long>(m_riff.size) + 8;
  while (more && position <= riffEnd && !std::feof(f)) {
    if (std::memcmp(id, "data", 4) == 0) {
      // A chunk that claims more than the file holds is read up to the end of the file.
      const uint32_t present = static_cast<uint32_t>(std::max<long>(fileBytes - position, 0));
      // With 1200 bytes left in the file, a chunk that claims 5000 yields 1200.
      const uint32_t take = std::min(size, present);
      if (take > 0) {
        // The result goes into a separate pointer, because a failed realloc leaves the old block
        // valid; the chunks joined so far are then kept.
        auto* grown = static_cast<BYTE*>(std::realloc(m_data, static_cast<size_t>(m_dataSize) + take));
        if (!grown) break;
        m_data = grown;
        const size_t got = std::fread(m_data + m_dataSize, 1, take, f);
        m_dataSize += static_cast<uint32_t>(got);
      }
    } else if (std::fseek(f, static_cast<long>(size), SEEK_CUR) != 0) {
      break;
    }
    more = std::fread(id, 4, 1, f) == 1 && std::fread(&size, 4, 1, f) == 1;
    position = std::ftell(f);
  }
  const int opened = Open(m_format.channels, m_format.sampleRate, m_format.bitsPerSample);
  std::fclose(f);
  return opened;
}

int CWavPlayer::SaveFile(const char* path) {
  FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return 0;
  // 36 counts what follows the RIFF size field apart from the samples: 4 for "WAVE", 24 for the
  // format chunk and 8 for the data chunk's id and size. 1000 bytes of samples give 1036.
  m_riff.size = 36 + m_dataSize;
  const uint32_t dataSize = m_dataSize;
  bool ok = std::fwrite(&m_riff, sizeof(m_riff), 1, f) == 1 && std::fwrite(&m_format, sizeof(m_format), 1, f) == 1 &&
            std::fwrite("data", 4, 1, f) == 1 && std::fwrite(&dataSize, 4, 1, f) == 1;
  // With no samples the write is skipped, since fwrite of a zero-sized item returns 0 and would
  // pass for a failure.
  if (ok && m_dataSize) ok = std::fwrite(m_data, m_dataSize, 1, f) == 1;
  // fclose stands first so that the file is closed even after a failed write; its own result
  // counts too, as buffered bytes may only be written there.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}

int CWavPlayer::Play() {
  if (!m_data || (!m_stopped && !m_paused)) return 1;
  if (m_paused) {
    if (waveOutRestart(m_waveOut) != MMSYSERR_NOERROR) return 0;
  } else {
    m_header = WAVEHDR{};
    m_header.lpData = reinterpret_cast<LPSTR>(m_data);
    m_header.dwBufferLength = m_dataSize;
    if (waveOutPrepareHeader(m_waveOut, &m_header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return 0;
    if (waveOutWrite(m_waveOut, &m_header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return 0;
  }
  m_paused = 0;
  m_stopped = 0;
  return 1;
}

int CWavPlayer::Stop() {
  if (!m_data || m_stopped) return 1;
  // Set before the reset, which hands the pending buffer back as done and so brings a WOM_DONE to
  // WaveOutProc, where this flag is read.
  m_stopped = 1;
  const MMRESULT reset = waveOutReset(m_waveOut);
  const MMRESULT unprepared = waveOutUnprepareHeader(m_waveOut, &m_header, sizeof(WAVEHDR));
  return reset == MMSYSERR_NOERROR && unprepared == MMSYSERR_NOERROR ? 1 : 0;
}

int CWavPlayer::Pause() {
  if (!m_data || m_paused || m_stopped) return 1;
  m_paused = 1;
  return waveOutPause(m_waveOut) == MMSYSERR_NOERROR ? 1 : 0;
}

void CWavPlayer::WaveOutProc(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<CWavPlayer*>(instance);
  if (!self || msg != WOM_DONE) return;
  if (!(self->m_stopped && self->m_paused))
    waveOutUnprepareHeader(static_cast<HWAVEOUT>(device), &self->m_header, sizeof(WAVEHDR));
}

void CWavPlayer::SetFormatChunk(const WavFormatChunk* chunk) {
  if (chunk) m_format = *chunk;
}

int CWavPlayer::MixFrom(const CWavPlayer* other) {
  if (!other || !m_data || !other->m_data || !m_stopped || !other->m_stopped) return 0;
  if (m_format.channels != other->m_format.channels || m_format.sampleRate != other->m_format.sampleRate ||
      m_format.bitsPerSample != other->m_format.bitsPerSample)
    return 0;
  const uint32_t width = m_format.bitsPerSample / 8u;
  if (width == 0) return 1;
  // Counts single samples over all channels, not frames. The shorter player sets the length: 400
  // and 300 bytes at 16 bits mix 150 samples, and this player's last 100 bytes stay as they were.
  const uint32_t n = std::min(m_dataSize, other->m_dataSize) / width;
  if (width == 1) {
    for (uint32_t k = 0; k < n; ++k) m_data[k] = MixSample8(m_data[k], other->m_data[k]);
  } else if (width == 2) {
    for (uint32_t k = 0; k < n; ++k) {
      int16_t a, b;
      // Copying through memcpy avoids reading a 16-bit value from a byte buffer by a cast pointer.
      std::memcpy(&a, m_data + 2 * k, 2);
      std::memcpy(&b, other->m_data + 2 * k, 2);
      a = MixSample16(a, b);
      std::memcpy(m_data + 2 * k, &a, 2);
    }
  }
  return 1;
}
