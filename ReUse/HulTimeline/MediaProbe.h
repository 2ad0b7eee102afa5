// What a probe of a media file reports: the source's start and duration, its container format and
// one description per video and per audio stream. The project model turns it into clip
// descriptions, one ClipRecord per usable stream.
#pragma once

#include <cstdint>
#include <vector>

#include "ReUse/HulTimeline/ProjectRecords.h"

struct MediaProbe {
  int64_t start = 0;     // ms, the source's own start time
  int64_t duration = 0;  // ms
  CString formatName;    // the container format's short name
  std::vector<VideoStreamInfo> videos;
  std::vector<AudioStreamInfo> audios;
};

// What an import learns of a file in one look: its kind (0 video, 1 audio, 2 image), the clip
// descriptions of its streams (an image's one still), and whether anything of it can be placed.
struct ProbedMedia {
  int kind = 0;
  bool readable = false;  // false: a pipe or a device, a file that holds nothing that can be decoded
  std::vector<ClipRecord> descriptions;
};
