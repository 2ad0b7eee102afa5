// CAudioManager: plays 16-bit PCM through waveOut from a queue of PcmBuffer chunks (handed over
// one by one, or pulled through a refill hook on the waveOut callback thread); reads, writes and
// mixes WAV files; records through waveIn into a WAV file; reads and sets mixer line volumes.
#pragma once

#include <atomic>
#include <vector>

#include "ReUse/Audio/PcmBuffer.h"
#include "platform/base/CString.h"
#include "platform/mm/MmSystem.h"

// Refill hook: called on the callback thread with the head chunk (its readPos and frameCount
// already 0) and the hook's user data; sets frameCount and channelData to the next audio and
// answers the frames supplied, 0 when it has nothing yet, negative at the end of the stream.
typedef int (*PcmRefillHook)(PcmBuffer* head, void* user);
// Done hook: called with its user data on every buffer-done message, under the slot mutex.
typedef void (*PcmDoneHook)(void* user);

// Player slots shared by every player of the process.
constexpr int kAudioPlayerSlots = 20;
// Bytes of each play buffer: a full block of 10240 frames of 16-bit stereo, and some.
constexpr int kPlayBufferBytes = 41060;
constexpr uint32_t kPlayBlockFrames = 10240;
// Bytes of each recording buffer.
constexpr int kRecordBufferBytes = 16384;

extern WAVEHDR g_waveOutHeaders[kAudioPlayerSlots];   // first play header of each slot
extern WAVEHDR g_waveOutHeaders2[kAudioPlayerSlots];  // second play header of each slot

class CAudioManager {
 public:
  CAudioManager();
  virtual ~CAudioManager();
  CAudioManager(const CAudioManager&) = delete;
  CAudioManager& operator=(const CAudioManager&) = delete;

  // ---- Playback ----
  // Opens the default device for the record's format (16 bits, one or two channels); 1 or 0.
  int Open(const PcmBuffer* format);
  // Takes a slot and starts pulling audio through the refill hook. Nothing starts when all slots
  // are taken or no device is open.
  void StartPlayback();
  // Appends a copy of the record (planes shared) to the queue and starts the device when idle.
  void QueuePcmBuffer(const PcmBuffer* chunk);
  // 1 while the queue holds fewer than three chunks.
  int NeedsMoreData();
  // While sleepMs is 1 or more the refill holds at its current frame.
  int Pause(int sleepMs);
  int Resume();
  int RequestStop();
  // Stops and closes the device and frees the queue; always 1. The argument is not used.
  int Close(BOOL wait = TRUE);
  int IsOpen();
  // Sample frames the device has taken to play since it was opened (or last closed); 0 when none
  // is open.
  uint32_t PlayedFrames();
  void Reserved();
  void SetRefillHook(PcmRefillHook hook, void* user);
  void SetDoneHook(PcmDoneHook hook, void* user);

