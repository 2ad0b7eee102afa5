/*
 * Polls a shared picture surface and paints the newest frame letterboxed. WatchHelperPicture
 * resets the state and starts the timer, and TakeHelperPicture attaches, copies a new frame into
 * m_picture and stops after the last one. OnPaint works from that copy alone, so it can repaint
 * after the surface is detached.
 */
#include "Montaro/Play/FFPlayWin.h"

#include <unistd.h>

#include "ReUse/GdiDrawing.h"
#include "platform/gdi/WinGdi.h"

BEGIN_MESSAGE_MAP(CFFPlayWin, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFFPlayWin::CFFPlayWin(CWnd* pParent) : CDialog(IDD_FFPLAYWIN, pParent) {}

std::string CFFPlayWin::SurfaceName() const {
  // The name combines the process id and the window handle, so it is valid only while this window
  // exists.
  return videosurface::SurfaceName(getpid(), static_cast<long>(reinterpret_cast<intptr_t>(m_hWnd)));
}

void CFFPlayWin::WatchHelperPicture() {
  if (!m_hWnd) return;
  // Lets go of the surface and picture of an earlier play, so the background shows until a new
  // frame arrives.
  m_surface.Detach();
  m_picture.clear();
  m_nPictureWidth = m_nPictureHeight = 0;
  m_bWatching = true;
  SetTimer(TIMER_HELPER_PICTURE, 30, nullptr);
  Invalidate(FALSE);
}

void CFFPlayWin::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_HELPER_PICTURE || !m_bWatching) {
    CDialog::OnTimer(nIDEvent);
    return;
  }
  TakeHelperPicture();
}

void CFFPlayWin::TakeHelperPicture() {
  if (!m_bWatching || !m_hWnd) return;
  // Attaching is tried again on each call until the surface exists.
  if (!m_surface.Attached()) m_surface.Attach(SurfaceName());
  if (m_surface.Attached()) {
    // The end is read before the picture. In the reverse order, a last frame published between the
    // two calls would be missed and the polling would stop without it.
    const bool ended = m_surface.Ended();
    if (m_surface.ReadNew(&m_picture, &m_nPictureWidth, &m_nPictureHeight)) Invalidate(FALSE);
    if (ended) {
      // The last picture stays shown.
      m_surface.Detach();
      m_bWatching = false;
      KillTimer(TIMER_HELPER_PICTURE);
    }
  }
}

void CFFPlayWin::OnDestroy() {
  if (m_bWatching) KillTimer(TIMER_HELPER_PICTURE);
  m_bWatching = false;
  m_surface.Detach();
  CDialog::OnDestroy();
}

void CFFPlayWin::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (m_picture.empty() || m_nPictureWidth <= 0 || m_nPictureHeight <= 0) {
    CGdiDrawing::DrawShape(&dc, m_crBackground, m_crBackground, 0, &client);
    return;
  }
  // The helper's picture whole, at its proportions, as large as it fits the window, on black.
  const videosurface::Placement at =
      videosurface::FitInto(client.Width(), client.Height(), m_nPictureWidth, m_nPictureHeight);
  const COLORREF black = RGB(0, 0, 0);
  // Black goes only around the picture. A 160 x 90 picture in a 320 x 240 window is placed as 320
  // x 180 at y = 30, giving bands at 0 to 30 and 210 to 240; the side bands are empty and skipped.
  const CRect bands[4] = {
      CRect(0, 0, client.Width(), at.y), CRect(0, at.y + at.height, client.Width(), client.Height()),
      CRect(0, at.y, at.x, at.y + at.height), CRect(at.x + at.width, at.y, client.Width(), at.y + at.height)};
  for (CRect band : bands)
    if (!band.IsRectEmpty()) CGdiDrawing::DrawShape(&dc, black, black, 0, &band);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = m_nPictureWidth;
  info.bmiHeader.biHeight = -m_nPictureHeight;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // One 32-bit pixel per element of m_picture, so rows need no padding.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  ::StretchDIBits(dc.GetSafeHdc(), at.x, at.y, at.width, at.height, 0, 0, m_nPictureWidth, m_nPictureHeight,
                  m_picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}
