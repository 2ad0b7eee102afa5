// Own recordings as the editor opens them: the head and the settings section with its pictures,
// the cursor track, the frame table, frames decoded from key frames and change lists with their
// overlays, a window of the audio stream, and the quiz data that may follow the settings.
#include <algorithm>
#include <memory>

#include "ReUse/HulTimeline/QorClipDecoder.h"
#include "ReUse/QorMan/Common/QorFileDataManager.h"
#include "ReUse/QorMan/QorDecoder.h"
#include "fuzz/FuzzSupport.h"
#include "platform/gdiplus/gdiplus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString path = fuzz::WriteScratchFile("recording.dqz", data, size);
  const CString temp = fuzz::ScratchPath("");
  {
    QorClipDecoder clip(path, temp);
    const int frames = clip.Decoder().GetFrameCount();
    const double fps = clip.Decoder().video.frameRate;
    for (int i = 0; i < std::min(frames, 4); ++i) {
      const int64_t ms = fps >= 1 && fps < 1000 ? static_cast<int64_t>(i * 1000 / fps) : i;
      if (clip.Seek(ms) != 0) continue;
      std::unique_ptr<Gdiplus::Bitmap> frame(clip.GetFrame(0));
    }
  }
  {
    CQorDecoder decoder;
    decoder.path = path;
    decoder.tempFolder = temp;
    decoder.PrepareOpen();
    if (decoder.Open() && decoder.header.audioStreamCount > 0) {
      BYTE* pcm = nullptr;
      int bytes = 0;
      int64_t duration = 0;
      decoder.ReadAudio(decoder.header.videoStreamCount, 200, &pcm, &bytes, &duration);
      delete[] pcm;
    }
    decoder.Close();
  }
  GetRecordingDuration(1, path);
  const int end = GetRecordingEndOffset(path, CString());
  if (end >= 0) {
    CArray<SurveyItem> items;
    LoadSurveyData(path, &items, end);
    FreeSurveyData(&items);
  }
  fuzz::ClearScratchFolder();
  return 0;
}
