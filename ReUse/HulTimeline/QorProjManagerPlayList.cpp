// Play lists: per track a chain of PlayTracks for the clips that have not ended before the
// position, and one PlayTrack per non-empty annotation list holding a copy of it.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "ReUse/HulTimeline/QorProjManager.h"
#include "ReUse/HulTimeline/RecordingPlayReader.h"

PlayTrack::~PlayTrack() {
  std::unique_ptr<PlayTrack> rest = std::move(nextClip);
  while (rest) rest = std::move(rest->nextClip);
}

void PlayTrack::SetRecordingData(const RecordingPlayData& data) {
  recordingVideoInfo = data.videoInfo;
  recordingAudioInfo = data.audioInfo;
  dataOffset = data.dataOffset;
  frameOffsets = data.frameOffsets;
  windowPicture = data.windowPicture;
  overlayGraphic = data.overlayGraphic;
  windowSettings = data.windowSettings;
  textOverlay = data.textOverlay;
  settingsBlock84 = data.settingsBlock84;
  cursorTrack = data.cursorTrack;
}

int CQorProjManager::BuildPlayList(PlayList* list) {
  ProjectRecord* project = GetCurrentProject();
  if (!project || !list) return 0;
  if (!(project->videoInfo.frameRate >= 0.0001f)) project->videoInfo.frameRate = 15.0f;  // also not a number
  for (TrackRecord& track : project->tracks) {
    std::unique_ptr<PlayTrack> chain = BuildPlayTrack(&track);
    if (!chain) continue;
    PlayTrack* first = chain.get();
    if (first->start <= position && position < first->start + first->length) first->currentTime = position;
    first->itemCursor = -1;
    first->queueDrained = 0;
    first->decodeDone = 0;
    list->Append(std::move(chain));
  }
  TrackRecord overlay;
  for (int8_t kind : {kTrackCallout, kTrackText, kTrackCursor, kTrackSurvey}) {
    overlay.kind = kind;
    if (std::unique_ptr<PlayTrack> playTrack = BuildOverlayPlayTrack(&overlay)) list->Append(std::move(playTrack));
  }
  return 1;
}

// Each PlayTrack plays the span the timeline shows for its clip (an image clip stretched on the
// timeline plays its whole timeline length); the source span stays in sourceLength.
std::unique_ptr<PlayTrack> CQorProjManager::BuildPlayTrack(TrackRecord* track) {
  if (!track || track->kind == kTrackMarker) return nullptr;
  ProjectRecord* project = GetCurrentProject();
  std::shared_ptr<FrameQueue> queue = track->clips.empty() ? nullptr : std::make_shared<FrameQueue>();
  std::shared_ptr<const EffectList> effects;
  for (const EffectList& list : effectLists) {
    if (track->effectListId[0] && std::strncmp(list.id, track->effectListId, EffectListLayout::kIdSize) == 0) {
      effects = std::make_shared<const EffectList>(list);
      break;
    }
  }
  std::unique_ptr<PlayTrack> head;
  PlayTrack* last = nullptr;
  for (ClipRecord& clip : track->clips) {
    clip.cachedFrame.reset();
    if (clip.start + clip.timelineLength <= position) continue;
    auto p = std::make_unique<PlayTrack>();
    p->frameQueue = queue;
    std::memcpy(p->sourcePath, clip.sourcePath, sizeof p->sourcePath);
    p->clipCopy = std::make_shared<const ClipRecord>(clip);
    p->clipRecord = p->clipCopy.get();
    if (track->kind == kTrackVideo && clip.mediaKind == kMediaVideo) {
      if (project) p->outputVideoInfo = project->videoInfo;
      // The picture stream the clip's information names (a file may keep its sound first).
      const int32_t stream = clip.StreamIndex();
      p->streamSlots[0] = p->streamSlots[2] = stream > 0 && stream <= INT8_MAX ? static_cast<int8_t>(stream) : 0;
      if (IsOwnRecordingPath(clip.sourcePath)) {
        p->recordingFrame = -1;
        if (clip.decoder) {
          if (std::shared_ptr<const RecordingPlayData> data = clip.decoder->GetRecordingPlayData()) {
            p->SetRecordingData(*data);
          }
        } else {
          ReadRecordingIntoPlayTrack(p.get(), decoderTempFolder);
        }
        p->ownFormat = 1;
      }
    } else if (track->kind == kTrackAudio && (clip.mediaKind == kMediaAudio || clip.mediaKind == kMediaVideo)) {
      if (project) p->outputAudioInfo = project->audioInfo;
      p->streamSlots[1] = p->streamSlots[3] = 0;
      if (clip.mediaKind == kMediaVideo) p->streamSlots[3] = 1;
    }
    p->trackKind = track->kind;
    p->start = clip.start;
    p->currentTime = clip.start;
    p->length = clip.timelineLength;
    p->sourceLength = clip.sourceLength;
    p->inPoint = clip.inPoint;
    p->videoConfig = p->clipCopy->videoConfig.get();
    // The engine opens readers of its own for the clips it plays: the clip's decoder stays with the
    // editor, which may read frames through it while the play goes on.
    p->decoder = nullptr;
    p->effectList = effects;
    if (last) {
      p->previousClip = last;
      last->nextClip = std::move(p);
      last = last->nextClip.get();
    } else {
      head = std::move(p);
      last = head.get();
    }
  }
  return head;
}

std::unique_ptr<PlayTrack> CQorProjManager::BuildOverlayPlayTrack(const TrackRecord* track) {
  if (!track || track->kind == kTrackMarker) return nullptr;
  auto holder = std::make_unique<OverlayListHolder>();
  // A copy of the manager's list of the kind; false when there is nothing to play.
  auto copy = [](auto& to, const auto& from) {
    to.Copy(from);
    return !to.IsEmpty();
  };
  bool filled = false;
  switch (track->kind) {
    case kTrackText: filled = copy(holder->captions, captionList); break;
    case kTrackCallout: filled = copy(holder->callouts, calloutList); break;
    case kTrackCursor: filled = copy(holder->cursors, cursorList); break;
    case kTrackSurvey: filled = copy(holder->surveys, surveyList); break;
    default: break;
  }
  if (!filled) return nullptr;
  auto p = std::make_unique<PlayTrack>();
  p->frameQueue = std::make_shared<FrameQueue>();
  p->frameQueue->overlayList = std::move(holder);
  p->trackKind = track->kind;
  p->start = 0;
  p->currentTime = 0;
  return p;
}

void CQorProjManager::ReadRecordingIntoPlayTrack(PlayTrack* playTrack, const CString& folder) {
  if (!playTrack) return;
  RecordingPlayData data;
  if (ReadRecordingPlayData(Services(), playTrack->sourcePath, folder, &data)) playTrack->SetRecordingData(data);
}
