// CAudioManager: recording through waveIn into a WAV file, and mixer line volumes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ReUse/Audio/AudioManager.h"
#include "ReUse/FileManager.h"

// Records from waveIn into a WAV file through two buffers that circulate between the device and a
// callback, and reads and sets mixer line volumes. SetRecordTarget comes first, since it clears
// the recording state; StartRecording then opens the device and queues both buffers. WaveInProc
// passes the bytes of each filled buffer through OnRecordedData to AppendWavBytes and queues the
// buffer again while m_recording is set. Stopping clears that flag before resetting the device, so
// the buffers drain and the device can close. The mixer functions share none of this state.
CAudioManager* CAudioManager::SetRecordTarget(const char* path, int value1, int value2, BOOL toFile, HWND notify) {
  m_recordPath = path ? path : "";
  m_recordValue1 = value1;
  m_recordValue2 = value2;
  m_writeToFile = toFile;
  m_notifyWindow = notify;
  m_recordFile = nullptr;
  m_recordedBytes = 0;
  m_recording = FALSE;
  m_recordStop = FALSE;
  for (auto& h : m_recordHeaders)
    if (!h) h = new WAVEHDR{};
  for (auto& b : m_recordBuffers)
    if (!b) b = new BYTE[kRecordBufferBytes]();
  if (!m_recordWork) m_recordWork = new BYTE[32]();
  return this;
}

