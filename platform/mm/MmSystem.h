// The Windows multimedia subset: waveOut, waveIn, the mixer, sndPlaySound.
//
// Contract of this module:
// - waveOut plays PCM (format tag 1; 8, 16, 24 or 32 bits; 1 to 8 channels) through SDL2 audio.
//   SDL's audio thread only copies from the queued headers; every client callback (WOM_OPEN,
//   WOM_DONE, WOM_CLOSE) runs on one callback thread of our own per device, in the order the
//   events happened. waveOutClose delivers the callbacks still pending, then WOM_CLOSE, and
//   returns only when that thread has finished, so no callback runs after it returns (called from
//   the device's own callback it does not wait for itself).
// - Loops (WHDR_BEGINLOOP/WHDR_ENDLOOP) are accepted and each buffer plays once.
// - A header of length 0 is handed back at the device's next turn.
// - Volume: each device's waveOutSetVolume volume times the mixer's master volume (Mixer.cpp) is
//   applied to the samples before SDL sees them. The mixer's recording volume is applied to what
//   waveIn captures.
// - waveIn records through SDL2 capture. With no audio system, or no capture device, the open
//   fails with MMSYSERR_NODRIVER.
// - Callbacks: CALLBACK_FUNCTION; CALLBACK_WINDOW posts the messages (MM_WOM_*, MM_WIM_*) through
//   the poster installed with mmSetWindowMessagePoster (MmHooks.h), which the window module
//   provides. CALLBACK_EVENT, CALLBACK_THREAD: MMSYSERR_INVALFLAG.
// - Handles are table values: a closed handle answers MMSYSERR_INVALHANDLE, never touches memory.
// - The audio system is started with the first open device and stopped with the last, so the SDL
//   driver named in SDL_AUDIODRIVER is read again at the next open.
#pragma once

#include "platform/base/Time.h"  // timeGetTime
#include "platform/base/WinTypes.h"

typedef UINT MMRESULT;
typedef UINT MMVERSION;

MONTARO_DECLARE_HANDLE(HWAVEOUT);
MONTARO_DECLARE_HANDLE(HWAVEIN);
MONTARO_DECLARE_HANDLE(HMIXER);
MONTARO_DECLARE_HANDLE(HMIXEROBJ);
typedef HWAVEOUT* LPHWAVEOUT;
typedef HWAVEIN* LPHWAVEIN;
typedef HMIXER* LPHMIXER;

// ---- Results ----
#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NOTENABLED 3u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_BADERRNUM 9u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u
#define MIXERR_INVALLINE 1024u
#define MIXERR_INVALCONTROL 1025u
#define MIXERR_INVALVALUE 1026u

#define MAXERRORLENGTH 256

// ---- Messages ----
#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0
#define WOM_OPEN MM_WOM_OPEN
#define WOM_CLOSE MM_WOM_CLOSE
#define WOM_DONE MM_WOM_DONE
#define WIM_OPEN MM_WIM_OPEN
#define WIM_CLOSE MM_WIM_CLOSE
#define WIM_DATA MM_WIM_DATA

// ---- Open flags ----
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_TASK 0x00020000u
#define CALLBACK_THREAD CALLBACK_TASK
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_MAPPER ((UINT)-1)

#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
typedef WAVEFORMATEX* LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

// ---- Buffers ----
#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

// ---- Positions ----
#define TIME_MS 0x0001u
#define TIME_SAMPLES 0x0002u
#define TIME_BYTES 0x0004u

struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
  } u;
};
typedef MMTIME* LPMMTIME;

// Callback of CALLBACK_FUNCTION opens: device handle, message, instance, first and second parameter
// (for WOM_DONE and WIM_DATA the first parameter is the WAVEHDR*).
typedef void (*LPWAVECALLBACK)(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
typedef void (*LPDRVCALLBACK)(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

// ---- waveOut ----
UINT waveOutGetNumDevs();
MMRESULT waveOutOpen(LPHWAVEOUT out, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
// Low word: left channel, high word: right channel, 0 to 0xFFFF each.
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);
MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size);
inline MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return waveOutGetErrorTextA(error, text, size);
}

// ---- waveIn ----
UINT waveInGetNumDevs();
MMRESULT waveInOpen(LPHWAVEIN in, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
// Stops recording; the buffer being filled is handed back with what it holds, empty ones stay.
MMRESULT waveInStop(HWAVEIN device);
// Stops recording and hands back every buffer.
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size);

// ---- Sounds ----
#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
// Only the null sound is known here: it stops nothing (no system sounds play) and answers TRUE;
// any named sound answers FALSE.
BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
inline BOOL sndPlaySound(LPCSTR sound, UINT flags) { return sndPlaySoundA(sound, flags); }

// ---- Mixer ----
// One in-process mixer device, "Montaro Mixer", with two destination lines:
//   destination 0, line id 0: MIXERLINE_COMPONENTTYPE_DST_SPEAKERS "Master Volume", one VOLUME
//     control (id 1, bounds 0 to 65535, initially 65535) that scales everything waveOut plays;
//   destination 1, line id 1: MIXERLINE_COMPONENTTYPE_DST_WAVEIN "Recording Control", a MUX
//     control (id 2) choosing between its two sources and a VOLUME control (id 3, 0 to 65535,
//     initially 65535) that scales what waveIn records;
//   sources of destination 1: 0 "Microphone" (line id 0x10001, SRC_MICROPHONE), 1 "Line In"
//     (line id 0x10002, SRC_LINE), each with a VOLUME control (ids 4 and 5).
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64
#define MAXPNAMELEN 32

