/*
 * Reads and writes one volume control through the Windows mixer API. Initialize counts the
 * devices, OpenMixer keeps a handle to one of them, and FindMasterVolume stores the id and bounds
 * of its speakers volume control. The volume calls work on that stored id, so they need these
 * three steps in this order. CloseMixer leaves the id and bounds in place, so FindMasterVolume has
 * to run again after another device is opened.
 */
#include "ReUse/Audio/ADMixerManager.h"

#include <cassert>
#include <cstring>

CADMixerManager::CADMixerManager() = default;

// The mixer is not closed here: its owner closes it.
CADMixerManager::~CADMixerManager() = default;

int CADMixerManager::Initialize() {
  // The handle is only dropped below, not closed, so CloseMixer has to come first.
  assert(m_mixer == nullptr && "Initialize with a mixer open");
  m_deviceCount = mixerGetNumDevs();
  m_mixer = nullptr;
  std::memset(&m_caps, 0, sizeof(m_caps));
  m_lineName.Empty();
  m_controlName.Empty();
  m_minimum = m_maximum = 0;
  m_controlId = 0;
  return 1;
}

int CADMixerManager::EnumDevices(CStringArray* names) {
  if (!names) return 0;
  for (UINT i = 0; i < m_deviceCount; ++i) {
    HMIXER mixer = nullptr;
    // Stopping at the first failure keeps each name at its device's index, given an array that
    // starts empty.
    if (mixerOpen(&mixer, i, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) break;
    MIXERCAPSA caps{};
    const bool ok = mixerGetDevCaps(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof(caps)) == MMSYSERR_NOERROR;
    if (ok) names->Add(CString(caps.szPname));
    mixerClose(mixer);
    if (!ok) break;
  }
  return 0;
}

int CADMixerManager::OpenMixer(int index) {
  // The count is 0 until Initialize runs, so every index ends here before that; IsOpen tells
  // whether a mixer is open.
  if (index < 0 || static_cast<UINT>(index) >= m_deviceCount) return 1;
  if (m_mixer) CloseMixer();
  if (mixerOpen(&m_mixer, static_cast<UINT>(index), 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) {
    m_mixer = nullptr;
    return 0;
  }
  // When only the caps query fails, the result is 0 but the mixer stays open and still needs
  // CloseMixer.
  return mixerGetDevCaps(reinterpret_cast<UINT_PTR>(m_mixer), &m_caps, sizeof(m_caps)) == MMSYSERR_NOERROR ? 1 : 0;
}

int CADMixerManager::CloseMixer() {
  if (!m_mixer) return 1;
  const MMRESULT r = mixerClose(m_mixer);
  m_mixer = nullptr;
  return r == MMSYSERR_NOERROR ? 1 : 0;
}

int CADMixerManager::FindMasterVolume() {
  if (!m_mixer) return 0;
  auto object = reinterpret_cast<HMIXEROBJ>(m_mixer);
  MIXERLINEA line{};
  line.cbStruct = sizeof(line);
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  if (mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
    return 0;
  MIXERCONTROLA control{};
  MIXERLINECONTROLSA controls{};
  controls.cbStruct = sizeof(controls);
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof(control);
  controls.pamxctrl = &control;
  if (mixerGetLineControls(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
      MMSYSERR_NOERROR)
    return 0;
  // Members change only after both queries succeed, so a failure keeps the earlier control.
  m_lineName = line.szName;
  m_controlName = control.szName;
  m_minimum = control.Bounds.s1.dwMinimum;
  m_maximum = control.Bounds.s1.dwMaximum;
  m_controlId = control.dwControlID;
  return 1;
}

// One channel of 4-byte details of the kept control.
static MIXERCONTROLDETAILS ValueDetails(DWORD controlId, MIXERCONTROLDETAILS_UNSIGNED* value) {
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof(details);
  details.dwControlID = controlId;
  // With one channel the mixer applies a single value to all channels of the line.
  details.cChannels = 1;
  details.cbDetails = sizeof(*value);
  details.paDetails = value;
  return details;
}

int CADMixerManager::GetVolume(int* out) {
  if (!m_mixer || !out) return 0;
  MIXERCONTROLDETAILS_UNSIGNED value{};
  MIXERCONTROLDETAILS details = ValueDetails(m_controlId, &value);
  if (mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(m_mixer), &details,
                             MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
    return 0;
  *out = static_cast<int>(value.dwValue);
  return 1;
}

int CADMixerManager::WriteValue(DWORD raw) {
  if (!m_mixer) return 0;
  MIXERCONTROLDETAILS_UNSIGNED value{raw};
  MIXERCONTROLDETAILS details = ValueDetails(m_controlId, &value);
  return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(m_mixer), &details,
                                MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR
             ? 1
             : 0;
}

int CADMixerManager::SetVolume(int raw) { return WriteValue(static_cast<DWORD>(raw)); }

int CADMixerManager::SetVolumePercent(int percent) {
  // With bounds 0 to 65535, 50 percent gives 3276750 / 100 = 32767.5, which the cast below cuts to
  // 32767. The product is formed in 32 bits before the division.
  const double value = static_cast<double>(static_cast<uint32_t>(percent) * (m_maximum - m_minimum)) / 100.0 +
                       static_cast<double>(m_minimum);
  return WriteValue(static_cast<DWORD>(value));
}
