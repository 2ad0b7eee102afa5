/*
 * Runs the play window: it lays out and paints a video area, a seek track, a time box and a row of
 * buttons, and steers whichever player suits the medium. PlayMedia picks that player from the
 * file's extension, and the button, stop and position code then follows m_nMode and
 * m_bProjectPlay. Clicks and drags write a position to the project manager and announce it;
 * OnPositionChanged and OnPlayClock bring positions back to the thumb and time text. Relayout must
 * have run before painting or hit testing, since both use its rectangles. m_bStarted and
 * m_bShowPlaySymbol together tell stopped, running and paused apart.
 */
#include "Montaro/Play/PlayWinDlg.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Montaro/Play/SurveyPages.h"
#include "Montaro/Skin/AppSkin.h"
#include "Montaro/Skin/HelpTipDlg.h"
#include "ReUse/Audio/ADMixerManager.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/VideoSurface/VideoSurface.h"

namespace {

constexpr COLORREF kSymbolColour = 0x505050;

// A full-size copy of an image (null when there is none).
Gdiplus::Bitmap* FullSizeCopy(Gdiplus::Image* image) {
  if (!image) return nullptr;
  // The caller owns the returned copy and still owns the source; OnInitDialog deletes its source
  // images as soon as they are copied.
  Gdiplus::Image* thumb = image->GetThumbnailImage(image->GetWidth(), image->GetHeight(), nullptr, nullptr);
  return static_cast<Gdiplus::Bitmap*>(thumb);
}

// Gives the application's shared tip only once its window exists, so callers need just a null test
// before using it.
CHelpTipDlg* SharedTip() {
  CHelpTipDlg* tip = SkinApp().GetHelpTip();
  return tip && tip->m_hWnd ? tip : nullptr;
}

}  // namespace

// Windows runs these handlers on the thread that created the window, so reports arriving as UM_
// messages may change the window's state and draw without a lock.
BEGIN_MESSAGE_MAP(CPlayWinDlg, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
ON_MESSAGE(UM_POSITION_CHANGED, OnPositionChanged)
ON_MESSAGE(UM_PLAY_CLOCK, OnPlayClock)
ON_MESSAGE(UM_PLAYWIN_REDRAW_SEEKBAR, OnRedrawSeekBar)
ON_MESSAGE(UM_DLLPLAYER_PROGRESS, OnDllPlayerProgress)
ON_MESSAGE(UM_DLLPLAYER_EVENT, OnDllPlayerEvent)
END_MESSAGE_MAP()

CPlayWinDlg::CPlayWinDlg(CWnd* pParent) : CDialog(IDD_PLAYWIN, pParent) {}

// The window is destroyed here, while this class is still whole, so that OnDestroy runs; in the
// base destructor this class's handlers would be gone. The images go last, when no paint can ask
// for them, and deleting a null one does nothing.
CPlayWinDlg::~CPlayWinDlg() {
  m_wndPackagePlayer.WaitForWorker();
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  for (Gdiplus::Bitmap* image : {m_pImgButton, m_pImgButtonHover, m_pImgFullScreen, m_pImgFullScreenExit}) delete image;
}

BOOL CPlayWinDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Pairs with RemoveNotifyWindow in OnDestroy, so that the manager's list does not keep the
  // handle of a destroyed window.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);

  // Stays null when the resource can't be loaded; both button images are then null too and
  // DrawButtons leaves the faces out.
  Gdiplus::Bitmap* face = nullptr;
  CGdiplusDrawing::LoadImageFromResource(IDR_PLAY_BUTTON_FACE, "png", &face);
  if (face) {
    // Two separate copies are needed because each is altered in place: the normal face gets the
    // panel's transparency, the hover face gets more brightness.
    m_pImgButton = FullSizeCopy(face);
    m_pImgButtonHover = FullSizeCopy(face);
    delete face;
    if (m_pImgButton) CGdiplusDrawing::SetBitmapTransparency(m_pImgButton, m_nPanelTransparency);
    if (m_pImgButtonHover) CGdiplusDrawing::AdjustBitmapBrightness(m_pImgButtonHover, 5, 0, 255);
  }
  const CString glyphs[2] = {m_strProgramFolder + "/playdata/fullscreen.dat",
                             m_strProgramFolder + "/playdata/fullscreen_exit.dat"};
  // Same order as the glyph files above: the loop pairs them by index.
  Gdiplus::Bitmap** targets[2] = {&m_pImgFullScreen, &m_pImgFullScreenExit};
  for (int i = 0; i < 2; ++i) {
    Gdiplus::Bitmap* read = ReadAppDataImage(glyphs[i]);
    *targets[i] = FullSizeCopy(read);
    delete read;
    if (*targets[i]) {
      CGdiplusDrawing::SetBitmapTransparency(*targets[i], m_nPanelTransparency);
      CGdiplusDrawing::AdjustBitmapBrightness(*targets[i], 160, 0, 255);
    }
  }
  // Taken while the window still sits in its parent. ToggleFullScreen detaches it and needs this
  // pointer to put it back and to tell the parent about the change.
  m_pSavedParent = GetParent();
  m_arrTips.RemoveAll();
  // Line i of the file is the tip of button i; OnMouseMove shows no tip for a button beyond the
  // last line.
  CEncryptAppDataManager::ReadLines(m_strProgramFolder + "/Datas/Tips/playctrltips.dat", "\r\n", &m_arrTips);

  // The video host and the packaged-recording player lie over the video area, hidden until a
  // file play shows one of them.
  if (m_wndVideoHost.Create(IDD_FFPLAYWIN, this)) m_wndVideoHost.ShowWindow(SW_HIDE);
  if (m_wndPackagePlayer.Create(IDD_PLAYERWIN, this)) m_wndPackagePlayer.ShowWindow(SW_HIDE);
  // Comes after both child windows are created, since Relayout moves only those that exist.
  Relayout();
  return TRUE;
}

