// The main window's command switch, its main-menu button with the recent projects, and the
// task-page steps.
#include <algorithm>
#include <iterator>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "Montaro/Shell/QorEditorDlg.h"

namespace {

// Commands of the full menu set that do nothing here.
bool IsInertCommand(UINT id) {
  static const UINT kInert[] = {
      32779, 32783, 32785, 32815, 32816, 32823, 32824, 32825, 32826, 32830, 32871, 32874, 32879, 32880, 32881, 32882,
      32883, 32884, 32885, 32886, 32917, 32918, 32919, 32920, 32926, 32927, 32928, 32946, 32947, 32948, 32949, 32957,
      32961, 32966, 32967, 32968, 32969, 32973, 32974, 32975, 32976, 32977, 32993, 32994, 32996, 33000, 33001, 33008,
      33010, 33011, 33012, 33013, 33014, 33015, 33017, 33018, 33020, 33021, 33025, 33026, 33027, 33028, 33029, 33030,
      33031, 33032, 33033, 33034, 33036, 33037, 33038, 33040, 33041, 33043, 33044, 33045, 33046, 33047, 33049, 33050,
      33052, 33057, 33059, 33060, 33061, 33062, 33063, 33064, 33065, 33066, 33067, 33068};
  return id == ID_RECENT_PROJECTS || std::find(std::begin(kInert), std::end(kInert), id) != std::end(kInert);
}

}  // namespace

// The File and Edit menus.
bool CQorEditorDlg::ProjectCommand(UINT id) {
  switch (id) {
    case ID_NEW_PROJECT: OnNewProject(); return true;
    case ID_OPEN_PROJECT: OnOpenProject(); return true;
    case ID_SAVE_PROJECT: OnSaveProject(); return true;
    case ID_SAVE_PROJECT_AS: OnSaveProjectAs(); return true;
    case ID_EXPORT_COMPRESSED_PROJECT: OnExportCompressedProject(); return true;
    case ID_PRODUCE_AND_SHARE: OnProduceAndShare(); return true;
    case ID_EXPORT_AUDIO: OnExportAudio(); return true;
    case ID_EXPORT_FRAME: OnExportFrame(); return true;
    case ID_IMPORT_MEDIAS: OnImportMedias(); return true;
    case ID_EXIT: OnExit(); return true;
    case ID_UNDO: OnUndo(); return true;
    case ID_REDO: OnRedo(); return true;
    case ID_PASTE: OnPaste(); return true;
    case ID_REMOVE_FROM_TIMELINE: OnRemoveFromTimeline(); return true;
    case ID_REMOVE_FROM_CLIPBOX: OnRemoveFromClipbox(); return true;
    case ID_SPLIT: OnSplit(); return true;
    case ID_CROP: OnCrop(); return true;
    case ID_ADD_TO_MEDIA_LIBRARY: OnAddToMediaLibrary(); return true;
    case ID_PROJECT_INFO: OnProjectInfo(); return true;
    case ID_VIDEO_DIMENSION: OnVideoDimension(); return true;
    default: return false;
  }
}

// The commands of the media library, zoom and marker pages: each shows its page first.
bool CQorEditorDlg::TaskPageCommand(UINT id) {
  switch (id) {
    case ID_MEDIALIB_NEW_FOLDER:
      ShowMediaLibraryPage();
      m_children->MediaLibNewFolder();
      return true;
    case ID_MEDIALIB_EXPORT:
      ShowMediaLibraryPage();
      m_children->MediaLibExport();
      return true;
    case ID_MEDIALIB_IMPORT_COMPRESSED:
      ShowMediaLibraryPage();
      m_children->MediaLibImportCompressed();
      return true;
    case ID_MEDIALIB_GET_ONLINE:
      ShowMediaLibraryPage();
      m_children->MediaLibGetOnlineMedias();
      return true;
    case ID_REMOVE_ALL_ZOOM:
      ShowZoomPage();
      m_children->ZoomRemoveAll();
      return true;
    case ID_ZOOM_APPLY_TO_CLIP:
      ShowZoomPage();
      m_children->ZoomApplyToClip();
      return true;
    case ID_ZOOM_APPLY_TO_TIMELINE:
      ShowZoomPage();
      m_children->ZoomApplyToTimeline();
      return true;
    case ID_ZOOM_REMOVE_SELECTED: m_children->ZoomRemoveSelected(); return true;
    case ID_ZOOM_ADD: m_children->ZoomAdd(); return true;
    case ID_ZOOM_EDIT: ShowTaskPage(kPageCallouts); return true;
    case ID_ADD_MARKER:
      ShowMarkersPage();
      m_children->MarkersAdd();
      return true;
    case ID_SPLIT_BY_ALL_MARKERS:
      ShowMarkersPage();
      m_children->MarkersSplitAllVideos();
      return true;
    case ID_REMOVE_ALL_MARKERS:
      ShowMarkersPage();
      m_children->MarkersDelAll();
      return true;
    case ID_MARKER_REMOVE_CURRENT:
      ShowMarkersPage();
      m_children->MarkersDel();
      return true;
    case ID_MARKER_RENAME:
      ShowMarkersPage();
      m_children->MarkersProperties();
      return true;
    case ID_MARKER_GOTO_CURRENT:
      ShowMarkersPage();
      m_children->MarkersGoToCurrent();
      return true;
    default: return false;
  }
}

