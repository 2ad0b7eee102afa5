// PcmBuffer: PCM audio and its format, carried between the audio engine, the playback engine and
// the audio dialogs. Lives only in memory (36 bytes on the original 32-bit build; never stored).
#pragma once

#include "platform/base/WinTypes.h"

struct PcmBuffer {
  int32_t channels;       // number of channels
  int32_t bitsPerSample;  // bits per sample; playback takes 16
  int32_t sampleRate;     // samples per second per channel
  uint32_t frameCount;    // sample frames (samples per channel) held
  uint32_t dataBytes;     // bytes of sample data over all channels
  // One plane per channel, each holding that channel's samples back to back (little-endian), or
  // a single entry with the samples interleaved (LoadWavFileInterleaved). The array is a new[]
  // BYTE* array that belongs to whoever made the record; the planes are new[] BYTE arrays that
  // the play queue frees (CAudioManager::FreePcmBuffer).
  BYTE** channelData;
  PcmBuffer* next;       // next chunk of the play queue
  PcmBuffer* queueHead;  // the chunk itself when it opened an empty queue, else null
  uint32_t readPos;      // sample frames of this chunk already copied to the device
};
