#include "Montaro/Play/SurveyPages.h"

#include <map>
#include <memory>

#include "Montaro/Play/PlaySurveyDlg.h"
#include "platform/user/WinUser.h"

namespace {

// The pages of one thread; destroyed on that thread when it ends.
struct ThreadPages {
  std::map<HWND, std::unique_ptr<CPlaySurveyDlg>> pages;
  ~ThreadPages() {
    for (auto& entry : pages) {
      CPlaySurveyDlg* page = entry.second.get();
      if (page->m_hWnd && !::IsWindow(page->m_hWnd)) page->Detach();
    }
  }
};

ThreadPages& Pages() {
  // The thread's message queue is made first, so that it outlives the pages at the thread's end.
  MSG msg;
  ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  thread_local ThreadPages pages;
  return pages;
}

// Puts the page over its parent's top-level window as that window stands now: owned by it, in the
// topmost band exactly while that window is (a page first made over a window in the editor is
// owned by the main window, one made over the play in full screen by the full-screen window), and
// moved over the rectangle (client coordinates of the parent; screen coordinates without one).
void PlacePage(CPlaySurveyDlg* page, HWND parent, const RECT& rect) {
  const HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  // The owner first: a page that leaves the topmost band while a topmost window still owns it
  // would take that window out of the band with it.
  if (::GetWindow(page->m_hWnd, GW_OWNER) != owner)
    ::SetWindowLongPtr(page->m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  const bool topmost = owner && (::GetWindowLong(owner, GWL_EXSTYLE) & WS_EX_TOPMOST);
  CRect place(rect);
  if (parent) ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&place), 2);
  ::SetWindowPos(page->m_hWnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, place.left, place.top, place.Width(),
                 place.Height(), SWP_NOACTIVATE);
}

}  // namespace

CPlaySurveyDlg* FindSurveyPage(HWND parent) {
  auto& pages = Pages().pages;
  auto it = pages.find(parent);
  return it == pages.end() ? nullptr : it->second.get();
}

void ShowSurveyPage(HWND parent, const RECT& rect, const SurveyRecord& survey, const std::function<void()>& resume) {
  auto& pages = Pages().pages;
  auto& page = pages[parent];
  if (!page || !page->m_hWnd || !::IsWindow(page->m_hWnd)) {
    if (page && page->m_hWnd) page->Detach();
    page = std::make_unique<CPlaySurveyDlg>(parent ? CWnd::FromHandle(parent) : nullptr);
    if (!page->Create(IDD_PLAYSURVEY, parent ? CWnd::FromHandle(parent) : nullptr)) return;
  }
  // A page made before stays with the thread; its parent's window may have moved since (into or out
  // of full screen), so it is placed anew each time it is shown.
  PlacePage(page.get(), parent, rect);
  page->ShowWindow(SW_SHOW);
  page->EnableChildWindows(TRUE);
  page->m_resume = resume;
  page->ShowSurvey(&survey);
}

void MoveSurveyPages(HWND parent, const RECT& rect) {
  CPlaySurveyDlg* page = FindSurveyPage(parent);
  if (!page || !page->m_hWnd || !::IsWindow(page->m_hWnd) || !page->IsWindowVisible()) return;
  PlacePage(page, parent, rect);
}

void HideSurveyPages() {
  for (auto& entry : Pages().pages) {
    CPlaySurveyDlg* page = entry.second.get();
    if (!page->m_hWnd || !::IsWindow(page->m_hWnd)) continue;
    page->ShowWindow(SW_HIDE);
    page->EnableChildWindows(FALSE);
  }
}

void InstallSurveyPageHooks(PlaybackHooks* hooks) {
  if (!hooks) return;
  hooks->showSurvey = &ShowSurveyPage;
  hooks->hideSurvey = &HideSurveyPages;
  hooks->moveSurvey = &MoveSurveyPages;
}