// The View, Play, Tools and Help menus.
bool CQorEditorDlg::ViewCommand(UINT id) {
  switch (id) {
    case ID_VIEW_CLIPBOX: m_children->ShowPage(kPageClipBin, TRUE); return true;
    case ID_VIEW_MEDIA_LIBRARY: ShowMediaLibraryPage(); return true;
    case ID_PLAY_FROM_START: OnPlayFromStart(); return true;
    case ID_PLAY: m_children->PlayWinPressButton(0); return true;
    case ID_STOP: m_children->PlayWinPressButton(1); return true;
    case ID_NEXT: m_children->PlayWinPressButton(2); return true;
    case ID_PREV: m_children->PlayWinPressButton(3); return true;
    case ID_GOTO_START: OnGoToStart(); return true;
    case ID_GOTO_END: OnGoToEnd(); return true;
    case ID_SCRATCH_CALLOUT: ShowTaskPage(kPageStoryboard); return true;
    case ID_TOOLS_ZOOM: ShowTaskPage(kPageCallouts); return true;
    case ID_TOOLS_CURSOR: ShowTaskPage(7); return true;
    case ID_TOOLS_TRANSITION: ShowTaskPage(8); return true;
    case ID_TOOLS_SURVEY: ShowTaskPage(9); return true;
    case 32870: m_children->ShowPage(8, TRUE); return true;  // "Story board": no page of the host
    case ID_HELP_FILE: OnHelpFile(); return true;
    case ID_LEARNING_CENTER: OpenWebPage(WebAddress("learning")); return true;
    case ID_SUPPORT: OpenWebPage(WebAddress("support")); return true;
    case ID_CHECK_UPDATING: OpenWebPage(WebAddress("update")); return true;
    case ID_WEB_HOME: OpenWebPage(WebAddress("home")); return true;
    case ID_COLOR_TEST: m_children->RunColorTest(); return true;
    case ID_LAB: m_children->RunLab(); return true;
    default: return false;
  }
}

#ifdef LUMIVO_PLAYER
// The player's commands come first; the editor's stay in the switch below, although no menu of
// the player issues them.
BOOL CQorEditorDlg::EditorCommand(WPARAM wParam, LPARAM lParam) {
#else
BOOL CQorEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
#endif
  const UINT id = static_cast<UINT>(wParam);
  // Any other command is one of the recent projects of the main menu.
  if (!ProjectCommand(id) && !TaskPageCommand(id) && !ViewCommand(id) && !IsInertCommand(id)) OnRecentProject(id);
  return CDialog::OnCommand(wParam, lParam);
}

#ifndef LUMIVO_PLAYER
void CQorEditorDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  OnCaptionBarClick(&point);
  if (m_rcMenuButton.PtInRect(point)) ShowMainMenu();
  if (m_rcCreateButton.PtInRect(point)) OnProduceAndShare();
  CDialog::OnLButtonDown(nFlags, point);
}
#endif

