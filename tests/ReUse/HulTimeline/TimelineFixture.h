// A project manager on the fake services with a small project built by hand: tracks of given
// kinds and clips given by their start and length, plus readers of a track's layout.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FakeModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/MediaManager/MediaManager.h"
#include "tests/ReUse/MediaManager/MediaFixtures.h"

namespace fakes {

// A clip's place on the timeline: start and length.
struct Span {
  int64_t start;
  int64_t length;
  bool operator==(const Span&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "[" << s.start << "+" << s.length << "]";
}
using Spans = std::vector<Span>;

// The video stream-info block of a fake source: 25 frames per second, stream 0.
inline std::vector<uint8_t> VideoBlock(float frameRate = 25.0f, int32_t width = 320, int32_t height = 240) {
  VideoStreamInfo info{};
  info.width = width;
  info.height = height;
  info.frameRate = frameRate;
  info.streamIndex = 0;
  std::vector<uint8_t> block(VideoStreamInfoLayout::kSize);
  EncodeVideoStreamInfo(info, block.data());
  return block;
}

inline std::vector<uint8_t> AudioBlock(int32_t sampleRate = 48000, int32_t channels = 2) {
  AudioStreamInfo info{};
  info.sampleRate = sampleRate;
  info.bitsPerSample = 16;
  info.channels = channels;
  std::vector<uint8_t> block(AudioStreamInfoLayout::kSize);
  EncodeAudioStreamInfo(info, block.data());
  return block;
}

struct Sent {
  HWND window;
  UINT msg;
  WPARAM wParam;
  bool operator==(const Sent&) const = default;
};

class TimelineTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    manager.SetServices(&services);
    manager.SetMessageSender([this](HWND w, UINT m, WPARAM wp, LPARAM) -> LRESULT {
      sent.push_back({w, m, wp});
      return 0;
    });
    manager.projectPath = Path("project.umproj");
    manager.projectFolder = CString(dir_.c_str());
    manager.projectName = "project";
    manager.SetCompanionPaths();
    manager.decoderTempFolder = CString(dir_.c_str());
  }
  void TearDown() override {
    manager.ClearProject();
    ModelTest::TearDown();
  }

  // A project of the given track kinds (no clips), 640 x 480 at 15 frames per second.
  void MakeProject(std::vector<int8_t> kinds) {
    manager.ClearProject();
    ProjectRecord project;
    project.videoInfo.width = 640;
    project.videoInfo.height = 480;
    project.videoInfo.frameRate = 15.0f;
    project.audioInfo.sampleRate = 44100;
    project.audioInfo.channels = 2;
    project.audioInfo.bitsPerSample = 16;
    for (int8_t kind : kinds) {
      TrackRecord track;
      track.kind = kind;
      project.tracks.push_back(std::move(track));
    }
    manager.projectList.projects.clear();
    manager.projectList.projects.push_back(std::move(project));
  }

  // Appends a clip to the track: a video clip with its own decoder and blocks by default.
  ClipRecord& AddClip(int track, int64_t start, int64_t length, int8_t mediaKind = kMediaVideo,
                      const char* path = nullptr) {
    TrackRecord* t = manager.GetTrack(track);
    EXPECT_NE(t, nullptr);
    ClipRecord clip;
    clip.start = start;
    clip.timelineLength = length;
    clip.sourceLength = length;
    clip.mediaKind = mediaKind;
    std::string source =
        path ? path : (mediaKind == kMediaImage ? "picture.png" : "clip" + std::to_string(start) + ".mp4");
    clip.SetSourcePath(source.c_str());
    clip.videoConfig.emplace();
    if (mediaKind == kMediaVideo) {
      clip.streamInfo = t->kind == kTrackAudio ? AudioBlock() : VideoBlock();
      clip.decoder = services.CreateMediaReader(source.c_str(), {});
      clip.frameImage = AdoptBitmap(NewPicture(1, 320, 240));
      clip.thumbnail = AdoptBitmap(NewPicture(2, 60, 60));
    } else if (mediaKind == kMediaAudio) {
      clip.streamInfo = AudioBlock();
      clip.audioPart = 1;
    } else {
      clip.frameImage = AdoptBitmap(NewPicture(3, 320, 240));
      clip.pictureImage = clip.frameImage;
    }
    t->clips.push_back(std::move(clip));
    return t->clips.back();
  }

  // Lays clips end to end from 0.
  void AddClips(int track, std::vector<int64_t> lengths, int8_t mediaKind = kMediaVideo) {
    int64_t start = 0;
    for (int64_t length : lengths) {
      AddClip(track, start, length, mediaKind);
      start += length;
    }
  }

  // A media file made in the test's folder from lavfi sources by the program folder's FFmpeg
  // program, for the look into what a file holds (the fixture's services stand in for the rest):
  // its path, empty when it could not be made. The media libraries are bound for the look.
  std::string MakeFile(const std::string& name, const std::vector<std::string>& sources,
                       const std::vector<std::string>& options = {}) {
    LoadMediaLibraries(ToolFolder());
    std::vector<std::string> args;
    for (const std::string& source : sources) args.insert(args.end(), {"-f", "lavfi", "-i", source});
    args.insert(args.end(), options.begin(), options.end());
    const std::string path = dir_ + "/" + name;
    return MakeMedia(dir_, args, path) ? path : std::string();
  }

  Spans Layout(int track) {
    Spans spans;
    if (TrackRecord* t = manager.GetTrack(track)) {
      for (const ClipRecord& c : t->clips) spans.push_back({c.start, c.timelineLength});
    }
    return spans;
  }
  // In-point and source length of each clip.
  Spans Sources(int track) {
    Spans spans;
    if (TrackRecord* t = manager.GetTrack(track)) {
      for (const ClipRecord& c : t->clips) spans.push_back({c.inPoint, c.sourceLength});
    }
    return spans;
  }
  std::vector<UINT> SentMessages() const {
    std::vector<UINT> out;
    for (const Sent& s : sent) out.push_back(s.msg);
    return out;
  }

  FakeServices services;
  CQorProjManager manager;
  std::vector<Sent> sent;
};

}  // namespace fakes
