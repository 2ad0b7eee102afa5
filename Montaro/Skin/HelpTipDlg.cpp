#include "Montaro/Skin/HelpTipDlg.h"

#include <algorithm>
#include <vector>

#include "platform/base/Thread.h"

namespace {

// The tips of a thread, which hear through one hook of every window of the thread that is about to
// be destroyed. Made with the thread's first tip and gone with its last.
struct ThreadTips {
  HHOOK hook = nullptr;
  std::vector<CHelpTipDlg*> tips;
};
thread_local ThreadTips* t_tips = nullptr;

bool Listening(CHelpTipDlg* tip) {
  return t_tips && std::find(t_tips->tips.begin(), t_tips->tips.end(), tip) != t_tips->tips.end();
}

// Owners are followed no further than this (a chain of owners that came round on itself).
constexpr int kMaxOwnerChain = 64;

}  // namespace

BEGIN_MESSAGE_MAP(CHelpTipDlg, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_NCHITTEST()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CHelpTipDlg::CHelpTipDlg(CWnd* pParent) : CDialog(IDD_HELPTIP, pParent) {}

CHelpTipDlg::~CHelpTipDlg() {
  // While the object is still a tip, so that its window stops listening as it goes.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  ListenForWindowEnds(false);
}

BOOL CHelpTipDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The tip only tells: it stands out of the window list and never takes the activation from the
  // window the user works in. Owned by the window it tells of, it stands above that window and under
  // the dialogs and message boxes shown after it (it is not topmost, which would put it over them).
  ModifyStyleEx(0, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  m_hHome = ::GetWindow(m_hWnd, GW_OWNER);
  ListenForWindowEnds(true);
  return TRUE;
}

void CHelpTipDlg::OnDestroy() {
  ListenForWindowEnds(false);
  m_hHome = nullptr;
  // Its timer goes with the window: a tip made again arms its own.
  m_nTimer = -1;
  CDialog::OnDestroy();
}

void CHelpTipDlg::ListenForWindowEnds(bool listen) {
  if (listen == m_bListening) return;
  m_bListening = listen;
  if (listen) {
    if (!t_tips) {
      t_tips = new ThreadTips;
      t_tips->hook = ::SetWindowsHookEx(WH_CBT, &CHelpTipDlg::WindowEndingHook, nullptr, ::GetCurrentThreadId());
    }
    t_tips->tips.push_back(this);
    return;
  }
  if (!t_tips) return;
  std::vector<CHelpTipDlg*>& tips = t_tips->tips;
  tips.erase(std::remove(tips.begin(), tips.end(), this), tips.end());
  if (!tips.empty()) return;
  if (t_tips->hook) ::UnhookWindowsHookEx(t_tips->hook);
  delete t_tips;
  t_tips = nullptr;
}

LRESULT CALLBACK CHelpTipDlg::WindowEndingHook(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK hook = t_tips ? t_tips->hook : nullptr;
  if (code == HCBT_DESTROYWND && t_tips) {
    // A copy: a tip told of the end may stop listening meanwhile.
    const std::vector<CHelpTipDlg*> tips = t_tips->tips;
    for (CHelpTipDlg* tip : tips)
      if (Listening(tip)) tip->OnWindowEnding(reinterpret_cast<HWND>(wParam));
  }
  return ::CallNextHookEx(hook, code, wParam, lParam);
}

void CHelpTipDlg::OnWindowEnding(HWND ending) {
  if (!m_hWnd || !ending || ending == m_hWnd) return;
  if (ending == m_hHome) {
    // The window the tip was made for takes it along, whichever window the tip stands with now.
    if (::GetWindow(m_hWnd, GW_OWNER) != m_hHome)
      ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_hHome));
    return;
  }
  // Whether the tip stands with the ending window: owned by it, by a window inside it (a play window
  // that owned it in full screen and went back into its parent), or by a window that either owns.
  bool with = false;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  for (int i = 0; owner && !with && i < kMaxOwnerChain; ++i, owner = ::GetWindow(owner, GW_OWNER))
    with = owner == ending || ::IsChild(ending, owner);
  if (!with) return;
  // What it told of goes; the tip is handed back before the ending window takes its owned windows
  // with it.
  HideTip();
  if (IsWindowVisible()) ShowWindow(SW_HIDE);
  if (m_hHome && ::IsWindow(m_hHome)) {
    StandWith(m_hHome);
    return;
  }
  ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, 0);
  if (::GetWindowLong(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CHelpTipDlg::SetTipText(CString text) {
  m_strTipText = text;
  if (!m_hWnd) return;
  CRect c;
  GetClientRect(&c);
  CDC* dc = GetDC();
  TEXTMETRIC tm{};
  CFont* old = dc->SelectObject(GetFont());
  dc->GetTextMetrics(&tm);
  if (old) dc->SelectObject(old);
  ReleaseDC(dc);
  int characters = 0;
  for (const char* p = m_strTipText; *p; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
  m_rcText.left = c.left + 10;
  m_rcText.top = c.top + 5;
  m_rcText.right = m_rcText.left + characters * tm.tmAveCharWidth + 10;
  m_rcText.bottom = m_rcText.top + 20;
  CRect window(c.left, c.top, m_rcText.right + 10, m_rcText.bottom + 5);
  ClientToScreen(&window);
  MoveWindow(&window, TRUE);
}

void CHelpTipDlg::ShowTipAt(int x, int y, UINT nElapseMs, CWnd* about) {
  if (!m_hWnd) return;
  if (about) StandWith(about->GetSafeHwnd());
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width(), h = window.Height();
  CRect r(x, y, x + w, y + h);
  const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
  if (r.right > cx) {
    r.right = cx - 1;
    r.left = r.right - w;
  }
  if (r.bottom > cy) {
    r.bottom = cy - 1;
    r.top = r.bottom - h;
  }
  // Where it stands among the windows, above its owner (a dialog shown since stays over it), and
  // never taking the activation from the window the user works in.
  ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
  if (m_nTimer < 0) m_nTimer = static_cast<int>(SetTimer(TIMER_TIP_HIDE, nElapseMs, nullptr));
}

void CHelpTipDlg::StandWith(HWND window) {
  const HWND top = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
  if (!m_hWnd || !top || top == m_hWnd || ::GetWindow(m_hWnd, GW_OWNER) == top) return;
  ::SetWindowLongPtr(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(top));
  // A topmost owner took it into the topmost band; with one that is not, it leaves the band.
  if (!(::GetWindowLong(top, GWL_EXSTYLE) & WS_EX_TOPMOST) && (::GetWindowLong(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST))
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Just above its new owner, under the windows that stand over that one (the dialogs shown after it).
  const HWND above = ::GetWindow(top, GW_HWNDPREV);
  if (above != m_hWnd)
    ::SetWindowPos(m_hWnd, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CHelpTipDlg::HideTip() {
  if (m_nTimer < 0) return;
  ShowWindow(SW_HIDE);
  KillTimer(static_cast<UINT_PTR>(m_nTimer));
  m_nTimer = -1;
}

// The tip only tells: the mouse goes through it to the window beneath. A tip pulled back onto the
// screen may lie over the very button it describes, and the click meant for that button must
// reach it.
LRESULT CHelpTipDlg::OnNcHitTest(CPoint) { return HTTRANSPARENT; }

void CHelpTipDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_TIP_HIDE) HideTip();
  CDialog::OnTimer(nIDEvent);
}

void CHelpTipDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::SolidBrush back(m_clrTipBack);
    g.FillRectangle(&back, client.left, client.top, client.Width(), client.Height());
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(m_clrTipText.GetR(), m_clrTipText.GetG(), m_clrTipText.GetB()));
  CFont* old = dc.SelectObject(GetFont());
  CRect text = m_rcText;
  dc.DrawText(m_strTipText, &text, 0);
  if (old) dc.SelectObject(old);
}
