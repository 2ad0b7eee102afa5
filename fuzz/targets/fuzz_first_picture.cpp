// A media file's first picture as the editor and the player take it, through the media layer's
// reader: the first input byte picks the road (its low two bits) and, for a clip's reader, the time
// it seeks to first (the rest, in tenths of a second): the clip bin's picture, a list's picture
// within a bound, a thumbnail, and a clip's reader as the timeline's decoder of a clip uses it (a
// seek, then pictures one after another).
#include <algorithm>
#include <memory>

#include "ReUse/HulFFMpeg/DLLManager.h"
#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool bound = [] {
    InitFFmpeg(nullptr);
    return FFmpegBound();
  }();
  if (!bound || size < 1) return 0;
  const CString path = fuzz::WriteScratchFile("media.dat", data + 1, size - 1);
  switch (data[0] & 3) {
    case 0: std::unique_ptr<Gdiplus::Bitmap>(GetShownPictureAtTime(path, 0)); break;
    case 1: std::unique_ptr<Gdiplus::Bitmap>(GetShownPictureAtTime(path, 0, 64, 48)); break;
    case 2: std::unique_ptr<Gdiplus::Bitmap>(GetThumbnailAtTime(path, 0, 0)); break;
    default: {
      CMediaReader reader;
      if (reader.Open(path)) {
        reader.Seek(100.0 * (data[0] >> 2));
        const int stream = std::max(reader.FirstVideoStream(), 0);
        for (int i = 0; i < 3; ++i) {
          Gdiplus::Bitmap* picture = nullptr;
          reader.GetFrame(stream, &picture, nullptr);
          if (!picture) break;
          delete picture;
        }
      }
      reader.Close();
    }
  }
  return 0;
}
