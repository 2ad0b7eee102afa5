#include "ReUse/HulFFMpeg/MediaReader.h"

#include <atomic>
#include <cstdio>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "platform/gdi/gdi.h"

namespace {

void CopyPath(char (&dst)[260], const char* src) { snprintf(dst, sizeof(dst), "%s", src ? src : ""); }

}  // namespace

CMediaReader::CMediaReader() : m_ownCmdUtils(&m_engine), m_ownOpt(&m_engine) {}

CMediaReader::~CMediaReader() {
  if (m_hbitmap) DeleteObject(m_hbitmap);
  m_hbitmap = nullptr;
  if (m_savedHBitmap) DeleteObject(m_savedHBitmap);
  m_savedHBitmap = nullptr;
  // What the owner left open is closed here, so a reader never leaves its file behind.
  m_engine.CloseDecoders();
}

int CMediaReader::Init(const char* folder) {
  InitFFmpeg(folder ? folder : "");
  m_ready = 1;
  return 1;
}

int CMediaReader::Open(const char* path) {
  if (m_opened) return 1;
  CopyPath(m_path, path);
  m_engine.m_opt.ResetOptions(m_engine.m_globals);
  int ret = path ? m_engine.OpenForDecoding(m_path) : AVERROR(EINVAL);
  m_opened = 1;
  return ret >= 0 ? 1 : 0;
}

int CMediaReader::Close() { return m_engine.CloseDecoders(); }

int CMediaReader::CloseAndDeleteAudio() {
  // The conversion's output is closed before its file is removed.
  int ret = Close();
  if (m_wavPath[0]) DeleteFileA(m_wavPath);
  return ret;
}

int CMediaReader::DecodeAudioToWav(const char* path, void*, int sampleRate, int channels, int soundStream) {
  CopyPath(m_path, path);
  m_engine.m_opt.ResetOptions(m_engine.m_globals);
  char temp[200] = {0};
  GetTempPathA(sizeof(temp), temp);
  // Named from the tick count; readers started in the same millisecond (the audio clips of one
  // play) each take a name of their own instead of removing another reader's file. Readers made
  // on several threads at once step on from a count of their own, so none picks a name another
  // has picked but not written yet.
  static std::atomic<unsigned> s_made{0};
  unsigned tick = static_cast<unsigned>(GetTickCount()) + s_made.fetch_add(1);
  for (int i = 0; i < 1000; i++) {
    snprintf(m_wavPath, sizeof(m_wavPath), "%s%u.wav", temp, tick + i);
    if (GetFileAttributesA(m_wavPath) == INVALID_FILE_ATTRIBUTES) break;
  }
  DeleteFileA(m_wavPath);
  if (!path) return 0;
  if (m_engine.DecodeAudioToWav(m_path, m_wavPath, sampleRate, channels, soundStream) >= 0) return 1;
  // A set-up that failed (or was cancelled) after the output was opened leaves no file behind.
  DeleteFileA(m_wavPath);
  return 0;
}

int CMediaReader::GetFrame(int streamIndex, Gdiplus::Bitmap** out, int* skipBlack) {
  m_streamIndex = streamIndex;
  return m_engine.GetFrameBitmap(out, streamIndex, skipBlack);
}

int CMediaReader::GetScaledFrame(int streamIndex, int width, int height, Gdiplus::Bitmap** out, int* skipBlack,
                                 bool within) {
  m_streamIndex = streamIndex;
  if (width <= 0 || height <= 0) {
    if (out) *out = nullptr;
    return AVERROR(EINVAL);
  }
  return m_engine.GetFrameBitmap(out, streamIndex, skipBlack, width, height, within);
}

int CMediaReader::GetFrameHBitmap(int streamIndex, HBITMAP* out) {
  m_streamIndex = streamIndex;
  if (m_hbitmap) DeleteObject(m_hbitmap);
  m_hbitmap = nullptr;
  int ret = m_engine.GetFrameHBitmap(&m_hbitmap, streamIndex);
  if (out) *out = m_hbitmap;
  return ret;
}

int CMediaReader::ReadAudioPcm(int streamIndex, int unused1, int64_t windowUs, int unused2, uint8_t** buffer, int* size,
                               int64_t* durationMs) {
  m_streamIndex = streamIndex;
  return m_engine.ReadAudioChunk(streamIndex, unused1, windowUs, unused2, buffer, size, durationMs);
}

int CMediaReader::Seek(double ms) { return m_engine.SeekInput(ms); }
