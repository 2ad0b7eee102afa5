// The main window's caption bar: its button pictures, drawing, hover highlight with tips, clicks,
// the close button's release, owner-drawn menu items and the play window's full-screen notice.
#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "Montaro/Shell/QorEditorDlg.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/ShapeMaker.h"

namespace {

// The caption buttons by index.
enum CaptionButton {
  // The values index m_rcCaptionButtons, m_pImgCaptionButtons and m_arrTips alike, and the picture
  // loader counts upwards from kNew. A changed order has to be carried through the picture ids and
  // the tip texts as well.
  kClose = 0,
  kMaximize = 1,
  kMinimize = 2,
  kNew = 3,
  kOpen = 4,
  kSave = 5,
  kWeb1 = 6,
  kHelpMenu = 7,
  kWeb2 = 8,
};

const DWORD kGlyphColour = 0xFFB0C4DE;  // ARGB(255, 176, 196, 222)

// A scaled copy of a PNG resource; null when the resource is missing.
Gdiplus::Image* LoadScaledPng(UINT id, int cx, int cy) {
  // Starts as null so that a failed load can be told from a loaded picture.
  Gdiplus::Bitmap* image = nullptr;
  CGdiplusDrawing::LoadImageFromResource(id, "png", &image);
  if (!image) return nullptr;
  // A resource that is found but cannot be decoded also gives null. The thumbnail is a new image
  // that the caller owns, so the full-size bitmap can be deleted right after.
  Gdiplus::Image* scaled = image->GetLastStatus() == Gdiplus::Ok ? image->GetThumbnailImage(cx, cy) : nullptr;
  delete image;
  return scaled;
}

// Fills the rectangle with a vertical gradient inside a rounded clip (corners 6 x 6).
void FillRoundedGradient(CDC* pDC, const CRect& rect, Gdiplus::Color top, Gdiplus::Color bottom) {
  if (rect.IsRectEmpty()) return;
  // The rounding is not done here: FillRectangle paints the whole rectangle, and the corners are
  // cut by the clip region that the caller has already selected into the DC. Without that region
  // the corners come out square.
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::Rect r(rect.left, rect.top, rect.Width(), rect.Height());
  Gdiplus::LinearGradientBrush brush(r, top, bottom, Gdiplus::LinearGradientModeVertical);
  g.FillRectangle(&brush, r);
}

}  // namespace

// Can be called again: each old picture is deleted before its slot is refilled. A picture that
// fails to load leaves its slot null, which DrawCaptionButton skips.
void CQorEditorDlg::LoadCaptionButtonImages() {
  delete m_pImgMainMenuButton;
  m_pImgMainMenuButton = LoadScaledPng(IDB_MAIN_MENU_BUTTON, m_rcMenuButton.Width(), m_rcMenuButton.Height());
  // Leaves the 4-pixel margin that DrawCaptionButton keeps on every side: a 32-pixel button gets a
  // 24-pixel picture, so a button of that size shows it without further scaling.
  const int side = m_nCommandButtonCx - 8;
#ifdef LUMIVO_PLAYER
  // The player's button 5 removes the current playlist entry.
  const UINT ids[] = {314, 315, 344, 317, 321, 318};
#else
  // In button order from kNew: 314 goes to slot 3, 316 to slot 5 and 318 to slot 8. Slots 0 to 2
  // get no picture here.
  const UINT ids[] = {314, 315, 316, 317, 321, 318};
#endif
  for (int i = 0; i < 6; ++i) {
    delete m_pImgCaptionButtons[kNew + i];
    m_pImgCaptionButtons[kNew + i] = LoadScaledPng(ids[i], side, side);
  }
}

