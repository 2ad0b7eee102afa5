// The AVI writer, the result texts and the AVI utilities over the AVIFile functions.
#include "ReUse/AVI/AVIFileManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "platform/base/GlobalMemory.h"

namespace {

constexpr size_t kWaveFormatSize = 18;  // WAVEFORMATEX as stored
constexpr int kMaxBmpFiles = 157;

struct CodeText {
  HRESULT code;
  const char* name;
  const char* text;
};

const CodeText kCodeTexts[] = {
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG", "REGDB_E_CLASSNOTREG: file type not recognised"},
    {AVIERR_UNSUPPORTED, "AVIERR_UNSUPPORTED",
     "AVIERR_UNSUPPORTED: compression is not supported for this type of data"},
    {AVIERR_BADFORMAT, "AVIERR_BADFORMAT", "AVIERR_BADFORMAT: corrupt file or unrecognized format"},
    {AVIERR_MEMORY, "AVIERR_MEMORY", "AVIERR_MEMORY: insufficient memory"},
    {AVIERR_INTERNAL, "AVIERR_INTERNAL", "AVIERR_INTERNAL: internal error"},
    {AVIERR_BADFLAGS, "AVIERR_BADFLAGS", "AVIERR_BADFLAGS"},
    {AVIERR_BADPARAM, "AVIERR_BADPARAM", "AVIERR_BADPARAM"},
    {AVIERR_BADSIZE, "AVIERR_BADSIZE", "AVIERR_BADSIZE"},
    {AVIERR_BADHANDLE, "AVIERR_BADHANDLE", "AVIERR_BADHANDLE"},
    {AVIERR_FILEREAD, "AVIERR_FILEREAD", "AVIERR_FILEREAD: disk error while reading file"},
    {AVIERR_FILEWRITE, "AVIERR_FILEWRITE", "AVIERR_FILEWRITE: disk error while writing file"},
    {AVIERR_FILEOPEN, "AVIERR_FILEOPEN", "AVIERR_FILEOPEN: disk error while opening file"},
    {AVIERR_COMPRESSOR, "AVIERR_COMPRESSOR", "AVIERR_COMPRESSOR"},
    {AVIERR_NOCOMPRESSOR, "AVIERR_NOCOMPRESSOR", "AVIERR_NOCOMPRESSOR: a suitable compressor could not be found"},
    {AVIERR_READONLY, "AVIERR_READONLY", "AVIERR_READONLY: file is read-only"},
    {AVIERR_NODATA, "AVIERR_NODATA", "AVIERR_NODATA"},
    {AVIERR_BUFFERTOOSMALL, "AVIERR_BUFFERTOOSMALL", "AVIERR_BUFFERTOOSMALL"},
    {AVIERR_CANTCOMPRESS, "AVIERR_CANTCOMPRESS", "AVIERR_CANTCOMPRESS"},
    {AVIERR_USERABORT, "AVIERR_USERABORT", "AVIERR_USERABORT"},
    {AVIERR_ERROR, "AVIERR_ERROR", "AVIERR_ERROR"},
};

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The largest picture side the utilities take; sizes read from a file are checked against it
// before they enter any arithmetic.
constexpr int kMaxSide = 16384;

int RowSize(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The height of a bottom-up (positive) or top-down (negative) DIB; 0 for a height that has no
// magnitude in an int.
int DibHeight(LONG height) { return height == INT32_MIN ? 0 : std::abs(int(height)); }

uint64_t FileSize(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The writer's common checks: a writer, a DIB section, a writer that has not failed.
HRESULT CheckWriter(AviWriter* writer, HBITMAP bitmap, DIBSECTION* ds) {
  if (!writer) return AVIERR_BADHANDLE;
  if (!bitmap || GetObject(bitmap, sizeof(DIBSECTION), ds) != int(sizeof(DIBSECTION))) return AVIERR_BADPARAM;
  if (writer->failed) return AVIERR_ERROR;
  return AVIERR_OK;
}

// The bitmap's header followed by its colour table.
std::vector<uint8_t> DibFormat(HBITMAP bitmap, const DIBSECTION& ds) {
  BITMAPINFOHEADER h = ds.dsBmih;
  size_t colours = h.biClrUsed;
  std::vector<uint8_t> format(h.biSize + colours * 4, 0);
  std::memcpy(format.data(), &h, sizeof(h));
  if (colours) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    bmi->bmiHeader = h;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc && GetDIBits(dc, bitmap, 0, 0, nullptr, bmi, DIB_RGB_COLORS))
      std::memcpy(format.data() + h.biSize, info.data() + sizeof(BITMAPINFOHEADER), std::min<size_t>(colours, 256) * 4);
    if (dc) DeleteDC(dc);
  }
  return format;
}

HRESULT CreateWriterVideoStream(AviWriter* writer, const DIBSECTION& ds) {
  AVISTREAMINFO si{};
  si.fccType = streamtypeVIDEO;
  si.fccHandler = 0;
  si.dwScale = DWORD(writer->framePeriod);
  si.dwRate = 1000;
  si.dwSuggestedBufferSize = ds.dsBmih.biSizeImage;
  si.rcFrame = RECT{0, 0, LONG(ds.dsBm.bmWidth), LONG(ds.dsBm.bmHeight)};
  return AVIFileCreateStream(writer->file, &writer->videoStream, &si);
}

HRESULT SetCompressedFormat(AviWriter* writer, HBITMAP bitmap, const DIBSECTION& ds) {
  std::vector<uint8_t> format = DibFormat(bitmap, ds);
  return AVIStreamSetFormat(writer->compressedStream, writer->frameCount, format.data(), LONG(format.size()));
}

void StoreWaveFormat(const WAVEFORMATEX& wf, uint8_t* out) {
  std::memcpy(out, &wf.wFormatTag, 2);
  std::memcpy(out + 2, &wf.nChannels, 2);
  std::memcpy(out + 4, &wf.nSamplesPerSec, 4);
  std::memcpy(out + 8, &wf.nAvgBytesPerSec, 4);
  std::memcpy(out + 12, &wf.nBlockAlign, 2);
  std::memcpy(out + 14, &wf.wBitsPerSample, 2);
  std::memcpy(out + 16, &wf.cbSize, 2);
}

bool SameWaveFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
         a.nAvgBytesPerSec == b.nAvgBytesPerSec && a.nBlockAlign == b.nBlockAlign &&
         a.wBitsPerSample == b.wBitsPerSample && a.cbSize == b.cbSize;
}

