// The audio compression manager subset: the drivers that the AVI layer can write audio with, their
// details and their formats. The AVI layer writes audio as it is given, so its one driver is the
// PCM converter, whose formats are uncompressed PCM at 8000, 11025, 22050, 44100 and 48000 Hz,
// 8 and 16 bits, mono and stereo.
//
// What it lacks: compressed audio formats, format and filter conversion streams (acmStream*),
// format choice dialogs (acmFormatChoose) and driver notifications.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/mm/MmSystem.h"

MONTARO_DECLARE_HANDLE(HACMDRIVERID);
MONTARO_DECLARE_HANDLE(HACMDRIVER);
MONTARO_DECLARE_HANDLE(HACMOBJ);
typedef HACMDRIVER* LPHACMDRIVER;

#define ACMERR_BASE 512u
#define ACMERR_NOTPOSSIBLE (ACMERR_BASE + 0)
#define ACMERR_CANCELED (ACMERR_BASE + 3)

// acmDriverEnum flags.
#define ACM_DRIVERENUMF_NOLOCAL 0x40000000u
#define ACM_DRIVERENUMF_DISABLED 0x80000000u
// Support flags of a driver.
#define ACMDRIVERDETAILS_SUPPORTF_CODEC 0x00000001u
#define ACMDRIVERDETAILS_SUPPORTF_CONVERTER 0x00000002u
// acmMetrics.
#define ACM_METRIC_COUNT_DRIVERS 1
#define ACM_METRIC_MAX_SIZE_FORMAT 50
// acmFormatEnum flags and the format tag that stands for every tag.
#define ACM_FORMATENUMF_WFORMATTAG 0x00010000u
#define WAVE_FORMAT_UNKNOWN 0x0000

struct ACMDRIVERDETAILSA {
  DWORD cbStruct;  // the caller sets it; details are written up to that size
  DWORD fccType;   // "audc"
  DWORD fccComp;
  WORD wMid;
  WORD wPid;
  DWORD vdwACM;
  DWORD vdwDriver;
  DWORD fdwSupport;
  DWORD cFormatTags;
  DWORD cFilterTags;
  HICON hicon;
  char szShortName[32];
  char szLongName[128];
  char szCopyright[80];
  char szLicensing[128];
  char szFeatures[512];
};
typedef ACMDRIVERDETAILSA ACMDRIVERDETAILS;
typedef ACMDRIVERDETAILSA* LPACMDRIVERDETAILSA;

struct ACMFORMATDETAILSA {
  DWORD cbStruct;
  DWORD dwFormatIndex;
  DWORD dwFormatTag;  // the tag to list with ACM_FORMATENUMF_WFORMATTAG
  DWORD fdwSupport;
  LPWAVEFORMATEX pwfx;  // the caller's buffer, cbwfx bytes (at least ACM_METRIC_MAX_SIZE_FORMAT)
  DWORD cbwfx;
  char szFormat[128];
};
typedef ACMFORMATDETAILSA ACMFORMATDETAILS;
typedef ACMFORMATDETAILSA* LPACMFORMATDETAILSA;

// A callback answers FALSE to stop the enumeration.
typedef BOOL (*ACMDRIVERENUMCB)(HACMDRIVERID driverId, DWORD_PTR instance, DWORD support);
typedef BOOL (*ACMFORMATENUMCBA)(HACMDRIVERID driverId, LPACMFORMATDETAILSA details, DWORD_PTR instance, DWORD support);

MMRESULT acmDriverEnum(ACMDRIVERENUMCB callback, DWORD_PTR instance, DWORD flags);
MMRESULT acmDriverDetailsA(HACMDRIVERID driverId, LPACMDRIVERDETAILSA details, DWORD flags);
inline MMRESULT acmDriverDetails(HACMDRIVERID driverId, LPACMDRIVERDETAILSA details, DWORD flags) {
  return acmDriverDetailsA(driverId, details, flags);
}
MMRESULT acmDriverOpen(LPHACMDRIVER driver, HACMDRIVERID driverId, DWORD flags);
MMRESULT acmDriverClose(HACMDRIVER driver, DWORD flags);
// ACM_METRIC_COUNT_DRIVERS (null object) and ACM_METRIC_MAX_SIZE_FORMAT (null object, a driver id
// or an open driver) into the DWORD that `value` points to.
MMRESULT acmMetrics(HACMOBJ object, UINT metric, LPVOID value);
// The formats of an open driver, every tag unless ACM_FORMATENUMF_WFORMATTAG names one; each is
// written into details->pwfx and details->szFormat before the callback runs.
MMRESULT acmFormatEnumA(HACMDRIVER driver, LPACMFORMATDETAILSA details, ACMFORMATENUMCBA callback, DWORD_PTR instance,
                        DWORD flags);
inline MMRESULT acmFormatEnum(HACMDRIVER driver, LPACMFORMATDETAILSA details, ACMFORMATENUMCBA callback,
                              DWORD_PTR instance, DWORD flags) {
  return acmFormatEnumA(driver, details, callback, instance, flags);
}
