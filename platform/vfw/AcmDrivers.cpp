// The audio compression manager's one driver: the PCM converter of the AVI layer, which lists the
// uncompressed formats that AVI files here carry. Open driver handles are tagged table values, so
// a closed one is simply not found.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/vfw/Msacm.h"

namespace {

// Both the driver id and the open handles are plain numbers cast to pointer types: they are
// compared and masked but never dereferenced. An open handle is the tag with an index in its low
// 16 bits, so index 1 gives 0x00AD0001, which can't be confused with the driver id 0x00AC0001.
const HACMDRIVERID kPcmDriver = reinterpret_cast<HACMDRIVERID>(uintptr_t{0x00AC0001});
constexpr uintptr_t kOpenTag = 0x00AD0000;
constexpr uintptr_t kIndexMask = 0xFFFF;

const DWORD kRates[] = {8000, 11025, 22050, 44100, 48000};
const WORD kBits[] = {8, 16};
const WORD kChannels[] = {1, 2};

// `open` holds the indices in use and `next` the one to try first, between 1 and 65535. Both are
// read and changed only under `mutex`.
struct OpenDrivers {
  std::mutex mutex;
  std::set<uintptr_t> open;
  uintptr_t next = 1;
};

OpenDrivers& Drivers() {
  static OpenDrivers d;
  return d;
}

// Checks the tag before the index, so a foreign value is refused without locking. It takes the
// mutex itself, which is not recursive: don't call it with the mutex held.
bool IsOpen(HACMDRIVER driver) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(driver);
  if ((v & ~kIndexMask) != kOpenTag) return false;
  std::lock_guard<std::mutex> l(Drivers().mutex);
  return Drivers().open.count(v & kIndexMask) != 0;
}

// A null object, the driver id or an open driver.
bool IsAcmObject(HACMOBJ object) {
  return !object || reinterpret_cast<HACMDRIVERID>(object) == kPcmDriver ||
         IsOpen(reinterpret_cast<HACMDRIVER>(object));
}

void CopyText(char* to, size_t size, const char* text) { std::snprintf(to, size, "%s", text); }

}  // namespace

MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD) {
  if (!callback) return MMSYSERR_INVALPARAM;
  callback(kPcmDriver, instance, ACMDRIVERDETAILS_SUPPORTF_CONVERTER);
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverDetailsA(HACMDRIVERID driverId, LPACMDRIVERDETAILSA details, DWORD flags) {
  if (driverId != kPcmDriver) return MMSYSERR_INVALHANDLE;
  // Only `cbStruct` has to be there: a caller with a shorter structure gets as many leading bytes
  // as it has room for, and `cbStruct` then tells how many were written.
  if (!details || flags || details->cbStruct < sizeof(DWORD)) return MMSYSERR_INVALPARAM;
  ACMDRIVERDETAILSA d{};
  d.fccType = static_cast<DWORD>('a') | (static_cast<DWORD>('u') << 8) | (static_cast<DWORD>('d') << 16) |
              (static_cast<DWORD>('c') << 24);
  d.vdwACM = 0x04000000;
  d.vdwDriver = 0x01000000;
  d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
  d.cFormatTags = 1;
  CopyText(d.szShortName, sizeof d.szShortName, "PCM");
  CopyText(d.szLongName, sizeof d.szLongName, "PCM audio converter");
  CopyText(d.szFeatures, sizeof d.szFeatures, "Uncompressed PCM audio, as AVI files carry it.");
  const DWORD size = std::min<DWORD>(details->cbStruct, sizeof d);
  d.cbStruct = size;
  std::memcpy(details, &d, size);
  return MMSYSERR_NOERROR;
}

MMRESULT acmDriverOpen(LPHACMDRIVER driver, HACMDRIVERID driverId, DWORD flags) {
  if (!driver || flags) return MMSYSERR_INVALPARAM;
  *driver = nullptr;
  if (driverId != kPcmDriver) return MMSYSERR_INVALHANDLE;
  OpenDrivers& d = Drivers();
  std::lock_guard<std::mutex> l(d.mutex);
  // An index still in use is skipped, so the search ends after 65535 tries with every handle
  // taken. The step wraps from 65535 to 1 (65535 % 65535 + 1), and index 0 is never given out.
  for (uintptr_t tries = 0; tries < kIndexMask; ++tries) {
    const uintptr_t i = d.next;
    d.next = d.next % kIndexMask + 1;
    if (d.open.insert(i).second) {
      *driver = reinterpret_cast<HACMDRIVER>(kOpenTag | i);
      return MMSYSERR_NOERROR;
    }
  }
  return MMSYSERR_NOMEM;
}

MMRESULT acmDriverClose(HACMDRIVER driver, DWORD flags) {
  if (flags) return MMSYSERR_INVALFLAG;
  if (!IsOpen(driver)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> l(Drivers().mutex);
  Drivers().open.erase(reinterpret_cast<uintptr_t>(driver) & kIndexMask);
  return MMSYSERR_NOERROR;
}

MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID value) {
  if (!value) return MMSYSERR_INVALPARAM;
  if (!IsAcmObject(object)) return MMSYSERR_INVALHANDLE;
  switch (metric) {
    case ACM_METRIC_COUNT_DRIVERS: *static_cast<DWORD*>(value) = 1; return MMSYSERR_NOERROR;
    case ACM_METRIC_MAX_SIZE_FORMAT: *static_cast<DWORD*>(value) = sizeof(WAVEFORMATEX); return MMSYSERR_NOERROR;
    default: return MMSYSERR_NOTSUPPORTED;
  }
}

// Calls back once for each of the 5 x 2 x 2 = 20 formats, reusing the caller's `details` and
// `pwfx` each time, so a callback must copy what it wants to keep. A callback that returns false
// ends the list early, which still counts as success.
MMRESULT acmFormatEnumA(HACMDRIVER driver, LPACMFORMATDETAILSA details, ACMFORMATENUMCBA callback, DWORD_PTR instance,
                        DWORD flags) {
  if (!IsOpen(driver)) return MMSYSERR_INVALHANDLE;
  if (!details || !callback || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx ||
      details->cbwfx < sizeof(WAVEFORMATEX))
    return MMSYSERR_INVALPARAM;
  // Asking for another format tag is no error: the list is just empty and the callback is not
  // called.
  if ((flags & ACM_FORMATENUMF_WFORMATTAG) && details->dwFormatTag != WAVE_FORMAT_PCM) return MMSYSERR_NOERROR;
  DWORD index = 0;
  for (DWORD rate : kRates)
    for (WORD bits : kBits)
      for (WORD channels : kChannels) {
        WAVEFORMATEX* f = details->pwfx;
        std::memset(f, 0, details->cbwfx);
        f->wFormatTag = WAVE_FORMAT_PCM;
        f->nChannels = channels;
        f->nSamplesPerSec = rate;
        f->wBitsPerSample = bits;
        // For 16-bit stereo at 44100 Hz a block is 2 * 16 / 8 = 4 bytes, and a second takes 176400
        // bytes.
        f->nBlockAlign = static_cast<WORD>(channels * bits / 8);
        f->nAvgBytesPerSec = rate * f->nBlockAlign;
        details->dwFormatIndex = index++;
        details->dwFormatTag = WAVE_FORMAT_PCM;
        details->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
        // The remainder is padded to three digits, so 11025 reads "11.025 kHz" and not "11.25
        // kHz".
        std::snprintf(details->szFormat, sizeof details->szFormat, "%u.%03u kHz, %u Bit, %s",
                      static_cast<unsigned>(rate / 1000), static_cast<unsigned>(rate % 1000),
                      static_cast<unsigned>(bits), channels == 1 ? "Mono" : "Stereo");
        if (!callback(kPcmDriver, details, instance, details->fdwSupport)) return MMSYSERR_NOERROR;
      }
  return MMSYSERR_NOERROR;
}