#ifndef LUMIVO_PLAYER
void CQorEditorDlg::DrawCaptionBar(CDC* pDC) {
  for (int i = 0; i < m_nCaptionButtons; ++i) {
    // The maximise button is not painted, but its rectangle still takes part in hover tracking and
    // in clicks.
    if (i == kMaximize) continue;
    const CRect& button = m_rcCaptionButtons[i];
    CRgn region;
    region.CreateRoundRectRgn(button.left, button.top, button.right, button.bottom, 6, 6);
    // Windows copies the region into the DC, so the local CRgn may go at the end of the pass.
    pDC->SelectClipRgn(&region, RGN_COPY);
    if (button.PtInRect(m_ptLastCursor))
      FillRoundedGradient(pDC, button, Gdiplus::Color(255, 80, 80, 80), Gdiplus::Color(255, 200, 200, 200));
    // The clip is lifted before the glyph or picture is drawn, so only the highlight is cut to the
    // rounded shape.
    pDC->SelectClipRgn(nullptr);

    // The "Create" button has a rectangle of its own outside m_rcCaptionButtons, so it is drawn
    // once, along with button 0.
    if (i == kClose) {
      // The "Create" button, darker while the cursor is over it.
      CRgn createRegion;
      createRegion.CreateRoundRectRgn(m_rcCreateButton.left, m_rcCreateButton.top, m_rcCreateButton.right,
                                      m_rcCreateButton.bottom, 6, 6);
      pDC->SelectClipRgn(&createRegion, RGN_COPY);
      if (m_rcCreateButton.PtInRect(m_ptLastCursor))
        FillRoundedGradient(pDC, m_rcCreateButton, Gdiplus::Color(255, 40, 40, 40), Gdiplus::Color(255, 166, 166, 166));
      else
        FillRoundedGradient(pDC, m_rcCreateButton, Gdiplus::Color(255, 80, 80, 80), Gdiplus::Color(255, 200, 200, 200));
      const int oldMode = pDC->SetBkMode(TRANSPARENT);
      const COLORREF oldColour = pDC->SetTextColor(0xF0F0F0);
      CRect text = m_rcCreateButton;
      pDC->DrawText("Create", &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      pDC->SetTextColor(oldColour);
      pDC->SetBkMode(oldMode);
      pDC->SelectClipRgn(nullptr);
    }
    HDC dc = pDC->GetSafeHdc();
    DrawCaptionButton(&dc, Gdiplus::Rect(button.left, button.top, button.Width(), button.Height()), Gdiplus::Color(),
                      Gdiplus::Color(), i);
  }
}

#endif

// Both colours are ignored. Close and minimise are drawn as vector glyphs; the other buttons
// depend on their loaded picture and draw nothing when it is null.
void CQorEditorDlg::DrawCaptionButton(HDC* dc, Gdiplus::Rect rect, Gdiplus::Color, Gdiplus::Color, int index) {
  CRect button(rect.X, rect.Y, rect.X + rect.Width, rect.Y + rect.Height);
  if (index == kClose || index == kMinimize) {
    CShapeMaker shapes;
    shapes.m_glyphColor = kGlyphColour;
    if (index == kClose)
      shapes.DrawCloseGlyph(dc, &button);
    else
      shapes.DrawMinimizeGlyph(dc, &button);
  }
  if (index >= 0 && index < 30 && m_pImgCaptionButtons[index]) {
    Gdiplus::Graphics g(*dc);
    g.DrawImage(m_pImgCaptionButtons[index], rect.X + 4, rect.Y + 4, rect.Width - 8, rect.Height - 8);
  }
}

BOOL CQorEditorDlg::TrackHoverRect(const CRect& rect, CPoint before, CPoint now, int grow) {
  const BOOL wasInside = rect.PtInRect(before);
  const BOOL isInside = rect.PtInRect(now);
  // Moving about within one button repaints nothing; only crossing its edge does. The repaint is
  // merely queued, and the highlight is later chosen from m_ptLastCursor, which the callers have
  // already updated.
  if (wasInside != isInside) {
    CRect repaint = rect;
    repaint.InflateRect(grow, grow);
    InvalidateRect(&repaint, TRUE);
  }
  return isInside;
}

void CQorEditorDlg::StartHoverTip(const CRect& rect, const CString& tip) {
  // A running timer means a hover is already being followed, so further moves neither restart the
  // timer nor show the tip again. OnTimer sets the value back to -1 when the hover ends.
  if (m_nHoverTimer != -1) return;
  // Started before the tip is checked, because the timer is also needed to clear the highlight of
  // a button that has no tip text.
  m_nHoverTimer = static_cast<int>(SetTimer(kHoverTimerId, 80, nullptr));
  if (tip.IsEmpty()) return;
  CHelpTipDlg& helpTip = EditorApp().m_dlgHelpTip;
  if (!helpTip.GetSafeHwnd()) return;
  // The tip opens one pixel below the button's lower left corner, converted because the rectangles
  // are in client coordinates.
  CPoint at(rect.left, rect.bottom + 1);
  ClientToScreen(&at);
  helpTip.SetTipText(tip);
  helpTip.ShowTipAt(at.x, at.y, 2000, this);
}

void CQorEditorDlg::OnMouseMove(UINT nFlags, CPoint point) {
  const CPoint before = m_ptLastCursor;
  m_ptLastCursor = point;
  BOOL overButton = FALSE;
  for (int i = 0; i < m_nCaptionButtons; ++i) {
    // The call comes before the test because it must run for every button: the one just left needs
    // its repaint too.
    if (!TrackHoverRect(m_rcCaptionButtons[i], before, point, 0)) continue;
    overButton = TRUE;
    // A tips file shorter than the buttons gives the rest no text.
    StartHoverTip(m_rcCaptionButtons[i], i < m_arrTips.GetSize() ? m_arrTips[i] : CString());
  }
  if (TrackHoverRect(m_rcMenuButton, before, point, 2)) {
    overButton = TRUE;
    CString tip;
    tip.LoadString(IDS_MAIN_MENU);
    StartHoverTip(m_rcMenuButton, tip);
  }
  if (TrackHoverRect(m_rcCreateButton, before, point, 0)) {
    overButton = TRUE;
    // This button has no tip, but it needs the timer to lose its highlight when the cursor leaves
    // the window.
    if (m_nHoverTimer == -1) m_nHoverTimer = static_cast<int>(SetTimer(kHoverTimerId, 80, nullptr));
  }
  if (!overButton) {
    CHelpTipDlg& helpTip = EditorApp().m_dlgHelpTip;
    if (helpTip.GetSafeHwnd()) helpTip.HideTip();
  }
  CDialog::OnMouseMove(nFlags, point);
}

void CQorEditorDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kHoverTimerId) {
    // The cursor is polled because mouse-move messages stop once it is outside the window; without
    // this a button at the edge could stay highlighted.
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    const CPoint before = m_ptLastCursor;
    m_ptLastCursor = now;
    BOOL allOutside = TRUE;
    for (int i = 0; i < m_nCaptionButtons; ++i) {
      TrackHoverRect(m_rcCaptionButtons[i], before, now, 0);
      // The test uses the previous point, so the timer outlives the exit by one tick. If the
      // cursor was inside at the last update and is outside now, this tick repaints the button,
      // and the next one, with both points outside, stops the timer.
      if (m_rcCaptionButtons[i].PtInRect(before)) allOutside = FALSE;
    }
    TrackHoverRect(m_rcMenuButton, before, now, 2);
    if (m_rcMenuButton.PtInRect(before)) allOutside = FALSE;
    TrackHoverRect(m_rcCreateButton, before, now, 0);
    if (m_rcCreateButton.PtInRect(before)) allOutside = FALSE;
    if (allOutside) {
      KillTimer(kHoverTimerId);
      // Must go with KillTimer: while the value is not -1, no new hover timer or tip is started.
      m_nHoverTimer = -1;
      CHelpTipDlg& helpTip = EditorApp().m_dlgHelpTip;
      if (helpTip.GetSafeHwnd()) helpTip.HideTip();
    }
  }
  CDialog::OnTimer(nIDEvent);
}

