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
  CRect place(rect);
  if (parent)
    ::ClientToScreen(parent, reinterpret_cast<POINT*>(&place.left)),
        ::ClientToScreen(parent, reinterpret_cast<POINT*>(&place.right));
  page->ShowWindow(SW_SHOW);
  page->EnableChildWindows(TRUE);
  page->MoveWindow(&place, TRUE);
  page->m_resume = resume;
  page->ShowSurvey(&survey);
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
}
