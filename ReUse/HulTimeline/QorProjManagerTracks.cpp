// Track and clip access: getters from indices and times to records, the insertion and removal of
// tracks and clips with the ripple of later clips, the deletion of any timeline item by its key,
// the media kind of a file, the probing of a file into clip descriptions and the frames of clips.
#include <algorithm>
#include <cstring>

#include "ReUse/Guid.h"
#include "ReUse/HulTimeline/MediaProbe.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/MediaManager/MediaKind.h"

namespace {

bool Covers(const ClipRecord& clip, int64_t t) { return clip.start <= t && t < clip.start + clip.timelineLength; }

// The extension of a path without its dot, lower-cased; empty when the file name has none.
CString LowerExtension(const char* path) {
  if (!path) return CString();
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/') || std::strchr(dot, '\\')) return CString();
  CString ext(dot + 1);
  ext.MakeLower();
  return ext;
}

}  // namespace

// ---- Getters ----

std::vector<ClipRecord>* CQorProjManager::ClipsOf(ProjectRecord* project, int track) {
  if (!project) project = GetCurrentProject();
  if (!project || track < 0 || track >= project->trackCount()) return nullptr;
  return &project->tracks[static_cast<size_t>(track)].clips;
}

ClipRecord* CQorProjManager::GetClip(int i, int j) {
  TrackRecord* track = GetTrack(i);
  if (!track || j < 0 || j >= track->clipCount()) return nullptr;
  return &track->clips[static_cast<size_t>(j)];
}

ClipRecord* CQorProjManager::GetCurrentClip() { return GetClip(currentTrack, currentClip); }

int CQorProjManager::GetClipCount(int i) {
  TrackRecord* track = GetTrack(i);
  return track ? track->clipCount() : 0;
}

int CQorProjManager::CountTracksOfKind(int kind) {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return 0;
  int count = 0;
  for (int t = 0; t < project->trackCount(); ++t) count += project->tracks[static_cast<size_t>(t)].kind == kind;
  return count;
}

int CQorProjManager::FindTrackByKind(int kind) {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return -1;
  for (int t = project->trackCount() - 1; t >= 0; --t) {
    if (project->tracks[static_cast<size_t>(t)].kind == kind) return t;
  }
  return -1;
}

int CQorProjManager::FindLastTrackOfKind(int kind) { return FindTrackByKind(kind); }

ClipRecord* CQorProjManager::FindClipAtTime(int i, int64_t t) {
  int index = FindClipIndexAtTime(i, t);
  return index < 0 ? nullptr : GetClip(i, index);
}

int CQorProjManager::FindClipIndexAtTime(int i, int64_t t) {
  TrackRecord* track = GetTrack(i);
  if (!track) return -1;
  for (int j = 0; j < track->clipCount(); ++j) {
    if (Covers(track->clips[static_cast<size_t>(j)], t)) return j;
  }
  return -1;
}

// ---- Tracks ----

TrackRecord* CQorProjManager::InsertTrack(int index, int8_t kind, ProjectRecord* project) {
  // Track counts are stored in one signed byte.
  if (!project || index < 0 || index > project->trackCount() || project->tracks.size() >= 127) return nullptr;
  TrackRecord track;
  CString guid(CGuid::NewGuidText());
  guid.Remove('-');
  std::memcpy(track.trackId, guid.GetString(),
              std::min<size_t>(sizeof track.trackId, static_cast<size_t>(guid.GetLength())));
  track.insertMark = 0xFF;
  track.kind = kind;
  track.effectListIndex = -1;
  auto it = project->tracks.insert(project->tracks.begin() + index, std::move(track));
  return &*it;
}

void CQorProjManager::RemoveTrack(int index, ProjectRecord* project) {
  if (!project || index < 0 || index >= project->trackCount()) return;
  project->tracks.erase(project->tracks.begin() + index);
}

// ---- Clips ----

int CQorProjManager::InsertClipRecord(int track, ProjectRecord* project, ClipRecord clip) {
  return InsertClipIndex(track, project, std::move(clip)) >= 0 ? 1 : 0;
}

int CQorProjManager::InsertClipIndex(int track, ProjectRecord* project, ClipRecord clip) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips) return -1;
  // The new clip goes where the first clip that ends after its start begins, so it never splits a
  // clip; that clip and every later one move later by the new clip's length.
  size_t at = clips->size();
  for (size_t k = 0; k < clips->size(); ++k) {
    const ClipRecord& c = (*clips)[k];
    if (c.start + c.timelineLength > clip.start) {
      at = k;
      break;
    }
  }
  if (at == clips->size()) {
    clips->push_back(std::move(clip));  // appended at its own start, after any gap
    return static_cast<int>(clips->size()) - 1;
  }
  clip.start = (*clips)[at].start;
  currentClip = static_cast<int>(at);
  auto it = clips->insert(clips->begin() + static_cast<std::ptrdiff_t>(at), std::move(clip));
  // Each displaced clip follows the one carried before it.
  for (auto prev = it, next = it + 1; next != clips->end(); prev = next, ++next) {
    next->start = prev->start + prev->timelineLength;
  }
  return static_cast<int>(at);
}

