// The project manager's members, the editing state, the notification list and the release of the
// project data.
#include "ReUse/HulTimeline/QorProjManager.h"

#include <cmath>
#include <cstring>

#include "ReUse/HulTimeline/ModelFile.h"

namespace {

NullModelServices g_nullServices;

}  // namespace

CQorProjManager::CQorProjManager() : services_(&g_nullServices), sender_(GetDefaultMessageSender()) {
  InitMembers();
  // The callout-shape table and the transition table, as the start-up loader fills them.
  for (CStringArray& column : tableAColumns) tableA.Add(&column);
  for (CStringArray& column : tableBColumns) tableB.Add(&column);
  undoDepth = 10;
}

// The owner clears the project before it destroys the manager; whatever is left is released with
// the members.
CQorProjManager::~CQorProjManager() = default;

void CQorProjManager::SetServices(IModelServices* services) { services_ = services ? services : &g_nullServices; }

void CQorProjManager::InitMembers() {
  committedProject = -1;
  committedTrack = -1;
  committedPosition = -1;
  positionFrame.reset();
  firstActiveCallout = lastActiveCallout = -1;
  firstActiveCaption = lastActiveCaption = -1;
  currentMarker = -1;
  selectionIndicesA[0] = selectionIndicesA[1] = -1;
  for (int& i : selectionIndicesB) i = -1;
  playStateFlags[0] = 0;
  playStateFlags[1] = 1;
  playStateFlags[2] = 1;
  currentEffectList = -1;
  stoppedFlag = 1;
  position = 0;
  currentProject = 0;
  currentTrack = 0;
  defaultOutputWidth = 640;
  defaultOutputHeight = 360;
  projectList.projects.clear();
}

ProjectRecord* CQorProjManager::GetCurrentProject() {
  if (currentProject < 0 || currentProject >= projectList.projectCount()) return nullptr;
  return &projectList.projects[static_cast<size_t>(currentProject)];
}

TrackRecord* CQorProjManager::GetTrack(int i) {
  ProjectRecord* project = GetCurrentProject();
  if (!project || i < 0 || i >= project->trackCount()) return nullptr;
  return &project->tracks[static_cast<size_t>(i)];
}

TrackRecord* CQorProjManager::GetCurrentTrack() { return GetTrack(currentTrack); }

// ---- Notification list ----

int CQorProjManager::AddNotifyWindow(HWND window) { return static_cast<int>(notifyWindows.Add(window)); }

int CQorProjManager::RemoveNotifyWindow(HWND window) {
  for (INT_PTR i = notifyWindows.GetSize() - 1; i >= 0; --i) {
    if (notifyWindows[i] == window) notifyWindows.RemoveAt(i);
  }
  return static_cast<int>(notifyWindows.GetSize());
}

int CQorProjManager::BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The count is read again before every step: a handler that registers a window extends this
  // broadcast, one that removes windows shortens it.
  for (INT_PTR i = 0; i < notifyWindows.GetSize(); ++i) {
    HWND window = notifyWindows[i];
    if (sender_) sender_(window, msg, wParam, lParam);
  }
  return static_cast<int>(notifyWindows.GetSize());
}

int CQorProjManager::NotifyTimelineRedraw() { return BroadcastMessage(UM_TIMELINE_REDRAW, 0, 0); }
int CQorProjManager::SendPositionChanged() { return BroadcastMessage(UM_POSITION_CHANGED, 0, 0); }
int CQorProjManager::SendTrackChanged() { return BroadcastMessage(UM_TRACK_CHANGED, 0, 0); }
int CQorProjManager::NotifyAddToMediaLibrary() { return BroadcastMessage(UM_ADD_TO_MEDIA_LIBRARY, 0, 0); }
int CQorProjManager::NotifyItemSelected(int kind) {
  return BroadcastMessage(UM_TIMELINE_ITEM_SELECTED, static_cast<WPARAM>(kind), 0);
}

void CQorProjManager::NotifyTrackChanged() {
  currentEffectList = GetCurrentTrackEffectList();
  SendTrackChanged();
}

int CQorProjManager::NotifyPositionChanged() {
  const bool unchanged = currentProject != committedProject && currentTrack == committedTrack &&
                         std::fabs(static_cast<double>(position - committedPosition)) <= 0.00001;
  if (!unchanged) {
    positionFrame.reset();
    committedProject = currentProject;
    committedTrack = currentTrack;
    committedPosition = position;
  }
  return SendPositionChanged();
}

