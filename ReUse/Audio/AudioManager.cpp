// CAudioManager: the PCM play queue over waveOut. Two play buffers per player circulate through
// the device; the waveOut callback refills each returned buffer from the head chunk.
#include "ReUse/Audio/AudioManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/base/GlobalMemory.h"
#include "platform/base/Handle.h"
#include "platform/base/Sync.h"
#include "platform/base/Time.h"

WAVEHDR g_waveOutHeaders[kAudioPlayerSlots];
WAVEHDR g_waveOutHeaders2[kAudioPlayerSlots];

namespace {

// The slot mutexes, named "ADPL%d" with the slot number plus one. Made and closed under the slot
// table's lock by the player's thread, read without it by the device's callback thread.
std::atomic<HANDLE> g_playerMutexes[kAudioPlayerSlots];

// Guards the slot table (finding and taking a slot, the mutex entries).
std::mutex g_slotTable;

constexpr DWORD kLoopFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;

}  // namespace

CAudioManager::CAudioManager() {
  std::memset(&m_format, 0, sizeof(m_format));
  std::memset(&m_block, 0, sizeof(m_block));
  for (auto& b : m_playBuffers) b = new BYTE[kPlayBufferBytes]();
}

CAudioManager::~CAudioManager() {
  Close();                               // a player destroyed while open stops its device before its buffers go
  if (m_queueHead.load()) ResetQueue();  // chunks queued on a player that never opened
  StopRecording();
  FreeRecordBuffers();
  const int slot = m_slot.load();
  if (slot >= 0) {
    std::lock_guard<std::mutex> g(g_slotTable);
    g_waveOutHeaders[slot].lpData = nullptr;
    g_waveOutHeaders2[slot].lpData = nullptr;
  }
  for (auto& b : m_playBuffers) delete[] b;
  for (BYTE** planes : m_planeArrays) delete[] planes;
  delete[] static_cast<BYTE*>(m_recordWork);
}

