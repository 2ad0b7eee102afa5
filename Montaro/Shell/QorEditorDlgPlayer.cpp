// The main window of the media player (built with LUMIVO_PLAYER): its set-up, the layout of the
// playlist panel and the play window under the caption band, the "Playback" menu and the
// player's commands, opening files into the playlist, answering the playlist's selection and play
// messages, and the exit. Lumivo keeps its Temp and project folders at exit (its own work folder
// in Temp goes with the program, CQorEditorApp::ExitInstance).
#include "Montaro/Shell/QorEditorDlg.h"

#ifdef LUMIVO_PLAYER

#include "Montaro/App/QorEditor.h"
#include "Montaro/Play/PlayWinDlg.h"
#include "Montaro/Shell/DataManDlg.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/MediaManager/MediaKind.h"
#include "ReUse/MediaManager/MediaManager.h"

namespace {

// The file dialog's filter pairs (double-NUL terminated): the video, sound and picture types the
// libraries read.
std::string OpenFilter() {
  const std::string video = kVideoFilePatterns, sound = kSoundFilePatterns, picture = kPictureFilePatterns;
  std::string filter;
  for (const std::string& part :
       {std::string("All Video Files"), video, std::string("All Audio Files"), sound, std::string("All Image Files"),
        picture, std::string("All Media Files"), video + ";" + sound + ";" + picture})
    filter.append(part).push_back('\0');
  filter.push_back('\0');
  return filter;
}

constexpr int kPlaylistWidth = 200;

}  // namespace

CDataManDlg* CQorEditorDlg::Playlist() { return m_children ? m_children->TaskPanelHost() : nullptr; }

CPlayWinDlg* CQorEditorDlg::PlayWin() { return m_children ? m_children->PlayWindow() : nullptr; }

BOOL CQorEditorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CQorEditorApp& app = EditorApp();
  // A window manager names the window by its text (its task bar, its window list). The skin draws
  // the caption itself; the window has no caption of the platform's that would draw the text again.
  SetWindowText(app.m_strProductTitle);

  if (CMenu* sysMenu = GetSystemMenu(FALSE)) {
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      sysMenu->AppendMenu(MF_SEPARATOR);
      sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  if (!app.m_dlgHelpTip.GetSafeHwnd()) app.m_dlgHelpTip.Create(IDD_HELPTIP, this);

  ShowWindow(SW_SHOWMAXIMIZED);
  // The children exist from the first sizing; a window that was not sized gets them here.
  if (!m_bPlayWinTried) LayoutChildren();

  // The FFmpeg libraries are the editor's, in the folder above the player's own.
  LoadMediaLibraries(CFileManager::GetFolderFromPath(app.m_strAppPath));

  // The loader reads nothing in the player; the window waits the moment it takes to end, so that
  // it never outlives the window.
  m_bLoaderDone = false;
  m_bLoaderStarted = true;
  if (AfxBeginThread(&CQorEditorDlg::LoaderThreadProc, this, THREAD_PRIORITY_NORMAL, 0, 0, nullptr)) {
    while (!m_bLoaderDone) ::Sleep(1);
  }

  LoadCaptionButtonImages();
  m_arrTips.RemoveAll();
  CEncryptAppDataManager::ReadLines(m_strAppPath + "/Datas/Tips/maintips.dat", "\r\n", &m_arrTips);

  // The file of the command line is listed now and played when the message loop takes the message
  // posted here: the loop first puts the window on the screen, which on a slow machine can take
  // longer than a short file plays, and a play started here would run out unseen.
  const CString file = app.m_strCmdLineFile;
  if (!file.IsEmpty() && CFileManager::FileExists(file)) {
    OpenMediaFiles(file);
    PostMessage(UM_PLAY_START_FILE);
  }
  return TRUE;
}

LRESULT CQorEditorDlg::OnPlayStartFile(WPARAM, LPARAM) {
  // The file of the command line is the playlist's last entry when the list took it.
  int index = -1;
  if (CDataManDlg* list = Playlist()) {
    for (INT_PTR i = list->m_arrPlayPaths.GetSize() - 1; i >= 0 && index < 0; --i)
      if (list->m_arrPlayPaths[i] == m_strCurrentFile) index = static_cast<int>(i);
  }
  PlayPlaylistEntry(index, m_strCurrentFile);
  return 1;
}

