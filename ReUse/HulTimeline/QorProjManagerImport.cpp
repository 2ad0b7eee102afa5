// Media import and new projects: probed descriptions placed at the position on the current track
// as real clips with a decoder, a first frame, a thumbnail and their blocks; the default project;
// new projects made from a file, a recording or a clip; and the release of the decoders that serve
// a time.
#include <algorithm>

#include "ReUse/HulTimeline/ModelFile.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/MediaManager/MediaKind.h"

namespace {

// The span an image file gets on the timeline.
constexpr int64_t kImageClipLength = 5000;

int FirstTrackOfKind(const ProjectRecord* project, int kind) {
  if (!project) return -1;
  for (int t = 0; t < project->trackCount(); ++t) {
    if (project->tracks[static_cast<size_t>(t)].kind == kind) return t;
  }
  return -1;
}

// An image file is described without probing: a still of the length every picture gets.
ClipRecord ImageDescription(const CString& path) {
  ClipRecord image;
  image.mediaKind = kMediaImage;
  image.sourceLength = kImageClipLength;
  image.SetSourcePath(path);
  return image;
}

// The time of a clip's last frame: one frame before the end of its source span.
int64_t LastFrameTime(int64_t sourceEnd, float frameRate, int frames) {
  const int64_t step = frameRate > 0 ? static_cast<int64_t>(1000.0f * static_cast<float>(frames) / frameRate) : 1;
  return sourceEnd - step;
}

}  // namespace

ProbedMedia CQorProjManager::ProbeMediaFile(const CString& path) {
  ProbedMedia probed;
  int look = kFileNotLooked;
  const int held = GetFileMediaKind(path, &look);
  // Nothing opens a pipe or a device (a read there can wait for ever), nor a file the libraries
  // looked into and found nothing in that they can decode.
  if (held == kFileHoldsNothing && (look == kFileNotRegular || look == kFileOpened)) return probed;
  probed.kind = held != kFileHoldsNothing ? held : GetMediaKindByExtension(path);
  switch (probed.kind) {
    case kMediaAudio: GetAudioClipInfos(path, &probed.descriptions); break;
    case kMediaImage: probed.descriptions.push_back(ImageDescription(path)); break;
    default: GetMediaClipInfos(path, &probed.descriptions); break;
  }
  probed.readable = !probed.descriptions.empty();
  return probed;
}

void CQorProjManager::ImportMediaFile(int kind, const CString& path, const CString&, const CString&,
                                      const ProbedMedia* probed) {
  if (kind != 1) return;
  // The descriptions are copied: each placed clip takes its stream-info block.
  std::vector<ClipRecord> descriptions = probed ? probed->descriptions : ProbeMediaFile(path).descriptions;
  PlaceMediaClips(path, &descriptions);
}

void CQorProjManager::PlaceMediaClips(const CString& path, std::vector<ClipRecord>* descriptions) {
  if (!descriptions) return;
  // A file gives one sound clip: its default sound track, which the probe lists first of its sound
  // tracks. Its other tracks would only sound over it (and each placed at the same time would
  // push the one before further on).
  bool sound = false;
  for (ClipRecord& description : *descriptions) {
    if (description.mediaKind == kMediaAudio) {
      if (sound) continue;
      sound = true;
    }
    PlaceMediaClip(path, &description);
  }
}

void CQorProjManager::PlaceMediaClip(const CString& path, ClipRecord* description) {
  ProjectRecord* project = GetCurrentProject();
  const TrackRecord* track = GetCurrentTrack();
  if (!project || !track || !description) return;
  int64_t t = FindPlacementTime(position, currentTrack, project, 1);
  if (t < 0) t = 0;
  const int kind = description->mediaKind;
  if ((kind == kMediaVideo || kind == kMediaImage) && track->kind == kTrackVideo) {
    PlaceVideoClip(kind, description, t, path, description->inPoint, description->sourceLength);
  } else if (kind == kMediaAudio && track->kind == kTrackAudio) {
    PlaceAudioClip(kind, description, t, path, description->inPoint, description->sourceLength);
  }
}

