#include "Montaro/Timeline/TimelineSeams.h"

#include "platform/mfc/CWnd.h"

// The clip video configuration dialog is not part of the program yet: nothing to run.
void RunClipVideoConfigDialog(CQorProjManager*, ClipOverlaySettings*, ClipVideoConfig*, BOOL) {}

// The audio clip edit dialog is not part of the program yet: nothing to run.
void RunClipAudioEditDialog(ClipAudioSettings*) {}

CTimelinePosTip::~CTimelinePosTip() { Destroy(); }

void CTimelinePosTip::Show(CWnd* owner, const CRect& screenRect, const CString& text) {
  (void)owner;  // the tip window is made from it once the tip dialog is part of the program
  m_text = text;
  m_screenRect = screenRect;
  m_shown = TRUE;
  if (m_window && m_window->GetSafeHwnd()) {
    m_window->ShowWindow(SW_SHOW);
    m_window->MoveWindow(&m_screenRect, TRUE);
  }
}

void CTimelinePosTip::Destroy() {
  if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
  m_window = nullptr;
  m_shown = FALSE;
}
