#include "Montaro/Timeline/TimelineSeams.h"

#include <algorithm>
#include <vector>

#include "Montaro/ClipConfig/AudioEdit_NewDlg.h"
#include "Montaro/ClipConfig/VideoConfigDlg.h"
#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Panels/TimelinePosTipDlg.h"
#include "platform/mfc/CWnd.h"
#include "platform/user/WinUser.h"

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

namespace {

// The position tips of this thread that follow their owners, and the hook through which they hear
// of the windows placed anew (every WM_WINDOWPOSCHANGED sent on the thread).
struct Followers {
  std::vector<CTimelinePosTip*> tips;
  HHOOK hook = nullptr;
};
thread_local Followers t_followers;

// Moved, sized, shown or hidden (minimising and restoring a window move and size it), not only
// restacked.
bool PlacedAnew(const WINDOWPOS* wp) {
  if (!wp) return false;
  const UINT kept = SWP_NOMOVE | SWP_NOSIZE;
  return (wp->flags & kept) != kept || (wp->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
}

LRESULT CALLBACK WindowPlacedHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent && sent->message == WM_WINDOWPOSCHANGED &&
      PlacedAnew(reinterpret_cast<const WINDOWPOS*>(sent->lParam)))
    for (CTimelinePosTip* tip : t_followers.tips) tip->WindowPlaced(sent->hwnd);
  return ::CallNextHookEx(t_followers.hook, code, wParam, lParam);
}

}  // namespace

CTimelinePosTip::~CTimelinePosTip() { Destroy(); }

void CTimelinePosTip::Show(CWnd* owner, const CRect& screenRect, const CString& text) {
  m_text = text;
  m_screenRect = screenRect;
  m_shown = TRUE;
  if (owner && owner->GetSafeHwnd()) Follow(owner->GetSafeHwnd());
  // Not shown anew while the owner's window is minimised: the restore moves the owner, which then
  // shows the tip again where it belongs.
  if (m_owner && ::IsIconic(::GetAncestor(m_owner, GA_ROOT))) return;
  // The tip window is made the first time it is needed, with the timeline as its parent.
  if (!m_window && owner && owner->GetSafeHwnd()) {
    auto* tip = new CTimelinePosTipDlg;
    if (tip->Create(IDD_TIMELINE_POS_TIP, owner))
      m_window = tip;
    else
      delete tip;
  }
  if (m_window && m_window->GetSafeHwnd()) {
    // Shown where it stands among the windows (a full-screen play window or a dialog that came above
    // it stays above it), and never taking the activation.
    m_window->ShowWindow(SW_SHOWNA);
    m_window->MoveWindow(&m_screenRect, TRUE);
    static_cast<CTimelinePosTipDlg*>(m_window)->SetTipText(m_text);
  }
}

void CTimelinePosTip::WindowPlaced(HWND window) {
  if (!m_owner || m_followPosted || !window) return;
  if (window != m_owner && !::IsChild(window, m_owner)) return;
  // Told once the move is over: by then the windows that hold the owner have laid it out anew.
  m_followPosted = ::PostMessage(m_owner, UM_POSITION_TIP_FOLLOW, 0, 0);
}

void CTimelinePosTip::Follow(HWND owner) {
  m_owner = owner;
  std::vector<CTimelinePosTip*>& tips = t_followers.tips;
  if (std::find(tips.begin(), tips.end(), this) != tips.end()) return;
  tips.push_back(this);
  if (!t_followers.hook)
    t_followers.hook = ::SetWindowsHookEx(WH_CALLWNDPROC, &WindowPlacedHook, nullptr, ::GetCurrentThreadId());
}

void CTimelinePosTip::StopFollowing() {
  std::vector<CTimelinePosTip*>& tips = t_followers.tips;
  tips.erase(std::remove(tips.begin(), tips.end(), this), tips.end());
  if (tips.empty() && t_followers.hook) {
    ::UnhookWindowsHookEx(t_followers.hook);
    t_followers.hook = nullptr;
  }
  m_owner = nullptr;
  m_followPosted = FALSE;
}

void CTimelinePosTip::Destroy() {
  StopFollowing();
  if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
  delete static_cast<CTimelinePosTipDlg*>(m_window);
  m_window = nullptr;
  m_shown = FALSE;
}
