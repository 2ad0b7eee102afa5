// The project file: the record tree written depth first, each clip followed by the blocks it
// carries; and the load that rebuilds the arrays, the shared clip decoders, the first frames and the
// total source length.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "ReUse/HulTimeline/ModelFile.h"
#include "ReUse/HulTimeline/QorProjManager.h"

using modelfile::ByteReader;
using modelfile::ByteWriter;

namespace {

void WriteClip(const ClipRecord& clip, ByteWriter* out) {
  EncodeClipRecord(clip, out->Grow(ClipRecordLayout::kSize));
  if (clip.transition) EncodeTransitionRecord(*clip.transition, out->Grow(TransitionRecordLayout::kSize));
  if (clip.overlay) EncodeClipOverlaySettings(*clip.overlay, out->Grow(ClipOverlaySettingsLayout::kSize));
  if (clip.videoConfig) EncodeClipVideoConfig(*clip.videoConfig, out->Grow(ClipVideoConfigLayout::kSize));
  if (clip.audioSettings) EncodeClipAudioSettings(*clip.audioSettings, out->Grow(ClipAudioSettingsLayout::kSize));
  out->PutBytes(clip.streamInfo.data(), clip.streamInfo.size());
}

// Clip times beyond this (about 34 years in ms) are damage: the timeline adds starts and lengths of
// many clips, and such sums must stay far inside 64 bits.
constexpr int64_t kMaxClipTime = int64_t(1) << 40;

bool TimesInRange(const ClipRecord& clip) {
  for (int64_t t : {clip.start, clip.inPoint, clip.sourceLength, clip.timelineLength})
    if (t < 0 || t > kMaxClipTime) return false;
  return true;
}

// Reads one stored clip and the blocks it carries; false, with nothing consumed that matters, when
// the file ends inside them or the clip's times cannot be a clip's.
bool ReadClip(ByteReader* in, ClipRecord* clip) {
  const uint8_t* b = in->Take(ClipRecordLayout::kSize);
  if (!b) return false;
  ClipBlockFlags flags = DecodeClipRecord(b, clip);
  if (!TimesInRange(*clip)) return false;
  if (flags.transition) {
    if (!(b = in->Take(TransitionRecordLayout::kSize))) return false;
    clip->transition.emplace(DecodeTransitionRecord(b));
  }
  if (flags.overlay) {
    if (!(b = in->Take(ClipOverlaySettingsLayout::kSize))) return false;
    clip->overlay.emplace(DecodeClipOverlaySettings(b));
  }
  if (flags.videoConfig) {
    if (!(b = in->Take(ClipVideoConfigLayout::kSize))) return false;
    clip->videoConfig.emplace(DecodeClipVideoConfig(b));
  }
  if (flags.audioSettings) {
    if (!(b = in->Take(ClipAudioSettingsLayout::kSize))) return false;
    clip->audioSettings.emplace(DecodeClipAudioSettings(b));
  }
  if (flags.streamInfoSize > 0) {
    if (!(b = in->Take(static_cast<size_t>(flags.streamInfoSize)))) return false;
    clip->streamInfo.assign(b, b + flags.streamInfoSize);
  }
  return true;
}

// Room for at most as many records as the rest of the file can hold.
size_t BoundedCount(int64_t count, size_t remaining, size_t recordSize) {
  if (count <= 0) return 0;
  return static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(remaining / recordSize)));
}

}  // namespace

int CQorProjManager::WriteProjectFile(const CString& path) {
  // Counts of projects and tracks are stored in one signed byte.
  if (projectList.projects.size() > 127) return 0;
  for (const ProjectRecord& project : projectList.projects) {
    if (project.tracks.size() > 127) return 0;
  }
  std::vector<uint8_t> bytes;
  ByteWriter out(&bytes);
  uint8_t* head = out.Grow(ProjectListLayout::kSize);
  layout::PutI8(head, ProjectListLayout::projectCount, projectList.projectCount());
  for (const ProjectRecord& project : projectList.projects) {
    EncodeProjectRecord(project, out.Grow(ProjectRecordLayout::kSize));
    for (const TrackRecord& track : project.tracks) {
      EncodeTrackRecord(track, out.Grow(TrackRecordLayout::kSize));
      for (const ClipRecord& clip : track.clips) WriteClip(clip, &out);
    }
  }
  return modelfile::WriteFileReplacing(path, bytes.data(), bytes.size()) ? 1 : 0;
}

int CQorProjManager::SaveProject() { return WriteProjectFile(projectPath); }

