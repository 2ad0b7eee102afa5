// The AVIFile subset: AVI files read and written through our own RIFF reader and writer, the
// "msvc" compressor through libavcodec's msvideo1 encoder, frame decoding for uncompressed and
// msvc streams, whole-file saving of streams, and the compressor list.
//
// What it lacks: AVI 2.0 (OpenDML) files beyond their first RIFF list, audio compressors,
// replacing samples already written (writes append at the stream's end), the compression
// options dialog (no compressor choice is offered: AVISaveOptions keeps the options it is given)
// and files larger than 2 GB. A file opened for writing is written beside its path and renamed
// over it when its last reference is released, so an old file is never destroyed first.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"
#include "platform/mm/MmSystem.h"

#ifndef mmioFOURCC
#define mmioFOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#endif
typedef DWORD FOURCC;

#define streamtypeVIDEO mmioFOURCC('v', 'i', 'd', 's')
#define streamtypeAUDIO mmioFOURCC('a', 'u', 'd', 's')
#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')
#define comptypeDIB mmioFOURCC('D', 'I', 'B', ' ')

// Open modes of AVIFileOpen.
#define OF_READ 0x0000u
#define OF_WRITE 0x0001u
#define OF_READWRITE 0x0002u
#define OF_SHARE_DENY_WRITE 0x0020u
#define OF_CREATE 0x1000u

// Result codes.
#define MAKE_AVIERR(error) ((HRESULT)(0x80040000u | (0x4000u + (error))))
#define AVIERR_OK 0
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_USERABORT MAKE_AVIERR(198)
#define AVIERR_ERROR MAKE_AVIERR(199)
#ifndef REGDB_E_CLASSNOTREG
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154u)
#endif

// Sample flags.
#define AVIIF_LIST 0x00000001u
#define AVIIF_KEYFRAME 0x00000010u

// Compression option flags.
#define AVICOMPRESSF_INTERLEAVE 0x00000001u
#define AVICOMPRESSF_DATARATE 0x00000002u
#define AVICOMPRESSF_KEYFRAMES 0x00000004u
#define AVICOMPRESSF_VALID 0x00000008u

// File flags of AVIFILEINFO.
#define AVIFILEINFO_HASINDEX 0x00000010u
#define AVIFILEINFO_ISINTERLEAVED 0x00000100u

struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
typedef AVISTREAMINFOA AVISTREAMINFO;
typedef AVISTREAMINFOA* LPAVISTREAMINFO;

struct AVIFILEINFOA {
  DWORD dwMaxBytesPerSec;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwLength;
  DWORD dwEditCount;
  char szFileType[64];
};
typedef AVIFILEINFOA AVIFILEINFO;
typedef AVIFILEINFOA* LPAVIFILEINFO;

struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;  // a GlobalAlloc block, freed by AVISaveOptionsFree
  DWORD cbFormat;
  LPVOID lpParms;  // a GlobalAlloc block, freed by AVISaveOptionsFree
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
typedef AVICOMPRESSOPTIONS* LPAVICOMPRESSOPTIONS;

struct ICINFO {
  DWORD dwSize;
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwVersion;
  DWORD dwVersionICM;
  WCHAR szName[16];
  WCHAR szDescription[128];
  WCHAR szDriver[128];
};

struct AviFileObject;
struct AviStreamObject;
struct AviGetFrameObject;
typedef AviFileObject* PAVIFILE;
typedef AviStreamObject* PAVISTREAM;
typedef AviGetFrameObject* PGETFRAME;

// Called while saving with the percent done; TRUE stops the save (AVIERR_USERABORT).
typedef BOOL (*AVISAVECALLBACK)(int percent);

// Library use counts; the functions work without them as well.
void AVIFileInit();
void AVIFileExit();

// ---- Files ----
// OF_READ (default): an existing file is read. OF_WRITE: an existing file is opened to append to
// its streams; with OF_CREATE a missing file is made (an existing one starts empty). The handler
// class is not used.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, void* handler);
inline HRESULT AVIFileOpen(PAVIFILE* file, LPCSTR path, UINT mode, void* handler) {
  return AVIFileOpenA(file, path, mode, handler);
}
ULONG AVIFileAddRef(PAVIFILE file);
// The last reference (streams hold one each) completes a file opened for writing.
ULONG AVIFileRelease(PAVIFILE file);
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size);
inline HRESULT AVIFileInfo(PAVIFILE file, AVIFILEINFOA* info, LONG size) { return AVIFileInfoA(file, info, size); }
// The index-th stream of the type (0: any type); AVIERR_NODATA when there is none.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD fccType, LONG index);
HRESULT AVIFileCreateStreamA(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info);
inline HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFOA* info) {
  return AVIFileCreateStreamA(file, stream, info);
}

