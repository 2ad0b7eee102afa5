// The play window of the media player: single media files play through the player library inside
// the video host, with pause and resume, stop, a click on the seek bar that moves the library's
// play, and a time text of seconds with one decimal. The library reports progress and the end of a
// play on a thread of its own; the reports are posted to the window and handled on its thread,
// because stopping a play from the library's own thread would wait for that thread itself.
#include <cstdio>
#include <string>
#include <vector>

#include "Montaro/Play/PlayWinDlg.h"
#include "ReUse/DateTimeManager.h"

void CPlayWinDlg::SetPlayerMode() {
  m_bPlayerMode = TRUE;
  if (!m_dllPlayer) m_dllPlayer = std::make_unique<CDllPlayer>();
}

void CPlayWinDlg::ShowPicture(Gdiplus::Bitmap* picture) {
  m_pPicture = picture;
  if (!m_hWnd) return;
  // The video host and the recording player lie over the video area: they step back.
  if (m_wndVideoHost.m_hWnd) m_wndVideoHost.ShowWindow(SW_HIDE);
  if (m_wndPackagePlayer.m_hWnd) m_wndPackagePlayer.ShowWindow(SW_HIDE);
  InvalidateRect(&m_rcVideo, TRUE);
}

void CPlayWinDlg::PressPlayerButton(int index) {
  if (index == kPlayButtonPlayPause) {
    if (m_bStarted) {
      TogglePause();
    } else {
      m_bStarted = 1;
      m_bPaused = 0;
      ApplyVolume();
      PlayMedia(m_strFile, m_llPosition);
    }
  } else if (index == kPlayButtonStop) {
    StopPlayback();
    m_bStarted = 0;
    m_bPaused = 1;
  }
  m_bShowPlaySymbol = m_bPaused;
}

void CPlayWinDlg::TogglePause() {
  const bool library = m_nMode == 3 && m_dllPlayer;
  if (m_bPaused) {
    if (library)
      m_dllPlayer->Resume();
    else if (m_pProjPlayer)
      m_pProjPlayer->Resume();
  } else {
    if (library)
      m_dllPlayer->Pause();
    else if (m_pProjPlayer)
      m_pProjPlayer->Pause();
  }
  m_bPaused = !m_bPaused;
  m_bShowPlaySymbol = m_bPaused;
}

int CPlayWinDlg::StartDllPlayback(CString path) {
  if (!m_dllPlayer) return 0;
  // "cc.exe", the extra options, "-x" width "-y" height of the video host, the path.
  CRect view(0, 0, 0, 0);
  if (m_wndVideoHost.m_hWnd) {
    m_wndVideoHost.GetWindowRect(&view);
    ScreenToClient(&view);
  }
  BuildDllPlaybackArguments(path, m_strDllOptions, view, &m_arrDllArgs);

  m_dllPlayer->m_owner = this;
  m_dllPlayer->m_progressProc = &CPlayWinDlg::OnDllProgress;
  m_dllPlayer->m_eventProc = &CPlayWinDlg::OnDllEvent;
  // The library copies what it keeps; the vector lives for the call.
  std::vector<std::string> texts;
  for (INT_PTR i = 0; i < m_arrDllArgs.GetSize(); ++i) texts.emplace_back(m_arrDllArgs[i].GetString());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int window = static_cast<int>(reinterpret_cast<intptr_t>(m_wndVideoHost.m_hWnd));
  // The library shows its pictures in the video host, through a surface that its start makes: the
  // host holds it from here on, so that the last picture stays however soon the play ends.
  m_wndVideoHost.WatchHelperPicture();
  const int result = m_dllPlayer->StartPlay(argv.data(), static_cast<int>(texts.size()), window);
  m_wndVideoHost.TakeHelperPicture();
  return result;
}

void CPlayWinDlg::OnDllProgress(int64_t duration, int64_t position, void* user) {
  auto* self = static_cast<CPlayWinDlg*>(user);
  if (!self || !self->m_hWnd) return;
  std::lock_guard<std::mutex> guard(self->m_dllProgressLock);
  self->m_dllProgressDuration = duration;
  self->m_dllProgressPosition = position;
  if (self->m_dllProgressPosted) return;  // the report on its way shows this one when taken
  self->m_dllProgressPosted = ::PostMessage(self->m_hWnd, UM_DLLPLAYER_PROGRESS, static_cast<WPARAM>(duration),
                                            static_cast<LPARAM>(position)) != FALSE;
}

void CPlayWinDlg::OnDllEvent(int event, void* user) {
  auto* self = static_cast<CPlayWinDlg*>(user);
  if (self && self->m_hWnd) ::PostMessage(self->m_hWnd, UM_DLLPLAYER_EVENT, static_cast<WPARAM>(event), 0);
}