#define MIXER_OBJECTF_HANDLE 0x80000000u
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000u
#define MIXER_OBJECTF_HWAVEOUT (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEOUT)
#define MIXER_OBJECTF_WAVEIN 0x20000000u
#define MIXER_OBJECTF_HWAVEIN (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_WAVEIN)

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
#define MIXER_GETLINEINFOF_TARGETTYPE 0x00000004u
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000Fu

#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000Fu

#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_GETCONTROLDETAILSF_LISTTEXT 0x00000001u
#define MIXER_GETCONTROLDETAILSF_QUERYMASK 0x0000000Fu
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_CUSTOM 0x00000001u
#define MIXER_SETCONTROLDETAILSF_QUERYMASK 0x0000000Fu

#define MIXERLINE_LINEF_ACTIVE 0x00000001u
#define MIXERLINE_LINEF_SOURCE 0x80000000u

#define MIXERLINE_COMPONENTTYPE_DST_FIRST 0x00000000u
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS (MIXERLINE_COMPONENTTYPE_DST_FIRST + 4)
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN (MIXERLINE_COMPONENTTYPE_DST_FIRST + 7)
#define MIXERLINE_COMPONENTTYPE_SRC_FIRST 0x00001000u
#define MIXERLINE_COMPONENTTYPE_SRC_LINE (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 2)
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 3)

#define MIXERLINE_TARGETTYPE_UNDEFINED 0u
#define MIXERLINE_TARGETTYPE_WAVEOUT 1u
#define MIXERLINE_TARGETTYPE_WAVEIN 2u

#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001u
#define MIXERCONTROL_CONTROLF_MULTIPLE 0x00000002u
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u
#define MIXERCONTROL_CONTROLTYPE_MUX 0x70010001u

struct MIXERCAPSA {
  WORD wMid;
  WORD wPid;
  MMVERSION vDriverVersion;
  CHAR szPname[MAXPNAMELEN];
  DWORD fdwSupport;
  DWORD cDestinations;
};
typedef MIXERCAPSA* LPMIXERCAPSA;

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
};
typedef MIXERLINEA* LPMIXERLINEA;

// 148 bytes, as the mixer API passes it (its size goes in cbmxctrl).
struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  union {
    struct {
      LONG lMinimum;
      LONG lMaximum;
    } s;
    struct {
      DWORD dwMinimum;
      DWORD dwMaximum;
    } s1;
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
};
typedef MIXERCONTROLA* LPMIXERCONTROLA;
static_assert(sizeof(MIXERCONTROLA) == 148, "mixer control record");

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  LPMIXERCONTROLA pamxctrl;
};
typedef MIXERLINECONTROLSA* LPMIXERLINECONTROLSA;

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;
  LPVOID paDetails;
};
typedef MIXERCONTROLDETAILS* LPMIXERCONTROLDETAILS;

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};
struct MIXERCONTROLDETAILS_SIGNED {
  LONG lValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
};
struct MIXERCONTROLDETAILS_LISTTEXTA {
  DWORD dwParam1;
  DWORD dwParam2;
  CHAR szName[MIXER_LONG_NAME_CHARS];
};

typedef MIXERCAPSA MIXERCAPS;
typedef MIXERLINEA MIXERLINE;
typedef MIXERCONTROLA MIXERCONTROL;
typedef MIXERLINECONTROLSA MIXERLINECONTROLS;
typedef LPMIXERCAPSA LPMIXERCAPS;
typedef LPMIXERLINEA LPMIXERLINE;
typedef LPMIXERCONTROLA LPMIXERCONTROL;
typedef LPMIXERLINECONTROLSA LPMIXERLINECONTROLS;

UINT mixerGetNumDevs();
MMRESULT mixerOpen(LPHMIXER mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsA(UINT_PTR deviceId, LPMIXERCAPSA caps, UINT size);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, LPMIXERLINEA line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, LPMIXERLINECONTROLSA controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, LPMIXERCONTROLDETAILS details, DWORD flags);
inline MMRESULT mixerGetDevCaps(UINT_PTR id, LPMIXERCAPSA caps, UINT size) { return mixerGetDevCapsA(id, caps, size); }
inline MMRESULT mixerGetLineInfo(HMIXEROBJ m, LPMIXERLINEA line, DWORD flags) {
  return mixerGetLineInfoA(m, line, flags);
}
inline MMRESULT mixerGetLineControls(HMIXEROBJ m, LPMIXERLINECONTROLSA c, DWORD flags) {
  return mixerGetLineControlsA(m, c, flags);
}
inline MMRESULT mixerGetControlDetails(HMIXEROBJ m, LPMIXERCONTROLDETAILS d, DWORD flags) {
  return mixerGetControlDetailsA(m, d, flags);
}