// Everything that may still draw into this window or report to it ends first, and only then are
// the DCs given back, while m_hWnd is still valid for ReleaseDC.
void CPlayWinDlg::OnDestroy() {
  m_wndPackagePlayer.WaitForWorker();
  // The player library's play ends before the window its reports go to.
  if (m_dllPlayer) m_dllPlayer->Stop(0);
  if (m_pProjManager) m_pProjManager->RemoveNotifyWindow(m_hWnd);
  // Null until the first project play starts, so without one there is nothing to release.
  if (m_hPlayDC) {
    // A play still drawing into one of the window's DCs ends first.
    if (m_pProjPlayer && (m_pProjPlayer->targetDC == m_hPlayDC || m_bProjectPlay)) m_pProjPlayer->Stop();
    ::ReleaseDC(m_hWnd, m_hPlayDC);
    m_hPlayDC = nullptr;
    // With null no DC counts as in use, so the whole list is released.
    ReleaseOldPlayDCs(nullptr);
  }
  CDialog::OnDestroy();
}

void CPlayWinDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  Relayout();
}

// Derives each rectangle from the client area. With a client of 640 x 400 the title strip takes y
// 0 to 20, the video 20 to 355 and the controls 355 to 400; the seek track runs from x 13 to 628
// and y 361 to 365. Painting, hit testing and seeking share these values, so a change here moves
// all of them together.
void CPlayWinDlg::Relayout() {
  if (!m_hWnd) return;
  CRect c;
  GetClientRect(&c);
  m_rcClient = c;
  m_rcTitleStrip = CRect(c.left, c.top, c.right, c.top + 20);
  m_rcVideo = CRect(c.left + m_nMargin, m_rcTitleStrip.bottom, c.right - m_nMargin, c.bottom - 45);
  m_rcControlArea = CRect(c.left + 1, m_rcVideo.bottom, c.right, c.bottom);
  m_rcSeekTrack =
      CRect(m_rcControlArea.left + 12, m_rcControlArea.top + 6, m_rcControlArea.right - 12, m_rcControlArea.top + 10);
  m_rcTimeText.right = m_rcControlArea.right - 12;
  m_rcTimeText.left = m_rcTimeText.right - 120;
  m_rcTimeText.bottom = m_rcControlArea.bottom - 1;
  m_rcTimeText.top = m_rcTimeText.bottom - m_nButtonSize;
  const int n = m_nButtons;
  for (int i = 0; i < n; ++i) {
    CRect& r = m_rcButtons[i];
    r.top = m_rcTimeText.top;
    r.bottom = m_rcTimeText.bottom;
    // All but the last two buttons run from the left with gaps of 10: with a button size of 24
    // they start 12, 46 and 80 pixels into the control area, and so on.
    if (i <= n - 3) {
      r.left = m_rcControlArea.left + 12 + i * (m_nButtonSize + 10);
      r.right = r.left + m_nButtonSize;
    } else if (i == n - 2) {
      // The last two buttons are placed back from the time box instead. With a button size of 24
      // this one ends 40 + 72 = 112 pixels before the box.
      r.right = m_rcTimeText.left - (4 * 10 + 3 * m_nButtonSize);
      r.left = r.right - m_nButtonSize;
    } else {
      // Builds on the rectangle set in the pass before, so the loop must run upwards. This button
      // is twice as wide: with a size of 24 it ends 54 pixels before the time box.
      r.left = m_rcButtons[n - 2].right + 10;
      r.right = r.left + 2 * m_nButtonSize;
    }
  }
  // A WM_SIZE can arrive before OnInitDialog has created the child windows, hence the handle
  // tests.
  if (m_wndVideoHost.m_hWnd) m_wndVideoHost.MoveWindow(&m_rcVideo, TRUE);
  if (m_wndPackagePlayer.m_hWnd) m_wndPackagePlayer.MoveWindow(&m_rcVideo, TRUE);
}

// Splits milliseconds into hours:minutes:seconds;frames without leading zeros. At 25 frames a
// second 3725500 ms is 3725.5 s, which leaves 1 hour, 2 minutes, 5 seconds and 0.5 * 25 = 12 whole
// frames: "1:2:5;12". With no current project the rate is 0, and so is the frame part.
CString CPlayWinDlg::FormatTimeCode(int64_t ms) const {
  float rate = 0;
  if (m_pProjManager) {
    if (ProjectRecord* project = m_pProjManager->GetCurrentProject()) rate = project->videoInfo.frameRate;
  }
  double s = static_cast<double>(ms) / 1000.0;
  const int hours = static_cast<int>(s / 3600.0);
  s -= hours * 3600.0;
  const int minutes = static_cast<int>(s / 60.0);
  s -= minutes * 60.0;
  const int seconds = static_cast<int>(s);
  const int frames = static_cast<int>(static_cast<double>(rate) * (s - seconds));
  CString text;
  text.Format("%d:%d:%d;%d", hours, minutes, seconds, frames);
  return text;
}

// Maps the position onto the track in proportion: on a track 600 pixels wide, 30000 ms of 120000
// ms lies 150 pixels from its left end. Without a duration the thumb rests at the left end, which
// also avoids dividing by zero.
int CPlayWinDlg::ThumbX() const {
  if (m_llDuration <= 0) return m_rcSeekTrack.left;
  const int64_t product = static_cast<int64_t>(m_rcSeekTrack.Width()) * m_llPosition;
  return m_rcSeekTrack.left + static_cast<int>(static_cast<double>(product) / static_cast<double>(m_llDuration));
}

// The inverse of ThumbX: 150 pixels into a 600 pixel track of 120000 ms gives 30000 ms. The clamp
// comes first, so a drag past either end yields 0 or the full duration.
int64_t CPlayWinDlg::PositionFromX(int x) const {
  x = std::max(static_cast<int>(m_rcSeekTrack.left), std::min(x, static_cast<int>(m_rcSeekTrack.right)));
  if (m_rcSeekTrack.Width() <= 0) return 0;
  const int64_t product = m_llDuration * (x - m_rcSeekTrack.left);
  return static_cast<int64_t>(static_cast<double>(product) / m_rcSeekTrack.Width());
}

void CPlayWinDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  auto fill = [&dc](CRect r, COLORREF colour) { CGdiDrawing::DrawShape(&dc, colour, colour, 0, &r); };
  fill(client, m_crBackground);
  fill(m_rcTitleStrip, 0x7A7A7A);
  CRect lower = m_rcTitleStrip;
  lower.top += m_rcTitleStrip.Height() / 2;
  fill(lower, 0x1F1F1F);
  fill(m_rcControlArea, 0x828282);
  CRect band = m_rcControlArea;
  band.top = band.bottom - m_nButtonSize / 2;
  fill(band, 0x262626);
  fill(m_rcSeekTrack, 0x707070);
  DrawSeekThumb(&dc, CPoint(ThumbX(), 0));
  DrawTimeText(&dc);
  DrawButtons(&dc);
  if (m_bPlayerMode && m_pPicture) {
    // The picture whole at its own proportions, on black, where the video host shows the played
    // pictures of the same proportions: nothing moves when the play starts.
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    g.FillRectangle(&black, m_rcVideo.left, m_rcVideo.top, m_rcVideo.Width(), m_rcVideo.Height());
    const videosurface::Placement at =
        videosurface::FitInto(m_rcVideo.Width(), m_rcVideo.Height(), m_pPicture->GetWidth(), m_pPicture->GetHeight());
    g.DrawImage(m_pPicture, Gdiplus::Rect(m_rcVideo.left + at.x, m_rcVideo.top + at.y, at.width, at.height));
  } else {
    // Black where no frame is: the whole area without one, around a frame fitted in it (a stopped
    // project's still lies there in the frame-item editor).
    const bool open = m_pProjManager && m_pProjManager->stoppedFlag == 0 && m_pProjPlayer;
    // Paused means started as a project play and now showing the play symbol; the symbol alone
    // would also match a stopped play.
    const bool paused = open && m_bProjectPlay && m_bStarted && m_bShowPlaySymbol;
    if (!m_pProjManager || !m_pProjManager->positionFrame || FitsProjectFrame()) {
      Gdiplus::Graphics g(dc.GetSafeHdc());
      Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
      g.FillRectangle(&black, m_rcVideo.left, m_rcVideo.top, m_rcVideo.Width(), m_rcVideo.Height());
    }
    // An open play's frame at the position (a running play draws its own pictures). A paused play's
    // is composed again at the window's size whenever the frame is to be painted (the window went
    // into or out of full screen): its play has left no still of it.
    const CRect frame = ProjectFrameRect();
    // Composing a frame is needed only when the area to repaint touches it, so a repaint of a
    // button or of the time text does not cause one.
    CRect painted;
    if (paused && painted.IntersectRect(&dc.m_ps.rcPaint, &frame))
      m_pProjPlayer->DrawFrameForEdit(dc.GetSafeHdc(), &frame);
    else if (open && m_pProjManager->positionFrame)
      m_pProjPlayer->DrawFrame(dc.GetSafeHdc(), &frame);
  }
}

bool CPlayWinDlg::FitsProjectFrame() const { return m_bFitProjectFrame || m_bFullScreen; }

// The one place that decides where a project's frame lies. The painted still, the starting play,
// the moved play and the quiz page all ask here, so they line up. Without a fitted frame, a
// project or a usable size the answer is the whole video area, which also keeps a zero size away
// from FitInto.
CRect CPlayWinDlg::ProjectFrameRect() {
  const ProjectRecord* project = FitsProjectFrame() && m_pProjManager ? m_pProjManager->GetCurrentProject() : nullptr;
  if (!project || project->videoInfo.width <= 0 || project->videoInfo.height <= 0) return m_rcVideo;
  const videosurface::Placement at =
      videosurface::FitInto(m_rcVideo.Width(), m_rcVideo.Height(), project->videoInfo.width, project->videoInfo.height);
  return CRect(m_rcVideo.left + at.x, m_rcVideo.top + at.y, m_rcVideo.left + at.x + at.width,
               m_rcVideo.top + at.y + at.height);
}

// Only point.x counts; the height comes from the track. The strip and the track are painted over
// first, which removes the thumb from its old place, so this also works outside OnPaint. m_rcThumb
// is kept because OnLButtonDown tests a press against the thumb as last drawn.
void CPlayWinDlg::DrawSeekThumb(CDC* pDC, CPoint point) {
  if (!pDC) return;
  const int cy = m_rcSeekTrack.top + m_rcSeekTrack.Height() / 2;
  m_rcThumb = CRect(point.x - 5, cy - 5, point.x + 5, cy + 5);
  CRect area = m_rcControlArea;
  area.bottom = m_rcThumb.bottom + 1;
  CGdiDrawing::DrawShape(pDC, 0x828282, 0x828282, 0, &area);
  CRect track = m_rcSeekTrack;
  CGdiDrawing::DrawShape(pDC, 0x707070, 0x707070, 0, &track);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, 20, 20, 20));
  g.FillEllipse(&brush, m_rcThumb.left, m_rcThumb.top, m_rcThumb.Width(), m_rcThumb.Height());
}

void CPlayWinDlg::DrawTimeText(CDC* pDC) {
  if (!pDC) return;
  if (m_bPlayerMode) {
    DrawSeekBar(pDC);
    return;
  }
  // Turns percent of transparency into alpha: 0 gives 255, 40 gives 60 * 255 / 100 = 153, and 100
  // gives 0.
  const int a = (100 - m_nPanelTransparency) * 255 / 100;
  {
    // The inner block ends the Graphics before GDI draws the text on the same DC, so the box is
    // surely flushed and lies under the text.
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    Gdiplus::SolidBrush brush(Gdiplus::Color(static_cast<BYTE>(a), 156, 156, 156));
    g.FillRectangle(&brush, m_rcTimeText.left, m_rcTimeText.top, m_rcTimeText.Width(), m_rcTimeText.Height());
  }
  // Asked from the manager at each draw, so the total is current even before a position notice has
  // refreshed m_llDuration.
  const int64_t duration = m_pProjManager ? m_pProjManager->GetDuration() : m_llDuration;
  const CString text = FormatTimeCode(m_llPosition) + "/" + FormatTimeCode(duration);
  CFont* old = pDC->SelectObject(GetFont());
  const COLORREF oldColour = pDC->SetTextColor(0xC8C8C8);
  const int oldMode = pDC->SetBkMode(TRANSPARENT);
  CRect r = m_rcTimeText;
  pDC->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The DC belongs to the caller, so mode, colour and font go back to what they were; the window's
  // font must not stay selected in it.
  pDC->SetBkMode(oldMode);
  pDC->SetTextColor(oldColour);
  if (old) pDC->SelectObject(old);
}