// Answers 1, or -1 when there is no input device or the open fails. The format is also kept in
// m_block, from which OnRecordedData takes the values for the WAV header.
int CAudioManager::OpenRecorder(int channels, int rate, int bits) {
  if (waveInGetNumDevs() == 0) return -1;
  m_block.channels = channels;
  m_block.bitsPerSample = bits;
  m_block.sampleRate = rate;
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_PCM;
  wfx.nChannels = static_cast<WORD>(channels);
  wfx.nSamplesPerSec = static_cast<DWORD>(rate);
  wfx.wBitsPerSample = static_cast<WORD>(bits);
  // Bytes of one frame over all channels: 16-bit stereo gives 2 * 16 / 8 = 4, so at 44100 Hz the
  // byte rate below is 176400.
  wfx.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wfx.nAvgBytesPerSec = wfx.nSamplesPerSec * wfx.nBlockAlign;
  wfx.cbSize = 0;
  MMRESULT r;
  // With a window the driver sends its messages there and WaveInProc is not called, so saving the
  // data and queuing the buffers again is up to the window's message handling.
  if (m_notifyWindow) {
    r = waveInOpen(&m_waveIn, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(m_notifyWindow), 0, CALLBACK_WINDOW);
  } else {
    r = waveInOpen(&m_waveIn, WAVE_MAPPER, &wfx, reinterpret_cast<DWORD_PTR>(&CAudioManager::WaveInProc),
                   reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
  }
  if (r != MMSYSERR_NOERROR) {
    // The other methods take a non-null m_waveIn to mean an open device.
    m_waveIn = nullptr;
    return -1;
  }
  return 1;
}

int CAudioManager::StartRecording(int channels, int rate, int bits) {
  if (m_waveIn) return -1;  // already recording
  m_block.channels = channels;
  m_block.bitsPerSample = bits;
  m_block.sampleRate = rate;
  if (OpenRecorder(channels, rate, bits) != 1) return -1;
  for (int i = 0; i < 2; ++i) {
    if (!m_recordHeaders[i]) m_recordHeaders[i] = new WAVEHDR{};
    if (!m_recordBuffers[i]) m_recordBuffers[i] = new BYTE[kRecordBufferBytes]();
    // Cleared in full, since a header kept from an earlier recording still holds that run's flags
    // and byte count.
    WAVEHDR* h = m_recordHeaders[i];
    *h = WAVEHDR{};
    // At 44100 Hz 16-bit stereo one buffer holds 16384 / 176400 s, about 93 ms; while the callback
    // writes one to disk the device fills the other.
    h->dwBufferLength = kRecordBufferBytes;
    h->dwLoops = 1;
    h->lpData = reinterpret_cast<LPSTR>(m_recordBuffers[i]);
  }
  bool ok = true;
  for (int i = 0; ok && i < 2; ++i)
    ok = waveInPrepareHeader(m_waveIn, m_recordHeaders[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  for (int i = 0; ok && i < 2; ++i)
    ok = waveInAddBuffer(m_waveIn, m_recordHeaders[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  if (ok) {
    delete[] static_cast<BYTE*>(m_recordWork);
    m_recordWork = new BYTE[1]();
    m_recordStop = FALSE;
    // Set before the device starts: WaveInProc queues a buffer again only while this is TRUE, so a
    // buffer that filled earlier would drop out of circulation.
    m_recording = TRUE;
    ok = waveInStart(m_waveIn) == MMSYSERR_NOERROR;
  }
  if (!ok) {  // a device that cannot record is not left open
    // Cleared first so that buffers returned by the reset are not queued again; waveInClose fails
    // while the device still holds any.
    m_recording = FALSE;
    waveInReset(m_waveIn);
    CloseRecorder();
    return -1;
  }
  return 1;
}

// Answers 1 when nothing is open or the recording has ended, 0 when the reset failed; in that case
// m_waveIn stays set and the call can be repeated.
int CAudioManager::StopRecording() {
  if (!m_waveIn) return 1;
  m_recordStop = TRUE;
  m_recording = FALSE;
  // The buffers come back with what they hold, which the callback still writes to the file; the
  // close delivers every pending callback before it returns. Only then is the file closed: the
  // callback thread never writes through a handle that is being closed.
  if (waveInReset(m_waveIn) != MMSYSERR_NOERROR) return 0;  // still running: nothing is closed under it
  CloseRecorder();
  // AppendWavBytes closes its handle and sets it to null after each block, so this is normally
  // null by now.
  if (m_recordFile) {
    CFileManager::CloseFileHandle(m_recordFile);
    m_recordFile = nullptr;
  }
  return 1;
}

// The buffers must be out of the device before this call, which is why both callers reset it
// first. The answer is 0 whatever waveInClose reports.
int CAudioManager::CloseRecorder() {
  if (m_waveIn) waveInClose(m_waveIn);  // delivers the pending callbacks before it returns
  m_waveIn = nullptr;
  return 0;
}

void CAudioManager::FreeRecordBuffers() {
  for (int i = 0; i < 2; ++i) {
    if (m_recordHeaders[i]) {
      // Unpreparing needs the open device and must come before the delete. The memory is released
      // whatever this call answers, so the device must have given the buffers back by then.
      if (m_waveIn) waveInUnprepareHeader(m_waveIn, m_recordHeaders[i], sizeof(WAVEHDR));
      delete m_recordHeaders[i];
      m_recordHeaders[i] = nullptr;
    }
    delete[] m_recordBuffers[i];
    m_recordBuffers[i] = nullptr;
  }
}

// The header must already be prepared for the open device. A refusal by the device is not
// reported.
int CAudioManager::AddRecordBuffer(WAVEHDR* header) {
  waveInAddBuffer(m_waveIn, header, sizeof(WAVEHDR));
  return 1;
}

// Drops the data and still answers 1 when writing is off or no path is set. In callback mode this
// runs on the callback thread, so the file is written there.
int CAudioManager::OnRecordedData(const BYTE* data, DWORD bytes) {
  if (m_writeToFile && data && bytes > 0 && !m_recordPath.IsEmpty())
    AppendWavBytes(&m_recordFile, m_recordPath, m_block.channels, m_block.sampleRate, m_block.bitsPerSample, data,
                   bytes);
  return 1;
}

void CAudioManager::WaveInProc(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  auto* self = reinterpret_cast<CAudioManager*>(instance);
  if (!self) return;
  if (msg == WIM_CLOSE) {
    waveInClose(static_cast<HWAVEIN>(device));  // already closed by the time this arrives
    return;
  }
  if (msg != WIM_DATA) return;
  auto* header = reinterpret_cast<WAVEHDR*>(param1);
  if (!header) return;
  // Uses dwBytesRecorded and not the buffer length, because a reset returns buffers partly filled
  // or empty.
  if (header->dwBytesRecorded > 0)
    self->OnRecordedData(reinterpret_cast<const BYTE*>(header->lpData), header->dwBytesRecorded);
  // Handed back only while recording: buffers returned by a stop stay out of the device.
  if (self->m_recording) waveInAddBuffer(static_cast<HWAVEIN>(device), header, sizeof(WAVEHDR));
}

// Reads the line's volume control into *control and its first channel's value into *value.
static MMRESULT ReadVolumeControl(HMIXEROBJ mixer, DWORD lineId, MIXERCONTROL* control,
                                  MIXERCONTROLDETAILS_UNSIGNED* value) {
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = lineId;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  // A query by type asks for exactly one control. A line without a volume control makes it fail,
  // and *value then keeps what the caller put there.
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(MIXERCONTROL);
  controls.pamxctrl = control;
  MMRESULT r = mixerGetLineControls(mixer, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE);
  if (r != MMSYSERR_NOERROR) return r;
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  details.dwControlID = control->dwControlID;
  details.cChannels = 1;
  details.cMultipleItems = 0;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = value;
  return mixerGetControlDetails(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE);
}

// The error code is dropped and the value starts at zero, so a line whose volume cannot be read
// looks the same as one set to 0.
int CAudioManager::GetLineVolume(HMIXEROBJ mixer, DWORD lineId) {
  MIXERCONTROL control{};
  MIXERCONTROLDETAILS_UNSIGNED value{};
  ReadVolumeControl(mixer, lineId, &control, &value);
  return std::abs(static_cast<int>(value.dwValue));
}

MMRESULT CAudioManager::SetLineVolume(HMIXEROBJ mixer, DWORD lineId, int value) {
  MIXERCONTROL control{};
  MIXERCONTROLDETAILS_UNSIGNED current{};
  // This read is needed for the control's id; the current volume it also brings back is not used.
  MMRESULT r = ReadVolumeControl(mixer, lineId, &control, &current);
  if (r != MMSYSERR_NOERROR) return r;
  MIXERCONTROLDETAILS_UNSIGNED next{static_cast<DWORD>(value) & 0xFFFF};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  details.dwControlID = control.dwControlID;
  // One channel in the details makes the mixer apply the value to all channels of the line alike.
  details.cChannels = 1;
  details.cMultipleItems = 0;
  details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  details.paDetails = &next;
  return mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

MMRESULT CAudioManager::SetMixerLineVolume(UINT mixerId, DWORD lineId, int value) {
  HMIXER mixer = nullptr;
  MMRESULT r = mixerOpen(&mixer, mixerId, 0, 0, MIXER_OBJECTF_MIXER);
  if (r != MMSYSERR_NOERROR) return r;
  r = SetLineVolume(reinterpret_cast<HMIXEROBJ>(mixer), lineId, value);
  // Closed whether or not the volume could be set; the caller gets the result of the set.
  mixerClose(mixer);
  return r;
}

void CAudioManager::DumpRecordingLines(UINT mixerId) {
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, mixerId, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return;
  auto object = reinterpret_cast<HMIXEROBJ>(mixer);
  MIXERLINE line{};
  line.cbStruct = sizeof(line);
  // Selects the destination line that feeds wave input, whatever its index on this mixer.
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
  if (mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) == MMSYSERR_NOERROR &&
      line.cControls > 0) {
    // Room for every control of the line, however many it has.
    std::vector<MIXERCONTROL> controls(line.cControls);
    MIXERLINECONTROLS query{};
    query.cbStruct = sizeof(query);
    query.dwLineID = line.dwLineID;
    query.cControls = line.cControls;
    query.cbmxctrl = sizeof(MIXERCONTROL);
    query.pamxctrl = controls.data();
    if (mixerGetLineControls(object, &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL) == MMSYSERR_NOERROR) {
      for (const MIXERCONTROL& c : controls) {
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
          // Lists at most the first two source lines and stops at the first index the mixer does
          // not know.
          for (DWORD source = 0; source < 2; ++source) {
            MIXERLINE s{};
            s.cbStruct = sizeof(s);
            s.dwDestination = line.dwDestination;
            s.dwSource = source;
            if (mixerGetLineInfo(object, &s, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
              break;
            std::printf("\r\n%s [%s]: %x\r\n", s.szName, s.szShortName, s.dwComponentType);
          }
        } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
          SetLineVolume(object, line.dwLineID, GetLineVolume(object, line.dwLineID) + 4096);
        }
      }
    }
  }
  mixerClose(mixer);
}