int CQorProjManager::RemoveClipAt(int track, ProjectRecord* project, int clip) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips || clips->empty() || clip < 0 || clip >= static_cast<int>(clips->size())) return 0;
  const int64_t length = (*clips)[static_cast<size_t>(clip)].timelineLength;
  clips->erase(clips->begin() + clip);
  for (size_t k = static_cast<size_t>(clip); k < clips->size(); ++k) (*clips)[k].start -= length;
  return 1;
}

int CQorProjManager::DeleteClipAtTime(int track, ProjectRecord* project, const TimelineItemKey* key) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips || !key) return 0;
  for (size_t k = 0; k < clips->size(); ++k) {
    if ((*clips)[k].start == key->start) return RemoveClipAt(track, project, static_cast<int>(k));
  }
  return 0;
}

// The clip lets its decoder go: another clip (or an undo snapshot) that shares it keeps it open,
// and the last holder's release closes the file.
int CQorProjManager::DeleteClip(int i, int j) {
  ClipRecord* clip = GetClip(i, j);
  if (!clip) return 0;
  clip->decoder.reset();
  return RemoveClipAt(i, GetCurrentProject(), j);
}

int CQorProjManager::DeleteTimelineItem(int track, ProjectRecord* project, const TimelineItemKey* key, const CString&,
                                        const CString& cursorFolder) {
  if (!project || !key || track < 0 || track >= project->trackCount()) return 1;
  const int8_t trackKind = project->tracks[static_cast<size_t>(track)].kind;
  if (trackKind == kTrackVideo || trackKind == kTrackAudio) {
    DeleteClipAtTime(track, project, key);
    WriteProjectFile(projectPath);
    return 1;
  }
  // Removes the item the key names from its list by value; the list's file is rewritten only when
  // an item went.
  auto remove = [key](auto& list, int32_t id, auto save) {
    const int index = FindItemIndexByKey(list, key->start, id);
    if (index < 0) return;
    list.RemoveAt(index);
    save();
  };
  switch (key->kind) {
    case kTrackMarker: remove(markerList, 0, [&] { SaveMarkerRecords(markerListPath, markerList); }); break;
    case kTrackText: remove(captionList, 0, [&] { SaveCaptionRecords(captionListPath, captionList); }); break;
    case kTrackCallout: remove(calloutList, key->id, [&] { SaveCalloutRecords(calloutListPath, calloutList); }); break;
    case kTrackCursor:
      remove(cursorList, 0, [&] { SaveCursorRecords(cursorListPath, cursorFolder, cursorList); });
      break;
    case kTrackSurvey: remove(surveyList, 0, [&] { Services()->SaveSurveyData(surveyDataPath, surveyList); }); break;
    default:  // special effects leave through their effect list
      break;
  }
  return 1;
}

int CQorProjManager::ExtendClipAtTime(int track, ProjectRecord* project, const int64_t* time, int64_t delta) {
  if (!project || project->trackCount() <= 0 || !time) return 0;
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips || clips->empty()) return 0;
  for (ClipRecord& clip : *clips) {
    if (clip.start < *time) continue;
    if (clip.start > *time) break;
    clip.sourceLength += delta;
    clip.timelineLength += delta;
    break;
  }
  return 1;
}

// ---- Media kinds and probing ----

// A file's kind is what it holds: sound when it has no picture stream, a picture when its one
// picture is a still image, else video. Only a file the media libraries cannot look into (one that
// is not there, or that they cannot open) is told by its extension.
int CQorProjManager::GetMediaKind(const CString& path) {
  const int held = GetFileMediaKind(path);
  return held != kFileHoldsNothing ? held : GetMediaKindByExtension(path);
}

int CQorProjManager::GetMediaKindByExtension(const CString& path) {
  const CString ext = LowerExtension(path);
  static const char* const kAudio[] = {"wav", "mp3", "mpa", "aac", "wma", "m4a", "flac", "ogg", "oga", "opus", "mka"};
  static const char* const kImage[] = {"bmp", "png", "jpg", "jpeg", "gif", "webp", "tif", "tiff"};
  for (const char* e : kAudio) {
    if (ext == e) return kMediaAudio;
  }
  for (const char* e : kImage) {
    if (ext == e) return kMediaImage;
  }
  return kMediaVideo;  // the video extensions and every other one
}

