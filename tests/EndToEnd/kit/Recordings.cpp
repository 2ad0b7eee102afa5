/*
 * Condenses a recording's stream information into one plain struct, which keeps its defaults, with
 * opened false, when the reader fails.
 */
#include "tests/EndToEnd/kit/Recordings.h"

#include "ReUse/QorMan/Common/QorFileDataManager.h"

namespace e2e {

RecordingFacts ReadRecordingFacts(const std::string& path) {
  RecordingFacts facts;
  RecordingHeader header{};
  CArray<AudioStreamInfo> audios;
  CArray<VideoStreamInfo> videos;
  if (!ReadRecordingInfo(path.c_str(), &header, &audios, &videos)) return facts;
  facts.opened = true;
  if (videos.GetSize() > 0) {
    const VideoStreamInfo& v = videos[0];
    facts.width = v.width;
    facts.height = v.height;
    facts.frameRate = v.frameRate;
    facts.frames = v.frameCount;
    facts.seconds = v.durationMs / 1000.0;
  }
  for (INT_PTR i = 0; i < audios.GetSize(); ++i) {
    // A stream without data does not count as sound. Among several with data, the last one gives
    // the duration.
    if (audios[i].dataSize <= 0) continue;
    facts.hasAudio = true;
    facts.audioSeconds = audios[i].durationSeconds;
  }
  return facts;
}

}  // namespace e2e
