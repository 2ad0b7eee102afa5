// The engine's words that make a clip whose file declares the BT.709 colours phones and cameras
// write HD video in: one colour, its levels made in that matrix (limited range), the file tagged so.
#pragma once

#include <string>
#include <vector>

namespace testkit {

// A silent H.264 clip of `colour` (an FFmpeg colour), `width` x `height`, 25 fps, one second, into
// `path` (the extension chooses the container).
inline std::vector<std::string> Bt709ClipWords(const std::string& path, const std::string& colour, int width,
                                               int height) {
  return {"-y",
          "-f",
          "lavfi",
          "-i",
          "color=c=" + colour + ":s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=25:d=1",
          "-vf",
          "scale=out_color_matrix=bt709:out_range=tv",
          "-vcodec",
          "libx264",
          "-pix_fmt",
          "yuv420p",
          "-colorspace",
          "bt709",
          "-color_primaries",
          "bt709",
          "-color_trc",
          "bt709",
          "-color_range",
          "tv",
          path};
}

}  // namespace testkit