namespace {

ClipRecord AudioDescription(const AudioStreamInfo& info, int64_t start, int64_t length) {
  ClipRecord clip;
  clip.mediaKind = kMediaAudio;
  clip.start = start;
  clip.sourceLength = length;
  clip.streamInfo.resize(AudioStreamInfoLayout::kSize);
  EncodeAudioStreamInfo(info, clip.streamInfo.data());
  return clip;
}

}  // namespace

void CQorProjManager::AppendProbeClips(const MediaProbe& probe, bool ownRecording, const CString& path,
                                       std::vector<ClipRecord>* clips) {
  const size_t first = clips->size();
  for (const VideoStreamInfo& info : probe.videos) {
    ClipRecord clip;
    clip.mediaKind = kMediaVideo;
    if (ownRecording) {
      clip.start = info.startMs;
      // A recording's length comes from its frames; a recording without a frame rate has none.
      clip.sourceLength = info.frameRate > 0 ? static_cast<int64_t>(info.frameCount / info.frameRate * 1000.0) : 0;
    } else {
      clip.start = probe.start;
      clip.sourceLength = probe.duration;
    }
    clip.streamInfo.resize(VideoStreamInfoLayout::kSize);
    EncodeVideoStreamInfo(info, clip.streamInfo.data());
    clips->push_back(std::move(clip));
  }
  for (const AudioStreamInfo& info : probe.audios) {
    if (ownRecording) {
      clips->push_back(AudioDescription(info, info.startMs, static_cast<int64_t>(info.durationSeconds * 1000.0)));
    } else {
      clips->push_back(AudioDescription(info, probe.start, probe.duration));
    }
  }
  for (size_t k = first; k < clips->size(); ++k) {
    (*clips)[k].SetSourcePath(path);
    (*clips)[k].SetFormatName(probe.formatName);
  }
}

int CQorProjManager::GetAudioClipInfos(const CString& path, std::vector<ClipRecord>* clips) {
  MediaProbe probe;
  if (!clips || !Services()->GetAudioInfo(path, &probe)) return 1;
  probe.videos.clear();
  AppendProbeClips(probe, false, path, clips);
  return 1;
}

// A file without an extension is probed like any other: what it holds tells what it is.
int CQorProjManager::GetMediaClipInfos(const CString& path, std::vector<ClipRecord>* clips) {
  if (!clips) return 0;
  MediaProbe probe;
  if (IsOwnRecordingPath(path)) {
    Services()->GetRecordingInfo(path, &probe);
    if (probe.videos.empty() || probe.videos[0].frameCount == 0) return 0;
    AppendProbeClips(probe, true, path, clips);
    return 1;
  }
  if (Services()->GetMediaInfo(path, &probe)) AppendProbeClips(probe, false, path, clips);
  return 1;
}

int CQorProjManager::GetAudioClipInfosByTool(const CString& path, std::vector<ClipRecord>* clips) {
  MediaProbe probe;
  if (!clips || !Services()->ConvertToMp3ByTool(path, frameToolFolder, decoderTempFolder, &probe)) return 1;
  probe.videos.clear();
  AppendProbeClips(probe, false, path, clips);
  return 1;
}

int CQorProjManager::GetMediaClipInfosByTool(const CString& path, std::vector<ClipRecord>* clips) {
  if (!clips || LowerExtension(path).IsEmpty()) return 0;
  if (IsOwnRecordingPath(path)) return GetMediaClipInfos(path, clips);
  MediaProbe probe;
  if (Services()->GetMediaInfoByTool(path, frameToolFolder, decoderTempFolder, &probe)) {
    AppendProbeClips(probe, false, path, clips);
  }
  return 1;
}

// ---- Frames ----

namespace {

// A source time of -1, or at or past the clip's source end, becomes the time one frame before that
// end. Without a frame rate the last millisecond of the source stands for the last frame.
int64_t ClampToLastFrame(const ClipRecord& clip, int64_t t) {
  const int64_t end = clip.inPoint + clip.sourceLength;
  if (t != -1 && t < end) return t;
  const float rate = clip.StreamFrameRate();
  const int64_t frame = rate > 0 ? static_cast<int64_t>(1000.0f / rate) : 1;
  return std::max(clip.inPoint, end - frame);
}

}  // namespace

