#include "ReUse/Control/StatLink/StatLink.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "ReUse/SystemInfo.h"
#include "platform/res/Resources.h"

extern char** environ;

HCURSOR g_hLinkCursor = nullptr;
BOOL g_bLinkCursorLoaded = FALSE;

HINSTANCE CHyperlinkUrl::Navigate() {
  if (m_strUrl.IsEmpty()) return nullptr;
  // The desktop's opener started with an argument vector, so no target can change the command.
  // The opener takes no "--": a target that begins with '-' would be read as one of its options,
  // so it is refused (no address or document name of a link begins so).
  if (m_strUrl[0] == '-') return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(2));  // ERROR_FILE_NOT_FOUND
  const char* argv[] = {"xdg-open", static_cast<LPCTSTR>(m_strUrl), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(2));  // ERROR_FILE_NOT_FOUND
  // The opener is left to finish by itself; a thread reaps it so it leaves no zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
}

IMPLEMENT_DYNAMIC(CStaticLink, CStatic)

BEGIN_MESSAGE_MAP(CStaticLink, CStatic)
ON_WM_NCHITTEST()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_TIMER()
END_MESSAGE_MAP()

CStaticLink::CStaticLink(LPCTSTR lpszURL, BOOL bDeleteOnDestroy)
    : m_link(lpszURL), m_bDeleteOnDestroy(bDeleteOnDestroy) {}

HBRUSH CStaticLink::CtlColor(CDC* dc, UINT) {
  if ((GetStyle() & 0xFF) > SS_RIGHT) return nullptr;
  if (!m_fontLink.GetSafeHandle()) {
    // A static without a font of its own shows the system font; the copy is made of that one.
    CFont* font = GetFont();
    HGDIOBJ source = font && font->GetSafeHandle() ? font->GetSafeHandle() : ::GetStockObject(SYSTEM_FONT);
    LOGFONT lf{};
    if (::GetObject(source, sizeof(lf), &lf)) m_fontLink.CreateFontIndirect(&lf);
  }
  if (m_fontLink.GetSafeHandle()) dc->SelectObject(&m_fontLink);
  dc->SetTextColor(m_crLink);
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

LRESULT CStaticLink::OnNcHitTest(CPoint) {
  if (!m_bHover) {
    m_bHover = TRUE;
    m_crLink = kColorHover;
    Invalidate();
    SetTimer(m_nLinkTimer, 100, nullptr);
  }
  return HTCLIENT;
}

void CStaticLink::OnTimer(UINT_PTR id) {
  CPoint p;
  ::GetCursorPos(&p);
  ScreenToClient(&p);
  CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(p)) {
    m_bHover = FALSE;
    KillTimer(m_nLinkTimer);
    m_crLink = kColorUnvisited;
    Invalidate();
    // The strip below the control too, where a descender of the link text may have been drawn.
    CRect strip;
    GetWindowRect(&strip);
    CWnd* parent = GetParent();
    if (parent) {
      parent->ScreenToClient(&strip);
      strip.top = strip.bottom;
      strip.bottom += 10;
      parent->InvalidateRect(&strip);
    }
  }
  CStatic::OnTimer(id);
}

void CStaticLink::OnLButtonDown(UINT, CPoint) {
  if (m_link.m_strUrl.IsEmpty()) {
    const std::string* text = res::FindString(AfxGetResourceHandle(), static_cast<UINT>(GetDlgCtrlID()));
    if (text && !text->empty())
      m_link = text->c_str();
    else
      GetWindowText(m_link.m_strUrl);
    if (m_link.m_strUrl.IsEmpty()) return;
  }
  HINSTANCE result = m_link.Navigate();
  if (reinterpret_cast<INT_PTR>(result) <= 32) {
    ::MessageBeep(0);
    std::fprintf(stderr, "*** WARNING: CStaticLink: unable to navigate link %s\n",
                 static_cast<LPCTSTR>(m_link.m_strUrl));
  } else {
    m_crLink = kColorVisited;
    Invalidate();
  }
}

BOOL CStaticLink::OnSetCursor(CWnd*, UINT, UINT) {
  if (!g_bLinkCursorLoaded) {
    g_hLinkCursor = CSystemInfo::LoadHandCursor();
    g_bLinkCursorLoaded = TRUE;
  }
  if (!g_hLinkCursor) return FALSE;
  ::SetCursor(g_hLinkCursor);
  return TRUE;
}

void CStaticLink::PostNcDestroy() {
  if (m_bDeleteOnDestroy) delete this;
}