// Draws each button from the current state: hover comes from m_ptLastCursor, the play or pause
// symbol from m_bShowPlaySymbol, the screen glyph from m_bFullScreen. Whoever changes one of these
// must invalidate the button, as the mouse and press handlers do.
void CPlayWinDlg::DrawButtons(CDC* pDC) {
  if (!pDC) return;
  const int n = m_nButtons;
  const BYTE a = static_cast<BYTE>((100 - m_nPanelTransparency) * 255 / 100);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  for (int i = 0; i < n; ++i) {
    CRect r = m_rcButtons[i];
    const bool hover = r.PtInRect(m_ptLastCursor) != FALSE;
    // The last two buttons have no round face; they show only a highlight while hovered.
    if (i <= n - 3) {
      Gdiplus::Bitmap* face = hover ? m_pImgButtonHover : m_pImgButton;
      if (face) {
        CRect f = r;
        f.DeflateRect(2, 2);
        g.DrawImage(face, f.left, f.top, f.Width(), f.Height());
      }
    }
    Gdiplus::SolidBrush hoverBrush(Gdiplus::Color(200, 180, 180, 180));
    if (hover && i == n - 2) g.FillEllipse(&hoverBrush, r.left, r.top, r.Width(), r.Height());
    if (hover && i == n - 1) g.FillRectangle(&hoverBrush, r.left, r.top, r.Width(), r.Height());
    CRect s = r;
    s.DeflateRect(4, 4);
    // Leaves the middle half of the inset button for the symbol: a 24 pixel button shrinks to 16,
    // a quarter is 4, and the symbol is 8 pixels wide.
    const int quarter = s.Width() / 4;
    s.DeflateRect(quarter, quarter);
    switch (i) {
      case kPlayButtonPlayPause:
        if (m_bShowPlaySymbol) {
          CGdiDrawing::DrawShape(pDC, kSymbolColour, kSymbolColour, 5, &s);
        } else {
          CRect bar1(s.left, s.top, s.left + 3, s.bottom), bar2(s.right - 3, s.top, s.right, s.bottom);
          CGdiDrawing::DrawShape(pDC, kSymbolColour, kSymbolColour, 0, &bar1);
          CGdiDrawing::DrawShape(pDC, kSymbolColour, kSymbolColour, 0, &bar2);
        }
        break;
      case kPlayButtonStop: CGdiDrawing::DrawShape(pDC, kSymbolColour, kSymbolColour, 0, &s); break;
      case kPlayButtonStepBack: CGdiDrawing::DrawShape(pDC, kSymbolColour, kSymbolColour, 23, &s); break;
      case kPlayButtonStepForward: CGdiDrawing::DrawShape(pDC, kSymbolColour, kSymbolColour, 24, &s); break;
      case kPlayButtonFullScreen: {
        Gdiplus::Bitmap* glyph = m_bFullScreen ? m_pImgFullScreenExit : m_pImgFullScreen;
        CRect gr = r;
        gr.DeflateRect(4, 4);
        if (glyph) g.DrawImage(glyph, gr.left, gr.top, gr.Width(), gr.Height());
        break;
      }
      case kPlayButtonVolume: {
        CGdiplusDrawing::DrawLevelBars(pDC, r.left, r.top, r.right - 4, r.bottom - 2, 3, 1, 2,
                                       Gdiplus::Color(a, 160, 160, 160), Gdiplus::Color(a, 100, 100, 100));
        // The bright bars cover the dim ones up to the volume. With a button 48 pixels wide and a
        // volume of 0.5 they end 24 pixels in; at 1.0 the limit of right - 4 stops them where the
        // dim bars end.
        const int level = r.left + static_cast<int>(static_cast<float>(r.Width()) * m_fVolume);
        CGdiplusDrawing::DrawLevelBars(pDC, r.left, r.top, std::min(level, static_cast<int>(r.right - 4)), r.bottom - 2,
                                       3, 1, 2, Gdiplus::Color(a, 230, 230, 230), Gdiplus::Color(a, 170, 170, 170));
        break;
      }
      default: break;
    }
  }
}

// Returns the button's index, or -1 outside the row and in its gaps. The quick test at the top
// relies on Relayout giving all buttons the same top and bottom and putting the last one furthest
// right.
int CPlayWinDlg::HitTestButton(int x, int y) const {
  const CRect& first = m_rcButtons[0];
  const CRect& last = m_rcButtons[m_nButtons - 1];
  if (x < first.left || x > last.right || y < first.top || y > first.bottom) return -1;
  for (int i = 0; i < m_nButtons; ++i)
    if (m_rcButtons[i].PtInRect(CPoint(x, y))) return i;
  return -1;
}

