#include "Montaro/Play/PreviewMediaDlg.h"

#include "ReUse/MediaManager/MediaManager.h"

namespace {

// The size the file of a one-file project is shown at: a video's as its samples and its turn make
// it, a still's as its picture is shown; false when it holds no picture.
bool FileShownSize(CQorProjManager& manager, const CString& path, int* width, int* height) {
  ProjectRecord* project = manager.GetCurrentProject();
  if (!project) return false;
  for (const TrackRecord& track : project->tracks) {
    if (track.kind != kTrackVideo || track.clips.empty()) continue;
    const ClipRecord& clip = track.clips.front();
    if (clip.mediaKind == kMediaVideo) {
      if (GetShownPictureSize(path, width, height)) return true;
      // An own recording: the size its stream records.
      const RecordedPictureSize recorded = clip.RecordedPicture();
      if (recorded.width <= 0 || recorded.height <= 0) return false;
      *width = recorded.width;
      *height = recorded.height;
      return true;
    }
    const BitmapRef& picture = clip.pictureImage ? clip.pictureImage : clip.frameImage;
    if (!picture || picture->GetWidth() == 0 || picture->GetHeight() == 0) return false;
    *width = static_cast<int>(picture->GetWidth());
    *height = static_cast<int>(picture->GetHeight());
    return true;
  }
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPreviewMediaDlg, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CPreviewMediaDlg::CPreviewMediaDlg(CWnd* pParent) : CDialog(IDD_PREVIEWMEDIA, pParent), m_wndPlay(nullptr) {}

CPreviewMediaDlg::~CPreviewMediaDlg() {
  // The play ends before the manager and the window it draws into go.
  m_projPlayer.Stop();
  if (m_wndPlay.m_hWnd && ::IsWindow(m_wndPlay.m_hWnd)) m_wndPlay.DestroyWindow();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CPreviewMediaDlg::ResetPreviewState() {
  m_nStateA = 0;
  m_nStateB = 0;
  return TRUE;
}

BOOL CPreviewMediaDlg::ShowPreview() {
  ShowWindow(SW_SHOW);
  m_wndPlay.m_strProgramFolder = m_strProgramFolder;
  m_wndPlay.m_strTempFolder = m_strTempFolder;
  // A play of the previous preview ends before its project is replaced.
  m_projPlayer.Stop();
  m_projManager.NewProjectFromFile(m_strFile);
  // The project has the file's shown size, which the file's clip fills, and the play window shows
  // that frame whole in its video area: the file is seen at its own proportions.
  int width = 0, height = 0;
  if (ProjectRecord* project = m_projManager.GetCurrentProject();
      project && FileShownSize(m_projManager, m_strFile, &width, &height)) {
    project->videoInfo.width = width;
    project->videoInfo.height = height;
  }
  m_wndPlay.m_bFitProjectFrame = TRUE;
  m_wndPlay.m_pProjManager = &m_projManager;
  m_wndPlay.m_pProjPlayer = &m_projPlayer;
  // The play window follows the popup's own manager: its seek bar, time read-out and end-of-play
  // reset move with the preview.
  if (m_wndPlay.m_hWnd) {
    m_projManager.RemoveNotifyWindow(m_wndPlay.m_hWnd);
    m_projManager.AddNotifyWindow(m_wndPlay.m_hWnd);
  }
  m_wndPlay.PlayFile(CString());
  return TRUE;
}

void CPreviewMediaDlg::OnCancel() {
  m_projPlayer.Stop();
  CDialog::OnCancel();
}

void CPreviewMediaDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  CRect client;
  GetClientRect(&client);
  if (!m_wndPlay.m_hWnd) {
    m_wndPlay.m_strProgramFolder = m_strProgramFolder;
    m_wndPlay.m_strHelperFolder = m_strProgramFolder;
    m_wndPlay.Create(IDD_PLAYWIN, this);
    m_wndPlay.ShowWindow(SW_SHOW);
  }
  if (!m_wndPlay.m_hWnd) return;
  // The play window comes back here from full screen.
  m_wndPlay.m_rcWindowed = client;
  m_wndPlay.MoveWindow(&client, TRUE);
}