// ---- Streams ----
ULONG AVIStreamAddRef(PAVISTREAM stream);
ULONG AVIStreamRelease(PAVISTREAM stream);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
inline HRESULT AVIStreamInfo(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size) {
  return AVIStreamInfoA(stream, info, size);
}
LONG AVIStreamStart(PAVISTREAM stream);
LONG AVIStreamLength(PAVISTREAM stream);
// Sample number to milliseconds (and back) by the stream's scale and rate; -1 for a bad stream.
LONG AVIStreamSampleToTime(PAVISTREAM stream, LONG sample);
LONG AVIStreamTimeToSample(PAVISTREAM stream, LONG timeMs);
// A null format gives the format's size in *size.
HRESULT AVIStreamReadFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG* size);
HRESULT AVIStreamSetFormat(PAVISTREAM stream, LONG position, LPVOID format, LONG size);
// Video: one sample (a null buffer gives its size in *bytes). Audio: as many whole samples from
// `start` as `count` asks and the buffer holds. AVIERR_BUFFERTOOSMALL when not one fits.
HRESULT AVIStreamRead(PAVISTREAM stream, LONG start, LONG count, LPVOID buffer, LONG bufferSize, LONG* bytes,
                      LONG* samples);
// Appends samples at `start`, which must not lie before the stream's end (a gap is filled with
// empty samples).
HRESULT AVIStreamWrite(PAVISTREAM stream, LONG start, LONG count, LPVOID buffer, LONG bufferSize, DWORD flags,
                       LONG* samplesWritten, LONG* bytesWritten);
// True when the sample is a key frame (audio samples always are).
BOOL AVIStreamIsKeyFrame(PAVISTREAM stream, LONG position);

// ---- Compression ----
// A stream that compresses the frames written to it into `source`: handler 0 or "DIB " keeps
// them as they are, "msvc" (or "cram") encodes them with Microsoft Video 1 (width and height
// multiples of 4; 15- to 32-bit frames). AVIERR_NOCOMPRESSOR for any other handler.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source, AVICOMPRESSOPTIONS* options, void* handler);
// No compressor choice is offered here: the options are kept as they are and TRUE is returned.
BOOL AVISaveOptions(HWND parent, UINT flags, int streamCount, PAVISTREAM* streams, LPAVICOMPRESSOPTIONS* options);
HRESULT AVISaveOptionsFree(int count, LPAVICOMPRESSOPTIONS* options);
// The compressor at the index of the type ("vidc" or 0); FALSE past the last one.
BOOL ICInfo(DWORD fccType, DWORD index, ICINFO* info);

// ---- Frames ----
// A decoder of the stream's frames into packed DIBs (header, colours, bits; bottom-up 24-bit for
// compressed streams); null when the stream's format cannot be decoded.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, LPBITMAPINFOHEADER wanted);
// The frame at the position, valid until the next call or the close; null on failure.
LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG position);
HRESULT AVIStreamGetFrameClose(PGETFRAME frames);

// ---- Editing and saving ----
// An editable copy of the stream: here another reference on the same stream.
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source);
// Writes the streams into a new file with the options of each (handler 0: samples copied as
// they are; AVICOMPRESSF_INTERLEAVE: audio written beside the video every dwInterleaveEvery
// frames).
HRESULT AVISaveVA(LPCSTR path, void* handler, AVISAVECALLBACK callback, int streamCount, PAVISTREAM* streams,
                  LPAVICOMPRESSOPTIONS* options);
// Variadic form: after the first stream and its options, further (PAVISTREAM, options) pairs.
HRESULT AVISaveA(LPCSTR path, void* handler, AVISAVECALLBACK callback, int streamCount, PAVISTREAM stream,
                 LPAVICOMPRESSOPTIONS options, ...);
