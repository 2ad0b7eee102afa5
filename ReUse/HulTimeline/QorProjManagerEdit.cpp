// Timeline clip editing: range copies, moves and copies of whole clips, splits, stretching image
// clips and deleting the item under the cursor, each keeping the later clips of the track in order
// and spacing; the project duration; copies of clips that own their decoder and blocks; first
// frames and thumbnails; and two questions about the clips at a time.
#include <algorithm>
#include <cstring>

#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

// a * b / c with a 128-bit product, truncated toward zero; 0 when c is 0.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return 0;
  const __int128 q = static_cast<__int128>(a) * b / c;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(q);
}

// The shortest span an image clip keeps on the timeline.
constexpr int64_t kMinImageClipLength = 1000;

}  // namespace

ClipDecoderRef CQorProjManager::OpenClipDecoder(const ClipRecord& clip) {
  if (clip.ownFormat) return Services()->CreateRecordingDecoder(clip.sourcePath, decoderTempFolder);
  return Services()->CreateMediaReader(clip.sourcePath, clip.RecordedPicture());
}

void CQorProjManager::DuplicateClipData(const ClipRecord* source, ClipRecord* copy) {
  if (!source || !copy) return;
  std::memset(copy->sourcePath, 0, sizeof copy->sourcePath);
  copy->SetSourcePath(source->sourcePath);
  copy->decoder.reset();
  // The copy decodes on its own: a decoder reads its file sequentially for one clip at a time.
  if (source->decoder) copy->decoder = OpenClipDecoder(*source);
  if (source->mediaKind == kMediaImage) {
    // A picture of its own when one can be made; otherwise the copy shares the source's picture,
    // which is released when its last holder lets it go.
    BitmapRef clone = source->frameImage ? AdoptBitmap(Services()->CloneBitmap(source->frameImage.get())) : nullptr;
    copy->frameImage = clone ? clone : source->frameImage;
    copy->pictureImage.reset();
    copy->cachedFrame.reset();
  }
  // The attached blocks and the stream-info block are the copy's own: they were copied with the
  // record. Pictures that the copy still holds are shared by reference count.
  copy->streamInfo = source->streamInfo;
  copy->videoConfig = source->videoConfig;
  copy->audioSettings = source->audioSettings;
  copy->overlay = source->overlay;
}

void CQorProjManager::RefreshClipThumbnail(ClipRecord* clip) {
  if (!clip || !clip->decoder || clip->streamInfo.empty()) return;
  const int stream = clip->StreamIndex();
  if (stream < 0) return;  // an audio stream has no picture
  BitmapRef frame = AdoptBitmap(GetDecoderFrameAtTime(clip->decoder.get(), stream, clip->inPoint));
  clip->frameImage = frame;
  clip->cachedFrame.reset();
  if (frame) clip->thumbnail = AdoptBitmap(Services()->MakeThumbnail(frame.get(), 60, 60));
}

// The range is measured on the source clip's own span of the timeline, whatever the destination:
// the copy holds the material that the range covered there. A range outside the clip is cut to it.
ClipRecord* CQorProjManager::InsertClipSegment(int srcTrack, int srcClip, int64_t rangeStart, int64_t rangeEnd,
                                               int dstTrack, int dstIndex) {
  const ClipRecord* source = GetClip(srcTrack, srcClip);
  std::vector<ClipRecord>* dst = ClipsOf(nullptr, dstTrack);
  if (!source || !dst) return nullptr;
  const ClipRecord t = *source;
  if (t.timelineLength <= 0) return nullptr;  // no span to take a range from
  const int64_t from = std::max(rangeStart, t.start);
  const int64_t to = std::min(rangeEnd, t.start + t.timelineLength);
  const int64_t length = to - from;
  if (length <= 0) return nullptr;
  if (!dst->empty() && (dstIndex < 0 || dstIndex >= static_cast<int>(dst->size()))) return nullptr;
  if (dst->empty()) dstIndex = 0;

  ClipRecord n = t;
  n.start = dst->empty() ? 0 : (*dst)[static_cast<size_t>(dstIndex)].start;
  DuplicateClipData(&t, &n);
  n.timelineLength = length;
  n.inPoint = t.inPoint + MulDiv(from - t.start, t.sourceLength, t.timelineLength);
  n.sourceLength = MulDiv(length, t.sourceLength, t.timelineLength);
  auto it = dst->insert(dst->begin() + dstIndex, std::move(n));
  for (auto later = it + 1; later != dst->end(); ++later) later->start += length;
  return &*it;
}