  static int FindFreeSlot();
  void ResetQueue();
  // Frees the chunk's planes (entries set to null; the array stays); with followNext also the
  // chunks behind it, records included.
  static int FreePcmBuffer(PcmBuffer* chunk, BOOL followNext);
  static void WaveOutProc(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

  // Opens the default device (16-bit stereo 44100 Hz) with the caller's callback; 1 or 0.
  int OpenSimple(LPDRVCALLBACK callback, DWORD_PTR instance);
  // Writes the chunk's single interleaved plane through the player's own header; 1 or 0.
  int WriteBuffer(PcmBuffer* chunk);
  // Polling form of the refill for a worker loop: refills for the last message the callback
  // stored until the player is closed.
  void PumpPlayback();
  // A callback that moves to the next queued chunk when the head is used up.
  static void WaveOutProcAdvance(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

  int GetSlot() const { return m_slot; }

  // ---- WAV files ----
  // Reads a whole file into a new[] buffer (size + 100 bytes); the byte count, 0 on failure.
  static uint32_t ReadWholeFile(const char* path, char** out);
  // Reads a WAV file into the record with one plane per channel; 1 on success, 0 when the file
  // cannot be read or is not a PCM WAV file that this loader understands.
  int LoadWavFile(const char* path, PcmBuffer* record);
  // As LoadWavFile, with the samples kept interleaved in a single plane.
  int LoadWavFileInterleaved(const char* path, PcmBuffer* record);
  // Makes the record's planes (channels, bitsPerSample, frameCount) from interleaved samples.
  void SplitChannels(PcmBuffer* record, const char* interleaved);
  // Writes the 44-byte header for the record at the start of the file.
  void WriteWavHeader(const char* path, const PcmBuffer* record);
  // Appends the record's planes interleaved to a WAV file, writing the header first when the file
  // is missing or empty and keeping the header's sizes in step with the data; 1.
  int AppendWavData(HANDLE* file, const char* path, const PcmBuffer* record);
  // Loads a WAV file and plays it; 1.
  int PlayWavFile(const char* path);
  // Mixes count buffers of the given byte lengths into a new[] buffer of the largest length; 1.
  static int MixPcmBuffers(int count, const BYTE* const* buffers, const int* lengths, const int* ignored, int bits,
                           int* outLength, BYTE** out);
  int SaveWavSegment(const char* inPath, const char* outPath, float startSec, float endSec);
  int ReadWavInfo(const char* path, PcmBuffer* record);
  int ExtractPcmData(const char* inPath, const char* outPath, PcmBuffer* record);
  int ScaleWavVolume(const char* inPath, const char* outPath, float gain);
  // Planar mix: for each channel, out plane = mix of that channel's planes of every set.
  static int MixPcmPlanes(int count, const BYTE* const* const* planeSets, const int* lengths, const int* planeCounts,
                          int bits, int* outLength, BYTE*** outPlanes);

  // ---- Recording ----
  CAudioManager* SetRecordTarget(const char* path, int value1, int value2, BOOL toFile, HWND notify);
  int OpenRecorder(int channels, int rate, int bits);
  int StartRecording(int channels, int rate, int bits);
  int StopRecording();
  int CloseRecorder();
  void FreeRecordBuffers();
  int AddRecordBuffer(WAVEHDR* header);
  int OnRecordedData(const BYTE* data, DWORD bytes);
  static void WaveInProc(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
  // Lists the recording lines to standard output and raises the recording volume by 4096.
  void DumpRecordingLines(UINT mixerId);
  static int GetLineVolume(HMIXEROBJ mixer, DWORD lineId);
  static MMRESULT SetLineVolume(HMIXEROBJ mixer, DWORD lineId, int value);
  static MMRESULT SetMixerLineVolume(UINT mixerId, DWORD lineId, int value);
  BOOL IsRecording() const { return m_recording.load(); }
  DWORD GetRecordedByteCount() const { return m_recordedBytes; }

 private:
  void SetUpSlotHeaders();
  void Refill(HWAVEOUT device, WAVEHDR* header);
  void CopyHeadBlock(HWAVEOUT device, WAVEHDR* header);
  void AppendWavBytes(HANDLE* file, const char* path, int channels, int rate, int bits, const BYTE* data,
                      uint32_t bytes);
  HANDLE LockSlot();
  void UnlockSlot(HANDLE taken);

  // Playback state.
  PcmBuffer m_format;
  std::atomic<PcmBuffer*> m_queueHead{nullptr};
  PcmBuffer* m_queueTail = nullptr;
  std::atomic<int> m_ended{1};
  std::atomic<int> m_opened{0};
  std::atomic<int> m_stopping{0};
  PcmDoneHook m_doneHook = nullptr;
  void* m_doneUser = nullptr;
  PcmRefillHook m_refillHook = nullptr;
  void* m_refillUser = nullptr;
  std::atomic<int> m_idle{1};
  struct LastMessage {
    HANDLE device;
    UINT msg;
    DWORD_PTR instance;
    DWORD_PTR param1;
    DWORD_PTR param2;
  } m_lastMessage{};
  std::atomic<int> m_slot{-1};
  BYTE* m_playBuffers[2] = {nullptr, nullptr};
  std::atomic<int> m_pauseMs{0};
  WAVEHDR m_ownHeader{};
  HWAVEOUT m_waveOut = nullptr;
  void* m_globalBlock = nullptr;
  std::atomic<int> m_inCallback{0};   // callbacks running at this moment
  bool m_headersLive = false;         // the slot headers circulate through the device
  std::vector<BYTE**> m_planeArrays;  // plane arrays of records this player made and queued

  // Recording state.
  CString m_recordPath;
  int m_recordValue1 = 0;
  int m_recordValue2 = 0;
  BOOL m_writeToFile = FALSE;
  DWORD m_recordedBytes = 0;
  HWAVEIN m_waveIn = nullptr;
  HWND m_notifyWindow = nullptr;
  WAVEHDR* m_recordHeaders[2] = {nullptr, nullptr};
  PcmBuffer m_block;
  HANDLE m_recordFile = nullptr;
  BYTE* m_recordBuffers[2] = {nullptr, nullptr};
  void* m_recordWork = nullptr;
  std::atomic<BOOL> m_recording{FALSE};
  std::atomic<BOOL> m_recordStop{FALSE};
};
