/*
 * Keeps the dialog's fields and controls in step while a track type is picked. OnTypeSelEndOk runs
 * once at opening and again at each choice: it reads the controls, scans the tracks and writes
 * back a fresh name. The caller's track list must therefore be set before the dialog opens.
 */
#include "Montaro/Timeline/TrackManDlg.h"

#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"
#include "platform/res/Resources.h"

BEGIN_MESSAGE_MAP(CTrackManDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_CBN_SELENDOK(IDC_TRACK_TYPE, OnTypeSelEndOk)
END_MESSAGE_MAP()

CTrackManDlg::CTrackManDlg(CWnd* pParent) : CBaseSkinDlg(IDD_TRACKMAN, pParent) {}

void CTrackManDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_CBIndex(pDX, IDC_TRACK_TYPE, m_nTrackType);
  DDX_Text(pDX, IDC_TRACK_NAME, m_strTrackName);
}

int CTrackManDlg::KindOfType(int type) {
  switch (type) {
    case 1: return kTrackAudio;
    case 2: return kTrackText;
    // Also takes -1, the index of a combo box with nothing selected.
    default: return kTrackVideo;
  }
}

BOOL CTrackManDlg::OnInitDialog() {
  if (const std::string* title = res::FindString(AfxGetResourceHandle(), IDS_TRACK_MANAGER))
    m_strTitle = title->c_str();
  CBaseSkinDlg::OnInitDialog();
  OnTypeSelEndOk();

  CRect client;
  GetClientRect(&client);
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  if (ok && cancel) {
    CRect size;
    ok->GetWindowRect(&size);
    const int w = size.Width(), h = size.Height();
    const int bottom = client.bottom - m_nButtonGap / 2;
    // Centres the pair: client width 300, gap 20 and buttons 75 wide give left 65, with Cancel at
    // 160.
    const int left = (client.Width() - m_nButtonGap - 2 * w) / 2;
    ok->SetWindowPos(nullptr, left, bottom - h, w, h, SWP_NOZORDER);
    cancel->SetWindowPos(nullptr, left + w + m_nButtonGap, bottom - h, w, h, SWP_NOZORDER);
  }
  return TRUE;
}

void CTrackManDlg::OnTypeSelEndOk() {
  // Without a window, the type already in m_nTrackType is used.
  if (m_hWnd) UpdateData(TRUE);
  const int kind = KindOfType(m_nTrackType);
  int last = -1;
  for (int i = 0; m_pTracks && i < m_nTracks; ++i)
    if (m_pTracks[i].kind == kind) last = i;
  // Kinds video, audio, video with audio chosen give index 2 and "Track3"; a null list gives
  // m_nTracks.
  m_nInsertIndex = last >= 0 ? last + 1 : m_nTracks;
  m_strTrackName.Format("Track%d", m_nInsertIndex + 1);
  if (m_hWnd) UpdateData(FALSE);
}

void CTrackManDlg::OnOK() {
  UpdateData(TRUE);
  CDialog::OnOK();
}

void CTrackManDlg::OnCancel() { CDialog::OnCancel(); }

void CTrackManDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
}