void CQorEditorDlg::PlayPlaylistEntry(int index, const CString& path) {
  CPlayWinDlg* play = PlayWin();
  if (!play) return;
  CDataManDlg* list = Playlist();
  if (Gdiplus::Bitmap* picture = list ? list->PlaylistPicture(index) : nullptr) play->m_pPicture = picture;
  play->PlayFile(path);
}

void CQorEditorDlg::LayoutChildren() {
  CRect client;
  GetClientRect(&client);
  const int L = client.left, T = client.top, R = client.right, B = client.bottom;
  // The tool buttons left to right are 3, 4, 5, 7, 6, 8.
  LayoutCaptionButtons(client);
  m_rcCreateButton.SetRectEmpty();
  m_rcCaptionBar = CRect(L, T, R, T + m_nCaptionBarHeight);
  m_rcHSplitter.SetRectEmpty();

  if (!m_bTaskPanelTried) {
    m_bTaskPanelTried = TRUE;
    m_pTaskPanel = m_children->CreateTaskPanel(this, nullptr);
    if (CDataManDlg* list = Playlist()) list->m_pSharedAudioIcon = m_pAudioIcon;
  }
  m_rcTaskPanel = CRect(L, m_rcCaptionBar.bottom, L + kPlaylistWidth, B);
  if (m_pTaskPanel && m_pTaskPanel->GetSafeHwnd()) m_pTaskPanel->MoveWindow(&m_rcTaskPanel, TRUE);
  m_rcVSplitter = CRect(m_rcTaskPanel.right, m_rcCaptionBar.bottom, m_rcTaskPanel.right + m_nSplitterWidth, B);

  if (!m_bPlayWinTried) {
    m_bPlayWinTried = TRUE;
    m_pPlayWin = m_children->CreatePlayWin(this, nullptr);
  }
  m_rcPlayWin = CRect(m_rcVSplitter.right, m_rcCaptionBar.bottom, R, B);
  if (m_pPlayWin && m_pPlayWin->GetSafeHwnd()) m_pPlayWin->MoveWindow(&m_rcPlayWin, TRUE);
  m_children->SetPlayWinWindowedRect(m_rcPlayWin);

  CRect band(0, 0, client.Width(), m_rcMenuButton.Height() + 20);
  InvalidateRect(&band, TRUE);
}

void CQorEditorDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  OnCaptionBarClick(&point);
  if (m_rcMenuButton.PtInRect(point)) ShowPlayerMenu();
  CDialog::OnLButtonDown(nFlags, point);
}

void CQorEditorDlg::ShowPlayerMenu() {
  CPoint at(m_rcMenuButton.right, m_rcMenuButton.bottom);
  ClientToScreen(&at);
  m_menuSkin.InstallHook(EditorApp().m_hInstance, TRUE);
  if (m_menuSkin.LoadMenu(IDR_PLAYER_MENU)) {
    m_menuSkin.ConvertToOwnerDraw(m_menuSkin.GetSafeHmenu(), FALSE);
    if (HMENU playback = ::GetSubMenu(m_menuSkin.GetSafeHmenu(), 0))
      ::TrackPopupMenu(playback, 0, at.x, at.y, 0, GetSafeHwnd(), nullptr);
    CSkinMenu::FreeItemRecords(m_menuSkin.GetSafeHmenu());
    m_menuSkin.DestroyMenu();
  }
  m_menuSkin.RemoveHook();
}

BOOL CQorEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (static_cast<UINT>(wParam)) {
    case ID_OPEN_FILE: OpenMediaFiles(CString()); return TRUE;
    case ID_PLAY_FROM_START:
      if (m_projManager.position != 0) {
        m_projManager.position = 0;
        m_projManager.NotifyPositionChanged();
      }
      m_children->PlayWinPressButton(0);
      return TRUE;
    case ID_PAUSE: return TRUE;
    case ID_EXIT: OnExitCommand(); return TRUE;
    default: return EditorCommand(wParam, lParam);
  }
}

