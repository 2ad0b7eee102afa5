// The items visible at the position that the frame-item editor drags, resizes and rotates on the
// preview (picture-in-picture clips, captions, callouts), and the insertion of survey items and the
// thin item-adding operations.
#include "ReUse/HulTimeline/QorProjManager.h"

namespace {

// Walks items in start order: items that ended before p are passed over, the first that starts
// after p ends the walk, and every item with start <= p < end is visited with its index.
template <class Item, class End, class Visit>
void WalkActive(Item* items, int count, int from, int64_t p, End endOf, Visit visit) {
  for (int i = from; i < count; ++i) {
    Item& item = items[i];
    const int64_t end = endOf(item);
    if (end < p) continue;
    if (item.start > p) break;
    if (item.start <= p && p < end) visit(item, i);
  }
}

}  // namespace

// Calls visit(placement rectangle, rotation) for every item of the kind active at the position,
// and keeps the first and last active caption and callout indices.
template <class Visit>
void CQorProjManager::ForEachActiveItem(int kind, Visit visit) {
  ProjectRecord* project = GetCurrentProject();
  if (!project) return;
  const int64_t p = position;
  for (int t = 0; t < project->trackCount(); ++t) {
    TrackRecord& track = project->tracks[static_cast<size_t>(t)];
    if (track.kind != kind) continue;
    if (kind == kTrackVideo) {
      if (t == 0) continue;  // the first video track is the main picture, not an item
      // A clip is active over the span the timeline shows for it.
      WalkActive(
          track.clips.data(), track.clipCount(), 0, p, [](const ClipRecord& c) { return c.start + c.timelineLength; },
          [&](ClipRecord& c, int) {
            if (c.videoConfig) visit(&c.videoConfig->placement, &c.videoConfig->rotation);
          });
    } else if (kind == kTrackText) {
      firstActiveCaption = lastActiveCaption = -1;
      WalkActive(
          captionList.GetData(), static_cast<int>(captionList.GetSize()), 0, p,
          [](const CaptionRecord& c) { return c.start + c.duration; },
          [&](CaptionRecord& c, int i) {
            visit(&c.position, &c.rotation);
            if (firstActiveCaption == -1) firstActiveCaption = i;
            lastActiveCaption = i;
          });
    }
  }
  if (kind == kTrackCallout) {
    if (!calloutList.IsEmpty() && firstActiveCallout < 0) firstActiveCallout = 0;
    const int from = firstActiveCallout > 0 ? firstActiveCallout : 0;
    WalkActive(
        calloutList.GetData(), static_cast<int>(calloutList.GetSize()), from, p,
        [](const CalloutRecord& c) { return c.start + c.duration; },
        [&](CalloutRecord& c, int i) {
          visit(&c.position, &c.rotation);
          if (firstActiveCallout < 0) firstActiveCallout = i;
          lastActiveCallout = i;
        });
  }
}

void CQorProjManager::CollectActiveItemRects(CArray<StoredRectF*>* out, int kind) {
  if (!out) return;
  ForEachActiveItem(kind, [out](StoredRectF* rect, int32_t*) { out->Add(rect); });
}

void CQorProjManager::CollectActiveItemAngles(CArray<int32_t*>* out, int kind) {
  if (!out) return;
  ForEachActiveItem(kind, [out](StoredRectF*, int32_t* angle) { out->Add(angle); });
}

int CQorProjManager::InsertSurveyRecord(const CString&, CArray<SurveyRecord>* list, int64_t time,
                                        const SurveyRecord* survey) {
  if (!list || !survey) return -1;
  SurveyRecord record = *survey;
  record.start = time;
  const int index = FindInsertIndexByTime(*list, time);
  if (index < 0) return static_cast<int>(list->Add(record));
  list->InsertAt(index, record);
  return index;
}

void CQorProjManager::AddMarkerItem(int64_t time, const CString& listFilePath, const MarkerRecord* marker) {
  if (marker) InsertMarkerRecord(listFilePath, &markerList, time, *marker);
}

void CQorProjManager::AddCaptionItem(int64_t time, const CString& listFilePath, const CaptionRecord* caption) {
  if (caption) InsertCaptionRecord(listFilePath, &captionList, time, caption);
}

void CQorProjManager::AddCursorItem(int64_t time, const CString& listFilePath, const CursorRecord* cursor) {
  if (cursor) InsertCursorRecord(listFilePath, listFilePath, &cursorList, time, cursor);
}

void CQorProjManager::AddSurveyItem(int64_t time, const CString& listFilePath, const SurveyRecord* survey) {
  if (survey) InsertSurveyRecord(listFilePath, &surveyList, time, survey);
}

// Hands the item to an inserter that keeps nothing.
void CQorProjManager::AddListItemStub(int64_t, const CString&, const void*) {}
