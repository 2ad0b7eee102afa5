/*
 * Packs decoded samples into two alternating buffers and plays them through waveOut. Init must
 * come before Open, since it creates the events and clears the opened flag. Play fills the current
 * buffer, hands it over with Write and turns to the other one, where Wait blocks until the device
 * has given it back. The device's callback reports that through the buffer's event, which is all
 * the two sides share for signalling. Finish plays out what is left and releases the device and
 * the events.
 */
#include "MadPlayer/WaveOutQueue.h"

#include <algorithm>
#include <cstdio>

namespace {

// Finds the buffer through dwUser, which Write sets, and only signals its event. The `playing`
// flag is left to Wait, so the callback never changes the queue's own state.
void WaveOutDoneCallback(HANDLE, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
  if (message != WOM_DONE) return;
  const auto* header = reinterpret_cast<const WAVEHDR*>(param1);
  auto* buffer = reinterpret_cast<OutputBuffer*>(header->dwUser);
  SetEvent(buffer->event);
}

}  // namespace

// The result is -1 in every case, so callers can return it directly.
int WaveOutQueue::Fail(MMRESULT code) {
  if (errorTexts_) {
    if (waveOutGetErrorText(code, errorText_, sizeof errorText_) != MMSYSERR_NOERROR)
      std::snprintf(errorText_, sizeof errorText_, "error getting error text");
    g_audioError = errorText_;
  }
  return -1;
}

int WaveOutQueue::Init() {
  opened_ = false;
  for (int i = 0; i < 2; ++i) {
    OutputBuffer& buffer = buffers_[i];
    // Auto-reset and initially unset: each signal releases one Wait, and nothing has to clear the
    // event before the next turn.
    buffer.event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (buffer.event == nullptr) {
      for (int k = 0; k < i; ++k) {
        CloseHandle(buffers_[k].event);
        buffers_[k].event = nullptr;
      }
      if (errorTexts_) g_audioError = "failed to create synchronization object";
      return -1;
    }
    buffer.playing = 0;
    buffer.pcmLength = 0;
  }
  current_ = 0;
  // The process and thread priorities stay as they are: this platform does not raise them.
  return 0;
}

int WaveOutQueue::Open(uint32_t channels, uint32_t rate, uint32_t bits, PcmPackFn pack) {
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  // Two channels of 24 bits make 6 bytes per frame, and at 44100 Hz 264600 bytes per second.
  format.nBlockAlign = static_cast<WORD>(channels * (bits / 8));
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  format.wBitsPerSample = static_cast<WORD>(bits);
  format.cbSize = 0;
  const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(WaveOutDoneCallback),
                                      0, CALLBACK_FUNCTION);
  if (result != MMSYSERR_NOERROR) return Fail(result);
  opened_ = true;
  pack_ = pack;
  rate_ = rate;
  bytesPerSample_ = bits / 8;
  return 0;
}

// The device must have given all buffers back, or waveOutClose refuses; Finish therefore calls
// Flush first.
int WaveOutQueue::Close() {
  opened_ = false;
  const MMRESULT result = waveOutClose(device_);
  device_ = nullptr;
  return result != MMSYSERR_NOERROR ? Fail(result) : 0;
}

// The device is called only when it is open and the state really changes. If that call fails,
// `*paused_` keeps its old value.
int WaveOutQueue::Pause(bool pause) {
  if (opened_ && pause && !*paused_) {
    const MMRESULT result = waveOutPause(device_);
    if (result != MMSYSERR_NOERROR) return Fail(result);
  } else if (opened_ && !pause && *paused_) {
    const MMRESULT result = waveOutRestart(device_);
    if (result != MMSYSERR_NOERROR) return Fail(result);
  }
  *paused_ = pause;
  return 0;
}

int WaveOutQueue::Write(OutputBuffer* buffer) {
  buffer->header.lpData = reinterpret_cast<LPSTR>(buffer->pcmData);
  buffer->header.dwBufferLength = buffer->pcmLength;
  buffer->header.dwUser = reinterpret_cast<DWORD_PTR>(buffer);
  buffer->header.dwFlags = 0;
  MMRESULT result = waveOutPrepareHeader(device_, &buffer->header, sizeof(WAVEHDR));
  if (result == MMSYSERR_NOERROR) result = waveOutWrite(device_, &buffer->header, sizeof(WAVEHDR));
  if (result != MMSYSERR_NOERROR) return Fail(result);
  // Set only after success, so a failed write leaves nothing for Wait to block on. If the callback
  // comes before this line, the event stays set and Wait returns at once.
  buffer->playing = 1;
  bytesWritten_ += buffer->pcmLength;
  return 0;
}