void CQorProjManager::AddMarker() {
  MarkerRecord marker;
  marker.name.Format("Marker%d", static_cast<int>(markerList.GetSize()) + 1);
  int index = InsertMarkerRecord(markerListPath, &markerList, position, marker);
  SaveMarkerRecords(markerListPath, markerList);
  currentMarker = index;
  BroadcastMessage(UM_MARKER_ADDED, static_cast<WPARAM>(index), 0);
}

// ---- Release of the project data ----

void CQorProjManager::EmptyItemLists() {
  handleList.RemoveAll();
  calloutList.RemoveAll();
  markerList.RemoveAll();
  cursorList.RemoveAll();
  transitionList.RemoveAll();
  clipBinItems.clear();
  captionList.RemoveAll();
  secondCaptionList.RemoveAll();
  timeList.RemoveAll();
  surveyList.RemoveAll();
}

void CQorProjManager::ClearProject() {
  redoSnapshots.clear();
  for (auto& snapshot : undoSnapshots) FreeProjectList(snapshot.get(), 0);
  undoSnapshots.clear();
  undoBase.reset();
  FreeProjectList(&projectList, 1);
  effectLists.RemoveAll();
  EmptyItemLists();
  lastPlacedClip = LastPlacedClip();
  positionFrame.reset();
}

// Clips release their images, blocks and decoders with their arrays. A decoder shared with other
// clips (or with an undo snapshot) stays open until its last holder lets it go, so releasing a
// snapshot never closes the decoders of the live project.
void CQorProjManager::FreeProjectList(ProjectList* list, int releaseAll) {
  if (!list) return;
  list->projects.clear();
  if (releaseAll == 1) {
    for (EffectList& effects : effectLists) effects.entries.clear();
  }
}

// Frees the project, track and clip arrays and the entries of every effect list. A caller that still
// needs a clip of the old project keeps its own copy of it first (a copy holds the same images and
// decoder).
void CQorProjManager::FreeProjectListArrays(ProjectList* list) {
  if (list) list->projects.clear();
  for (EffectList& effects : effectLists) effects.entries.clear();
}

void CQorProjManager::ClearProjectKeepClipData() {
  redoSnapshots.clear();
  for (auto& snapshot : undoSnapshots) FreeProjectList(snapshot.get(), 0);
  undoSnapshots.clear();
  undoBase.reset();
  FreeProjectListArrays(&projectList);
  effectLists.RemoveAll();
  EmptyItemLists();
  lastPlacedClip = LastPlacedClip();
  positionFrame.reset();
}

// ---- Start-up tables ----

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

CString TrimBlanks(const char* begin, const char* end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  CString s;
  s.Append(begin, static_cast<int>(end - begin));
  return s;
}

// Reads a tab-separated table file into the column arrays of `columns`: every column is emptied,
// then each line that is not empty and does not begin with "//" gives one field to every column
// (an empty text where the line has fewer fields, so the columns stay aligned).
void ReadTabTable(const CString& path, CPtrArray* columns) {
  for (INT_PTR k = 0; k < columns->GetSize(); ++k) static_cast<CStringArray*>(columns->GetAt(k))->RemoveAll();
  std::vector<uint8_t> bytes;
  if (!modelfile::ReadWholeFile(path, &bytes)) return;
  const char* text = reinterpret_cast<const char*>(bytes.data());
  const char* end = text + bytes.size();
  const char* line = text;
  while (line < end) {
    const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (!eol) eol = end;
    CString trimmed = TrimBlanks(line, eol);
    line = eol + 1;
    if (trimmed.IsEmpty() || trimmed.Left(2) == "//") continue;
    const char* p = trimmed.GetString();
    const char* pend = p + trimmed.GetLength();
    for (INT_PTR k = 0; k < columns->GetSize(); ++k) {
      const char* tab = p ? static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(pend - p))) : nullptr;
      const char* fieldEnd = tab ? tab : pend;
      CString field = p ? TrimBlanks(p, fieldEnd) : CString();
      static_cast<CStringArray*>(columns->GetAt(k))->Add(field);
      p = tab ? tab + 1 : nullptr;
    }
  }
}

}  // namespace

void CQorProjManager::LoadTableA(const CString& path) { ReadTabTable(path, &tableA); }
void CQorProjManager::LoadTableB(const CString& path) { ReadTabTable(path, &tableB); }