// Carries out button i. The media player's play and stop take their own path through
// PressPlayerButton; the other presses are handled here for a project or a packaged recording.
void CPlayWinDlg::PressButton(int i) {
  if (CHelpTipDlg* tip = SharedTip()) tip->HideTip();
  const bool recording = m_nMode == 2 && m_wndPackagePlayer.IsPlaying() && !m_strFile.IsEmpty();
  if (m_bPlayerMode && (i == kPlayButtonPlayPause || i == kPlayButtonStop)) {
    PressPlayerButton(i);
    if (m_hWnd) InvalidateRect(&m_rcButtons[i], TRUE);
    return;
  }
  switch (i) {
    case kPlayButtonPlayPause:
      // The first press starts the medium; later ones switch between pause and resume until a stop
      // or the play's end clears m_bStarted.
      if (!m_bStarted) {
        m_bStarted = 1;
        m_bShowPlaySymbol = 0;
        ApplyVolume();
        PlayMedia(m_strFile, m_llPosition);
      } else {
        if (recording) {
          if (!m_bShowPlaySymbol)
            m_wndPackagePlayer.Pause();
          else
            m_wndPackagePlayer.Resume();
        } else if (m_pProjPlayer) {
          if (!m_bShowPlaySymbol)
            m_pProjPlayer->Pause();
          else
            m_pProjPlayer->Resume();
        }
        // Flipped only after the branches above have read it, because its old value tells whether
        // the play was running.
        m_bShowPlaySymbol = !m_bShowPlaySymbol;
      }
      break;
    case kPlayButtonStop:
      StopPlayback();
      // Both flags are reset so that the next press starts a play instead of resuming one that has
      // ended.
      m_bStarted = 0;
      m_bShowPlaySymbol = 1;
      break;
    case kPlayButtonStepBack:
    case kPlayButtonStepForward:
      if (m_pProjManager) {
        // Steps from the manager's position and stays within the medium: a step back from 20 ms
        // lands on 0, not on -20. The new position is announced rather than drawn here, so every
        // window that listens follows.
        int64_t p = m_pProjManager->position + (i == kPlayButtonStepBack ? -40 : 40);
        p = std::max<int64_t>(0, std::min(p, m_pProjManager->GetDuration()));
        m_pProjManager->position = p;
        m_pProjManager->NotifyPositionChanged();
      }
      break;
    case kPlayButtonFullScreen: ToggleFullScreen(); break;
    case kPlayButtonVolume: ApplyVolume(); break;
    default: return;
  }
  // The index is tested before it is used on the array; with no window there is nothing to
  // repaint.
  if (m_hWnd && i >= 0 && i < m_nButtons) InvalidateRect(&m_rcButtons[i], TRUE);
}

// Stops the players without touching m_bStarted or the symbol; the caller sets those. The project
// player is stopped in every mode, the other two only in their own.
void CPlayWinDlg::StopPlayback() {
  if (m_pProjPlayer) m_pProjPlayer->Stop();
  // A recording in the packaged player ends with the play too.
  if (m_nMode == 2) m_wndPackagePlayer.Stop();
  if (m_bPlayerMode && m_nMode == 3 && m_dllPlayer) {
    m_dllPlayer->Stop(0);
    DropStoppedPlayReports();
  }
}

// The library's Stop waits for its play thread, so everything that play will ever report is in this
// window's queue by now. Handled later, it would be taken for the next play (its end would stop
// that play at once, its stop would show it stopped): the reports go, and the stop they held is
// shown here.
void CPlayWinDlg::DropStoppedPlayReports() {
  // A null window handle would make PeekMessage take matching messages of every window of this
  // thread.
  if (!m_hWnd) return;
  bool ended = false;
  MSG msg;
  // The filter covers the whole range of message numbers between the two, so a new message
  // numbered between them would be dropped here as well.
  while (::PeekMessage(&msg, m_hWnd, UM_DLLPLAYER_PROGRESS, UM_DLLPLAYER_EVENT, PM_REMOVE)) {
    const int event = static_cast<int>(msg.wParam);
    if (msg.message == UM_DLLPLAYER_EVENT && (event == kPlayerEventStopped || event == kPlayerEventEnded)) ended = true;
  }
  {
    // The progress messages removed above never reach OnDllPlayerProgress, so the posted mark is
    // cleared here, under the lock that guards it.
    std::lock_guard<std::mutex> guard(m_dllProgressLock);
    m_dllProgressPosted = false;
  }
  // Done once after the loop, however many stop and end reports were waiting.
  if (ended) OnDllPlayerEvent(kPlayerEventStopped, 0);
}

// Hands m_fVolume to the mixer as whole percent, so 0.25 becomes 25. The mixer is opened and
// closed on each call, so no handle is held between clicks.
void CPlayWinDlg::ApplyVolume() {
  CADMixerManager mixer;
  mixer.Initialize();
  mixer.OpenMixer(0);
  mixer.FindMasterVolume();
  mixer.SetVolumePercent(static_cast<int>(m_fVolume * 100));
  mixer.CloseMixer();
}

// Takes the level from how far into the button the click lies: 12 pixels into 48 give 0.25. A
// point outside leaves the volume alone. Only the field changes here; ApplyVolume passes it on.
void CPlayWinDlg::SetVolumeFromPoint(int x, int y) {
  const CRect& r = m_rcButtons[kPlayButtonVolume];
  if (!r.PtInRect(CPoint(x, y)) || r.Width() <= 0) return;
  m_fVolume = static_cast<float>(x - r.left) / static_cast<float>(r.Width());
  CRect dirty = r;
  InvalidateRect(&dirty, TRUE);
}

void CPlayWinDlg::PlayFile(CString path) {
  // Set before PlayMedia, whose recording branch reads the name from this member and not from its
  // argument.
  m_strFile = path;
  m_bStarted = 1;
  m_bPaused = 0;
  m_bShowPlaySymbol = 0;
  if (m_hWnd) InvalidateRect(&m_rcButtons[kPlayButtonPlayPause], TRUE);
  m_llPosition = 0;
  PlayMedia(path, 0);
}