BitmapRef CQorProjManager::GetClipFrameAtTime(int track, int* clipIndex, const void*, int64_t t, const void* selector,
                                              BOOL decode) {
  const int index = FindClipIndexAtTime(track, t);
  if (index < 0) return nullptr;
  if (clipIndex) *clipIndex = index;
  ClipRecord* clip = GetClip(track, index);
  if (!decode) return clip->cachedFrame;
  if (clip->mediaKind == kMediaImage) {
    return clip->frameImage ? AdoptBitmap(Services()->CloneBitmap(clip->frameImage.get())) : nullptr;
  }
  const int64_t sourceTime = clip->inPoint + (t - clip->start);
  return selector ? GetClipSourceFrame(track, GetCurrentProject(), index, sourceTime)
                  : GetClipSourceFrameByPath(track, GetCurrentProject(), index, sourceTime);
}

BitmapRef CQorProjManager::GetClipSourceFrame(int track, ProjectRecord* project, int clip, int64_t sourceTime) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips || clip < 0 || clip >= static_cast<int>(clips->size())) return nullptr;
  const ClipRecord& c = (*clips)[static_cast<size_t>(clip)];
  const int stream = c.StreamIndex();
  if (stream < 0) return nullptr;  // no video stream-info block: no stream to decode
  const int64_t t = ClampToLastFrame(c, sourceTime);
  if (c.ownFormat) {
    return AdoptBitmap(GetFrameAtTime(Services(), c.sourcePath, c.decoder.get(), stream, t, decoderTempFolder, {}));
  }
  if (c.decoder) return AdoptBitmap(GetDecoderFrameAtTime(c.decoder.get(), stream, t));
  return AdoptBitmap(
      GetFrameAtTime(Services(), c.sourcePath, nullptr, stream, t, decoderTempFolder, c.RecordedPicture()));
}

BitmapRef CQorProjManager::GetClipSourceFrameByPath(int track, ProjectRecord* project, int clip, int64_t sourceTime) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips || clip < 0 || clip >= static_cast<int>(clips->size())) return nullptr;
  const ClipRecord& c = (*clips)[static_cast<size_t>(clip)];
  const int stream = c.StreamIndex();
  if (stream < 0) return nullptr;
  const int64_t t = c.ownFormat ? sourceTime : ClampToLastFrame(c, sourceTime);
  return AdoptBitmap(
      GetFrameAtTime(Services(), c.sourcePath, c.decoder.get(), stream, t, decoderTempFolder, c.RecordedPicture()));
}

BitmapRef CQorProjManager::GetCurrentClipSourceFrame(int64_t sourceTime) {
  return GetClipSourceFrame(currentTrack, GetCurrentProject(), currentClip, sourceTime);
}

BitmapRef CQorProjManager::GetCurrentClipSourceFrameByPath(int64_t sourceTime) {
  return GetClipSourceFrameByPath(currentTrack, GetCurrentProject(), currentClip, sourceTime);
}

void CQorProjManager::ExtractClipFrameByTool(const CString& imagePath, int track, ProjectRecord* project, int clip,
                                             int64_t sourceTime) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips || clip < 0 || clip >= static_cast<int>(clips->size())) return;
  const ClipRecord& c = (*clips)[static_cast<size_t>(clip)];
  const int64_t t = c.ownFormat ? sourceTime : ClampToLastFrame(c, sourceTime);
  Services()->ExtractFrameByTool(frameToolFolder, c.sourcePath, decoderTempFolder, imagePath, t);
}

void CQorProjManager::ExtractTrackFrameByTool(const CString& imagePath, int projectIndex, int track, int clip,
                                              int64_t sourceTime) {
  if (projectIndex < 0 || projectIndex >= projectList.projectCount()) return;
  ExtractClipFrameByTool(imagePath, track, &projectList.projects[static_cast<size_t>(projectIndex)], clip, sourceTime);
}

int CQorProjManager::ExtractFrameAtTimeByTool(const CString& imagePath, int track, ProjectRecord* project, int64_t t) {
  std::vector<ClipRecord>* clips = ClipsOf(project, track);
  if (!clips) return -1;
  for (size_t k = 0; k < clips->size(); ++k) {
    const ClipRecord& c = (*clips)[k];
    if (!Covers(c, t)) continue;  // a covering clip has a positive timeline length
    const int64_t sourceTime = c.inPoint + (t - c.start) * c.sourceLength / c.timelineLength;
    ExtractClipFrameByTool(imagePath, track, project, static_cast<int>(k), sourceTime);
    return static_cast<int>(k);
  }
  return -1;
}

int CQorProjManager::ExtractFrameImageAtTime(const CString& imagePath, int track, ProjectRecord* project, int64_t t,
                                             int* width, int* height) {
  const int index = ExtractFrameAtTimeByTool(imagePath, track, project, t);
  if (index >= 0) {
    BitmapRef image = AdoptBitmap(Services()->LoadImageFile(imagePath));
    int w = 0, h = 0;
    if (image && Services()->GetImageSize(image.get(), &w, &h)) {
      if (width) *width = w;
      if (height) *height = h;
    }
  }
  return index;
}