int64_t CQorProjManager::FindPlacementTime(int64_t t, int track, ProjectRecord* project, int keepTime) {
  if (!project || track < 0 || track >= project->trackCount()) return -1;
  for (const ClipRecord& clip : project->tracks[static_cast<size_t>(track)].clips) {
    const int64_t end = clip.start + clip.timelineLength;
    if (clip.timelineLength > 0 && clip.start <= t && t < end) {
      if (!keepTime) return end;
    } else if (clip.timelineLength <= 0 && clip.start == t) {
      return -1;
    }
  }
  return t;
}

void CQorProjManager::PlaceVideoClip(int mediaKind, ClipRecord* description, int64_t start, const CString& path,
                                     int64_t inPoint, int64_t length) {
  ProjectRecord* project = GetCurrentProject();
  if (!project || !GetCurrentTrack() || !description) return;
  ClipRecord clip;
  clip.mediaKind = static_cast<int8_t>(mediaKind);
  clip.start = start;
  clip.inPoint = inPoint;
  clip.SetSourcePath(path);
  bool video = false;
  if (mediaKind == kMediaVideo) {
    video = true;
    clip.sourceLength = description->sourceLength;
    clip.timelineLength = std::min(length, description->sourceLength);
    clip.streamInfo = description->streamInfo;
    clip.SetFormatName(description->formatName);
    clip.ownFormat = IsOwnRecordingPath(path) ? 1 : 0;
    clip.decoder = OpenClipDecoder(clip);
    if (clip.decoder) clip.decoder->Seek(clip.ownFormat ? 0 : inPoint);
    if (clip.StreamIndex() >= 0) {
      clip.frameImage = AdoptBitmap(GetDecoderFrameAtTime(clip.decoder.get(), clip.StreamIndex(), inPoint));
    }
    if (clip.frameImage) clip.thumbnail = AdoptBitmap(Services()->MakeThumbnail(clip.frameImage.get(), 60, 60));
    if (project->videoInfo.width < 1 && clip.streamInfo.size() == VideoStreamInfoLayout::kSize) {
      project->videoInfo = DecodeVideoStreamInfo(clip.streamInfo.data());
    }
  } else {
    clip.sourceLength = length;
    clip.timelineLength = length;
    ReadStillPicture(&clip, path);
  }
  ClipVideoConfig& config = clip.videoConfig.emplace();
  if (currentTrack > 0) {
    // A picture-in-picture clip: a smaller placement and an overlay with the first motion and mask.
    config.placement = StoredRectF{20, 20, 60, 60};
    ClipOverlaySettings& overlay = clip.overlay.emplace();
    layout::SetFixedText(overlay.motionName, sizeof overlay.motionName, Services()->FirstMotionName(),
                         sizeof overlay.motionName - 1);
    layout::SetFixedText(overlay.maskName, sizeof overlay.maskName, Services()->FirstMaskName(),
                         sizeof overlay.maskName - 1);
  }
  const int64_t lastTime = [&] {
    int64_t time = clip.start + clip.timelineLength;
    const int64_t sourceEnd = clip.inPoint + clip.sourceLength;
    if (time >= sourceEnd && !clip.ownFormat) time = LastFrameTime(sourceEnd, clip.StreamFrameRate(), 1);
    return time;
  }();
  const int index = InsertClipIndex(currentTrack, project, std::move(clip));
  if (video && index >= 0) {
    const ClipRecord& placed = project->tracks[static_cast<size_t>(currentTrack)].clips[static_cast<size_t>(index)];
    lastPlacedClip.track = currentTrack;
    lastPlacedClip.start = placed.start;
    lastPlacedClip.time = lastTime;
    lastPlacedClip.path = path;
  }
  UpdateDuration();
}