int CAudioManager::Open(const PcmBuffer* format) {
  if (m_opened) Close();  // a second open starts a new cycle on a fresh device
  m_pauseMs = 0;
  if (!format) return 0;
  m_format = *format;
  // The play buffers hold 16-bit audio of one or two channels.
  if (format->bitsPerSample != 16 || format->channels < 1 || format->channels > 2 || format->sampleRate < 1) return 0;
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<WORD>(format->channels);
  wfx.nSamplesPerSec = static_cast<DWORD>(format->sampleRate);
  wfx.nBlockAlign = static_cast<WORD>(format->channels * format->bitsPerSample / 8);
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  wfx.wBitsPerSample = static_cast<WORD>(format->bitsPerSample);
  wfx.cbSize = 0;
  if (waveOutOpen(&m_waveOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(&CAudioManager::WaveOutProc),
                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    m_waveOut = nullptr;
    return 0;
  }
  m_stopping = 0;
  m_idle = 1;
  m_opened = 1;
  return 1;
}

int CAudioManager::FindFreeSlot() {
  for (int i = 0; i < kAudioPlayerSlots; ++i)
    if (g_waveOutHeaders[i].lpData == nullptr) return i;
  return -1;
}

void CAudioManager::SetRefillHook(PcmRefillHook hook, void* user) {
  m_refillHook = hook;
  m_refillUser = user;
}

void CAudioManager::SetDoneHook(PcmDoneHook hook, void* user) {
  m_doneHook = hook;
  m_doneUser = user;
}

// Takes the lowest free slot for this player when it has none; the slot's headers point at the
// player's buffers from then on, which marks the slot taken.
static bool TakeSlot(std::atomic<int>& slot, BYTE* const* buffers) {
  if (slot >= 0) return true;
  std::lock_guard<std::mutex> g(g_slotTable);
  const int free = CAudioManager::FindFreeSlot();
  if (free < 0) return false;
  g_waveOutHeaders[free] = WAVEHDR{};
  g_waveOutHeaders2[free] = WAVEHDR{};
  g_waveOutHeaders[free].lpData = reinterpret_cast<LPSTR>(buffers[0]);
  g_waveOutHeaders2[free].lpData = reinterpret_cast<LPSTR>(buffers[1]);
  slot = free;
  return true;
}

// Sets up both slot headers as empty loop blocks and sends them to the device, unless they are
// already circulating.
void CAudioManager::SetUpSlotHeaders() {
  const int slot = m_slot;
  WAVEHDR* headers[2] = {&g_waveOutHeaders[slot], &g_waveOutHeaders2[slot]};
  if (m_headersLive) return;
  m_headersLive = true;
  for (int i = 0; i < 2; ++i) {
    headers[i]->lpNext = nullptr;
    headers[i]->lpData = reinterpret_cast<LPSTR>(m_playBuffers[i]);
    headers[i]->dwFlags = kLoopFlags;
    headers[i]->dwBufferLength = 0;
  }
  waveOutPrepareHeader(m_waveOut, headers[0], sizeof(WAVEHDR));
  waveOutPrepareHeader(m_waveOut, headers[1], sizeof(WAVEHDR));
  waveOutWrite(m_waveOut, headers[0], sizeof(WAVEHDR));
  waveOutWrite(m_waveOut, headers[1], sizeof(WAVEHDR));
}

void CAudioManager::StartPlayback() {
  if (!TakeSlot(m_slot, m_playBuffers)) return;  // all slots taken: nothing plays
  const int slot = m_slot;
  {
    std::lock_guard<std::mutex> g(g_slotTable);
    if (!g_playerMutexes[slot]) {
      char name[16];
      std::snprintf(name, sizeof(name), "ADPL%d", slot + 1);
      g_playerMutexes[slot] = CreateMutexA(nullptr, FALSE, name);
    }
  }
  // The play buffers start as silence again (in place: the slot headers point at them).
  for (auto* b : m_playBuffers) std::memset(b, 0, kPlayBufferBytes);
  if (!m_queueHead.load()) {
    auto* head = new PcmBuffer(m_format);
    head->next = nullptr;
    head->readPos = 0;
    head->queueHead = nullptr;
    head->channelData = nullptr;
    head->frameCount = 0;
    m_queueHead = head;
  }
  m_stopping = 0;
  m_ended = 0;
  if (m_waveOut) SetUpSlotHeaders();
}

void CAudioManager::QueuePcmBuffer(const PcmBuffer* chunk) {
  if (!chunk) return;
  if (!TakeSlot(m_slot, m_playBuffers)) return;  // all slots taken: the chunk stays the caller's
  auto* copy = new PcmBuffer(*chunk);
  copy->next = nullptr;
  copy->readPos = 0;
  copy->queueHead = nullptr;
  if (!m_queueHead.load()) {
    copy->queueHead = copy;
    m_queueTail = copy;
    m_queueHead = copy;
  } else {
    m_queueTail->next = copy;
    m_queueTail = copy;
  }
  m_ended = 0;
  if (m_waveOut) SetUpSlotHeaders();
}

int CAudioManager::NeedsMoreData() {
  int n = 0;
  for (PcmBuffer* p = m_queueHead.load(); p && n < 3; p = p->next) ++n;
  return n < 3 ? 1 : 0;
}

int CAudioManager::Pause(int sleepMs) {
  m_pauseMs = sleepMs;
  // The device holds too, so that what it had queued is not played on while the player holds.
  if (sleepMs >= 1 && m_waveOut) waveOutPause(m_waveOut);
  return 1;
}

int CAudioManager::Resume() {
  m_pauseMs = 0;
  if (m_waveOut) waveOutRestart(m_waveOut);
  return 1;
}

int CAudioManager::RequestStop() {
  m_ended = 1;
  m_pauseMs = 0;
  return 1;
}

int CAudioManager::IsOpen() { return m_opened; }

uint32_t CAudioManager::PlayedFrames() {
  HWAVEOUT device = m_waveOut;
  if (!device) return 0;
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES) return 0;
  return time.u.sample;
}

void CAudioManager::Reserved() {}

// A player without a slot mutex (one that only queues chunks) goes on unlocked. The mutex taken is
// the one released: a start of playback may make the slot's mutex between the two.
HANDLE CAudioManager::LockSlot() {
  const int slot = m_slot;
  HANDLE mutex = slot >= 0 ? g_playerMutexes[slot].load() : nullptr;
  if (mutex) WaitForSingleObject(mutex, INFINITE);
  return mutex;
}

void CAudioManager::UnlockSlot(HANDLE taken) {
  if (taken) ReleaseMutex(taken);
}

