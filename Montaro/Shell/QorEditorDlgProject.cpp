// The main window's project files and project commands: where a project lives, new, open, recent,
// save, save as, the export commands and Exit; and the routines that reload and save the project's
// companion lists and remove the empty project folders.
#include <climits>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "Montaro/Skin/ProgressDlg.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"
#include "platform/mfc/Controls.h"

namespace {

const char kProjectFilter[] = "umproj(*.umproj)";

// The companion-list extensions in the order of PanelList.
const char* const kListExtensions[kPanelListCount] = {".cot", ".cap", ".spe", ".cse", ".sqz", ".mrk", ".tsn"};

void CreateFolderIfMissing(const CString& folder) {
  if (!CFileManager::FileExists(folder)) ::CreateDirectory(folder, nullptr);
}

// The recent-project list keeps this many projects.
constexpr int kMaxRecentProjects = 10;

// The path with its ".umproj" extension replaced by ".clx".
CString ClxPathOf(CString projectFile) {
  projectFile.Replace(kProjectFileExtension, ".clx");
  return projectFile;
}

// The project manager's own copy of a companion path.
CString* ManagerListPath(CQorProjManager* manager, int list) {
  CString* paths[kPanelListCount] = {&manager->calloutListPath,   &manager->captionListPath, &manager->effectListPath,
                                     &manager->cursorListPath,    &manager->surveyDataPath,  &manager->markerListPath,
                                     &manager->transitionListPath};
  return paths[list];
}

// The progress window of the audio export: it shows the export's own progress and closes when
// the export has ended, whatever it came to. Below the bar it has a Cancel button (and Escape does
// the same), which stops the export: the window then closes once the export has ended, with
// nothing made.
class CAudioExportProgressDlg : public CProgressDlg {
 public:
  explicit CAudioExportProgressDlg(CAVProducer* producer) : CProgressDlg(nullptr), producer_(producer) {}
  int ShownPercent() const override { return producer_->AudioMixProgress(); }

 protected:
  BOOL OnInitDialog() override {
    CProgressDlg::OnInitDialog();
    AddCancelButton();
    SetTimer(kFollowTimer, 100, nullptr);
    return TRUE;
  }
  void OnCancel() override {
    producer_->StopAudioMix();
    if (m_cancel.GetSafeHwnd()) m_cancel.EnableWindow(FALSE);
  }
  afx_msg void OnTimer(UINT_PTR id) {
    if (id != kFollowTimer) {
      CProgressDlg::OnTimer(id);
      return;
    }
    m_strPercent.Format("%d%%", ShownPercent());
    UpdateData(FALSE);
    Invalidate(FALSE);
    if (!producer_->IsMixingAudio()) {
      KillTimer(kFollowTimer);
      EndDialog(IDOK);
    }
  }
  DECLARE_MESSAGE_MAP()

 private:
  // The window grows at the bottom by a row that holds the button, centred under the bar.
  void AddCancelButton() {
    CRect unit(0, 0, 50, 14), gap(0, 0, 0, 6);
    MapDialogRect(&unit);
    MapDialogRect(&gap);
    CRect window;
    GetWindowRect(&window);
    window.bottom += unit.Height() + gap.Height();
    MoveWindow(&window, FALSE);
    CRect client;
    GetClientRect(&client);
    const CRect button(client.CenterPoint().x - unit.Width() / 2, client.bottom - gap.Height() - unit.Height(),
                       client.CenterPoint().x - unit.Width() / 2 + unit.Width(), client.bottom - gap.Height());
    // The bar and texts are drawn over the whole client area: the button is left out of that.
    ModifyStyle(0, WS_CLIPCHILDREN);
    CString text;
    text.LoadString(IDS_TIP_CANCEL);
    m_cancel.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, button, this, IDCANCEL);
    m_cancel.SetFont(GetFont());
  }

  static constexpr UINT_PTR kFollowTimer = 0x5A;
  CAVProducer* producer_;
  CButton m_cancel;
};

