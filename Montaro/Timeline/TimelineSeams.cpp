#include "Montaro/Timeline/TimelineSeams.h"

#include "Montaro/Panels/TimelinePosTipDlg.h"
#include "platform/mfc/CWnd.h"

// The clip video configuration dialog is not part of the program yet: nothing to run.
void RunClipVideoConfigDialog(CQorProjManager*, ClipOverlaySettings*, ClipVideoConfig*, BOOL) {}

// The audio clip edit dialog is not part of the program yet: nothing to run.
void RunClipAudioEditDialog(ClipAudioSettings*) {}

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
    m_window->ShowWindow(SW_SHOW);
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
