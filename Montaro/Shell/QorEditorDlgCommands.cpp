// The main window's command switch, its main-menu button with the recent projects, and the
// task-page steps.
#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "Montaro/Shell/QorEditorDlg.h"

#ifdef LUMIVO_PLAYER
// The player's commands come first; the editor's stay in the switch below, although no menu of
// the player issues them.
BOOL CQorEditorDlg::EditorCommand(WPARAM wParam, LPARAM lParam) {
#else
BOOL CQorEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
#endif
  switch (static_cast<UINT>(wParam)) {
    case ID_NEW_PROJECT: OnNewProject(); break;
    case ID_OPEN_PROJECT: OnOpenProject(); break;
    case ID_SAVE_PROJECT: OnSaveProject(); break;
    case ID_SAVE_PROJECT_AS: OnSaveProjectAs(); break;
    case ID_EXPORT_COMPRESSED_PROJECT: OnExportCompressedProject(); break;
    case ID_PRODUCE_AND_SHARE: OnProduceAndShare(); break;
    case ID_EXPORT_AUDIO: OnExportAudio(); break;
    case ID_EXPORT_FRAME: OnExportFrame(); break;
    case ID_IMPORT_MEDIAS: OnImportMedias(); break;
    case ID_EXIT: OnExit(); break;
    case ID_MEDIALIB_NEW_FOLDER:
      ShowMediaLibraryPage();
      m_children->MediaLibNewFolder();
      break;
    case ID_MEDIALIB_EXPORT:
      ShowMediaLibraryPage();
      m_children->MediaLibExport();
      break;
    case ID_MEDIALIB_IMPORT_COMPRESSED:
      ShowMediaLibraryPage();
      m_children->MediaLibImportCompressed();
      break;
    case ID_MEDIALIB_GET_ONLINE:
      ShowMediaLibraryPage();
      m_children->MediaLibGetOnlineMedias();
      break;
    case ID_UNDO: OnUndo(); break;
    case ID_REDO: OnRedo(); break;
    case ID_PASTE: OnPaste(); break;
    case ID_REMOVE_FROM_TIMELINE: OnRemoveFromTimeline(); break;
    case ID_REMOVE_FROM_CLIPBOX: OnRemoveFromClipbox(); break;
    case ID_SPLIT: OnSplit(); break;
    case ID_CROP: OnCrop(); break;
    case ID_ADD_TO_MEDIA_LIBRARY: OnAddToMediaLibrary(); break;
    case ID_REMOVE_ALL_ZOOM:
      ShowZoomPage();
      m_children->ZoomRemoveAll();
      break;
    case ID_ADD_MARKER:
      ShowMarkersPage();
      m_children->MarkersAdd();
      break;
    case ID_SPLIT_BY_ALL_MARKERS:
      ShowMarkersPage();
      m_children->MarkersSplitAllVideos();
      break;
    case ID_REMOVE_ALL_MARKERS:
      ShowMarkersPage();
      m_children->MarkersDelAll();
      break;
    case ID_ZOOM_APPLY_TO_CLIP:
      ShowZoomPage();
      m_children->ZoomApplyToClip();
      break;
    case ID_ZOOM_APPLY_TO_TIMELINE:
      ShowZoomPage();
      m_children->ZoomApplyToTimeline();
      break;
    case ID_VIEW_CLIPBOX: m_children->ShowPage(kPageClipBin, TRUE); break;
    case ID_VIEW_MEDIA_LIBRARY: ShowMediaLibraryPage(); break;
    case ID_PROJECT_INFO: OnProjectInfo(); break;
    case ID_VIDEO_DIMENSION: OnVideoDimension(); break;
    case ID_PLAY_FROM_START: OnPlayFromStart(); break;
    case ID_PLAY: m_children->PlayWinPressButton(0); break;
    case ID_STOP: m_children->PlayWinPressButton(1); break;
    case ID_NEXT: m_children->PlayWinPressButton(2); break;
    case ID_PREV: m_children->PlayWinPressButton(3); break;
    case ID_GOTO_START: OnGoToStart(); break;
    case ID_GOTO_END: OnGoToEnd(); break;
    case ID_SCRATCH_CALLOUT: ShowTaskPage(kPageStoryboard); break;
    case ID_TOOLS_ZOOM: ShowTaskPage(kPageCallouts); break;
    case ID_TOOLS_CURSOR: ShowTaskPage(7); break;
    case ID_TOOLS_TRANSITION: ShowTaskPage(8); break;
    case ID_TOOLS_SURVEY: ShowTaskPage(9); break;
    case ID_HELP_FILE: OnHelpFile(); break;
    case ID_LEARNING_CENTER: OpenWebPage(WebAddress("learning")); break;
    case ID_SUPPORT: OpenWebPage(WebAddress("support")); break;
    case ID_CHECK_UPDATING: OpenWebPage(WebAddress("update")); break;
    case ID_WEB_HOME: OpenWebPage(WebAddress("home")); break;
    case ID_ZOOM_REMOVE_SELECTED: m_children->ZoomRemoveSelected(); break;
    case ID_ZOOM_ADD: m_children->ZoomAdd(); break;
    case ID_ZOOM_EDIT: ShowTaskPage(kPageCallouts); break;
    case ID_MARKER_REMOVE_CURRENT:
      ShowMarkersPage();
      m_children->MarkersDel();
      break;
    case ID_MARKER_RENAME:
      ShowMarkersPage();
      m_children->MarkersProperties();
      break;
    case ID_MARKER_GOTO_CURRENT:
      ShowMarkersPage();
      m_children->MarkersGoToCurrent();
      break;
    case ID_COLOR_TEST: m_children->RunColorTest(); break;
    case ID_LAB: m_children->RunLab(); break;
    // Commands of the full menu set that do nothing here.
    case ID_RECENT_PROJECTS:
    case 32779:
    case 32783:
    case 32785:
    case 32815:
    case 32816:
    case 32823:
    case 32824:
    case 32825:
    case 32826:
    case 32830:
    case 32871:
    case 32874:
    case 32879:
    case 32880:
    case 32881:
    case 32882:
    case 32883:
    case 32884:
    case 32885:
    case 32886:
    case 32917:
    case 32918:
    case 32919:
    case 32920:
    case 32926:
    case 32927:
    case 32928:
    case 32946:
    case 32947:
    case 32948:
    case 32949:
    case 32957:
    case 32961:
    case 32966:
    case 32967:
    case 32968:
    case 32969:
    case 32973:
    case 32974:
    case 32975:
    case 32976:
    case 32977:
    case 32993:
    case 32994:
    case 32996:
    case 33000:
    case 33001:
    case 33008:
    case 33010:
    case 33011:
    case 33012:
    case 33013:
    case 33014:
    case 33015:
    case 33017:
    case 33018:
    case 33020:
    case 33021:
    case 33025:
    case 33026:
    case 33027:
    case 33028:
    case 33029:
    case 33030:
    case 33031:
    case 33032:
    case 33033:
    case 33034:
    case 33036:
    case 33037:
    case 33038:
    case 33040:
    case 33041:
    case 33043:
    case 33044:
    case 33045:
    case 33046:
    case 33047:
    case 33049:
    case 33050:
    case 33052:
    case 33057:
    case 33059:
    case 33060:
    case 33061:
    case 33062:
    case 33063:
    case 33064:
    case 33065:
    case 33066:
    case 33067:
    case 33068: break;
    case 32870: m_children->ShowPage(8, TRUE); break;  // "Story board": no page of the host
    default: OnRecentProject(static_cast<UINT>(wParam)); break;
  }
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