BEGIN_MESSAGE_MAP(CAudioExportProgressDlg, CProgressDlg)
ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace

void CQorEditorDlg::MakeNewProjectPaths() {
  CString untitled;
  untitled.LoadString(IDS_UNTITLED);
  const CString projects = EditorApp().m_strAppPath + "/Proj";
  CreateFolderIfMissing(projects);
#ifdef LUMIVO_PLAYER
  // The player keeps one empty project, named "Untitled".
  m_strProjectName = untitled;
  CreateFolderIfMissing(projects + "/" + m_strProjectName);
#else
  // The project takes a folder of its own, named after the clock to the second: two editors started
  // in the same second, or a folder of that name left by an earlier run, must not share it. Making
  // the folder is the test, so that of two editors trying one name at once only one takes it; a
  // name taken gets the next suffix, and the project is named after its folder. (The names tried
  // end: the project folder holds only so many.) A folder that cannot be made for another reason
  // (a program folder without write access) leaves the project without one, as saving then says.
  // The folder is held from its making on, so that another editor's Exit, which removes the empty
  // project folders, leaves it while it is still empty.
  const CString stamp = untitled + CTime::GetCurrentTime().Format("%Y-%m-%d_%H%M%S");
  m_strMadeProjectFolder.Empty();
  for (int n = 1; n < INT_MAX; ++n) {
    m_strProjectName = stamp;
    if (n > 1) m_strProjectName.AppendFormat("_%d", n);
    const CString folder = projects + "/" + m_strProjectName;
    bool taken = false;
    if (m_projectHold.MakeNew(folder, &taken)) {
      m_strMadeProjectFolder = folder;
      break;
    }
    if (!taken) break;
  }
#endif
  m_projManager.projectName = m_strProjectName;
  m_strProjectFolder = projects + "/" + m_strProjectName;
  m_projManager.projectFolder = m_strProjectFolder;

  m_strProjectFile = m_strProjectFolder + "/" + m_strProjectName + kProjectFileExtension;
  m_projManager.projectPath = m_strProjectFile;
  SetCompanionPaths();
  m_strClxFile = ClxPathOf(m_strProjectFile);

  m_transfer = MediaTransferRecord();
  m_transfer.kind = 4;
}

void CQorEditorDlg::SetCompanionPaths() {
  if (!m_children) return;  // the constructor hands the paths over once the children are there
  const CString base = m_strProjectFolder + "/" + m_projManager.projectName;
  for (int list = 0; list < kPanelListCount; ++list) {
    const CString path = base + kListExtensions[list];
    m_children->SetListPath(static_cast<PanelList>(list), path);
    *ManagerListPath(&m_projManager, list) = path;
  }
}

void CQorEditorDlg::NewProject() {
  // Nothing may read the old project while it goes: the preview stops, and the clip bin's loader
  // ends into the old project's item file.
  m_children->PlayWinStopPlayback();
  m_children->ClipBinFinishLoading();
  m_projManager.ClearProject();
  m_children->ClearClipBin();
  m_projManager.BroadcastMessage(UM_FRAME_EDITOR_REDRAW, 0, 0);
  // The project left behind does not pile up in the project folder when it was never saved. It goes
  // first: a start names its first project twice, and the second takes the first one's name again
  // within the same second, where it would otherwise get a suffix.
  DiscardUnsavedProjectFolder(m_strProjectFolder, m_strProjectFile, m_strClxFile);
  MakeNewProjectPaths();
  // The clip bin keeps its items beside the new project, where opening the project looks for them.
  m_children->SetClipBinItemPath(m_strClxFile);

  ProjectRecord project;
  project.videoInfo.frameRate = 15.0f;
  project.videoInfo.width = 640;
  project.videoInfo.height = 480;
  project.audioInfo.channels = 2;
  project.audioInfo.sampleRate = 44100;
  project.audioInfo.bitsPerSample = 8 * project.audioInfo.channels;
  const struct {
    int8_t kind;
    const char* name;
  } tracks[] = {{kTrackVideo, "Track1"}, {kTrackAudio, "Track2"}, {kTrackText, "Track3"}};
  for (const auto& t : tracks) {
    TrackRecord track;
    track.kind = t.kind;
    track.SetTrackName(t.name);
    project.tracks.push_back(std::move(track));
  }
  m_projManager.projectList.projects.clear();
  m_projManager.projectList.projects.push_back(std::move(project));
  m_projManager.currentProject = 0;
  // Undo can lead back as far as this empty project.
  m_projManager.ResetUndoHistory();

  m_children->TimelineRemoveTrackRows();
  m_children->TimelineRebuildRows();
  if (m_pTimeline && m_pTimeline->GetSafeHwnd()) m_pTimeline->Invalidate(TRUE);
  // Every panel shows the new, empty project.
  for (int list = 0; list < kPanelListCount; ++list) m_children->SetRefreshOnShow(static_cast<PanelList>(list));
}

