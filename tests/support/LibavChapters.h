// Chapters written into a copy of a media file with the FFmpeg libraries: the system's own FFmpeg
// program takes no chapters from its inputs, and a file with a chapter track is media as other
// programs write it.
#pragma once

#include <string>
#include <vector>

struct Chapter {
  double start = 0, end = 0;  // seconds
  std::string title;
};
// Copies every stream of `source` unchanged into `output` (its container by its extension) with the
// chapters; false when the copy could not be made.
bool CopyWithChapters(const std::string& source, const std::string& output, const std::vector<Chapter>& chapters);