LRESULT CPlayWinDlg::OnDllPlayerProgress(WPARAM wParam, LPARAM lParam) {
  int64_t duration = static_cast<int64_t>(wParam), position = static_cast<int64_t>(lParam);
  {
    // A report posted by OnDllProgress stands for the latest one the library made since.
    std::lock_guard<std::mutex> guard(m_dllProgressLock);
    if (m_dllProgressPosted) {
      duration = m_dllProgressDuration;
      position = m_dllProgressPosition;
      m_dllProgressPosted = false;
    }
  }
  // With no duration the thumb stays at the left end.
  const int offset = duration > 0 ? static_cast<int>(static_cast<double>(m_rcSeekTrack.Width()) *
                                                     static_cast<double>(position) / static_cast<double>(duration))
                                  : 0;
  m_llPosition = position / 1000;
  m_llDuration = duration / 1000;
  CDC* dc = GetDC();
  if (dc) {
    DrawSeekThumb(dc, CPoint(m_rcSeekTrack.left + offset, m_rcSeekTrack.top + 3));
    DrawSeekBar(dc);
    ReleaseDC(dc);
  }
  // A file whose length the library does not know (0) plays on to its end.
  if (m_llDuration > 0 && m_llPosition >= m_llDuration) StopPlayback();
  return 0;
}

LRESULT CPlayWinDlg::OnDllPlayerEvent(WPARAM wParam, LPARAM) {
  const int event = static_cast<int>(wParam);
  if (event != kPlayerEventStopped && event != kPlayerEventEnded) return 0;
  // The play's last picture, which its end has marked, stays in the video host.
  m_wndVideoHost.TakeHelperPicture();
  ++m_nPlaysEnded;
  m_bPaused = 1;
  m_bShowPlaySymbol = 1;
  m_bStarted = 0;
  InvalidateRect(&m_rcButtons[kPlayButtonPlayPause], TRUE);
  m_llPosition = 0;
  if (CDC* dc = GetDC()) {
    DrawSeekBar(dc);
    ReleaseDC(dc);
  }
  CRect bar = m_rcSeekTrack;
  bar.InflateRect(40, 20);
  InvalidateRect(&bar, TRUE);
  return 0;
}

void CPlayWinDlg::PlayerSeekClick(CPoint point) {
  if (m_bThumbDrag) {
    if (m_nSeekTimer >= 0) {
      KillTimer(TIMER_SEEK_DRAG);
      m_nSeekTimer = -1;
    }
    m_bThumbDrag = 0;
    return;
  }
  CRect bar = m_rcSeekTrack;
  bar.InflateRect(0, 2);
  if (!bar.PtInRect(point) || m_rcSeekTrack.Width() <= 0) return;
  m_nMode = 3;
  const int64_t product = m_llDuration * (point.x - m_rcSeekTrack.left);
  m_llPosition = static_cast<int64_t>(static_cast<double>(product) / m_rcSeekTrack.Width());
  if (CDC* dc = GetDC()) {
    DrawSeekThumb(dc, point);
    ReleaseDC(dc);
  }
  // Without a duration there is nothing to move to.
  if (m_dllPlayer && m_llDuration > 0)
    m_dllPlayer->LocateAt(static_cast<double>(m_llPosition) / static_cast<double>(m_llDuration));
}

CString CPlayWinDlg::PlayerTimeText(int64_t positionMs, int64_t durationMs) {
  auto text = [](int64_t ms) {
    CString t = CDateTimeManager::FormatSeconds(static_cast<double>(ms) / 1000.0);
    // Hundredths and thousandths go: one decimal stays.
    return t.GetLength() >= 2 ? t.Left(t.GetLength() - 2) : t;
  };
  return text(positionMs) + "/" + text(durationMs);
}

void CPlayWinDlg::DrawSeekBar(CDC* pDC) {
  if (!pDC) return;
  const int a = (100 - m_nPanelTransparency) * 255 / 100;
  {
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<BYTE>(a), 156, 156, 156));
    g.FillRectangle(&brush, m_rcTimeText.left, m_rcTimeText.top, m_rcTimeText.Width(), m_rcTimeText.Height());
  }
  const int64_t duration = m_nMode == 3 || !m_pProjManager ? m_llDuration : m_pProjManager->GetDuration();
  const CString text = PlayerTimeText(m_llPosition, duration);
  CFont* old = pDC->SelectObject(GetFont());
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = pDC->SetTextColor(RGB(200, 200, 200));
  CRect r = m_rcTimeText;
  pDC->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  pDC->SetTextColor(oldColour);
  pDC->SetBkMode(oldMode);
  if (old) pDC->SelectObject(old);
}

void CPlayWinDlg::ResetSeekBar() {
  m_llPosition = 0;
  if (!m_hWnd) return;
  if (CDC* dc = GetDC()) {
    DrawSeekThumb(dc, CPoint(m_rcSeekTrack.left, m_rcSeekTrack.top + 3));
    ReleaseDC(dc);
  }
  CRect bar = m_rcSeekTrack;
  bar.InflateRect(0, 10);
  InvalidateRect(&bar, TRUE);
  InvalidateRect(&m_rcTimeText, TRUE);
}