// Sends the medium to its player and records the choice in m_nMode: 0 for a picture, 2 for a
// packaged recording, 3 for a file shown in the video host. A project is marked by m_bProjectPlay
// instead. startMs is used only for drawing callouts.
BOOL CPlayWinDlg::PlayMedia(CString path, int64_t startMs) {
  CString ext = CFileManager::GetFileExtension(path);
  // Makes "qor" and ".qor" compare alike. An empty path leaves an empty extension, which counts as
  // the project.
  ext.Remove('.');
  // A project: the project file's own extension is taken as well as the short one.
  if (ext.IsEmpty() || ext.CompareNoCase("umprj") == 0 || ext.CompareNoCase("umproj") == 0) {
    if (!m_pProjPlayer || !m_hWnd) return TRUE;
    // A DC of the window where it stands now: one taken before draws where it stood then.
    HDC dc = ::GetDC(m_hWnd);
    m_pProjPlayer->toolFolder = m_strProgramFolder;
    m_pProjPlayer->tempFolder = m_strTempFolder;
    m_pProjPlayer->projectManager = m_pProjManager;
    m_pProjPlayer->frameCallback = nullptr;
    m_pProjPlayer->audioCallback = nullptr;
    m_pProjPlayer->surveyParent = 1;
    m_pProjPlayer->surveyParentWindow = m_hWnd;
    const CRect frame = ProjectFrameRect();
    // Set before StartPlay because messages are handled during the start, and OnPaint and
    // OnDestroy already read this flag then.
    m_bProjectPlay = TRUE;
    // The play's DC is the window's from here on: the start handles the window's messages while it
    // waits for the first pictures, and a switch of full screen then moves the play from it
    // (MovePlayTarget).
    std::vector<HDC> handedBefore = std::exchange(m_arrOldPlayDCs, {});
    if (m_hPlayDC) handedBefore.push_back(m_hPlayDC);
    m_hPlayDC = dc;
    m_pProjPlayer->StartPlay(dc, &frame, nullptr);
    // The start has ended the play before it: nothing draws with the DCs handed to that play (those
    // handed to this one are kept as MovePlayTarget keeps them).
    for (HDC old : handedBefore) ::ReleaseDC(m_hWnd, old);
    return TRUE;
  }
  m_bProjectPlay = FALSE;
  if (ext == "qor") {
    m_nMode = 2;
    m_wndVideoHost.ShowWindow(SW_HIDE);
    m_wndPackagePlayer.ShowWindow(SW_SHOW);
    // The play before may still be ending on its own thread, which reads the file's name.
    m_wndPackagePlayer.WaitForWorker();
    m_wndPackagePlayer.m_strFile = m_strFile;
    if (m_wndPackagePlayer.m_strWorkFolder.IsEmpty()) m_wndPackagePlayer.SetWorkFolder(m_strTempFolder);
    m_wndPackagePlayer.StartPlay();
  } else if (PlaysAsPicture(path, ext)) {
    m_nMode = 0;
    // The picture is the playlist's, given with the entry; the video host steps back for it.
    if (m_bPlayerMode) ShowPicture(m_pPicture);
  } else if (ext == "cot") {
    // Callouts are drawn once into a DC borrowed for this call; m_nMode stays as it was.
    if (m_pProjPlayer && m_hWnd) {
      HDC dc = ::GetDC(m_hWnd);
      m_pProjPlayer->DrawCallouts(dc, 0, startMs);
      ::ReleaseDC(m_hWnd, dc);
    }
  } else {
    m_nMode = 3;
    m_wndPackagePlayer.ShowWindow(SW_HIDE);
    m_wndVideoHost.ShowWindow(SW_SHOW);
    if (m_bPlayerMode) {
      StartDllPlayback(path);
      return TRUE;
    }
    SetHelperEnvironment();
    StartHelper(path);
  }
  return TRUE;
}

// The media player goes by the manager's media kind; elsewhere a short list of extensions decides.
bool CPlayWinDlg::PlaysAsPicture(const CString& path, const CString& ext) const {
  if (m_bPlayerMode) return CQorProjManager::GetMediaKind(path) == kMediaImage;
  return ext == "bmp" || ext == "png" || ext == "jpg" || ext == "gif";
}

// SDL takes SDL_WINDOWID as the window to draw into instead of opening its own. Window handles
// carry 32 significant bits, so the cast to int keeps the value whole.
void CPlayWinDlg::SetHelperEnvironment() {
  CString id;
  id.Format("%d", static_cast<int>(reinterpret_cast<intptr_t>(m_wndVideoHost.m_hWnd)));
  ::SetEnvironmentVariable("SDL_WINDOWID", id);
}

// Keeps each argument as its own element, so a path with spaces needs no quoting. The size passed
// is that of the video area at this moment.
void CPlayWinDlg::BuildHelperCommand(const CString& path, std::vector<std::string>* argv, CString* outputFile,
                                     CString* environment) const {
  CString width, height;
  width.Format("%d", m_rcVideo.Width());
  height.Format("%d", m_rcVideo.Height());
  *argv = {std::string(m_strHelperFolder + "/QorPlay2"),
           "-i",
           std::string(path.GetString()),
           "-x",
           std::string(width.GetString()),
           "-y",
           std::string(height.GetString())};
  *outputFile = m_strTempFolder + "/cmdtemp.dat";
  environment->Format("SDL_WINDOWID=%d", static_cast<int>(reinterpret_cast<intptr_t>(m_wndVideoHost.m_hWnd)));
}

