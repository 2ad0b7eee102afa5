// What a media file holds, read back with libavformat: its container, duration and streams, with
// the packets of each stream counted and their time span measured.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

struct ProbedStream {
  AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
  std::string codec;
  int width = 0, height = 0;
  int sample_rate = 0, channels = 0;
  int packets = 0;
  double start = 0;  // seconds, of the first packet
  double end = 0;    // seconds, end of the last packet
};

struct ProbedFile {
  bool opened = false;
  std::string format;
  double duration = -1;  // seconds; -1 when the container does not say
  std::vector<ProbedStream> streams;

  int Count(AVMediaType type) const;
  // The first stream of that type (a stream of unknown type when there is none).
  const ProbedStream& First(AVMediaType type) const;
};

ProbedFile ProbeMedia(const std::string& path);