void CQorProjManager::PlaceAudioClip(int mediaKind, ClipRecord* description, int64_t start, const CString& path,
                                     int64_t inPoint, int64_t length) {
  ProjectRecord* project = GetCurrentProject();
  if (!project || !GetCurrentTrack() || !description) return;
  ClipRecord clip;
  clip.mediaKind = mediaKind == kMediaVideo ? kMediaVideo : kMediaAudio;
  clip.audioPart = 1;
  clip.start = start;
  clip.inPoint = inPoint;
  clip.SetSourcePath(path);
  clip.sourceLength = length;
  clip.timelineLength = length;
  clip.streamInfo = description->streamInfo;
  clip.SetFormatName(description->formatName);
  ClipAudioSettings& settings = clip.audioSettings.emplace();
  settings.values[0] = 100;
  settings.values[1] = 100;
  const bool takesAudioInfo =
      project->audioInfo.bitsPerSample <= 0 && clip.streamInfo.size() == AudioStreamInfoLayout::kSize;
  AudioStreamInfo info{};
  if (takesAudioInfo) info = DecodeAudioStreamInfo(clip.streamInfo.data());
  InsertClipRecord(currentTrack, project, std::move(clip));
  UpdateDuration();
  if (takesAudioInfo) project->audioInfo = info;
}

void CQorProjManager::PlaceOnMatchingTrack(const CString& path, ClipRecord* description) {
  if (!description) return;
  const int kind = description->mediaKind == kMediaAudio ? kTrackAudio : kTrackVideo;
  const int track = FirstTrackOfKind(GetCurrentProject(), kind);
  if (track < 0) return;
  const int saved = currentTrack;
  currentTrack = track;
  PlaceMediaClip(path, description);
  currentTrack = saved;
}

// ---- New projects ----

void CQorProjManager::CreateDefaultProject() {
  ProjectRecord project;
  project.videoInfo.width = 640;
  project.videoInfo.height = 480;
  project.videoInfo.frameRate = 15.0f;
  project.audioInfo.sampleRate = 44100;
  project.audioInfo.channels = 2;
  project.audioInfo.bitsPerSample = project.audioInfo.channels * 8;
  TrackRecord video;
  video.kind = kTrackVideo;
  video.SetTrackName("Track1");
  TrackRecord audio;
  audio.kind = kTrackAudio;
  audio.SetTrackName("Track2");
  project.tracks.push_back(std::move(video));
  project.tracks.push_back(std::move(audio));
  projectList.projects.clear();
  projectList.projects.push_back(std::move(project));
  ResetUndoHistory();
}

// The file's video goes to the video track and its audio to the audio track, whatever track is
// current, so the new project plays with its sound.
int CQorProjManager::NewProjectFromFile(const CString& path) {
  ClearProject();
  CreateDefaultProject();
  // A picture becomes a still, as when it is added to the timeline; any other file gives a
  // description of each of its streams.
  std::vector<ClipRecord> descriptions = ProbeMediaFile(path).descriptions;
  if (descriptions.empty()) return 0;
  PlaceOnMatchingTrack(path, &descriptions[0]);
  if (descriptions[0].mediaKind == kMediaVideo && descriptions[0].StreamFrameRate() > 0) {
    GetCurrentProject()->videoInfo.frameRate = descriptions[0].StreamFrameRate();
  }
  if (descriptions.size() > 1 && descriptions[1].mediaKind == kMediaAudio) {
    PlaceOnMatchingTrack(path, &descriptions[1]);
  }
  ResetUndoHistory();
  return 1;
}

