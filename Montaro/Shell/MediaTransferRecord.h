// MediaTransferRecord: the record through which the side panels hand a media path to the timeline
// or the media library. The main window owns the one instance and gives its address to every child;
// a panel fills it and sends UM_ADD_MEDIA_TO_TIMELINE to the timeline, which takes the path.
#pragma once

#include <cstdint>

struct MediaTransferRecord {
  uint8_t kind = 0;        // 1: for the timeline; 4 after a project's paths are made
  int32_t pathLength = 0;  // length of the path text
  char* path = nullptr;    // heap text owned by whoever receives it
};
