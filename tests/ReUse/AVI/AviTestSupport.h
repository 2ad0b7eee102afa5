// Fixtures of the AVI tests: DIB sections with a known picture, WAV images, and a reader that
// reopens written files with libavformat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReUse/AVI/AVIFileManager.h"

// A bottom-up DIB section whose pixel (x, y) has the colour of PatternColour(x, y, seed).
HBITMAP MakeDib(int width, int height, int bits, int seed, void** pixels = nullptr);
// Blue, green, red of the test picture.
void PatternColour(int x, int y, int seed, uint8_t* b, uint8_t* g, uint8_t* r);
// The image of a WAV file of 16-bit samples: the 44-byte header and `frames` sample frames.
std::string MakeWav(int rate, int channels, int frames);

// What libavformat and libavcodec make of a file.
struct ProbedStream {
  std::string codec;
  int width = 0, height = 0;
  int sampleRate = 0, channels = 0;
  int packets = 0;
  int keyPackets = 0;
  int decodedFrames = 0;  // video: frames decoded; audio: samples per channel decoded
  double frameRate = 0;
  std::vector<uint8_t> firstFrameRgb;  // video: the first decoded frame as RGB24, top-down
};
// Empty when the file does not open.
std::vector<ProbedStream> ProbeWithLibav(const std::string& path);