int CAudioManager::Close(BOOL) {
  if (!m_opened) return 1;
  const int slot = m_slot;
  if (slot >= 0) {
    HANDLE taken = LockSlot();
    m_stopping = 1;
    UnlockSlot(taken);
    // A refill under way finishes before the queue goes (the callback looks at the stopping flag
    // before every frame and before it writes).
    while (!m_idle || m_inCallback > 0) Sleep(m_idle ? 1 : 50);
  }
  if (m_waveOut) waveOutReset(m_waveOut);
  if (slot >= 0) {
    if (g_waveOutHeaders[slot].lpData) waveOutUnprepareHeader(m_waveOut, &g_waveOutHeaders[slot], sizeof(WAVEHDR));
    if (g_waveOutHeaders2[slot].lpData) waveOutUnprepareHeader(m_waveOut, &g_waveOutHeaders2[slot], sizeof(WAVEHDR));
  }
  RequestStop();
  if (m_waveOut) waveOutClose(m_waveOut);  // no callback runs after this returns
  if (m_globalBlock) {
    GlobalUnlock(m_globalBlock);
    GlobalFree(m_globalBlock);
  }
  m_globalBlock = nullptr;
  m_waveOut = nullptr;
  ResetQueue();
  for (BYTE** planes : m_planeArrays) delete[] planes;
  m_planeArrays.clear();
  if (slot >= 0) {
    std::lock_guard<std::mutex> g(g_slotTable);
    if (g_playerMutexes[slot]) CloseHandle(g_playerMutexes[slot]);
    g_playerMutexes[slot] = nullptr;
    g_waveOutHeaders[slot].dwFlags = 0;
    g_waveOutHeaders2[slot].dwFlags = 0;
  }
  m_headersLive = false;
  m_opened = 0;
  return 1;
}

void CAudioManager::ResetQueue() {
  for (auto* b : m_playBuffers) std::memset(b, 0, kPlayBufferBytes);
  PcmBuffer* head = m_queueHead.exchange(nullptr);
  if (head) {
    FreePcmBuffer(head, TRUE);
    delete head;
  }
  m_queueTail = nullptr;
  m_idle = 0;
}

int CAudioManager::FreePcmBuffer(PcmBuffer* chunk, BOOL followNext) {
  if (!chunk) return 0;
  const bool hadPlanes = chunk->channelData != nullptr;
  for (int k = 0; hadPlanes && k < chunk->channels; ++k) {
    delete[] chunk->channelData[k];
    chunk->channelData[k] = nullptr;
  }
  // A chunk without samples (a file that could not be read) still passes the rest of the chain on.
  if (followNext && chunk->next) {
    PcmBuffer* next = chunk->next;
    FreePcmBuffer(next, TRUE);
    delete next;
    chunk->next = nullptr;
  }
  return hadPlanes ? 1 : 0;
}

void CAudioManager::WaveOutProc(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2) {
  auto* self = reinterpret_cast<CAudioManager*>(instance);
  if (!self) return;
  ++self->m_inCallback;
  HANDLE taken = self->LockSlot();
  if (msg == WOM_CLOSE) {
    if (!self->m_stopping)
      waveOutUnprepareHeader(static_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(param1), sizeof(WAVEHDR));
  } else if (msg == WOM_DONE) {
    if (self->m_doneHook) self->m_doneHook(self->m_doneUser);
  } else {
    self->UnlockSlot(taken);
    --self->m_inCallback;
    return;
  }
  self->m_lastMessage = {device, msg, instance, param1, param2};
  self->UnlockSlot(taken);
  if (auto* header = reinterpret_cast<WAVEHDR*>(param1)) self->Refill(static_cast<HWAVEOUT>(device), header);
  --self->m_inCallback;
}

void CAudioManager::Refill(HWAVEOUT device, WAVEHDR* header) {
  const int slot = m_slot;
  // Only the slot's own play headers are refilled.
  if (slot < 0 || (header != &g_waveOutHeaders[slot] && header != &g_waveOutHeaders2[slot])) return;
  if (header->lpData) std::memset(header->lpData, 0, kPlayBufferBytes);
  if (m_stopping) return;  // closing: the buffer stays with the player
  waveOutUnprepareHeader(device, header, sizeof(WAVEHDR));
  PcmBuffer* head = m_queueHead.load();
  if (!head) return;
  if (head->readPos >= head->frameCount) {
    head->readPos = 0;
    head->frameCount = 0;
    if (m_refillHook && m_refillHook(head, m_refillUser) < 0) {
      m_ended = 1;
      return;
    }
  }
  if (head->readPos >= head->frameCount) {  // nothing to play yet: silence of the previous length
    if (!m_stopping) {
      waveOutPrepareHeader(device, header, sizeof(WAVEHDR));
      waveOutWrite(device, header, sizeof(WAVEHDR));
    }
    return;
  }
  CopyHeadBlock(device, header);
}