// Waits without a time limit, so the device must not be paused; Flush and Play resume it first.
int WaveOutQueue::Wait(OutputBuffer* buffer) {
  if (!buffer->playing) return 0;
  const DWORD waited = WaitForSingleObject(buffer->event, INFINITE);
  if (waited != WAIT_OBJECT_0) {
    if (errorTexts_) {
      g_audioError = waited == WAIT_ABANDONED ? "wait abandoned"
                     : waited == WAIT_TIMEOUT ? "wait timeout"
                                              : "wait failed";
    }
    return -1;
  }
  buffer->playing = 0;
  // Every write prepares the header anew, so it is unprepared here, once the device is done with
  // it.
  const MMRESULT result = waveOutUnprepareHeader(device_, &buffer->header, sizeof(WAVEHDR));
  return result != MMSYSERR_NOERROR ? Fail(result) : 0;
}

// Goes on after a failure, so that both buffers are still waited for and the partly filled one is
// emptied.
int WaveOutQueue::Flush() {
  int result = 0;
  if (Pause(false) == -1) result = -1;
  OutputBuffer* current = &buffers_[current_];
  if (current->pcmLength != 0 && Write(current) == -1) result = -1;
  if (Wait(&buffers_[0]) == -1) result = -1;
  if (Wait(&buffers_[1]) == -1) result = -1;
  current->pcmLength = 0;
  return result;
}

int WaveOutQueue::Play(const AudioControl* control) {
  if (Pause(false) == -1) return -1;
  if (!opened_ || pack_ == nullptr) {
    if (errorTexts_) g_audioError = "device not configured";
    return -1;
  }
  const mad_fixed_t* left = control->play.samples[0];
  const mad_fixed_t* right = control->play.samples[1];
  if (left == nullptr) return 0;

  // Counts two channels even for mono input, as an upper bound for what one pack call adds.
  const uint64_t largestBlock = uint64_t{2} * kAudioMaxBlock * bytesPerSample_;
  // About one second of stereo audio, bounded by the buffer so that a largest block always fits.
  const uint64_t queueAt = std::min<uint64_t>(uint64_t{2} * rate_ * bytesPerSample_, kWaveOutBufferSize);

  for (uint32_t done = 0; done < control->play.nsamples;) {
    const uint32_t count = std::min(kAudioMaxBlock, control->play.nsamples - done);
    OutputBuffer* buffer = &buffers_[current_];
    // A buffer that is empty may still be playing from its previous turn.
    if (buffer->pcmLength == 0 && Wait(buffer) == -1) return -1;

    buffer->pcmLength += pack_(buffer->pcmData + buffer->pcmLength, count, left + done,
                               right != nullptr ? right + done : nullptr, control->play.mode, control->play.stats);
    done += count;

    // Tests whether one more largest block would pass the mark, so the buffer is queued slightly
    // before it. The mark is 176400 bytes for 44100 Hz at 2 bytes per sample; 96000 Hz at 4 bytes
    // would give 768000 and is held to the buffer's 384000.
    if (buffer->pcmLength + largestBlock > queueAt) {
      Write(buffer);  // a failure leaves its text; the audio goes on
      current_ = 1 - current_;
      // A length of zero makes the next round wait for this buffer before packing into it.
      buffers_[current_].pcmLength = 0;
    }
  }
  return 0;
}

// Also drops samples packed but not yet queued. The `playing` flags stay set, so the next Wait on
// each buffer takes its event and unprepares its header.
int WaveOutQueue::Reset() {
  int result = 0;
  if (opened_) {
    const MMRESULT reset = waveOutReset(device_);
    if (reset != MMSYSERR_NOERROR) result = Fail(reset);
  }
  buffers_[current_].pcmLength = 0;
  return result;
}

int WaveOutQueue::Finish() {
  int result = 0;
  if (opened_) {
    // The order matters: the callback sets the events, so they are closed only after the device.
    if (Flush() == -1) result = -1;
    if (Close() == -1) result = -1;
  }
  for (int i = 0; i < 2; ++i) {
    OutputBuffer& buffer = buffers_[i];
    // An earlier failure keeps its error text; a failed close is reported only if nothing went
    // wrong before.
    if (buffer.event != nullptr && !CloseHandle(buffer.event) && result == 0) {
      if (errorTexts_) g_audioError = "failed to close synchronization object";
      result = -1;
    }
    buffer.event = nullptr;
  }
  return result;
}