// A .bmp file: the 14-byte file header, the 40-byte frame header and the frame's bytes.
bool WriteBmpFile(const char* path, const BITMAPINFOHEADER& header, const void* pixels, size_t size) {
  std::vector<uint8_t> file(54 + size);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = DWORD(54 + size);
  fh.bfOffBits = 54;
  std::memcpy(file.data(), &fh, 14);
  std::memcpy(file.data() + 14, &header, 40);
  if (size) std::memcpy(file.data() + 54, pixels, size);
  return ReplaceFileContents(path, file.data(), file.size());
}

// Reads the 40-byte format and the raw bytes of one frame.
bool ReadRawFrame(PAVISTREAM stream, LONG frame, BITMAPINFOHEADER* header, std::vector<uint8_t>* pixels) {
  LONG size = 0;
  if (AVIStreamReadFormat(stream, frame, nullptr, &size) != AVIERR_OK || size < LONG(sizeof(BITMAPINFOHEADER)))
    return false;
  std::vector<uint8_t> format(static_cast<size_t>(size));
  if (AVIStreamReadFormat(stream, frame, format.data(), &size) != AVIERR_OK) return false;
  std::memcpy(header, format.data(), sizeof(*header));
  LONG bytes = 0;
  if (AVIStreamRead(stream, frame, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK) return false;
  pixels->assign(size_t(std::max<LONG>(bytes, 0)), 0);
  return bytes == 0 || AVIStreamRead(stream, frame, 1, pixels->data(), bytes, nullptr, nullptr) == AVIERR_OK;
}

}  // namespace

// ---- The writer ----

AviWriter* OpenAviWriter(const char* path, int framePeriod, const WAVEFORMATEX* audioFormat) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  // Always a fresh file: frames appended to an older file's streams would sit behind its video.
  if (!path || AVIFileOpen(&file, path, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
    AVIFileExit();
    return nullptr;
  }
  auto* writer = new AviWriter{};
  writer->file = file;
  if (audioFormat) writer->audioFormat = *audioFormat;
  writer->framePeriod = framePeriod;
  writer->path = path;
  return writer;
}

HRESULT SetAviWriterCompression(AviWriter* writer, HBITMAP sample, AVICOMPRESSOPTIONS* options, bool ask, HWND parent) {
  DIBSECTION ds{};
  HRESULT hr = CheckWriter(writer, sample, &ds);
  if (hr != AVIERR_OK) return hr;
  if (writer->compressedStream) return AVIERR_COMPRESSOR;
  if (!writer->videoStream && (hr = CreateWriterVideoStream(writer, ds)) != AVIERR_OK) {
    writer->failed = TRUE;
    return hr;
  }
  AVICOMPRESSOPTIONS zero{};
  AVICOMPRESSOPTIONS* opts = options ? options : &zero;
  if (ask && !AVISaveOptions(parent, 0, 1, &writer->videoStream, &opts)) {
    AVISaveOptionsFree(1, &opts);
    writer->failed = TRUE;
    return AVIERR_USERABORT;
  }
  hr = AVIMakeCompressedStream(&writer->compressedStream, writer->videoStream, opts, nullptr);
  AVISaveOptionsFree(1, &opts);
  if (hr == AVIERR_OK) hr = SetCompressedFormat(writer, sample, ds);
  if (hr != AVIERR_OK) writer->failed = TRUE;
  return hr;
}