void CQorEditorDlg::OnNewProject() {
  NewProject();
  if (GetSafeHwnd()) InvalidateRect(&m_rcCaptionBar, TRUE);
}

void CQorEditorDlg::OnOpenProject() {
  CString path;
  // Projects live in folders of their own under the program's project folder: start there.
  const CString projects = EditorApp().m_strAppPath + "/Proj";
  if (!ChooseOpenPath(kProjectFilter, &path, projects)) return;
  OpenProjectFile(path);
}

BOOL CQorEditorDlg::OpenProjectFile(const CString& path) {
  // The project is read into records of its own first, with its companion lists checked whole; a
  // file that cannot be read whole leaves the current project as it is, and the user is told why.
  ProjectList loaded;
  ProjectFileProblem problem = m_projManager.ReadWholeProject(path, &loaded);
  if (problem == ProjectFileProblem::kNone) {
    const CString base = CFileManager::GetFolderFromPath(path) + "/" + CFileManager::GetFileTitleFromPath(path);
    for (int list = 0; list < kPanelListCount && problem == ProjectFileProblem::kNone; ++list) {
      problem = CQorProjManager::CheckCompanionList(base + kListExtensions[list]);
      // A list that is there but cannot be read is as good as cut off.
      if (problem == ProjectFileProblem::kUnreadable) problem = ProjectFileProblem::kDamaged;
    }
  }
  if (problem != ProjectFileProblem::kNone) {
    const UINT reason = problem == ProjectFileProblem::kUnreadable   ? IDS_OPEN_UNREADABLE
                        : problem == ProjectFileProblem::kNotProject ? IDS_OPEN_NOT_PROJECT
                        : problem == ProjectFileProblem::kTooLarge   ? IDS_OPEN_TOO_LARGE
                                                                     : IDS_OPEN_DAMAGED;
    CString format, why, text;
    format.LoadString(IDS_OPEN_FAILED);
    why.LoadString(reason);
    text.Format(format, static_cast<const char*>(why));
    AfxMessageBox(text, MB_OK);
    return FALSE;
  }
  m_children->PlayWinStopPlayback();
  m_children->ClipBinFinishLoading();
  m_projManager.ClearProject();
  m_children->TimelineRemoveTrackRows();
  m_children->TimelineResetEditState();

  const CString oldFolder = m_strProjectFolder, oldFile = m_strProjectFile, oldClx = m_strClxFile;
  m_strProjectFile = path;
  m_projManager.projectPath = path;
  m_strClxFile = ClxPathOf(path);
  m_projManager.AdoptProject(std::move(loaded));
  m_children->TimelineRebuildRows();

  m_projManager.projectName = CFileManager::GetFileTitleFromPath(path);
  m_strProjectFolder = CFileManager::GetFolderFromPath(path);
  m_projManager.projectFolder = m_strProjectFolder;
  m_projectHold.Hold(m_strProjectFolder);
  SetCompanionPaths();

  m_children->SetClipBinItemPath(m_strClxFile);
  m_children->ClipBinLoadItemList();
  if (oldFolder != m_strProjectFolder) DiscardUnsavedProjectFolder(oldFolder, oldFile, oldClx);

  ReloadCallouts();
  m_children->SetRefreshOnShow(kCalloutList);
  ReloadCaptions();
  m_children->SetRefreshOnShow(kCaptionList);
  ReloadEffectLists();
  m_projManager.RefreshTrackEffectLinks();
  m_children->SetRefreshOnShow(kEffectList);
  ReloadCursorEffects();
  m_children->SetRefreshOnShow(kCursorList);
  ReloadSurveys();
  m_children->SetRefreshOnShow(kSurveyList);
  ReloadMarkers();
  m_children->SetRefreshOnShow(kMarkerList);
  ReloadTransitions();
  m_children->SetRefreshOnShow(kTransitionList);

  m_children->TimelineRepaintFromRulerRow();
  if (GetSafeHwnd()) InvalidateRect(&m_rcCaptionBar, TRUE);
  m_projManager.NotifyPositionChanged();
  RememberRecentProject(path);
  return TRUE;
}

