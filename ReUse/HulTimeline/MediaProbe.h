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