void CQorEditorDlg::ShowMainMenu() {
  CPoint at(m_rcMenuButton.right, m_rcMenuButton.bottom);
  ClientToScreen(&at);
  m_menuSkin.InstallHook(EditorApp().m_hInstance, TRUE);
  if (m_menuSkin.LoadMenu(IDR_MAIN_MENU)) {
    // "Recent projects" becomes a popup of the projects listed in the recent file; then every item,
    // the recent ones included, is drawn by the skinned menu.
    ReadRecentProjects();
    CMenu recent;
    recent.CreatePopupMenu();
    for (INT_PTR i = 0; i < m_arrRecentProjects.GetSize(); ++i)
      recent.AppendMenu(MF_STRING, m_arrRecentIds[i], m_arrRecentProjects[i]);
    CString text;
    m_menuSkin.GetMenuString(ID_RECENT_PROJECTS, text, MF_BYCOMMAND);
    m_menuSkin.ModifyMenu(ID_RECENT_PROJECTS, MF_BYCOMMAND | MF_POPUP,
                          reinterpret_cast<UINT_PTR>(recent.GetSafeHmenu()), text);
    m_menuSkin.ConvertToOwnerDraw(m_menuSkin.GetSafeHmenu(), FALSE);
    if (HMENU main = ::GetSubMenu(m_menuSkin.GetSafeHmenu(), 0))
      ::TrackPopupMenu(main, 0, at.x, at.y, 0, GetSafeHwnd(), nullptr);
    CSkinMenu::FreeItemRecords(m_menuSkin.GetSafeHmenu());
    // The recent popup now belongs to the loaded menu and goes with it.
    recent.Detach();
    m_menuSkin.DestroyMenu();
  }
  m_menuSkin.RemoveHook();
}

CMenu* CQorEditorDlg::FindSubMenuById(CMenu* pMenu, UINT id) {
  if (!pMenu) return nullptr;
  const int count = static_cast<int>(pMenu->GetMenuItemCount());
  for (int i = 0; i < count; ++i) {
    if (pMenu->GetMenuItemID(i) == id) return pMenu->GetSubMenu(i);
  }
  return nullptr;
}

void CQorEditorDlg::ShowMediaLibraryPage() {
  if (m_children->CurrentPage() != kPageMediaLibrary) m_children->ShowPage(kPageMediaLibrary, TRUE);
}

void CQorEditorDlg::ShowMarkersPage() {
  if (m_children->CurrentPage() != kPageMarkers) m_children->ShowPage(kPageMarkers, TRUE);
}

void CQorEditorDlg::ShowZoomPage() {
  if (m_children->CurrentPage() != kPageZoom) m_children->ShowPage(kPageZoom, TRUE);
}

void CQorEditorDlg::ShowTaskPage(int page) {
  if (m_children->CurrentPage() != page) m_children->ShowPage(page, TRUE);
}

void CQorEditorDlg::OnImportMedias() {
  const int page = m_children->CurrentPage();
  if (page == kPageClipBin) {
    m_children->ClipBinImportMedia();
  } else if (page == kPageMediaLibrary) {
    m_children->MediaLibImportMedias();
  } else {
    m_children->ShowPage(kPageClipBin, TRUE);
    m_children->ClipBinImportMedia();
  }
}

void CQorEditorDlg::OnUndo() { m_projManager.Undo(); }

void CQorEditorDlg::OnRedo() { m_projManager.Redo(); }

void CQorEditorDlg::OnPaste() { m_projManager.PushUndo(); }

void CQorEditorDlg::OnRemoveFromTimeline() {
  m_children->TimelineRemoveFromTimeline();
  m_projManager.PushUndo();
}

void CQorEditorDlg::OnRemoveFromClipbox() {
  if (m_children->CurrentPage() == kPageClipBin) m_children->ClipBinDeleteSelectedItem();
}

void CQorEditorDlg::OnSplit() {
  m_children->TimelineSplit(0);
  m_projManager.PushUndo();
}

void CQorEditorDlg::OnCrop() { m_children->TimelineCrop(); }

void CQorEditorDlg::OnAddToMediaLibrary() {
  if (m_children->CurrentPage() == kPageClipBin) m_children->ClipBinAddToMediaLibrary();
}

void CQorEditorDlg::OnPlayFromStart() {
  if (m_projManager.position == 0) return;
  m_projManager.position = 0;
  m_projManager.NotifyPositionChanged();
  m_children->PlayWinPressButton(0);
}

void CQorEditorDlg::OnGoToStart() {
  if (m_projManager.position == 0) return;
  m_projManager.position = 0;
  m_projManager.NotifyPositionChanged();
}

void CQorEditorDlg::OnGoToEnd() {
  ProjectRecord* project = m_projManager.GetCurrentProject();
  if (!project || project->duration == m_projManager.position) return;
  m_projManager.position = project->duration;
  m_projManager.NotifyPositionChanged();
}

void CQorEditorDlg::OnHelpFile() { EditorApp().OpenHelpPage(this); }