HRESULT AddAviWriterFrame(AviWriter* writer, HBITMAP bitmap) {
  DIBSECTION ds{};
  HRESULT hr = CheckWriter(writer, bitmap, &ds);
  if (hr != AVIERR_OK) return hr;
  if (!writer->videoStream && (hr = CreateWriterVideoStream(writer, ds)) != AVIERR_OK) {
    writer->failed = TRUE;
    return hr;
  }
  if (!writer->compressedStream) {
    AVICOMPRESSOPTIONS opts{};
    opts.fccHandler = comptypeDIB;
    hr = AVIMakeCompressedStream(&writer->compressedStream, writer->videoStream, &opts, nullptr);
    if (hr == AVIERR_OK) hr = SetCompressedFormat(writer, bitmap, ds);
    if (hr != AVIERR_OK) {
      writer->failed = TRUE;
      return hr;
    }
  }
  LONG bytes = 0;
  hr = AVIStreamWrite(writer->compressedStream, writer->frameCount, 1, ds.dsBm.bmBits, LONG(ds.dsBmih.biSizeImage),
                      AVIIF_KEYFRAME, nullptr, &bytes);
  if (hr != AVIERR_OK) {
    writer->failed = TRUE;
    return hr;
  }
  ++writer->frameCount;
  // What the compressor made of the frame, not the frame's pixels.
  writer->bytesWritten += std::max<LONG>(bytes, 0);
  return AVIERR_OK;
}

HRESULT AddAviWriterAudio(AviWriter* writer, const void* data, int mode) {
  if (!writer) return AVIERR_BADHANDLE;
  if (writer->failed) return AVIERR_ERROR;
  if (mode != kAviAudioInMemory && mode != kAviAudioFromFile) return AVIERR_BADFLAGS;
  if (!data) return AVIERR_BADPARAM;
  std::string loaded;
  const uint8_t* wav = nullptr;
  size_t available = 0;
  if (mode == kAviAudioFromFile) {
    if (!ReadFileContents(static_cast<const char*>(data), &loaded)) {
      writer->failed = TRUE;
      return AVIERR_FILEOPEN;
    }
    wav = reinterpret_cast<const uint8_t*>(loaded.data());
    available = loaded.size();
    if (available < 44) return AVIERR_BADFORMAT;
  } else {
    wav = static_cast<const uint8_t*>(data);
    available = 44 + Get32(wav + 40);
  }
  WAVEFORMATEX wf{};
  wf.wFormatTag = Get16(wav + 20);
  wf.nChannels = Get16(wav + 22);
  wf.nSamplesPerSec = Get32(wav + 24);
  wf.nAvgBytesPerSec = Get32(wav + 28);
  wf.nBlockAlign = Get16(wav + 32);
  wf.wBitsPerSample = Get16(wav + 34);
  uint32_t dataSize = std::min<uint64_t>(Get32(wav + 40), available - 44);
  if (!wf.nBlockAlign || !wf.wBitsPerSample || !wf.nSamplesPerSec) return AVIERR_BADFORMAT;
  if (writer->audioFormat.wFormatTag == 0 && writer->audioFormat.nBlockAlign == 0) {
    writer->audioFormat = wf;
  } else if (!SameWaveFormat(writer->audioFormat, wf)) {
    return AVIERR_BADFORMAT;
  }
  HRESULT hr;
  if (!writer->audioStream) {
    AVISTREAMINFO si{};
    si.fccType = streamtypeAUDIO;
    si.dwScale = wf.nBlockAlign;
    si.dwRate = DWORD(wf.nBlockAlign) * wf.nSamplesPerSec;
    si.dwSampleSize = wf.nBlockAlign;
    si.dwQuality = DWORD(-1);
    if ((hr = AVIFileCreateStream(writer->file, &writer->audioStream, &si)) != AVIERR_OK) {
      writer->failed = TRUE;
      return hr;
    }
    uint8_t format[kWaveFormatSize];
    StoreWaveFormat(wf, format);
    if ((hr = AVIStreamSetFormat(writer->audioStream, 0, format, kWaveFormatSize)) != AVIERR_OK) {
      writer->failed = TRUE;
      return hr;
    }
  }
  LONG blocks = LONG(dataSize / wf.nBlockAlign);
  LONG bytes = 0;
  hr = AVIStreamWrite(writer->audioStream, writer->audioPosition, blocks, const_cast<uint8_t*>(wav + 44),
                      LONG(blocks * wf.nBlockAlign), 0, nullptr, &bytes);
  if (hr != AVIERR_OK) {
    writer->failed = TRUE;
    return hr;
  }
  writer->bytesWritten += std::max<LONG>(bytes, 0);
  // The position counts the stream's samples (blocks of all channels).
  writer->audioPosition += blocks;
  return AVIERR_OK;
}

