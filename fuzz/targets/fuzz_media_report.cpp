// The FFmpeg program's reports as the media information reads them: the input's duration and
// start and one record per audio and video stream (the media probe and the audio probe of the MP3
// conversion), and the final "time=" of a frame extraction's report.
#include "ReUse/DateTimeManager.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString report = fuzz::WriteScratchFile("cmdtemp.dat", data, size);
  {
    MediaClipInfo clip{};
    CArray<AudioStreamInfo> audio;
    CArray<VideoStreamInfo> video;
    ParseMediaInfoText(report, &clip, &audio, &video);
  }
  {
    MediaClipInfo clip{};
    CArray<AudioStreamInfo> audio;
    ParseAudioInfoText(report, &clip, &audio);
  }
  // The time the program reached, from its last size line.
  const CString text(reinterpret_cast<const char*>(data), static_cast<int>(size));
  const int sizeAt = text.Find("Lsize=");
  const int timeAt = sizeAt >= 0 ? text.Find("time=", sizeAt) : -1;
  if (timeAt >= 0) {
    const int blank = text.Find(' ', timeAt + 5);
    CDateTimeManager::ParseTimeText(blank < 0 ? text.Mid(timeAt + 5) : text.Mid(timeAt + 5, blank - timeAt - 5));
  }
  return 0;
}
