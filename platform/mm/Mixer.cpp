// The in-process mixer: one device whose master volume scales what waveOut plays and whose
// recording volume scales what waveIn records. Its lines and controls are listed in MmSystem.h.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/mm/MmDevice.h"

namespace {

// Answers the mixer calls from two constant tables, one of lines and one of controls, plus an
// array of atomic current values that runs parallel to the control table. The line, control and
// detail calls first resolve the object through CheckMixerObject, then find a row by id, number or
// type and copy it into the caller's structure, or read or write its value. mixerSetControlDetails
// is the writer of the values, and MasterVolume and RecordingVolume hand two of them to the rest
// of the program. An open handle carries no state, so a change made through one handle is seen
// through the others.
constexpr DWORD kMaxVolume = 65535;

// One row per mixer line, copied field by field into MIXERLINEA by FillLine. The source number
// counts within its destination, while the id is unique over the whole table and is what controls
// refer to.
struct Line {
  DWORD destination;
  DWORD source;
  DWORD id;
  DWORD flags;
  DWORD componentType;
  DWORD channels;
  DWORD connections;
  // Must equal the number of kControls rows whose lineId is this line. mixerGetLineControlsA
  // compares the caller's array size with this number but fills the array by matching rows.
  DWORD controls;
  DWORD targetType;
  const char* shortName;
  const char* name;
};

struct Control {
  DWORD id;
  DWORD lineId;
  DWORD type;
  DWORD flags;
  // Zero marks a plain value control. Above zero the control is a list whose stored value is the
  // index of the chosen item, and the detail calls take a different path for it.
  DWORD items;
  const char* shortName;
  const char* name;
  DWORD minimum;
  DWORD maximum;
};

constexpr DWORD kSourceLine = MIXERLINE_LINEF_SOURCE | MIXERLINE_LINEF_ACTIVE;
// Row order matters. The two destinations come first, so a destination number is also its index,
// and the sources follow from index 2 in the order of the mux items.
constexpr std::array<Line, 4> kLines = {{
    {0, 0, 0, MIXERLINE_LINEF_ACTIVE, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 2, 0, 1, MIXERLINE_TARGETTYPE_WAVEOUT,
     "Master", "Master Volume"},
    {1, 0, 1, MIXERLINE_LINEF_ACTIVE, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, 2, 2, 2, MIXERLINE_TARGETTYPE_WAVEIN,
     "Recording", "Recording Control"},
    {1, 0, 0x10001, kSourceLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, 0, 1, MIXERLINE_TARGETTYPE_WAVEIN, "Mic",
     "Microphone"},
    {1, 1, 0x10002, kSourceLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, 2, 0, 1, MIXERLINE_TARGETTYPE_WAVEIN, "Line In",
     "Line In"},
}};

constexpr DWORD kMuxFlags = MIXERCONTROL_CONTROLF_MULTIPLE | MIXERCONTROL_CONTROLF_UNIFORM;
// A row's position is also its index in g_values, and MasterVolume and RecordingVolume use fixed
// positions 0 and 2. Inserting or moving a row means changing those and the initial values too.
constexpr std::array<Control, 5> kControls = {{
    {1, 0, MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_UNIFORM, 0, "Volume", "Master Volume", 0, kMaxVolume},
    {2, 1, MIXERCONTROL_CONTROLTYPE_MUX, kMuxFlags, 2, "Source", "Recording Source", 0, 1},
    {3, 1, MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_UNIFORM, 0, "Volume", "Recording Volume", 0,
     kMaxVolume},
    {4, 0x10001, MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_UNIFORM, 0, "Volume", "Microphone Volume", 0,
     kMaxVolume},
    {5, 0x10002, MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLF_UNIFORM, 0, "Volume", "Line In Volume", 0,
     kMaxVolume},
}};

// Current values by control index; the mux holds the index of the chosen source.
std::array<std::atomic<DWORD>, kControls.size()> g_values = {kMaxVolume, 0, kMaxVolume, kMaxVolume, kMaxVolume};

// Empty because only the presence of a handle in the table matters; the settings live in g_values.
struct MixerHandle {};
mm::HandleTable<MixerHandle> g_mixers;

const char kProductName[] = "Montaro Mixer";

// Resolves the object a mixer call names; the only mixer is device 0.
MMRESULT CheckMixerObject(HMIXEROBJ object, DWORD flags) {
  // The top four bits of the flags say what kind of object is passed; the lower bits hold the
  // query type and are left to the caller.
  const DWORD kind = flags & 0xF0000000u;
  if (kind & MIXER_OBJECTF_HANDLE) {
    // With the handle bit taken off, the rest must be the mixer kind. A waveOut handle,
    // 0x90000000, leaves 0x10000000 and is refused.
    if ((kind & ~MIXER_OBJECTF_HANDLE) != MIXER_OBJECTF_MIXER) return MMSYSERR_NOTSUPPORTED;
    return g_mixers.Find(reinterpret_cast<uintptr_t>(object)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
  }
  // Without the handle flag the object is the device number; a mixer handle is recognised too, as
  // callers pass handles either way.
  if (reinterpret_cast<uintptr_t>(object) == 0) return MMSYSERR_NOERROR;
  return g_mixers.Find(reinterpret_cast<uintptr_t>(object)) ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

// The array size is deduced from the destination, so a name that is too long is cut to fit and
// still ends in a zero.
template <size_t N>
void CopyName(CHAR (&dest)[N], const char* text) {
  std::snprintf(dest, N, "%s", text);
}

// Overwrites the whole structure, including the fields that held the caller's query, so the row
// must be chosen beforehand. cbStruct is saved across the clearing because the caller may have
// given a larger size than this one.
void FillLine(const Line& l, MIXERLINEA* out) {
  const DWORD size = out->cbStruct;
  std::memset(out, 0, sizeof(*out));
  out->cbStruct = size;
  out->dwDestination = l.destination;
  out->dwSource = l.source;
  out->dwLineID = l.id;
  out->fdwLine = l.flags;
  out->dwComponentType = l.componentType;
  out->cChannels = l.channels;
  out->cConnections = l.connections;
  out->cControls = l.controls;
  CopyName(out->szShortName, l.shortName);
  CopyName(out->szName, l.name);
  out->Target.dwType = l.targetType;
  out->Target.dwDeviceID = 0;
  CopyName(out->Target.szPname, kProductName);
}

void FillControl(const Control& c, MIXERCONTROLA* out) {
  std::memset(out, 0, sizeof(*out));
  out->cbStruct = sizeof(MIXERCONTROLA);
  out->dwControlID = c.id;
  out->dwControlType = c.type;
  out->fdwControl = c.flags;
  out->cMultipleItems = c.items;
  CopyName(out->szShortName, c.shortName);
  CopyName(out->szName, c.name);
  out->Bounds.s1.dwMinimum = c.minimum;
  out->Bounds.s1.dwMaximum = c.maximum;
  // One step per value: 65535 for the volumes and 1 for the mux.
  out->Metrics.cSteps = c.maximum - c.minimum;
}

// The result points into the constant table, so it stays valid; null means that no line has this
// id.
const Line* FindLineById(DWORD id) {
  for (const Line& l : kLines)
    if (l.id == id) return &l;
  return nullptr;
}

// Returns an index rather than a pointer because the same index selects the row in kControls and
// the value in g_values. An unknown id gives -1, which callers must test before converting to
// size_t.
int FindControlIndex(DWORD id) {
  for (size_t i = 0; i < kControls.size(); ++i)
    if (kControls[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

namespace mm {
uint32_t MasterVolume() { return g_values[0].load(); }
// Index 2 is the volume of the recording line itself, control 3. The microphone and line-in
// volumes are stored separately and do not enter this result.
uint32_t RecordingVolume() { return g_values[2].load(); }
}  // namespace mm

UINT mixerGetNumDevs() { return 1; }

// The output is cleared before the flags and device number are checked, so a refused open leaves a
// null handle. The kinds that pass a handle instead of a number are not supported here.
MMRESULT mixerOpen(LPHMIXER mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  (void)callback;  // the mixer sends no change notifications
  (void)instance;
  if (!mixer) return MMSYSERR_INVALPARAM;
  *mixer = nullptr;
  const DWORD kind = flags & 0xF0000000u;
  if (kind & MIXER_OBJECTF_HANDLE) return MMSYSERR_NOTSUPPORTED;
  if (kind == MIXER_OBJECTF_MIXER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  *mixer = reinterpret_cast<HMIXER>(g_mixers.Insert(std::make_shared<MixerHandle>()));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  return g_mixers.Remove(reinterpret_cast<uintptr_t>(mixer)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, LPMIXERCAPSA caps, UINT size) {
  if (!caps || size < sizeof(MIXERCAPSA)) return MMSYSERR_INVALPARAM;
  // A mixer handle is accepted in place of the device number, as the API allows.
  if (deviceId != 0 && !g_mixers.Find(deviceId)) return MMSYSERR_BADDEVICEID;
  std::memset(caps, 0, sizeof(*caps));
  caps->vDriverVersion = 0x0100;
  CopyName(caps->szPname, kProductName);
  // Must match the two leading destination rows of kLines and the bound tested in
  // mixerGetLineInfoA.
  caps->cDestinations = 2;
  return MMSYSERR_NOERROR;
}

// The query type decides which fields of the structure are input. Each case only picks a table
// row, and the structure is filled once at the end, so an error return leaves it untouched.
MMRESULT mixerGetLineInfoA(HMIXEROBJ object, LPMIXERLINEA line, DWORD flags) {
  if (MMRESULT r = CheckMixerObject(object, flags)) return r;
  if (!line || line->cbStruct < sizeof(MIXERLINEA)) return MMSYSERR_INVALPARAM;
  const Line* found = nullptr;
  switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (line->dwDestination >= 2) return MMSYSERR_INVALPARAM;
      found = &kLines[line->dwDestination];
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      for (const Line& l : kLines)
        if ((l.flags & MIXERLINE_LINEF_SOURCE) && l.destination == line->dwDestination && l.source == line->dwSource)
          found = &l;
      if (!found) return MMSYSERR_INVALPARAM;
      break;
    case MIXER_GETLINEINFOF_LINEID:
      found = FindLineById(line->dwLineID);
      if (!found) return MIXERR_INVALLINE;
      break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      for (const Line& l : kLines)
        if (!found && l.componentType == line->dwComponentType) found = &l;
      if (!found) return MIXERR_INVALLINE;
      break;
    case MIXER_GETLINEINFOF_TARGETTYPE:
      // The sources have the same target type as the recording line, so they are skipped; a waveIn
      // target gives the recording destination and not the microphone.
      for (const Line& l : kLines)
        if (!found && !(l.flags & MIXERLINE_LINEF_SOURCE) && l.targetType == line->Target.dwType) found = &l;
      if (!found) return MIXERR_INVALLINE;
      break;
    default: return MMSYSERR_INVALFLAG;
  }
  FillLine(*found, line);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, LPMIXERLINECONTROLSA controls, DWORD flags) {
  if (MMRESULT r = CheckMixerObject(object, flags)) return r;
  if (!controls || controls->cbStruct < sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
      controls->cbmxctrl < sizeof(MIXERCONTROLA))
    return MMSYSERR_INVALPARAM;
  switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL: {
      const Line* line = FindLineById(controls->dwLineID);
      if (!line) return MIXERR_INVALLINE;
      // The count must match exactly, since the loop below has no bound of its own. For the
      // recording line it must be 2.
      if (controls->cControls != line->controls) return MMSYSERR_INVALPARAM;
      DWORD n = 0;
      for (const Control& c : kControls) {
        if (c.lineId != line->id) continue;
        // Slots are spaced by the caller's cbmxctrl and not by our structure size, so a caller
        // with larger elements finds each one where it expects it.
        auto* slot = reinterpret_cast<MIXERCONTROLA*>(reinterpret_cast<BYTE*>(controls->pamxctrl) +
                                                      static_cast<size_t>(n) * controls->cbmxctrl);
        FillControl(c, slot);
        ++n;
      }
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
      const int i = FindControlIndex(controls->dwControlID);
      if (i < 0) return MIXERR_INVALCONTROL;
      // The line id is an output for this query: asking for control 4 sets it to 0x10001.
      controls->dwLineID = kControls[static_cast<size_t>(i)].lineId;
      FillControl(kControls[static_cast<size_t>(i)], controls->pamxctrl);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYTYPE: {
      if (!FindLineById(controls->dwLineID)) return MIXERR_INVALLINE;
      for (const Control& c : kControls) {
        if (c.lineId == controls->dwLineID && c.type == controls->dwControlType) {
          FillControl(c, controls->pamxctrl);
          return MMSYSERR_NOERROR;
        }
      }
      return MIXERR_INVALCONTROL;
    }
    default: return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
  if (MMRESULT r = CheckMixerObject(object, flags)) return r;
  if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails || details->cChannels < 1)
    return MMSYSERR_INVALPARAM;
  const int i = FindControlIndex(details->dwControlID);
  if (i < 0) return MIXERR_INVALCONTROL;
  const Control& c = kControls[static_cast<size_t>(i)];
  // Read once, so one answer is consistent across its channels or items even if another thread
  // sets the control meanwhile.
  const DWORD value = g_values[static_cast<size_t>(i)].load();
  BYTE* out = static_cast<BYTE*>(details->paDetails);
  switch (flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) {
    case MIXER_GETCONTROLDETAILSF_VALUE:
      if (details->cbDetails < sizeof(DWORD)) return MMSYSERR_INVALPARAM;
      if (c.items > 0) {  // one BOOLEAN per item: the chosen source is 1
        if (details->cMultipleItems != c.items) return MMSYSERR_INVALPARAM;
        for (DWORD k = 0; k < c.items; ++k) {
          // A stored value of 1 gives the items 0 and 1, so exactly one item is on.
          const LONG on = k == value ? 1 : 0;
          std::memcpy(out + static_cast<size_t>(k) * details->cbDetails, &on, sizeof(on));
        }
      } else {
        for (DWORD ch = 0; ch < details->cChannels; ++ch)
          std::memcpy(out + static_cast<size_t>(ch) * details->cbDetails, &value, sizeof(value));
      }
      return MMSYSERR_NOERROR;
    case MIXER_GETCONTROLDETAILSF_LISTTEXT:
      if (c.items == 0) return MMSYSERR_INVALPARAM;
      if (details->cMultipleItems != c.items || details->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA))
        return MMSYSERR_INVALPARAM;
      for (DWORD k = 0; k < c.items; ++k) {
        MIXERCONTROLDETAILS_LISTTEXTA text{};
        // Item k is described by row 2 + k of kLines: item 0 is the microphone and item 1 is line
        // in.
        text.dwParam1 = kLines[2 + k].id;
        text.dwParam2 = kLines[2 + k].componentType;
        CopyName(text.szName, kLines[2 + k].name);
        std::memcpy(out + static_cast<size_t>(k) * details->cbDetails, &text, sizeof(text));
      }
      return MMSYSERR_NOERROR;
    default: return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags) {
  if (MMRESULT r = CheckMixerObject(object, flags)) return r;
  if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  if (!details || details->cbStruct < sizeof(MIXERCONTROLDETAILS) || !details->paDetails || details->cChannels < 1 ||
      details->cbDetails < sizeof(DWORD))
    return MMSYSERR_INVALPARAM;
  const int i = FindControlIndex(details->dwControlID);
  if (i < 0) return MIXERR_INVALCONTROL;
  const Control& c = kControls[static_cast<size_t>(i)];
  const BYTE* in = static_cast<const BYTE*>(details->paDetails);
  if (c.items > 0) {
    if (details->cMultipleItems != c.items) return MMSYSERR_INVALPARAM;
    for (DWORD k = 0; k < c.items; ++k) {
      LONG on;
      std::memcpy(&on, in + static_cast<size_t>(k) * details->cbDetails, sizeof(on));
      // The first item that is on wins and later ones are not looked at. If none is on, the call
      // fails and the earlier choice stays.
      if (on) {
        g_values[static_cast<size_t>(i)].store(k);
        return MMSYSERR_NOERROR;
      }
    }
    return MIXERR_INVALVALUE;
  }
  // The controls are uniform: the first channel's value is the control's value.
  DWORD value;
  std::memcpy(&value, in, sizeof(value));
  // Clamping keeps the volume readers within 0 to 65535: a request for 70000 is stored as 65535.
  g_values[static_cast<size_t>(i)].store(std::clamp(value, c.minimum, c.maximum));
  return MMSYSERR_NOERROR;
}