ClipRecord* CQorProjManager::MoveClip(int srcTrack, int srcClip, int dstTrack, int dstIndex, int copy) {
  std::vector<ClipRecord>* src = ClipsOf(nullptr, srcTrack);
  std::vector<ClipRecord>* dst = ClipsOf(nullptr, dstTrack);
  if (!src || !dst || srcClip < 0 || srcClip >= static_cast<int>(src->size())) return nullptr;
  const bool removing = !copy;
  const int dstCount = static_cast<int>(dst->size()) - (removing && src == dst ? 1 : 0);
  if (dstIndex < 0 || dstIndex > dstCount) return nullptr;

  ClipRecord n;
  if (copy) {
    const ClipRecord& t = (*src)[static_cast<size_t>(srcClip)];
    n = t;
    DuplicateClipData(&t, &n);
  } else {
    // The clip leaves its track, which stays gapless from the removed clip on; the moved clip keeps
    // its blocks and decoder.
    n = std::move((*src)[static_cast<size_t>(srcClip)]);
    int64_t r = n.start;
    src->erase(src->begin() + srcClip);
    for (size_t k = static_cast<size_t>(srcClip); k < src->size(); ++k) {
      (*src)[k].start = r;
      r += (*src)[k].timelineLength;
    }
  }
  if (dstIndex > 0 && !dst->empty()) {
    const ClipRecord& before = (*dst)[static_cast<size_t>(dstIndex - 1)];
    n.start = before.start + before.timelineLength;
  } else {
    n.start = 0;
  }
  const int64_t length = n.timelineLength;
  auto it = dst->insert(dst->begin() + dstIndex, std::move(n));
  for (auto later = it + 1; later != dst->end(); ++later) later->start += length;
  return &*it;
}

ClipRecord* CQorProjManager::SplitClip(int project, int track, int* firstIndex, int64_t t) {
  if (project < 0 || project >= projectList.projectCount()) return nullptr;
  std::vector<ClipRecord>* clips = ClipsOf(&projectList.projects[static_cast<size_t>(project)], track);
  if (!clips) return nullptr;
  size_t k = 0;
  while (k < clips->size() && !((*clips)[k].start < t && t < (*clips)[k].start + (*clips)[k].timelineLength)) ++k;
  if (k == clips->size()) return nullptr;  // no clip holds t strictly inside

  ClipRecord& first = (*clips)[k];
  const int64_t oldLength = first.timelineLength;
  const int64_t oldSource = first.sourceLength;
  const int64_t oldEnd = first.start + oldLength;
  first.timelineLength = t - first.start;
  first.sourceLength = static_cast<int64_t>(static_cast<double>(oldSource) * static_cast<double>(first.timelineLength) /
                                            static_cast<double>(oldLength));
  ClipRecord second = first;
  second.inPoint = first.inPoint + first.sourceLength;
  second.sourceLength = oldSource - first.sourceLength;
  second.start = t;
  second.timelineLength = oldEnd - t;
  DuplicateClipData(&first, &second);
  second.cachedFrame.reset();
  // The transition into the next clip stays at the end of the clip: with the second part.
  first.transition.reset();

  if (firstIndex) *firstIndex = static_cast<int>(k);
  auto it = clips->insert(clips->begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(second));
  return &*it;
}

ClipRecord* CQorProjManager::SplitClipAtTime(int track, int* firstIndex, int64_t t) {
  ProjectRecord* project = GetCurrentProject();
  if (projectList.projects.empty() || !project || project->trackCount() <= 0) return nullptr;
  TrackRecord* row = GetTrack(track);
  if (!row || (row->kind != kTrackVideo && row->kind != kTrackAudio)) return nullptr;
  return SplitClip(currentProject, track, firstIndex, t);
}

// The clip's new length is never below one second, and the later clips follow its real end, so the
// track keeps its clips end to end. A later clip shorter than a second is lengthened the same way.
int CQorProjManager::SetImageClipEnd(int track, int clip, int64_t newEnd) {
  ClipRecord* edited = GetClip(track, clip);
  if (!edited || edited->mediaKind != kMediaImage) return 0;
  std::vector<ClipRecord>& clips = GetTrack(track)->clips;
  int64_t shift = (newEnd - edited->start) - edited->timelineLength;
  edited->timelineLength += shift;
  for (size_t k = static_cast<size_t>(clip); k < clips.size(); ++k) {
    ClipRecord& c = clips[k];
    if (k > static_cast<size_t>(clip)) c.start += shift;
    if (c.timelineLength < kMinImageClipLength) {
      shift += kMinImageClipLength - c.timelineLength;
      c.timelineLength = kMinImageClipLength;
    }
  }
  return 1;
}

void CQorProjManager::DeleteItemOnCurrentTrack(const CString& listFilePath, const TimelineItemKey& key) {
  DeleteTimelineItem(currentTrack, GetCurrentProject(), &key, projectPath, listFilePath);
  TrackRecord* track = GetCurrentTrack();
  if (track && (track->kind == kTrackVideo || track->kind == kTrackAudio)) {
    UpdateDuration();
    if (GetDuration() == 0) position = 0;
  }
  NotifyPositionChanged();
}

// ---- Duration ----

int64_t CQorProjManager::GetDuration() {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return 0;
  if (project->duration < 0) project->duration = 0;
  return project->duration;
}

int64_t CQorProjManager::GetDisplayDuration() {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return 0;
  if (project->duration < 0) project->duration = 0;
  return project->duration >= kMinDisplayDuration ? project->duration : kMinDisplayDuration;
}

// ---- Clips at a time ----

CString CQorProjManager::GetClipFileNameAtTime(int64_t t) {
  const ClipRecord* clip = FindClipAtTime(0, t);
  if (!clip) return CString();
  const char* path = clip->sourcePath;
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  if (!std::strchr(path, '.')) return CString();
  return CString(name);
}

CString CQorProjManager::GetClipPath(int track, int clip) {
  if (GetClipCount(0) <= 0) return CString();
  const ClipRecord* c = GetClip(track, clip);
  return c ? CString(c->sourcePath) : CString();
}