int CQorEditorDlg::CaptionButtonAt(CPoint point) const {
  for (int i = 0; i < m_nCaptionButtons; ++i)
    if (m_rcCaptionButtons[i].PtInRect(point)) return i;
  return -1;
}

#ifndef LUMIVO_PLAYER
void CQorEditorDlg::OnCaptionBarClick(CPoint* point) {
  switch (CaptionButtonAt(*point)) {
    case kMaximize:
      ShowWindow(m_bMaximizeToggle ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
      // The flag, not the window's real state, decides the next click: FALSE maximises and becomes
      // TRUE, then TRUE restores and becomes FALSE.
      m_bMaximizeToggle = !m_bMaximizeToggle;
      break;
    case kMinimize: ShowWindow(SW_MINIMIZE); break;
    case kNew: OnNewProject(); break;
    case kOpen: OnOpenProject(); break;
    case kSave: OnSaveProject(); break;
    case kWeb1: OpenWebPage(WebAddress("tutorials")); break;
    case kHelpMenu: ShowHelpMenu(m_rcCaptionButtons[kHelpMenu]); break;
    case kWeb2: OpenWebPage(WebAddress("community")); break;
    default: break;  // the close button acts on release; no button: nothing
  }
}
#endif

void CQorEditorDlg::ShowHelpMenu(const CRect& button) {
  // The hook is in place before the menu is built and is removed on every path, even when the menu
  // fails to load.
  m_menuSkin.InstallHook(EditorApp().m_hInstance, TRUE);
  if (m_menuSkin.LoadMenu(IDR_MAIN_MENU)) {
    m_menuSkin.ConvertToOwnerDraw(m_menuSkin.GetSafeHmenu(), FALSE);
    m_arrRecentProjects.RemoveAll();
    m_arrRecentIds.RemoveAll();
    CPoint at(button.left + 2, button.bottom + 1);
    ClientToScreen(&at);
    if (HMENU main = ::GetSubMenu(m_menuSkin.GetSafeHmenu(), 0)) {
      // Positions count from 0, so this is the fourth item of the first popup, and moving items in
      // the menu resource breaks it. With no return flag set, the choice arrives as a WM_COMMAND
      // and ends in OnCommand.
      if (HMENU help = ::GetSubMenu(main, 3)) ::TrackPopupMenu(help, 0, at.x, at.y, 0, GetSafeHwnd(), nullptr);
    }
    // The item records are reached through the menu handle, so they are freed before the menu is
    // destroyed.
    CSkinMenu::FreeItemRecords(m_menuSkin.GetSafeHmenu());
    m_menuSkin.DestroyMenu();
  }
  m_menuSkin.RemoveHook();
}

#ifndef LUMIVO_PLAYER
void CQorEditorDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  // The release is tested against m_rcCloseButton, while painting and hover use
  // m_rcCaptionButtons[kClose]; the layout has to keep the two equal.
  if (m_rcCloseButton.PtInRect(point)) OnExit();
  CDialog::OnLButtonUp(nFlags, point);
}
#endif

void CQorEditorDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) {
  // Windows passes control id 0 for menus. These requests arrive while a skinned popup is being
  // tracked, so m_menuSkin must stay alive until tracking returns.
  if (nIDCtl == 0 && lpDIS && lpDIS->CtlType == ODT_MENU && lpDIS->hDC) m_menuSkin.DrawItem(lpDIS);
  CDialog::OnDrawItem(nIDCtl, lpDIS);
}

void CQorEditorDlg::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) {
  if (nIDCtl == 0 && lpMIS && lpMIS->CtlType == ODT_MENU) m_menuSkin.MeasureItem(lpMIS);
  CDialog::OnMeasureItem(nIDCtl, lpMIS);
}

#ifdef LUMIVO_PLAYER
// The player paints the close and minimise buttons and the open, remove, web, help and update
// buttons; the maximise button (which still reacts to clicks) and button 3 stay unpainted.
void CQorEditorDlg::DrawCaptionBar(CDC* pDC) {
  for (int i = 0; i < m_nCaptionButtons; ++i) {
    if (i == kMaximize || i == kNew) continue;
    const CRect& button = m_rcCaptionButtons[i];
    CRgn region;
    region.CreateRoundRectRgn(button.left, button.top, button.right, button.bottom, 6, 6);
    pDC->SelectClipRgn(&region, RGN_COPY);
    if (button.PtInRect(m_ptLastCursor))
      FillRoundedGradient(pDC, button, Gdiplus::Color(255, 80, 80, 80), Gdiplus::Color(255, 200, 200, 200));
    // Unlike the editor's bar, the rounded clip stays selected here while the picture is drawn.
    HDC dc = pDC->GetSafeHdc();
    DrawCaptionButton(&dc, Gdiplus::Rect(button.left, button.top, button.Width(), button.Height()), Gdiplus::Color(),
                      Gdiplus::Color(), i);
    pDC->SelectClipRgn(nullptr);
  }
}

void CQorEditorDlg::OnCaptionBarClick(CPoint* point) {
  switch (CaptionButtonAt(*point)) {
    case kMaximize:
      ShowWindow(m_bMaximizeToggle ? SW_SHOWNORMAL : SW_MAXIMIZE);
      m_bMaximizeToggle = !m_bMaximizeToggle;
      break;
    case kMinimize: ShowWindow(SW_MINIMIZE); break;
    case kOpen: OpenMediaFiles(CString()); break;
    // The enumerator names follow the editor's buttons; in the player this slot removes the
    // current playlist entry, in line with picture 344.
    case kSave: RemoveCurrentPlaylistItem(); break;
    case kWeb1: OpenWebPage(WebAddress("help")); break;
    case kHelpMenu: ShowHelpMenu(m_rcCaptionButtons[kHelpMenu]); break;
    case kWeb2: OpenWebPage(WebAddress("update")); break;
    default: break;  // the close button acts on release; button 3 and no button: nothing
  }
}

void CQorEditorDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_rcCloseButton.PtInRect(point)) OnExitCommand();
  CDialog::OnLButtonUp(nFlags, point);
}
#endif

// Entering and leaving full screen are handled alike: the parameters are ignored and the frame
// rectangle is asked for anew. m_children must already exist, as it is used without a check.
LRESULT CQorEditorDlg::OnPlayWinFullScreen(WPARAM, LPARAM) {
  // The frame-item editor follows the frame to where the play window now shows it.
  m_rcFrameEditor = m_children->PlayWinFrameRect();
  m_children->MoveFrameEditor(m_rcFrameEditor);
  return 1;
}