void CAudioManager::CopyHeadBlock(HWAVEOUT device, WAVEHDR* header) {
  PcmBuffer* head = m_queueHead.load();
  const int channels = head->channels;
  if (channels < 1 || channels > 2 || !head->channelData) return;
  for (int k = 0; k < channels; ++k)
    if (!head->channelData[k]) return;
  const uint32_t n = std::min(head->frameCount - head->readPos, kPlayBlockFrames);
  BYTE* out = reinterpret_cast<BYTE*>(header->lpData);
  for (uint32_t i = 0; i < n; ++i) {
    while (m_pauseMs >= 1) {
      if (m_ended || m_stopping) return;
      Sleep(static_cast<DWORD>(m_pauseMs.load()));
    }
    const size_t from = static_cast<size_t>(head->readPos + i) * 2;
    for (int k = 0; k < channels; ++k) {
      const size_t to = (static_cast<size_t>(i) * channels + k) * 2;
      out[to] = head->channelData[k][from];
      out[to + 1] = head->channelData[k][from + 1];
    }
  }
  header->dwBufferLength = n == kPlayBlockFrames
                               ? static_cast<DWORD>(channels) * 20480
                               : n * static_cast<DWORD>(channels) * static_cast<DWORD>(head->bitsPerSample) / 8;
  head->readPos += n;
  if (!m_stopping) {
    waveOutPrepareHeader(device, header, sizeof(WAVEHDR));
    waveOutWrite(device, header, sizeof(WAVEHDR));
  }
}

int CAudioManager::OpenSimple(LPDRVCALLBACK callback, DWORD_PTR instance) {
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = 2;
  wfx.nSamplesPerSec = 44100;
  wfx.wBitsPerSample = 16;
  wfx.nBlockAlign = 4;
  wfx.nAvgBytesPerSec = 44100 * 4;
  const DWORD flags = callback ? CALLBACK_FUNCTION : CALLBACK_NULL;
  if (waveOutOpen(&m_waveOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(callback), instance, flags) !=
      MMSYSERR_NOERROR) {
    sndPlaySound(nullptr, 0);
    if (waveOutOpen(&m_waveOut, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(callback), 0, flags) !=
        MMSYSERR_NOERROR) {
      m_waveOut = nullptr;
      return 0;
    }
  }
  m_globalBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
  if (!m_globalBlock || !GlobalLock(m_globalBlock)) return 0;
  m_stopping = 0;
  m_idle = 1;
  m_opened = 1;
  return 1;
}

int CAudioManager::WriteBuffer(PcmBuffer* chunk) {
  if (!chunk || !chunk->channelData || !chunk->channelData[0]) return 0;
  m_ownHeader = WAVEHDR{};
  m_ownHeader.lpData = reinterpret_cast<LPSTR>(chunk->channelData[0]);
  m_ownHeader.dwBufferLength = chunk->dataBytes;
  if (waveOutPrepareHeader(m_waveOut, &m_ownHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return 0;
  if (waveOutWrite(m_waveOut, &m_ownHeader, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return 0;
  return 1;
}

void CAudioManager::PumpPlayback() {
  m_idle = 0;
  for (;;) {
    HANDLE taken = LockSlot();
    if (m_stopping) {
      UnlockSlot(taken);
      break;
    }
    const LastMessage last = m_lastMessage;
    m_lastMessage.msg = 0;  // each stored message is served once
    UnlockSlot(taken);
    if (last.msg == WOM_CLOSE) {
      m_ended = 1;
      break;
    }
    if (last.msg == WOM_DONE && last.param1)
      Refill(static_cast<HWAVEOUT>(last.device), reinterpret_cast<WAVEHDR*>(last.param1));
    Sleep(10);
  }
  m_idle = 1;
}

void CAudioManager::WaveOutProcAdvance(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* self = reinterpret_cast<CAudioManager*>(instance);
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  if (!self || msg != WOM_DONE || !header) return;
  const int slot = self->m_slot;
  if (slot < 0 || (header != &g_waveOutHeaders[slot] && header != &g_waveOutHeaders2[slot])) return;
  ++self->m_inCallback;
  std::memset(header->lpData, 0, kPlayBufferBytes);
  if (!self->m_stopping) waveOutUnprepareHeader(static_cast<HWAVEOUT>(device), header, sizeof(WAVEHDR));
  for (;;) {
    PcmBuffer* head = self->m_queueHead.load();
    if (!head || self->m_stopping) {
      --self->m_inCallback;
      return;
    }
    if (head->readPos < head->frameCount) break;
    if (head->next) {  // the head is used up: the next chunk takes its place
      self->m_queueHead = head->next;
      FreePcmBuffer(head, FALSE);
      delete head;
      continue;
    }
    if (self->m_ended) {
      --self->m_inCallback;
      return;
    }
    Sleep(20);
  }
  self->CopyHeadBlock(static_cast<HWAVEOUT>(device), header);
  --self->m_inCallback;
}