int CQorEditorDlg::OpenMediaFiles(CString path) {
  CStringArray files;
  int result = 0;
  if (path.IsEmpty()) {
    if (!ChooseOpenPaths(OpenFilter().c_str(), &files)) return 0;
    result = 1;
  } else {
    files.Add(path);
  }
  CDataManDlg* list = Playlist();
  // An entry keeps its picture no larger than the screen, the most the play window shows of it
  // (full screen): a phone's photo of 12 million pixels is kept at a fraction of its size.
  const int maxWidth = ::GetSystemMetrics(SM_CXSCREEN), maxHeight = ::GetSystemMetrics(SM_CYSCREEN);
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    const CString& file = files[i];
    Gdiplus::Bitmap* frame = nullptr;
    Gdiplus::Image* thumb = nullptr;
    // The kind of what the file holds, whatever its name (told by the name where the libraries
    // cannot look into the file). A pipe or a device is left out: a read there can wait for ever.
    int look = kFileNotLooked;
    const int held = GetFileMediaKind(file, &look);
    if (look == kFileNotRegular) continue;
    switch (held != kFileHoldsNothing ? held : CQorProjManager::GetMediaKindByExtension(file)) {
      case kMediaAudio:
        if (!m_pAudioIcon) {
          Gdiplus::Bitmap* icon = nullptr;
          CGdiplusDrawing::LoadImageFromResource(IDB_PLAYLIST_AUDIO, "png", &icon);
          m_pAudioIcon = icon;
          if (list) list->m_pSharedAudioIcon = m_pAudioIcon;
        }
        thumb = m_pAudioIcon;
        break;
      case kMediaImage:
        // A photo's picture is its frame, shown when it is selected or played (upright, as its
        // file says).
        frame = LoadPictureFile(file, maxWidth, maxHeight);
        break;
      default:
        // A video whose first frame cannot be read is left out. The frame has the proportions the
        // video is shown at (its samples' and its turn's), as the play shows it.
        frame = GetShownPictureAtTime(file, 0, maxWidth, maxHeight);
        if (!frame) continue;
        thumb = frame->GetThumbnailImage(80, 60);
        break;
    }
    if (list) {
      list->AppendPlaylistEntry(file, frame, thumb);
    } else {
      if (thumb != m_pAudioIcon) delete thumb;
      delete frame;
    }
  }
  if (files.GetSize() > 0) SetCurrentFile(files[0]);
  if (list) list->Invalidate(TRUE);
  return result;
}

void CQorEditorDlg::SetCurrentFile(const CString& path) {
  m_strCurrentFile = path;
  if (!GetSafeHwnd()) return;
  CRect band(0, 0, m_rcCaptionBar.Width(), m_rcCaptionBar.Height());
  InvalidateRect(&band, TRUE);
}

LRESULT CQorEditorDlg::OnPlaylistSelect(WPARAM, LPARAM lParam) {
  CPlayWinDlg* play = PlayWin();
  if (play) play->StopPlayback();
  m_projManager.positionFrame.reset();
  if (!lParam) {
    if (play) play->InvalidateRect(&play->m_rcVideo, TRUE);
    return 1;
  }
  const CString path = reinterpret_cast<const char*>(lParam);
  m_projManager.stoppedFlag = 0;
  SetCurrentFile(path);
  if (!play) return 1;
  play->m_strFile = path;
  CDataManDlg* list = Playlist();
  const int current = list ? list->m_nCurPlayItem : -1;
  Gdiplus::Bitmap* picture = list ? list->PlaylistPicture(current) : nullptr;
  if (!picture) return 1;
  play->ShowPicture(picture);
  play->m_llDuration = GetMediaDuration(path);
  play->InvalidateRect(&play->m_rcTimeText, TRUE);
  play->ResetSeekBar();
  return 1;
}

LRESULT CQorEditorDlg::OnPlaylistPlay(WPARAM wParam, LPARAM lParam) {
  const CString path = lParam ? reinterpret_cast<const char*>(lParam) : "";
  SetCurrentFile(path);
  PlayPlaylistEntry(lParam ? static_cast<int>(wParam) : -1, path);
  return 1;
}

void CQorEditorDlg::RemoveCurrentPlaylistItem() {
  // The picture belongs to the entry about to go.
  if (CPlayWinDlg* play = PlayWin()) {
    play->m_pPicture = nullptr;
    play->InvalidateRect(&play->m_rcVideo, TRUE);
  }
  if (CDataManDlg* list = Playlist()) list->RemovePlaylistItem(list->m_nCurPlayItem);
}

void CQorEditorDlg::OnExitCommand() {
  // The player keeps its temporary and project folders.
  if (!ConfirmExitAndRelease()) return;
  CDialog::OnCancel();
}

// The Delete key of the playlist removes the current entry the way the caption button does.
void RemoveCurrentPlaylistItemOf(CDataManDlg& playlist) {
  if (auto* main = dynamic_cast<CQorEditorDlg*>(playlist.GetParent())) {
    main->RemoveCurrentPlaylistItem();
    return;
  }
  playlist.RemovePlaylistItem(playlist.m_nCurPlayItem);
}

#endif  // LUMIVO_PLAYER