int CQorProjManager::NewProjectFromRecording(const CString& path) {
  ClearProject();
  CreateDefaultProject();
  std::vector<ClipRecord> descriptions;
  GetMediaClipInfos(path, &descriptions);
  if (!descriptions.empty()) {
    PlaceOnMatchingTrack(path, &descriptions[0]);
    if (descriptions[0].mediaKind == kMediaVideo && descriptions[0].StreamFrameRate() > 0) {
      GetCurrentProject()->videoInfo.frameRate = descriptions[0].StreamFrameRate();
    }
    if (descriptions.size() > 1 && descriptions[1].mediaKind == kMediaAudio) {
      PlaceOnMatchingTrack(path, &descriptions[1]);
    }
  }
  surveyList.RemoveAll();
  ProjectRecord* project = GetCurrentProject();
  InsertTrack(project->trackCount(), kTrackSurvey, project);
  const int offset = Services()->GetRecordingEndOffset(path);
  if (offset >= 0) Services()->LoadSurveyData(path, &surveyList, offset);
  ResetUndoHistory();
  return 1;
}

// The clip may belong to the project being replaced: a copy of it (holding the same pictures and
// decoder) is taken before that project's arrays go.
int CQorProjManager::NewProjectFromClip(const ClipRecord* clip, const CString& audioPath, const CString&) {
  if (!clip) return 1;
  ClipRecord kept = *clip;
  ClearProjectKeepClipData();
  CreateDefaultProject();
  const CString path(kept.sourcePath);
  PlaceOnMatchingTrack(path, &kept);
  if (kept.mediaKind != kMediaAudio) {
    std::vector<ClipRecord> descriptions;
    GetMediaClipInfos(path, &descriptions);
    if (descriptions.size() < 2) {
      if (!audioPath.IsEmpty() && modelfile::FileExists(audioPath)) {
        std::vector<ClipRecord> audio;
        GetAudioClipInfos(audioPath, &audio);
        if (!audio.empty()) PlaceOnMatchingTrack(audioPath, &audio[0]);
      }
    } else if (descriptions[1].mediaKind == kMediaAudio) {
      PlaceOnMatchingTrack(path, &descriptions[1]);
    }
  }
  ResetUndoHistory();
  return 1;
}

// The clips at t let their cached frames and decoders go. A decoder that other clips or an undo
// snapshot still hold stays open for them; the last holder's release closes it.
void CQorProjManager::ReleaseClipDecodersAt(int64_t t) {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return;
  for (int i = 0; i < project->trackCount(); ++i) {
    if (project->tracks[static_cast<size_t>(i)].kind != kTrackVideo) continue;
    ClipRecord* clip = FindClipAtTime(i, t);
    if (!clip) continue;
    clip->cachedFrame.reset();
    clip->decoder.reset();
  }
}

int CQorProjManager::ReloadLastPlacedFrame() {
  ClipRecord* clip = nullptr;
  if (TrackRecord* track = GetTrack(lastPlacedClip.track)) {
    for (ClipRecord& c : track->clips) {
      if (c.start == lastPlacedClip.start && lastPlacedClip.path == c.sourcePath) {
        clip = &c;
        break;
      }
    }
  }
  if (!clip) return 1;
  clip->pictureImage =
      AdoptBitmap(GetFrameAtTime(Services(), lastPlacedClip.path, clip->decoder.get(), clip->StreamIndex(),
                                 lastPlacedClip.time, decoderTempFolder, clip->RecordedPicture()));
  return 1;
}

void CQorProjManager::RefreshClipEndFrame(ClipRecord* clip) {
  if (!clip) return;
  clip->pictureImage.reset();
  int64_t t = clip->inPoint + clip->timelineLength;
  const int64_t sourceEnd = clip->inPoint + clip->sourceLength;
  if ((t >= sourceEnd || t == -1) && !clip->ownFormat) t = LastFrameTime(sourceEnd, clip->StreamFrameRate(), 3);
  if (clip->StreamIndex() < 0) return;
  clip->pictureImage = AdoptBitmap(GetFrameAtTime(Services(), clip->sourcePath, clip->decoder.get(),
                                                  clip->StreamIndex(), t, decoderTempFolder, clip->RecordedPicture()));
}