void CQorEditorDlg::ReadRecentProjects() {
  m_arrRecentProjects.RemoveAll();
  m_arrRecentIds.RemoveAll();
  CStringArray lines;
  CFileDataManager::ReadTextFileLines(&lines, EditorApp().m_strAppPath + "/Proj/lstprj.dat", "\r\n");
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CString line = lines[i];
    line.Trim();
    if (line.IsEmpty()) continue;
    m_arrRecentIds.Add(kFirstRecentProjectId + static_cast<UINT>(m_arrRecentProjects.GetSize()));
    m_arrRecentProjects.Add(line);
  }
}

void CQorEditorDlg::RememberRecentProject(const CString& path) {
  if (path.IsEmpty()) return;
  const CString file = EditorApp().m_strAppPath + "/Proj/lstprj.dat";
  CStringArray lines;
  CFileDataManager::ReadTextFileLines(&lines, file, "\r\n");
  // The project goes to the top; it appears once, and the list keeps the latest projects only.
  CString text = path + "\r\n";
  int kept = 1;
  for (INT_PTR i = 0; i < lines.GetSize() && kept < kMaxRecentProjects; ++i) {
    CString line = lines[i];
    line.Trim();
    if (line.IsEmpty() || line == path) continue;
    text += line + "\r\n";
    ++kept;
  }
  CreateFolderIfMissing(EditorApp().m_strAppPath + "/Proj");
  ::ReplaceFileContents(file, static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
}

void CQorEditorDlg::OnRecentProject(UINT id) {
  if (m_arrRecentIds.GetSize() == 0) return;
  if (id < m_arrRecentIds[0] || id > m_arrRecentIds[m_arrRecentIds.GetSize() - 1]) return;
  INT_PTR index = -1;
  for (INT_PTR i = 0; i < m_arrRecentIds.GetSize(); ++i)
    if (m_arrRecentIds[i] == id) index = i;
  if (index < 0 || index >= m_arrRecentProjects.GetSize()) return;
  // A recent project opens as any project does.
  OpenProjectFile(m_arrRecentProjects[index]);
}

BOOL CQorEditorDlg::WriteCompanionLists() {
  BOOL written = TRUE;
  // A list is written when it holds items or its file exists (so an emptied list replaces the old
  // file), and only where its panel has a path.
  const auto wanted = [this](PanelList list, bool hasItems) {
    const CString path = m_children->ListPath(list);
    return !path.IsEmpty() && (hasItems || CFileManager::FileExists(path));
  };
  CQorProjManager& m = m_projManager;
  if (wanted(kCalloutList, !m.calloutList.IsEmpty()))
    written &= m.SaveCalloutRecords(m_children->ListPath(kCalloutList), m.calloutList) != 0;
  if (wanted(kCaptionList, !m.captionList.IsEmpty()))
    written &= m.SaveCaptionRecords(m_children->ListPath(kCaptionList), m.captionList) != 0;
  if (wanted(kEffectList, !m.effectLists.IsEmpty()))
    written &= m.SaveEffectLists(m_children->ListPath(kEffectList), &m.effectLists) != 0;
  if (wanted(kCursorList, !m.cursorList.IsEmpty()))
    written &= m.SaveCursorRecords(m_children->ListPath(kCursorList), m_strTempPath, m.cursorList) != 0;
  if (wanted(kSurveyList, !m.surveyList.IsEmpty()))
    written &= m.Services()->SaveSurveyData(m_children->ListPath(kSurveyList), m.surveyList) != 0;
  if (wanted(kMarkerList, !m.markerList.IsEmpty()))
    written &= m.SaveMarkerRecords(m_children->ListPath(kMarkerList), m.markerList) != 0;
  if (wanted(kTransitionList, !m.transitionList.IsEmpty()))
    written &= m.SaveTransitionList(m_children->ListPath(kTransitionList), m.transitionList) != 0;
  return written;
}

void CQorEditorDlg::OnSaveProject() {
  // The project file and every list the user can change: timeline edits of captions, callouts,
  // cursor and survey items change the lists in memory only.
  BOOL written = m_projManager.SaveProject() != 0;
  written &= WriteCompanionLists();
  if (written) RememberRecentProject(m_strProjectFile);
  // A project that could not be written whole is reported as such, not as saved.
  CString text;
  text.LoadString(written ? IDS_SAVED : IDS_SAVE_FAILED);
  AfxMessageBox(text, MB_OK);
}

void CQorEditorDlg::OnSaveProjectAs() {
  CString chosen;
  if (!ChooseSavePath(kProjectFilter, &chosen)) return;
  // The project gets a folder named after the chosen file, beside it.
  CString folder = chosen;
  const int dot = chosen.ReverseFind('.');
  if (dot > chosen.ReverseFind('/')) folder = chosen.Left(dot);
  if (CFileManager::FileExists(folder)) {
    CString question;
    question.LoadString(IDS_FILE_EXISTS);
    if (AfxMessageBox(question, MB_YESNO) == IDNO) return;
  }
  // Made when missing, and held as the project's folder from then on.
  m_projectHold.Hold(folder);
  m_strProjectFile = folder + "/" + CFileManager::GetFileNameFromPath(chosen);
  m_strProjectFolder = folder;
  m_projManager.projectName = CFileManager::GetFileTitleFromPath(chosen);
  m_projManager.projectFolder = folder;
  m_projManager.projectPath = m_strProjectFile;
  BOOL written = m_projManager.SaveProject() != 0;

  CString oldPaths[kPanelListCount];
  for (int list = 0; list < kPanelListCount; ++list)
    oldPaths[list] = m_children->ListPath(static_cast<PanelList>(list));
  SetCompanionPaths();
  for (int list = 0; list < kPanelListCount; ++list) {
    const CString newPath = m_children->ListPath(static_cast<PanelList>(list));
    // A list saved as itself stays as it is.
    if (oldPaths[list] == newPath) continue;
    if (CFileManager::FileExists(oldPaths[list])) ::CopyFile(oldPaths[list], newPath, FALSE);
  }
  // The lists as they stand in memory, over the copies.
  written &= WriteCompanionLists();
  // So do the clip bin's items, which opening the project looks for beside its file.
  const CString clx = ClxPathOf(m_strProjectFile);
  if (clx != m_strClxFile) {
    m_children->ClipBinFinishLoading();
    if (CFileManager::FileExists(m_strClxFile)) ::CopyFile(m_strClxFile, clx, FALSE);
    m_strClxFile = clx;
    m_children->SetClipBinItemPath(clx);
  }
  if (written) {
    RememberRecentProject(m_strProjectFile);
  } else {
    CString text;
    text.LoadString(IDS_SAVE_FAILED);
    AfxMessageBox(text, MB_OK);
  }
  if (GetSafeHwnd()) InvalidateRect(&m_rcCaptionBar, TRUE);
}

void CQorEditorDlg::OnExportCompressedProject() {
  CString path;
  ChooseOpenPath("zpp(*.zpp)", &path);
}

void CQorEditorDlg::OnProjectInfo() { m_children->RunProjectInfo(); }

// The dialog opens with the project's own size, so that Ok without a change keeps it.
void CQorEditorDlg::OnVideoDimension() {
  ProjectRecord* project = m_projManager.GetCurrentProject();
  int width = project ? project->videoInfo.width : 0, height = project ? project->videoInfo.height : 0;
  if (m_children->RunVideoDimension(this, &width, &height) != IDOK) return;
  project = m_projManager.GetCurrentProject();
  if (!project || width <= 0 || height <= 0) return;
  project->videoInfo.width = width;
  project->videoInfo.height = height;
}

void CQorEditorDlg::OnProduceAndShare() {
  m_projManager.position = 0;
  m_projManager.NotifyPositionChanged();
  m_producer.projectManager = &m_projManager;
  m_producer.SetProjectFile(m_strProjectFile);
  m_children->RunOutputWizard(&m_producer);
}

void CQorEditorDlg::OnExportAudio() {
  CString path;
  // The type chosen in the dialog names the format; a new name gets its extension.
  if (!ChooseSavePath("mp3(*.mp3)|wav(*.wav)", &path)) return;
  // The preview stops first: the export takes the project as it stands, and nothing else reports
  // progress while it runs.
  m_children->PlayWinStopPlayback();
  m_producer.toolFolder = m_strAppPath;
  m_producer.tempFolder = m_strTempPath;
  m_producer.projectManager = &m_projManager;
  m_producer.StartAudioMix(0, path, m_strProjectFile);
  RunAudioExportProgress();
  m_producer.OnBeforeAudioMix();
  // The progress closes at the end whatever came of it: a failed export says why.
  if (m_producer.Failed()) AfxMessageBox(m_producer.Failure(), MB_OK | MB_ICONERROR);
}

void CQorEditorDlg::RunAudioExportProgress() {
  CAudioExportProgressDlg progress(&m_producer);
  progress.m_strStatus.LoadString(IDS_DEALING_AUDIO);
  progress.DoModal();
}

BOOL CQorEditorDlg::ConfirmExitAndRelease() {
  CString question;
  question.LoadString(IDS_EXIT_QUESTION);
  if (AfxMessageBox(question, MB_YESNO) == IDNO) return FALSE;
  ReleaseForExit();
  return TRUE;
}

void CQorEditorDlg::ReleaseForExit() {
  m_children->DestroyFrameEditor();
  m_pFrameEditor = nullptr;
  m_children->PlayWinStopPlayback();
  ::Sleep(200);
  m_children->TimelineRemoveTrackRows();
  m_children->DestroyTimeline();
  m_pTimeline = nullptr;
  m_projManager.ClearProject();
}

void CQorEditorDlg::OnExit() {
  if (!ConfirmExitAndRelease()) return;
  RemoveExitLeftovers();
  CDialog::OnCancel();
}

void CQorEditorDlg::RemoveExitLeftovers() {
  // The clip bin's loader ends into the item file before the folders go.
  m_children->ClipBinFinishLoading();
  DiscardUnsavedProjectFolder(m_strProjectFolder, m_strProjectFile, m_strClxFile);
  // The window leaves its project: an empty folder of it goes with the others nobody holds.
  m_projectHold.Release();
  CleanUpProjectFolders();
}

void CQorEditorDlg::EndSession() {
  // The windows went with their loops (the play window stopped its play, a running export or
  // recording stopped with its page); a play that still runs stops here.
  m_projPlayer.Stop();
#ifndef LUMIVO_PLAYER
  m_children->ClipBinFinishLoading();
#endif
  m_projManager.ClearProject();
#ifndef LUMIVO_PLAYER
  RemoveExitLeftovers();
#endif
}

// ---- Companion lists ----

void CQorEditorDlg::ReloadCallouts() {
  m_projManager.calloutList.RemoveAll();
  m_projManager.LoadCalloutRecords(m_children->ListPath(kCalloutList), &m_projManager.calloutList);
}

void CQorEditorDlg::ReloadCaptions() {
  m_projManager.captionList.RemoveAll();
  m_projManager.LoadCaptionRecords(m_children->ListPath(kCaptionList), &m_projManager.captionList, m_strTempPath);
}

void CQorEditorDlg::ReloadEffectLists() {
  m_projManager.effectLists.RemoveAll();
  m_projManager.LoadEffectLists(m_children->ListPath(kEffectList), &m_projManager.effectLists);
}

void CQorEditorDlg::ReloadCursorEffects() {
  m_projManager.cursorList.RemoveAll();
  const CString path = m_children->ListPath(kCursorList);
  if (!path.IsEmpty()) m_projManager.LoadCursorRecords(path, m_strTempPath, &m_projManager.cursorList);
}

void CQorEditorDlg::ReloadSurveys() {
  m_projManager.surveyList.RemoveAll();
  const CString path = m_children->ListPath(kSurveyList);
  if (!path.IsEmpty()) m_projManager.Services()->LoadSurveyData(path, &m_projManager.surveyList, 0);
}

void CQorEditorDlg::ReloadMarkers() {
  m_projManager.markerList.RemoveAll();
  const CString path = m_children->ListPath(kMarkerList);
  if (!path.IsEmpty()) m_projManager.LoadMarkerRecords(path, &m_projManager.markerList);
}

void CQorEditorDlg::ReloadTransitions() {
  m_projManager.transitionList.RemoveAll();
  const CString path = m_children->ListPath(kTransitionList);
  if (!path.IsEmpty()) m_projManager.LoadTransitionList(path, &m_projManager.transitionList);
}

void CQorEditorDlg::SaveEffectList() {
  const CString path = m_children->ListPath(kEffectList);
  if (!path.IsEmpty()) m_projManager.SaveEffectLists(path, &m_projManager.effectLists);
}

void CQorEditorDlg::SaveSurveys() {
  const CString path = m_children->ListPath(kSurveyList);
  if (!path.IsEmpty()) m_projManager.Services()->SaveSurveyData(path, m_projManager.surveyList);
}

void CQorEditorDlg::SaveMarkers() {
  const CString path = m_children->ListPath(kMarkerList);
  if (!path.IsEmpty()) m_projManager.SaveMarkerRecords(path, m_projManager.markerList);
}

void CQorEditorDlg::SaveTransitions() {
  const CString path = m_children->ListPath(kTransitionList);
  if (!path.IsEmpty()) m_projManager.SaveTransitionList(path, m_projManager.transitionList);
}

void CQorEditorDlg::DiscardUnsavedProjectFolder(const CString& folder, const CString& projectFile,
                                                const CString& clxFile) {
  if (folder.IsEmpty() || folder != m_strMadeProjectFolder) return;
  m_strMadeProjectFolder.Empty();
  if (!CFileManager::FileExists(folder) || CFileManager::FileExists(projectFile)) return;
  // The lists the panels and the clip bin keep beside the project file on their own: without the
  // project file nothing opens them again.
  CStringArray own;
  if (!clxFile.IsEmpty()) own.Add(clxFile);
  CString base = projectFile;
  if (base.Right(static_cast<int>(strlen(kProjectFileExtension))) == kProjectFileExtension) {
    base = base.Left(base.GetLength() - static_cast<int>(strlen(kProjectFileExtension)));
    for (const char* extension : kListExtensions) own.Add(base + extension);
  }
  for (INT_PTR i = 0; i < own.GetSize(); ++i)
    if (CFileManager::GetFolderFromPath(own[i]) == folder && CFileManager::FileExists(own[i])) ::DeleteFile(own[i]);
  if (CFileManager::IsFolderEmpty(folder)) CFileManager::DeleteFolder(folder);
}

void CQorEditorDlg::CleanUpProjectFolders() {
  // The folder of another running editor's new project stays while it is still empty: that editor
  // holds it.
  CHeldFolder::RemoveUnheld(EditorApp().m_strAppPath + "/Proj", true);
}