namespace {

// Whether the file at the path holds streams of the lengths given (-1: no such stream).
bool HoldsStreams(const std::string& path, LONG videoLength, LONG audioLength) {
  PAVIFILE file = nullptr;
  if (AVIFileOpen(&file, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return false;
  bool ok = true;
  for (const auto& [type, length] :
       {std::pair{streamtypeVIDEO, videoLength}, std::pair{streamtypeAUDIO, audioLength}}) {
    if (length < 0) continue;
    PAVISTREAM stream = nullptr;
    ok = ok && AVIFileGetStream(file, &stream, type, 0) == AVIERR_OK && AVIStreamLength(stream) == length;
    if (stream) AVIStreamRelease(stream);
  }
  AVIFileRelease(file);
  return ok;
}

}  // namespace

HRESULT CloseAviWriter(AviWriter* writer) {
  if (!writer) return AVIERR_BADHANDLE;
  // The file is assembled when its last reference goes; what it must then hold is taken first.
  const LONG videoLength = writer->videoStream ? AVIStreamLength(writer->videoStream) : -1;
  const LONG audioLength = writer->audioStream ? AVIStreamLength(writer->audioStream) : -1;
  const bool assembled = writer->file != nullptr;
  if (writer->audioStream) AVIStreamRelease(writer->audioStream);
  if (writer->compressedStream) AVIStreamRelease(writer->compressedStream);
  if (writer->videoStream) AVIStreamRelease(writer->videoStream);
  if (writer->file) AVIFileRelease(writer->file);
  HRESULT result = AVIERR_OK;
  if (assembled && (videoLength >= 0 || audioLength >= 0) && !HoldsStreams(writer->path, videoLength, audioLength))
    result = AVIERR_FILEWRITE;
  AVIFileExit();
  delete writer;
  return result;
}

void GetDefaultAviCompressOptions(const char*, AVICOMPRESSOPTIONS* options) {
  if (!options) return;
  options->fccType = streamtypeVIDEO;
  options->fccHandler = mmioFOURCC('m', 's', 'v', 'c');
  options->dwKeyFrameEvery = 15;
  options->dwQuality = 5000;
  options->dwFlags = AVICOMPRESSF_KEYFRAMES;
}

// ---- Result texts ----

unsigned GetAviErrorText(HRESULT code, char* buffer, unsigned size) {
  const char* text = "unknown avi result code";
  if (code == AVIERR_OK) text = "Success";
  for (const CodeText& c : kCodeTexts)
    if (c.code == code) text = c.text;
  unsigned length = unsigned(std::strlen(text));
  if (buffer && size > 0) {
    unsigned n = std::min(length, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
  }
  return length;
}

CString CAVI::ErrorLine(HRESULT code) {
  if (code == AVIERR_OK) return "";
  for (const CodeText& c : kCodeTexts)
    if (c.code == code && code != REGDB_E_CLASSNOTREG) return CString("CAVI::Error: ") + c.name + "\n";
  return "CAVI::Error: Unknown\n";
}

void CAVI::Error(HRESULT code) {
#ifndef NDEBUG
  CString line = ErrorLine(code);
  if (!line.IsEmpty()) std::fputs(line, stderr);
#else
  (void)code;
#endif
}

// ---- CAVI ----

CAVI::CAVI() { AVIFileInit(); }

CAVI::~CAVI() {
  if (m_videoStream) AVIStreamRelease(m_videoStream);
  if (m_file) AVIFileRelease(m_file);
  AVIFileExit();
  delete[] m_frameBuffer;
  delete m_header;
  delete m_fileInfo;
}

BYTE* CAVI::Open(const char* path) {
  if (m_file) return nullptr;
  if (!path || AVIFileOpen(&m_file, path, OF_READ, nullptr) != AVIERR_OK) {
    m_file = nullptr;
    return nullptr;
  }
  m_fileInfo = new AVIFILEINFO{};
  AVIFileInfo(m_file, m_fileInfo, sizeof(AVIFILEINFO));
  m_width = int(m_fileInfo->dwWidth);
  m_height = int(m_fileInfo->dwHeight);
  if (AVIFileGetStream(m_file, &m_videoStream, streamtypeVIDEO, 0) != AVIERR_OK) {
    m_videoStream = nullptr;
    return nullptr;
  }
  // The sizes come from the file: they are checked before any arithmetic, and a frame is never
  // larger than the file that holds it uncompressed.
  if (m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide) return nullptr;
  const uint64_t image = uint64_t(m_height) * uint64_t(RowSize(m_width, 24));
  if (image > FileSize(path)) return nullptr;
  m_header = new BITMAPINFOHEADER{};
  m_header->biSize = sizeof(BITMAPINFOHEADER);
  m_header->biWidth = m_width;
  m_header->biHeight = m_height;
  m_header->biPlanes = 1;
  m_header->biBitCount = 24;
  m_header->biCompression = BI_RGB;
  m_header->biSizeImage = DWORD(image);
  m_frameBuffer = new BYTE[image]();
  return m_frameBuffer;
}

BOOL CAVI::ReadFrame(int frame) {
  if (!m_videoStream || !m_frameBuffer) return FALSE;
  LONG bytes = 0, samples = 0;
  return AVIStreamRead(m_videoStream, frame, 1, m_frameBuffer, LONG(m_header->biSizeImage), &bytes, &samples) ==
         AVIERR_OK;
}

// ---- Frame export ----

int OpenAviFrameReader(const char* path, AviFrameReader* reader) {
  if (!reader) return 0;
  AVIFileInit();
  PAVIFILE file = nullptr;
  if (!path || AVIFileOpen(&file, path, OF_READ, nullptr) != AVIERR_OK) return 0;
  PAVISTREAM stream = nullptr;
  HRESULT hr = AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
  AVIFileRelease(file);  // the stream keeps the file
  if (hr != AVIERR_OK) return 0;
  reader->videoStream = stream;
  reader->firstFrame = AVIStreamStart(stream);
  reader->frameCount = AVIStreamLength(stream);
  reader->currentFrame = reader->firstFrame;
  reader->frameDecoder = AVIStreamGetFrameOpen(stream, nullptr);
  return 1;
}

int CloseAviFrameReader(AviFrameReader* reader) {
  if (!reader) return 1;
  if (reader->frameDecoder) AVIStreamGetFrameClose(reader->frameDecoder);
  reader->frameDecoder = nullptr;
  if (reader->videoStream) AVIStreamRelease(reader->videoStream);
  reader->videoStream = nullptr;
  AVIFileExit();
  return 1;
}

int SaveAviFrameAsBmp(AviFrameReader* reader, const char* path) {
  if (!reader || !reader->videoStream || !path || reader->currentFrame >= reader->frameCount) return 0;
  BITMAPINFOHEADER header{};
  std::vector<uint8_t> pixels;
  if (!ReadRawFrame(reader->videoStream, reader->currentFrame, &header, &pixels)) return 0;
  return WriteBmpFile(path, header, pixels.data(), pixels.size()) ? 1 : 0;
}

int ExportAviFramesToBmp(const char* aviPath, const char* folder) {
  AviFrameReader reader{};
  if (!folder || !OpenAviFrameReader(aviPath, &reader)) return -1;
  for (LONG i = 0; i < reader.frameCount; ++i) {
    BITMAPINFOHEADER header{};
    std::vector<uint8_t> pixels;
    if (!ReadRawFrame(reader.videoStream, reader.firstFrame + i, &header, &pixels)) break;
    char name[32];
    std::snprintf(name, sizeof(name), "Frame-%05d.bmp", int(i));
    WriteBmpFile((std::string(folder) + "/" + name).c_str(), header, pixels.data(), pixels.size());
  }
  CloseAviFrameReader(&reader);
  return -1;
}

void ReleaseAviStream(PAVISTREAM* stream) {
  if (stream && *stream) {
    AVIStreamRelease(*stream);
    *stream = nullptr;
  }
  AVIFileExit();
}

int BmpFolderToAvi(const char* aviPath, const char* folder, int rate) {
  if (!aviPath || !folder) return 0;
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  int result = 1;
  for (int i = 1; i <= kMaxBmpFiles; ++i) {
    char name[4096];
    std::snprintf(name, sizeof(name), "%s%d.bmp", folder, i);
    std::string bytes;
    if (!ReadFileContents(name, &bytes)) break;
    if (bytes.size() < 54) {
      result = 0;
      break;
    }
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bytes.data() + 14, sizeof(header));
    LONG pixels = LONG(bytes.size() - 54);
    if (!file) {
      AVISTREAMINFO si{};
      si.fccType = streamtypeVIDEO;
      si.dwScale = 1;
      si.dwRate = DWORD(rate);
      si.dwSuggestedBufferSize = header.biSizeImage;
      si.rcFrame = RECT{0, 0, LONG(header.biWidth), LONG(DibHeight(header.biHeight))};
      if (AVIFileOpen(&file, aviPath, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK) {
        file = nullptr;
        result = 0;
        break;
      }
      if (AVIFileCreateStream(file, &stream, &si) != AVIERR_OK) {
        stream = nullptr;
        result = 0;
        break;
      }
    }
    LONG position = AVIStreamLength(stream);
    if (AVIStreamSetFormat(stream, position, &header, sizeof(header)) != AVIERR_OK ||
        AVIStreamWrite(stream, position, 1, bytes.data() + 54, pixels, AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK) {
      result = 0;
      break;
    }
  }
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  return result;
}

HRESULT WriteHalfSizeAvi(PAVISTREAM source, const char* outputPath) {
  if (!source || !outputPath) return AVIERR_BADPARAM;
  LONG formatSize = 0;
  if (AVIStreamReadFormat(source, 0, nullptr, &formatSize) != AVIERR_OK || formatSize != LONG(sizeof(BITMAPINFOHEADER)))
    return AVIERR_BADFORMAT;
  BITMAPINFOHEADER in{};
  AVIStreamReadFormat(source, 0, &in, &formatSize);
  int bytesPerPixel = in.biBitCount / 8;
  if (in.biCompression != BI_RGB || (in.biBitCount != 24 && in.biBitCount != 32) || in.biWidth < 2 ||
      in.biWidth > kMaxSide || DibHeight(in.biHeight) < 2 || DibHeight(in.biHeight) > kMaxSide)
    return AVIERR_BADFORMAT;
  int width = in.biWidth, height = DibHeight(in.biHeight);
  BITMAPINFOHEADER out = in;
  out.biWidth = width / 2;
  out.biHeight = (in.biHeight < 0 ? -1 : 1) * (height / 2);
  int inRow = RowSize(width, in.biBitCount), outRow = RowSize(out.biWidth, in.biBitCount);
  out.biSizeImage = DWORD(outRow * (height / 2));
  LONG start = AVIStreamStart(source), length = AVIStreamLength(source);
  // Every frame is read whole: a stream whose first frame is smaller than its format says is damaged.
  LONG firstBytes = 0;
  if (length > 0 && (AVIStreamRead(source, start, 1, nullptr, 0, &firstBytes, nullptr) != AVIERR_OK ||
                     uint64_t(std::max<LONG>(firstBytes, 0)) < uint64_t(inRow) * uint64_t(height)))
    return AVIERR_BADFORMAT;
  AVISTREAMINFO si{};
  AVIStreamInfo(source, &si, sizeof(si));
  si.dwLength = 0;
  si.dwStart = 0;
  si.fccHandler = 0;
  si.dwSuggestedBufferSize = out.biSizeImage;
  si.rcFrame = RECT{0, 0, LONG(out.biWidth), LONG(height / 2)};
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  HRESULT hr = AVIFileOpen(&file, outputPath, OF_CREATE | OF_WRITE, nullptr);
  if (hr != AVIERR_OK) return hr;
  if ((hr = AVIFileCreateStream(file, &stream, &si)) == AVIERR_OK)
    hr = AVIStreamSetFormat(stream, 0, &out, sizeof(out));
  std::vector<uint8_t> frame(size_t(inRow) * height), half(out.biSizeImage);
  for (LONG i = 0; hr == AVIERR_OK && i < length; ++i) {
    if ((hr = AVIStreamRead(source, start + i, 1, frame.data(), LONG(frame.size()), nullptr, nullptr)) != AVIERR_OK)
      break;
    // Each pixel of the half-size frame is the mean of the 2 x 2 pixels it stands for.
    for (int y = 0; y < height / 2; ++y)
      for (int x = 0; x < out.biWidth; ++x)
        for (int c = 0; c < bytesPerPixel; ++c) {
          const uint8_t* a = &frame[size_t(2 * y) * inRow + size_t(2 * x) * bytesPerPixel + c];
          int sum = a[0] + a[bytesPerPixel] + a[inRow] + a[inRow + bytesPerPixel];
          half[size_t(y) * outRow + size_t(x) * bytesPerPixel + c] = uint8_t((sum + 2) / 4);
        }
    hr = AVIStreamWrite(stream, i, 1, half.data(), LONG(half.size()), AVIIF_KEYFRAME, nullptr, nullptr);
  }
  if (stream) AVIStreamRelease(stream);
  AVIFileRelease(file);
  return hr;
}

// ---- Saving and appending ----

int FillCompressOptions(AVICOMPRESSOPTIONS* options, PAVISTREAM stream, const AviInterleaveSettings* settings) {
  if (!options) return 0;
  std::memset(options, 0, sizeof(*options));
  AVISTREAMINFO si{};
  if (!stream || AVIStreamInfo(stream, &si, sizeof(si)) != AVIERR_OK) return 0;
  if (si.fccType == streamtypeVIDEO) {
    options->fccType = streamtypeVIDEO;
    options->fccHandler = 0;
    options->dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE | AVICOMPRESSF_VALID;
    options->dwKeyFrameEvery = DWORD(-1);
    options->dwQuality = DWORD(-1);
    options->dwBytesPerSecond = 0;
  } else if (si.fccType == streamtypeAUDIO) {
    options->fccType = streamtypeAUDIO;
    options->dwFlags = AVICOMPRESSF_VALID;
    LONG size = 0;
    AVIStreamReadFormat(stream, 0, nullptr, &size);
    if (size > 0) {
      options->lpFormat = GlobalAlloc(GPTR, SIZE_T(size));
      if (options->lpFormat) {
        AVIStreamReadFormat(stream, 0, options->lpFormat, &size);
        options->cbFormat = DWORD(size);
      }
    }
  } else {
    return 0;
  }
  if (settings) {
    if (settings->interleave) options->dwFlags |= AVICOMPRESSF_INTERLEAVE;
    int every = settings->countInFrames ? settings->interleaveCount
                                        : int(int64_t(settings->interleaveCount) * settings->rate / 1000);
    options->dwInterleaveEvery = DWORD(every < 0 ? 1 : every);
  }
  return 1;
}

BOOL MergeVideoAndAudio(const char* videoPath, const char* audioPath, const char* outputPath) {
  AVIFileInit();
  PAVIFILE videoFile = nullptr, audioFile = nullptr;
  PAVISTREAM video = nullptr, audio = nullptr, editVideo = nullptr, editAudio = nullptr;
  BOOL ok = FALSE;
  HRESULT hr = AVIFileOpen(&videoFile, videoPath, OF_READ, nullptr);
  CAVI::Error(hr);
  if (hr == AVIERR_OK) {
    hr = AVIFileOpen(&audioFile, audioPath, OF_READ, nullptr);
    CAVI::Error(hr);
  }
  if (hr == AVIERR_OK && AVIFileGetStream(videoFile, &video, streamtypeVIDEO, 0) == AVIERR_OK &&
      AVIFileGetStream(audioFile, &audio, streamtypeAUDIO, 0) == AVIERR_OK &&
      CreateEditableStream(&editVideo, video) == AVIERR_OK && CreateEditableStream(&editAudio, audio) == AVIERR_OK) {
    AVISTREAMINFO vi{}, ai{};
    AVIStreamInfo(editVideo, &vi, sizeof(vi));
    AVIStreamInfo(editAudio, &ai, sizeof(ai));
    if (vi.fccType == streamtypeVIDEO && ai.fccType == streamtypeAUDIO) {
      AviInterleaveSettings settings{TRUE, 100, FALSE, 200};
      AVICOMPRESSOPTIONS videoOptions{}, audioOptions{};
      FillCompressOptions(&videoOptions, editVideo, &settings);
      FillCompressOptions(&audioOptions, editAudio, &settings);
      LPAVICOMPRESSOPTIONS all[2] = {&videoOptions, &audioOptions};
      hr = AVISaveA(outputPath, nullptr, nullptr, 2, editVideo, &videoOptions, editAudio, &audioOptions);
      CAVI::Error(hr);
      AVISaveOptionsFree(2, all);
      ok = hr == AVIERR_OK;
    }
  }
  for (PAVISTREAM s : {editVideo, editAudio, video, audio})
    if (s) AVIStreamRelease(s);
  if (videoFile) AVIFileRelease(videoFile);
  if (audioFile) AVIFileRelease(audioFile);
  AVIFileExit();
  return ok;
}

int GetAviDurationSeconds(const char* path) {
  AVIFileInit();
  PAVIFILE file = nullptr;
  PAVISTREAM stream = nullptr;
  int seconds = 0;
  if (path && AVIFileOpen(&file, path, OF_READ, nullptr) == AVIERR_OK) {
    if (AVIFileGetStream(file, &stream, streamtypeVIDEO, 0) == AVIERR_OK) {
      LONG last = AVIStreamStart(stream) + AVIStreamLength(stream) - 1;
      if (last >= 0) seconds = int(AVIStreamSampleToTime(stream, last) / 1000);
      AVIStreamRelease(stream);
    }
    AVIFileRelease(file);
  }
  AVIFileExit();
  return seconds < 0 ? 0 : seconds;
}

int CopyAviStreams(PAVIFILE destination, int* videoPosition, int* audioPosition, int videoEnd, int audioEnd,
                   PAVIFILE source) {
  if (!destination || !source || !videoPosition || !audioPosition) return 0;
  PAVISTREAM sourceVideo = nullptr, target = nullptr;
  if (AVIFileGetStream(source, &sourceVideo, streamtypeVIDEO, 0) != AVIERR_OK) return 0;
  LONG formatSize = 0;
  AVIStreamReadFormat(sourceVideo, 0, nullptr, &formatSize);
  std::vector<uint8_t> format(size_t(std::max<LONG>(formatSize, 0)));
  if (formatSize > 0) AVIStreamReadFormat(sourceVideo, 0, format.data(), &formatSize);
  int result = 1;
  auto openTarget = [&](PAVISTREAM from, DWORD type, const std::vector<uint8_t>& fmt) -> PAVISTREAM {
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(destination, &s, type, 0) == AVIERR_OK) {
      // Samples of another format would be misread in the destination's stream.
      LONG size = 0;
      AVIStreamReadFormat(s, 0, nullptr, &size);
      std::vector<uint8_t> have(size_t(std::max<LONG>(size, 0)));
      if (size > 0) AVIStreamReadFormat(s, 0, have.data(), &size);
      if (have == fmt) return s;
      AVIStreamRelease(s);
      return nullptr;
    }
    AVISTREAMINFO si{};
    AVIStreamInfo(from, &si, sizeof(si));
    si.dwLength = 0;
    si.dwStart = 0;
    if (AVIFileCreateStream(destination, &s, &si) != AVIERR_OK) return nullptr;
    if (!fmt.empty() && AVIStreamSetFormat(s, 0, const_cast<uint8_t*>(fmt.data()), LONG(fmt.size())) != AVIERR_OK) {
      AVIStreamRelease(s);
      return nullptr;
    }
    return s;
  };
  if (formatSize > LONG(sizeof(BITMAPINFOHEADER)) || !(target = openTarget(sourceVideo, streamtypeVIDEO, format))) {
    AVIStreamRelease(sourceVideo);
    return 0;
  }
  std::vector<uint8_t> buffer;
  LONG start = AVIStreamStart(sourceVideo), end = start + AVIStreamLength(sourceVideo);
  if (videoEnd > 0 && videoEnd < end) end = videoEnd;
  for (LONG i = start; i < end && result; ++i) {
    LONG bytes = 0;
    if (AVIStreamRead(sourceVideo, i, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK) break;
    buffer.resize(size_t(std::max<LONG>(bytes, 1)));
    if (bytes > 0 && AVIStreamRead(sourceVideo, i, 1, buffer.data(), bytes, nullptr, nullptr) != AVIERR_OK) break;
    if (AVIStreamWrite(target, *videoPosition, 1, buffer.data(), bytes, AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK)
      result = 0;
    else
      ++*videoPosition;
  }
  AVIStreamRelease(target);
  AVIStreamRelease(sourceVideo);
  if (!result) return 0;

  PAVISTREAM sourceAudio = nullptr;
  if (AVIFileGetStream(source, &sourceAudio, streamtypeAUDIO, 0) != AVIERR_OK) return 0;
  AVIStreamReadFormat(sourceAudio, 0, nullptr, &formatSize);
  format.assign(size_t(std::max<LONG>(formatSize, 0)), 0);
  if (formatSize > 0) AVIStreamReadFormat(sourceAudio, 0, format.data(), &formatSize);
  if (!(target = openTarget(sourceAudio, streamtypeAUDIO, format))) {
    AVIStreamRelease(sourceAudio);
    return 0;
  }
  start = AVIStreamStart(sourceAudio);
  end = start + AVIStreamLength(sourceAudio);
  if (audioEnd > 0 && audioEnd < end) end = audioEnd;
  for (LONG i = start; i < end;) {
    LONG count = std::min<LONG>(100, end - i), bytes = 0, samples = 0;
    if (AVIStreamRead(sourceAudio, i, count, nullptr, 0, &bytes, &samples) != AVIERR_OK || bytes <= 0) break;
    buffer.resize(size_t(bytes));
    if (AVIStreamRead(sourceAudio, i, count, buffer.data(), bytes, &bytes, &samples) != AVIERR_OK || samples <= 0)
      break;
    if (AVIStreamWrite(target, *audioPosition, samples, buffer.data(), bytes, 0, nullptr, nullptr) != AVIERR_OK) {
      result = 0;
      break;
    }
    *audioPosition += samples;
    i += samples;
  }
  AVIStreamRelease(target);
  AVIStreamRelease(sourceAudio);
  return result;
}

int AppendAviFile(const char* destination, const char* source) {
  if (!destination || !source) return 0;
  AVIFileInit();
  PAVIFILE target = nullptr, from = nullptr;
  int result = 0;
  bool hasData = FileSize(destination) > 0;
  if (AVIFileOpen(&target, destination, hasData ? OF_WRITE : (OF_CREATE | OF_WRITE), nullptr) == AVIERR_OK) {
    int videoPosition = 0, audioPosition = 0;
    PAVISTREAM s = nullptr;
    if (AVIFileGetStream(target, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
      videoPosition = AVIStreamLength(s);
      AVIStreamRelease(s);
    }
    if (AVIFileGetStream(target, &s, streamtypeAUDIO, 0) == AVIERR_OK) {
      audioPosition = AVIStreamLength(s);
      AVIStreamRelease(s);
    }
    if (AVIFileOpen(&from, source, OF_READ, nullptr) == AVIERR_OK) {
      result = CopyAviStreams(target, &videoPosition, &audioPosition, 0, 0, from);
      AVIFileRelease(from);
    }
    AVIFileRelease(target);
  }
  AVIFileExit();
  return result;
}

int AppendAviFiles(const char* destination, CStringArray* sources) {
  int result = 0;
  if (!sources) return 0;
  for (INT_PTR i = 0; i < sources->GetSize(); ++i) result = AppendAviFile(destination, sources->GetAt(i));
  return result;
}

DWORD FindVideoCodecHandler(const char* name) {
  if (!name) return 0;
  for (DWORD i = 0; i < 30; ++i) {
    ICINFO info{};
    if (!ICInfo(ICTYPE_VIDEO, i, &info)) continue;
    char shortName[64] = {0};
    std::wcstombs(shortName, info.szName, sizeof(shortName) - 1);
    if (std::strcmp(shortName, name) == 0) return info.fccHandler;
  }
  return 0;
}

// ---- Small routines ----

void CountAviFrame(int* counter) {
  if (counter) ++*counter;
}

HRESULT WriteNextAviFrame(PAVISTREAM stream, int* frameIndex, const BITMAPINFOHEADER* format, const void* pixels) {
  if (!stream || !frameIndex || !format) return AVIERR_BADPARAM;
  ++*frameIndex;
  HRESULT hr = AVIStreamSetFormat(stream, *frameIndex, const_cast<BITMAPINFOHEADER*>(format), sizeof(BITMAPINFOHEADER));
  if (hr != AVIERR_OK) return hr;
  return AVIStreamWrite(stream, *frameIndex, 1, const_cast<void*>(pixels), LONG(format->biSizeImage), AVIIF_KEYFRAME,
                        nullptr, nullptr);
}

int AviNoOpFirst() { return 0; }
int AviNoOpSecond() { return 0; }
int AviNoOpThird() { return 0; }