ClipDecoderRef CQorProjManager::FindDecoderByPath(const TrackRecord* track, const CString& path,
                                                  RecordedPictureSize recorded) {
  if (!track) return nullptr;
  for (const ClipRecord& clip : track->clips) {
    if (strcasecmp(clip.sourcePath, path) == 0 && clip.RecordedPicture() == recorded) return clip.decoder;
  }
  return nullptr;
}

void CQorProjManager::ReadStillPicture(ClipRecord* clip, const CString& path) {
  clip->frameImage = AdoptBitmap(services_->LoadImageFile(path));
  if (clip->frameImage) clip->thumbnail = AdoptBitmap(services_->MakeThumbnail(clip->frameImage.get(), 60, 60));
  clip->pictureImage = clip->frameImage;
}

void CQorProjManager::LoadClipRuntime(const TrackRecord& track, ClipRecord* clip) {
  if (track.kind != kTrackVideo && track.kind != kTrackAudio) return;
  // Clips of one track cut from one source share one decoder, when they ask for its pictures alike
  // (a clip of a project saved before pictures were turned asks for them as stored; a clip added
  // since, for them as shown).
  ClipDecoderRef decoder = FindDecoderByPath(&track, clip->sourcePath, clip->RecordedPicture());
  if (!decoder) {
    if (IsOwnRecordingPath(clip->sourcePath)) {
      decoder = services_->CreateRecordingDecoder(clip->sourcePath, decoderTempFolder);
    } else {
      decoder = services_->CreateMediaReader(clip->sourcePath, clip->RecordedPicture());
    }
  }
  clip->decoder = decoder;
  // A still picture plays from its picture, which its stream-less record cannot give through the
  // decoder: the file is read again, as when the picture was added (a picture that is gone stays
  // without one, and plays black).
  if (track.kind == kTrackVideo && clip->mediaKind == kMediaImage) ReadStillPicture(clip, clip->sourcePath);
  if (!decoder) return;
  decoder->Seek(clip->inPoint);
  // The first frame and its thumbnail; only a video stream-info block names a video stream.
  if (track.kind == kTrackVideo && clip->StreamIndex() >= 0) {
    BitmapRef frame = AdoptBitmap(decoder->GetFrame(clip->StreamIndex()));
    if (frame) {
      clip->frameImage = frame;
      clip->thumbnail = AdoptBitmap(services_->MakeThumbnail(frame.get(), 60, 60));
    }
  }
}

namespace {

// What reading the record tree of a project file came to.
struct TreeRead {
  bool head = false;      // the file is long enough to hold the list record
  bool damaged = false;   // a count reached past the end of the file: the read ended there
  bool negative = false;  // a count was negative (read as none)
};

// Reads the record tree from the bytes into *out; `runtime` is given each clip read, with its
// track, before it joins the track. A count that reaches past the end of the file ends the read
// with the records read before it.
template <class Runtime>
TreeRead ReadProjectTree(const std::vector<uint8_t>& bytes, ProjectList* out, Runtime runtime) {
  TreeRead result;
  ByteReader in(bytes);
  const uint8_t* head = in.Take(ProjectListLayout::kSize);
  if (!head) return result;
  result.head = true;
  const int8_t projectCount = layout::GetI8(head, ProjectListLayout::projectCount);
  if (projectCount < 0) result.negative = true;
  out->projects.reserve(BoundedCount(projectCount, in.Remaining(), ProjectRecordLayout::kSize));
  for (int p = 0; p < projectCount && !result.damaged; ++p) {
    const uint8_t* b = in.Take(ProjectRecordLayout::kSize);
    if (!b) {
      result.damaged = true;
      break;
    }
    ProjectRecord& project = out->projects.emplace_back();
    const int8_t trackCount = DecodeProjectRecord(b, &project);
    if (trackCount < 0) result.negative = true;
    project.tracks.reserve(BoundedCount(trackCount, in.Remaining(), TrackRecordLayout::kSize));
    int64_t sourceSum = 0;
    for (int t = 0; t < trackCount && !result.damaged; ++t) {
      if (!(b = in.Take(TrackRecordLayout::kSize))) {
        result.damaged = true;
        break;
      }
      TrackRecord& track = project.tracks.emplace_back();
      const int32_t clipCount = DecodeTrackRecord(b, &track);
      if (clipCount < 0) result.negative = true;
      track.clips.reserve(BoundedCount(clipCount, in.Remaining(), ClipRecordLayout::kSize));
      for (int32_t c = 0; c < clipCount; ++c) {
        ClipRecord clip;
        if (!ReadClip(&in, &clip)) {
          result.damaged = true;
          break;
        }
        runtime(track, &clip);
        if (track.kind == kTrackVideo || track.kind == kTrackAudio) sourceSum += clip.sourceLength;
        track.clips.push_back(std::move(clip));
      }
      if (sourceSum > project.totalSourceLength) project.totalSourceLength = sourceSum;
    }
  }
  return result;
}

}  // namespace

