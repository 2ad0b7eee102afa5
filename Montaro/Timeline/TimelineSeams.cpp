#include "Montaro/Timeline/TimelineSeams.h"

#include "Montaro/ClipConfig/AudioEdit_NewDlg.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "Montaro/Panels/TimelinePosTipDlg.h"
#include "platform/mfc/CWnd.h"

void RunClipVideoConfigDialog(CQorProjManager* pm, ClipOverlaySettings* overlay, ClipVideoConfig* config,
                              BOOL overlayPages) {
  // The dialog needs the clip's video configuration; every clip of a video track has one.
  if (!config) return;
  CVideoConfigDlg dlg;
  dlg.m_pProjManager = pm;
  dlg.m_pOverlay = overlay;
  dlg.m_pVideoConfig = config;
  dlg.m_bOverlayPages = overlayPages;
  dlg.DoModal();
}

void RunClipAudioEditDialog(ClipAudioSettings* settings) {
  CAudioEdit_NewDlg dlg;
  dlg.m_pAudioSettings = settings;
  dlg.DoModal();
}

CTimelinePosTip::~CTimelinePosTip() { Destroy(); }

void CTimelinePosTip::Show(CWnd* owner, const CRect& screenRect, const CString& text) {
  m_text = text;
  m_screenRect = screenRect;
  m_shown = TRUE;
  // The tip window is made the first time it is needed, with the timeline as its parent.
  if (!m_window && owner && owner->GetSafeHwnd()) {
    auto* tip = new CTimelinePosTipDlg;
    if (tip->Create(IDD_TIMELINE_POS_TIP, owner))
      m_window = tip;
    else
      delete tip;
  }
  if (m_window && m_window->GetSafeHwnd()) {
    // Shown where it stands among the windows (a full-screen play window that came above it stays
    // above it), and never taking the activation.
    m_window->ShowWindow(SW_SHOWNA);
    m_window->MoveWindow(&m_screenRect, TRUE);
    static_cast<CTimelinePosTipDlg*>(m_window)->SetTipText(m_text);
  }
}

void CTimelinePosTip::Destroy() {
  if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
  delete static_cast<CTimelinePosTipDlg*>(m_window);
  m_window = nullptr;
  m_shown = FALSE;
}
