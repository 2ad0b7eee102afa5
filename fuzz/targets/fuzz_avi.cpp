// AVI files read through the AVIFile layer: the file and stream information, the formats, samples
// of the video and audio streams, key frames, frames decompressed by the frame getter, and the
// AVI utilities that read (the reader class, the frame export to a bitmap file, the duration).
#include <vector>

#include "ReUse/AVI/AVIFileManager.h"
#include "fuzz/FuzzSupport.h"

namespace {

void ReadStream(PAVIFILE file, DWORD type) {
  PAVISTREAM stream = nullptr;
  if (AVIFileGetStream(file, &stream, type, 0) != AVIERR_OK || !stream) return;
  AVISTREAMINFOA info{};
  AVIStreamInfoA(stream, &info, sizeof info);
  const LONG start = AVIStreamStart(stream), length = AVIStreamLength(stream);
  AVIStreamSampleToTime(stream, start + length);
  AVIStreamTimeToSample(stream, 1000);
  LONG formatSize = 0;
  if (AVIStreamReadFormat(stream, start, nullptr, &formatSize) == AVIERR_OK && formatSize > 0 && formatSize < 65536) {
    std::vector<BYTE> format(static_cast<size_t>(formatSize));
    AVIStreamReadFormat(stream, start, format.data(), &formatSize);
  }
  std::vector<BYTE> buffer(1 << 16);
  for (LONG i = start; i < start + 8 && i < start + length; ++i) {
    LONG bytes = 0, samples = 0;
    AVIStreamRead(stream, i, 1, nullptr, 0, &bytes, &samples);
    AVIStreamRead(stream, i, 1, buffer.data(), LONG(buffer.size()), &bytes, &samples);
    AVIStreamIsKeyFrame(stream, i);
  }
  if (type == streamtypeVIDEO) {
    if (PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr)) {
      for (LONG i = start; i < start + 4 && i < start + length; ++i) AVIStreamGetFrame(frames, i);
      AVIStreamGetFrameClose(frames);
    }
  }
  AVIStreamRelease(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString path = fuzz::WriteScratchFile("input.avi", data, size);
  AVIFileInit();
  PAVIFILE file = nullptr;
  if (AVIFileOpen(&file, path, OF_READ, nullptr) == AVIERR_OK && file) {
    AVIFILEINFOA info{};
    AVIFileInfoA(file, &info, sizeof info);
    ReadStream(file, streamtypeVIDEO);
    ReadStream(file, streamtypeAUDIO);
    AVIFileRelease(file);
  }
  AVIFileExit();

  {
    CAVI avi;
    if (avi.Open(path)) {
      avi.ReadFrame(0);
      avi.ReadFrame(1);
    }
  }
  AviFrameReader reader{};
  if (OpenAviFrameReader(path, &reader)) {
    SaveAviFrameAsBmp(&reader, fuzz::ScratchPath("frame.bmp"));
    CloseAviFrameReader(&reader);
  }
  GetAviDurationSeconds(path);
  return 0;
}