void CPlayWinDlg::StartHelper(const CString& path) {
  std::vector<std::string> argv;
  CString output, environment;
  BuildHelperCommand(path, &argv, &output, &environment);
  if (CFileManager::FileExists(output)) ::DeleteFile(output);
  // The helper is started directly from its arguments with its output in the output file, so no
  // file name can change what is run. Nothing waits for it.
  HANDLE out =
      ::CreateFile(output, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFO si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  // When the output file can't be created the helper still starts, only without an output handle.
  si.hStdOutput = out != INVALID_HANDLE_VALUE ? out : nullptr;
  si.hStdError = si.hStdOutput;
  PROCESS_INFORMATION pi{};
  if (::CreateProcess(argv, nullptr, {std::string(environment.GetString())}, CREATE_NO_WINDOW, &si, &pi)) {
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // The helper's pictures appear in the video host.
    m_wndVideoHost.WatchHelperPicture();
  }
  // CreateFile reports failure with INVALID_HANDLE_VALUE, not null. The handle is closed whether
  // or not the helper started.
  if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
}

// The flag flips first because the frame's rectangle and the button's glyph depend on it.
// MoveWindow then sends WM_SIZE before it returns, so Relayout has set the new rectangles by the
// time the play and the quiz pages are moved at the end.
void CPlayWinDlg::ToggleFullScreen() {
  m_bFullScreen = !m_bFullScreen;
  InvalidateRect(&m_rcButtons[kPlayButtonFullScreen], TRUE);
  if (m_bFullScreen) {
    SetParent(nullptr);
    MoveWindow(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN), TRUE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    // The parent comes back before the move, since a child's position is counted in its parent's
    // client area.
    SetParent(m_pSavedParent);
    MoveWindow(&m_rcWindowed, TRUE);
    // The tip the full-screen window owned stands with the main window again.
    if (CHelpTipDlg* tip = SharedTip(); tip && ::GetWindow(tip->m_hWnd, GW_OWNER) == m_hWnd) tip->StandWith(m_hWnd);
  }
  if (m_pSavedParent && m_pSavedParent->m_hWnd)
    ::SendMessage(m_pSavedParent->m_hWnd, UM_PLAYWIN_FULLSCREEN, static_cast<WPARAM>(m_bFullScreen), 0);
  // A running play goes on at the new size, where the window now stands; a quiz page that it holds
  // follows it there from the play's own thread.
  MovePlayTarget();
  // So does the still preview's quiz page, a page of this thread.
  MoveSurveyPages(m_hWnd, ProjectFrameRect());
}

// Points a play at the window's new DC and rectangle. The former DC can't be released at once,
// because a picture may still be drawn with it: MoveTarget returns the one in use, and that one
// waits in the list until a later release.
void CPlayWinDlg::MovePlayTarget() {
  if (!m_pProjPlayer || !m_hWnd) return;
  const CRect frame = ProjectFrameRect();
  m_pProjPlayer->targetRect = frame;
  if (!m_hPlayDC) return;  // no play yet: the first takes the window as it stands then
  HDC dc = ::GetDC(m_hWnd);
  m_pProjPlayer->targetDC = dc;
  const HDC inUse = m_pProjPlayer->engine.MoveTarget(dc, frame);
  m_arrOldPlayDCs.push_back(m_hPlayDC);
  m_hPlayDC = dc;
  ReleaseOldPlayDCs(inUse);
}

// Releases each listed DC except the one in use, which stays for the next call. This belongs on
// the window's thread, since a DC must be released by the thread that got it.
void CPlayWinDlg::ReleaseOldPlayDCs(HDC inUse) {
  std::vector<HDC> kept;
  for (HDC dc : m_arrOldPlayDCs) {
    if (dc == inUse)
      kept.push_back(dc);
    else
      ::ReleaseDC(m_hWnd, dc);
  }
  m_arrOldPlayDCs.swap(kept);
}

void CPlayWinDlg::OnMouseMove(UINT nFlags, CPoint point) {
  for (int i = 0; i < m_nButtons; ++i) {
    const CRect& r = m_rcButtons[i];
    const bool was = r.PtInRect(m_ptLastCursor) != FALSE;
    const bool is = r.PtInRect(point) != FALSE;
    // One timer serves all buttons, and -1 means none is running. It is needed because no mouse
    // messages arrive once the cursor has left the window, so a highlight would otherwise stay.
    if (is && m_nHoverTimer < 0) m_nHoverTimer = static_cast<int>(SetTimer(TIMER_HOVER_TRACK, 80, nullptr));
    // Only entering a button shows its tip; moving about inside it does not show it again.
    if (is && !was && i < m_arrTips.GetSize()) {
      if (CHelpTipDlg* tip = SharedTip()) {
        CPoint at(r.left, r.bottom + 1);
        ClientToScreen(&at);
        // Above this window's top-level window: in full screen the play window itself (topmost).
        tip->SetTipText(m_arrTips[i]);
        tip->ShowTipAt(at.x, at.y, 2000, this);
      }
    }
    if (was != is) {
      CRect dirty = r;
      InvalidateRect(&dirty, TRUE);
    }
  }
  if (m_bButtonDown && m_rcSeekTrack.PtInRect(point) && m_nSeekTimer < 0)
    m_nSeekTimer = static_cast<int>(SetTimer(TIMER_SEEK_DRAG, 30, nullptr));
  // Stored after the loop, which compares the old point with the new one to find the buttons that
  // changed.
  m_ptLastCursor = point;
  CDialog::OnMouseMove(nFlags, point);
}

void CPlayWinDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  m_ptLastCursor = point;
  m_bButtonDown = 1;
  // Holds only for the left button alone: with Shift, Ctrl or another mouse button down the press
  // operates nothing.
  if (nFlags == MK_LBUTTON) {
    const int button = HitTestButton(point.x, point.y);
    if (button >= 0) PressButton(button);
    if (button == kPlayButtonVolume) {
      SetVolumeFromPoint(point.x, point.y);
      // The mixer takes the level that the click has just set.
      ApplyVolume();
    }
    if (m_rcThumb.PtInRect(point)) m_bThumbDrag = 1;
  }
  CDialog::OnLButtonDown(nFlags, point);
}

void CPlayWinDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_SEEK_DRAG) {
    if (m_bThumbDrag && m_pProjManager) {
      m_llDuration = m_pProjManager->GetDuration();
      // Seeks to where OnMouseMove last saw the cursor. Working from the timer limits a drag to
      // about one seek per 30 ms, however many mouse messages come in.
      m_llPosition = PositionFromX(m_ptLastCursor.x);
      m_pProjManager->position = m_llPosition;
      m_pProjManager->NotifyPositionChanged();
    }
  } else if (nIDEvent == TIMER_HOVER_TRACK) {
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    // Judges the previous point, not the current one. The tick that finds the cursor gone still
    // repaints the button it left, and the next tick ends the timer and hides the tip.
    bool wasInButton = false;
    for (int i = 0; i < m_nButtons; ++i) {
      const CRect& r = m_rcButtons[i];
      const bool was = r.PtInRect(m_ptLastCursor) != FALSE;
      if (was != (r.PtInRect(now) != FALSE)) {
        CRect dirty = r;
        InvalidateRect(&dirty, TRUE);
      }
      wasInButton = wasInButton || was;
    }
    if (!wasInButton) {
      KillTimer(TIMER_HOVER_TRACK);
      // Goes with KillTimer: OnMouseMove starts the timer again only when this is negative.
      m_nHoverTimer = -1;
      if (CHelpTipDlg* tip = SharedTip()) tip->HideTip();
    }
    m_ptLastCursor = now;
  }
  CDialog::OnTimer(nIDEvent);
}

void CPlayWinDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bPlayerMode) {
    PlayerSeekClick(point);
    m_bButtonDown = 0;
    CDialog::OnLButtonUp(nFlags, point);
    return;
  }
  CRect track = m_rcSeekTrack;
  // The track is only 4 pixels high, so a click up to 2 pixels above or below it counts too.
  track.InflateRect(0, 2);
  if (!m_bThumbDrag) {
    if (track.PtInRect(point)) {
      if (m_pProjManager) m_llDuration = m_pProjManager->GetDuration();
      m_llPosition = PositionFromX(point.x);
      // A running play is paused before the seek. With the play symbol showing, OnPlayClock
      // ignores clock reports still on their way, which would otherwise put the old position back.
      if (m_bStarted && !m_bShowPlaySymbol) {
        if (m_pProjPlayer) m_pProjPlayer->Pause();
        m_bShowPlaySymbol = 1;
        InvalidateRect(&m_rcButtons[kPlayButtonPlayPause], TRUE);
        ::Sleep(100);
      }
      if (m_pProjManager) {
        m_pProjManager->position = m_llPosition;
        m_pProjManager->BroadcastMessage(UM_POSITION_CHANGED, 0,
                                         static_cast<LPARAM>(static_cast<int32_t>(m_llPosition)));
      }
    }
  } else {
    // The drag's last timer tick has already set the position, so releasing the thumb only ends
    // the drag.
    if (m_nSeekTimer >= 0) {
      KillTimer(TIMER_SEEK_DRAG);
      m_nSeekTimer = -1;
    }
    m_bThumbDrag = 0;
  }
  m_bButtonDown = 0;
  CDialog::OnLButtonUp(nFlags, point);
}

// Takes position and duration from the manager and ignores the message's parameters, so a late
// notice still shows the latest place. For an open project it also draws the frame there.
LRESULT CPlayWinDlg::OnPositionChanged(WPARAM, LPARAM) {
  if (!m_pProjManager || !m_hWnd) return 0;
  // In the media player the position and duration of a file played through the player library
  // are the library's; the project's notices leave them and the thumb alone.
  const bool libraryTimes = m_bPlayerMode && m_nMode == 3;
  if (!libraryTimes) {
    m_llPosition = m_pProjManager->position;
    m_llDuration = m_pProjManager->GetDuration();
  }
  CDC* dc = GetDC();
  if (!libraryTimes) DrawSeekThumb(dc, CPoint(ThumbX(), 0));
  if (m_pProjManager->stoppedFlag == 0) {
    // The kept still belongs to the former position, so it is dropped before anything can paint it
    // again.
    m_pProjManager->positionFrame.reset();
    // Past the end there is no frame to compose; the repaint finds no still and leaves the area
    // black. The DC has to be released on this way out as well.
    if (m_llPosition > m_llDuration) {
      InvalidateRect(&m_rcVideo, TRUE);
      ReleaseDC(dc);
      return 0;
    }
    if (m_pProjPlayer) {
      m_pProjPlayer->tempFolder = m_strTempFolder;
      m_pProjPlayer->projectManager = m_pProjManager;
      m_pProjPlayer->surveyParent = 1;
      m_pProjPlayer->surveyParentWindow = m_hWnd;
      const CRect frame = ProjectFrameRect();
      m_pProjPlayer->DrawFrameForEdit(dc->GetSafeHdc(), &frame);
    }
  }
  ReleaseDC(dc);
  InvalidateRect(&m_rcTimeText, FALSE);
  return 0;
}

// Handles the project play's clock: wParam 0 carries the position in milliseconds, 2 reports the
// end, and other values are ignored.
LRESULT CPlayWinDlg::OnPlayClock(WPARAM wParam, LPARAM lParam) {
  if (!m_pProjPlayer || !m_pProjPlayer->interactive || !m_hWnd) return 0;
  if (wParam == 0) {
    // A report the clock sent before a pause, taken after it (the clock's thread waits for this
    // one to take its report), is stale: it would undo a seek made with the pause.
    if (!m_pProjManager || (m_bStarted && m_bShowPlaySymbol)) return 0;
    const int64_t ms = static_cast<int32_t>(lParam);
    m_pProjManager->position = ms;
    m_llPosition = ms;
    // Thumb and time are drawn straight away instead of being invalidated, so a clock report does
    // not repaint the rest of the window.
    CDC* dc = GetDC();
    DrawSeekThumb(dc, CPoint(ThumbX(), 0));
    DrawTimeText(dc);
    ReleaseDC(dc);
  } else if (wParam == 2) {
    m_bShowPlaySymbol = 1;
    m_bPaused = 1;
    // Counts as stopped, not paused, so the next press of play starts a new play.
    m_bStarted = 0;
    m_bProjectPlay = FALSE;
    InvalidateRect(&m_rcButtons[kPlayButtonPlayPause], TRUE);
    if (!m_pProjManager) return 0;
    m_pProjManager->position = 0;
    m_llPosition = 0;
    CDC* dc = GetDC();
    DrawTimeText(dc);
    ReleaseDC(dc);
    // Set before the notice at the end: OnPositionChanged then moves the thumb back to the start
    // but composes no frame.
    m_pProjManager->stoppedFlag = 1;
    m_pProjPlayer->playing = 0;
    m_pProjManager->ReleaseClipDecodersAt(0);
    m_pProjManager->NotifyPositionChanged();
  }
  return 0;
}

LRESULT CPlayWinDlg::OnRedrawSeekBar(WPARAM, LPARAM) {
  CRect track = m_rcSeekTrack;
  // The thumb reaches 3 pixels above and below the track, so the track alone would be too small an
  // area; 10 covers it with room to spare.
  track.InflateRect(0, 10);
  InvalidateRect(&track, TRUE);
  InvalidateRect(&m_rcTimeText, TRUE);
  return 0;
}
