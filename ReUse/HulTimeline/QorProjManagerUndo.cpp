// Undo and redo: after each edit that the user can take back, a snapshot of the project's records
// goes on the undo list (at most undoDepth of them); Undo and Redo move snapshots between the two
// lists and put the project back into the state the move leads to.
#include "ReUse/HulTimeline/QorProjManager.h"

// A snapshot holds its own copy of every record and block. Pictures, cached frames and decoders
// are shared with the live clips by reference count: releasing a snapshot never closes a decoder
// that the project still uses, and a picture lives as long as any holder.
void CQorProjManager::CopyProjectList(const ProjectList* source, ProjectList* copy) {
  if (!source || !copy || source == copy) return;
  copy->projects = source->projects;
}

int CQorProjManager::PushUndo() {
  redoSnapshots.clear();
  auto snapshot = std::make_unique<ProjectList>();
  CopyProjectList(&projectList, snapshot.get());
  undoSnapshots.push_back(std::move(snapshot));
  const size_t depth = undoDepth > 0 ? static_cast<size_t>(undoDepth) : 1;
  while (undoSnapshots.size() > depth) {
    // The oldest snapshot becomes the state the history starts from.
    undoBase = std::move(undoSnapshots.front());
    undoSnapshots.erase(undoSnapshots.begin());
  }
  return 1;
}

// The newest snapshot goes to the redo list and the project returns to the state before it: the
// snapshot now last on the undo list, or the state the history started from.
int CQorProjManager::Undo() {
  if (undoSnapshots.empty() || !undoSnapshots.back()) return 0;
  const ProjectList* target =
      undoSnapshots.size() >= 2 ? undoSnapshots[undoSnapshots.size() - 2].get() : undoBase.get();
  if (!target) return 0;  // the state before the first snapshot was never recorded
  redoSnapshots.push_back(std::move(undoSnapshots.back()));
  undoSnapshots.pop_back();
  RestoreSnapshot(*target);
  return 1;
}

int CQorProjManager::Redo() {
  if (redoSnapshots.empty() || !redoSnapshots.back()) return 0;
  undoSnapshots.push_back(std::move(redoSnapshots.back()));
  redoSnapshots.pop_back();
  RestoreSnapshot(*undoSnapshots.back());
  return 1;
}

int CQorProjManager::FreeRedoList() {
  redoSnapshots.clear();
  return 1;
}

void CQorProjManager::ResetUndoHistory() {
  undoSnapshots.clear();
  redoSnapshots.clear();
  undoBase = std::make_unique<ProjectList>();
  CopyProjectList(&projectList, undoBase.get());
}

// The tracks, clips and their settings become a copy of the snapshot (the snapshot stays as it is,
// for the other list); the links to the effect lists and the duration are recomputed and every
// window is told, as after any edit.
void CQorProjManager::RestoreSnapshot(const ProjectList& snapshot) {
  CopyProjectList(&snapshot, &projectList);
  ProjectRecord* project = GetCurrentProject();
  const int trackCount = project ? project->trackCount() : 0;
  const int oldTrack = currentTrack;
  if (currentTrack >= trackCount) currentTrack = trackCount > 0 ? trackCount - 1 : 0;
  RefreshTrackEffectLinks();
  UpdateDuration();
  NotifyTimelineRedraw();
  if (currentTrack != oldTrack) NotifyTrackChanged();
  NotifyPositionChanged();
}
