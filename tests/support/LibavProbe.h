// What libavformat and libavcodec make of a file: the streams, packets and decoded frames, so
// tests can check the files the system writes with the libraries themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProbedStream {
  std::string codec;
  std::string type;  // "video", "audio", ...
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
