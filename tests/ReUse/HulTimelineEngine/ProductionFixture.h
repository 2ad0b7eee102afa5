// What the production tests share: a small project of a picture, the settings of an output, and
// the model services through which the clips of a project of media files are read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "ReUse/HulFFMpeg/MediaReader.h"
#include "ReUse/HulTimeline/ModelServices.h"
#include "ReUse/HulTimeline/OutputSettings.h"
#include "ReUse/HulTimeline/QorModelServices.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/gdiplus/gdiplus.h"

namespace enginetest {

// A project of a 64 x 48 picture of the colour lasting `ms` (one second unless said), with the
// tone on an audio track when one is named.
inline void MakePictureProject(CQorProjManager* pm, Gdiplus::ARGB colour, const std::string& tone, int64_t ms = 1000,
                               int frameRate = 25) {
  pm->projectList.projects.emplace_back();
  pm->currentProject = 0;
  ProjectRecord& project = pm->projectList.projects[0];
  project.duration = ms;
  project.videoInfo.frameRate = frameRate;
  project.audioInfo.sampleRate = 44100;
  project.audioInfo.channels = 2;
  TrackRecord video;
  video.kind = kTrackVideo;
  ClipRecord picture;
  picture.timelineLength = picture.sourceLength = ms;
  picture.mediaKind = kMediaImage;
  auto* bitmap = new Gdiplus::Bitmap(64, 48, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(bitmap);
    g.Clear(Gdiplus::Color(colour));
  }
  picture.frameImage = AdoptBitmap(bitmap);
  video.clips.push_back(picture);
  project.tracks.push_back(video);
  if (tone.empty()) return;
  TrackRecord audio;
  audio.kind = kTrackAudio;
  ClipRecord sound;
  sound.timelineLength = sound.sourceLength = ms;
  sound.mediaKind = kMediaAudio;
  sound.SetSourcePath(tone.c_str());
  audio.clips.push_back(sound);
  project.tracks.push_back(audio);
}

// The settings of a production into `output`: 64 x 48 at 25 fps, stereo 44100 Hz. The producer
// reads them until its merge step, after the start returns.
inline OutputSettings& SettingsFor(const std::string& output) {
  static OutputSettings settings;
  settings = OutputSettings();
  settings.frameRate = 25;
  settings.width = 64;
  settings.height = 48;
  settings.videoBitrate = 400;
  settings.sampleRate = 44100;
  settings.channels = 2;
  std::snprintf(settings.outputPath, sizeof settings.outputPath, "%s", output.c_str());
  return settings;
}

// The model services of a project whose clips are media files: each clip's pictures through the
// media reader.
class MediaReaderServices : public QorModelServices {
 public:
  ClipDecoderRef CreateMediaReader(const CString& path, RecordedPictureSize) override {
    return std::make_shared<Reader>(path);
  }

 private:
  class Reader : public ClipDecoder {
   public:
    explicit Reader(const CString& path) {
      reader_.Init("");
      reader_.Open(path.GetString());
    }
    bool IsRecording() const override { return false; }
    int Seek(int64_t ms) override { return reader_.Seek(static_cast<double>(ms)); }
    Gdiplus::Bitmap* GetFrame(int stream) override {
      Gdiplus::Bitmap* bitmap = nullptr;
      reader_.GetFrame(stream, &bitmap, nullptr);
      return bitmap;
    }
    void Close() override { reader_.Close(); }

   private:
    CMediaReader reader_;
  };
};

}  // namespace enginetest