namespace {

// Reads the project file's bytes within the bound of the model's files.
ProjectFileProblem ReadProjectBytes(const CString& path, std::vector<uint8_t>* bytes) {
  switch (modelfile::ReadWholeFileWithin(path, modelfile::kMaxModelFileBytes, bytes)) {
    case modelfile::ReadResult::kRead: return ProjectFileProblem::kNone;
    case modelfile::ReadResult::kTooLarge: return ProjectFileProblem::kTooLarge;
    case modelfile::ReadResult::kUnreadable: break;
  }
  return ProjectFileProblem::kUnreadable;
}

ProjectFileProblem ProblemOf(const TreeRead& read, const ProjectList& tree) {
  if (!read.head) return ProjectFileProblem::kNotProject;
  if (read.damaged || read.negative) return ProjectFileProblem::kDamaged;
  if (tree.projects.empty()) return ProjectFileProblem::kNotProject;
  return ProjectFileProblem::kNone;
}

}  // namespace

int CQorProjManager::LoadProject(const CString& path) {
  std::vector<uint8_t> bytes;
  if (!modelfile::ReadWholeFile(path, &bytes)) return 0;
  // The tree is read into a list of its own; a damaged file gives the records read before the
  // damage.
  ProjectList loaded;
  const TreeRead read = ReadProjectTree(
      bytes, &loaded, [this](const TrackRecord& track, ClipRecord* clip) { LoadClipRuntime(track, clip); });
  if (!read.head) return 0;  // too short to be a project file: nothing changes
  AdoptProject(std::move(loaded));
  return 1;
}

ProjectFileProblem CQorProjManager::ReadWholeProject(const CString& path, ProjectList* loaded) {
  loaded->projects.clear();
  std::vector<uint8_t> bytes;
  if (const ProjectFileProblem problem = ReadProjectBytes(path, &bytes); problem != ProjectFileProblem::kNone)
    return problem;
  ProjectList tree;
  const TreeRead read = ReadProjectTree(
      bytes, &tree, [this](const TrackRecord& track, ClipRecord* clip) { LoadClipRuntime(track, clip); });
  const ProjectFileProblem problem = ProblemOf(read, tree);
  if (problem == ProjectFileProblem::kNone) *loaded = std::move(tree);
  return problem;
}

void CQorProjManager::AdoptProject(ProjectList loaded) {
  projectList = std::move(loaded);
  EmptyItemLists();
  UpdateDuration();
  ResetUndoHistory();
}

ProjectFileProblem CQorProjManager::CheckProjectFile(const CString& path) {
  std::vector<uint8_t> bytes;
  if (const ProjectFileProblem problem = ReadProjectBytes(path, &bytes); problem != ProjectFileProblem::kNone)
    return problem;
  ProjectList tree;
  const TreeRead read = ReadProjectTree(bytes, &tree, [](const TrackRecord&, ClipRecord*) {});
  return ProblemOf(read, tree);
}

void CQorProjManager::SetCompanionPaths() {
  const CString base = projectFolder + "/" + projectName;
  calloutListPath = base + ".cot";
  captionListPath = base + ".cap";
  effectListPath = base + ".spe";
  cursorListPath = base + ".cse";
  surveyDataPath = base + ".sqz";
  markerListPath = base + ".mrk";
  transitionListPath = base + ".tsn";
}

int64_t CQorProjManager::GetTrackEnd(int project, int track) {
  if (project < 0 || project >= projectList.projectCount()) return 0;
  const ProjectRecord& p = projectList.projects[static_cast<size_t>(project)];
  if (track < 0 || track >= p.trackCount()) return 0;
  int64_t end = 0;
  for (const ClipRecord& clip : p.tracks[static_cast<size_t>(track)].clips) end += clip.timelineLength;
  return end;
}

int64_t CQorProjManager::UpdateDuration() {
  ProjectRecord* project = GetCurrentProject();
  if (!project || project->trackCount() <= 0) return 120000;
  int64_t duration = 0;
  for (int t = 0; t < project->trackCount(); ++t) duration = std::max(duration, GetTrackEnd(currentProject, t));
  project->duration = duration;
  return duration > 119999 ? duration : 120000;
}
