/*
 * Draws a paged grid of effect thumbnails and turns mouse input into a page, a selection and, on a
 * double click, a new entry made through the owner page. OnSize has LayoutCells compute the
 * rectangles; painting, hit tests and hover checks then only read them. Page and first item must
 * move together, since the effect in a cell is the first item plus the cell number. The effect
 * count is taken once in OnInitDialog, so the effect manager has to be set before the window is
 * created. Hover state rests on the last mouse point, which OnMouseMove and the hover timer both
 * write.
 */
#include "Montaro/EffectPanels/SelectEffectDlg.h"

#include <algorithm>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/EffectPanels/ZoomNPanDlg.h"
#include "Montaro/Panels/PanelApp.h"
#include "Montaro/VideoEffect/VideoEffectManager.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/StringManager.h"

namespace {

// The picture a cell shows when its effect has none.
constexpr int kFallbackImage = 18;

}  // namespace

// One shared prompt, built on the first call and returned by reference so that the program can
// assign its own function. While it is empty it tests false, and SearchEffect returns without a
// search.
EffectSearchPrompt& EffectGallerySearchPrompt() {
  static EffectSearchPrompt prompt;
  return prompt;
}

BEGIN_MESSAGE_MAP(CSelectEffectDlg, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CSelectEffectDlg::CSelectEffectDlg(CWnd* pParent) : CDialog(IDD_SELECT_EFFECT, pParent) {}

void CSelectEffectDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CSelectEffectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without a name list the count stays 0, which paging and painting treat as a gallery with no
  // effects.
  if (CStringArray* names = NameList(0)) m_nEffectCount = static_cast<int>(names->GetSize());
  if (CQorEditorApp* app = EditorApp()) {
    m_arrTips.RemoveAll();
    CFileDataManager::ReadTextFileLines(&m_arrTips, app->m_strAppPath + "/Datas/Tips/pgctrltips.dat", "\r\n");
  }
  return TRUE;
}

CStringArray* CSelectEffectDlg::NameList(int list) const {
  if (!m_pEffectManager || list >= m_pEffectManager->effectTable.GetSize()) return nullptr;
  return static_cast<CStringArray*>(m_pEffectManager->effectTable[list]);
}

Gdiplus::Image* CSelectEffectDlg::EffectImage(int index) const {
  if (!m_pEffectManager) return nullptr;
  const CPtrArray& images = m_pEffectManager->frameStyleImages;
  // The bounds check serves the fallback index too: with too few pictures the result is null and
  // OnPaint leaves the cell plain grey.
  const auto at = [&images](int i) {
    return (i >= 0 && i < images.GetSize()) ? static_cast<Gdiplus::Image*>(images[i]) : nullptr;
  };
  Gdiplus::Image* image = at(index);
  return image ? image : at(kFallbackImage);
}

// Returns an empty rectangle for a cell out of range. No point lies in an empty rectangle, so
// callers can hit-test the result without checking the index first.
CRect CSelectEffectDlg::CellRect(int cell) const {
  if (cell < 0 || cell >= m_arrCells.GetSize()) return CRect();
  const Gdiplus::RectF& r = m_arrCells[cell];
  return CRect(static_cast<int>(r.X), static_cast<int>(r.Y), static_cast<int>(r.X + r.Width),
               static_cast<int>(r.Y + r.Height));
}

int CSelectEffectDlg::LastPage() const {
  if (m_nEffectCount <= 0) return -1;
  // Rounds up to whole pages, then makes the result zero-based: 16 effects give 31 / 16 - 1 = 0,
  // and 17 give 32 / 16 - 1 = 1.
  return (m_nEffectCount + kCellsPerPage - 1) / kCellsPerPage - 1;
}

// Positions hang on the client's top-left corner, not on its size. With the default 100 x 80 cells
// and spacing 10, the grid runs from 110 to 550 across and from 10 to 370 down, columns start at
// 110, 220, 330 and 440, and the page bar starts at 560.
void CSelectEffectDlg::LayoutCells() {
  CRect client;
  GetClientRect(&client);
  const int w = m_nCellWidth, h = m_nCellHeight, s = m_nSpacing;
  // Cells are appended below, so without this every resize would add another 16 to the array.
  m_arrCells.RemoveAll();
  // A free column of w + s pixels stays at the left.
  m_rcGrid = client;
  m_rcGrid.top += s;
  m_rcGrid.left += s + w;
  for (int r = 0; r < m_nRows; ++r)
    for (int c = 0; c < m_nCols; ++c)
      m_arrCells.Add(Gdiplus::RectF(static_cast<float>((w + s) * c + m_rcGrid.left),
                                    static_cast<float>((h + s) * r + m_rcGrid.top), static_cast<float>(w),
                                    static_cast<float>(h)));
  m_rcGrid.right = (w + s) * m_nCols + m_rcGrid.left;
  m_rcGrid.bottom = (h + s) * m_nRows + m_rcGrid.top;
  m_rcPageBar = CRect(m_rcGrid.right + s, m_rcGrid.top, m_rcGrid.right + s + 3 * s, m_rcGrid.bottom);
  m_nPageButtons = 4;
  for (int i = 0; i < 4; ++i) {
    // With spacing 10 the buttons start at 20, 50, 80 and 110, and the search button below them at
    // 160, after an extra gap of 20.
    const int top = (20 + s) * i + m_rcGrid.top + s;
    m_rcPageButtons[i] = CRect(m_rcPageBar.left, top, m_rcPageBar.left + 20, top + 20);
  }
  const int searchTop = (20 + s) * 4 + m_rcGrid.top + s + 20;
  m_rcSearch = CRect(m_rcPageBar.left, searchTop, m_rcPageBar.left + 20, searchTop + 20);
}

void CSelectEffectDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  LayoutCells();
  Invalidate(TRUE);
}

void CSelectEffectDlg::GoToPage(int command) {
  // With no effects LastPage is -1, and std::clamp must not get an upper bound below its lower
  // one.
  if (m_nEffectCount <= 0) return;
  const int last = LastPage();
  int page = m_nPage;
  switch (command) {
    case 0: page = 0; break;
    case 1: page = m_nPage - 1; break;
    case 2: page = m_nPage + 1; break;
    case 3: page = last; break;
    default: return;
  }
  // Clamping makes "previous" on the first page and "next" on the last one stay where they are;
  // the test below then skips the repaint.
  m_nPage = std::clamp(page, 0, last);
  const int first = m_nPage * kCellsPerPage;
  if (first == m_nFirstItem) return;
  m_nFirstItem = first;
  CRect grid = m_rcGrid;
  InvalidateRect(&grid, TRUE);
}

// ---- Painting ----

void CSelectEffectDlg::OnPaint() {
  CPaintDC dc(this);
  if (CQorEditorApp* app = EditorApp()) app->FillPanelBackground(this, &dc);
  dc.SetBkMode(TRANSPARENT);
  // A COLORREF holds blue in its high byte, so this is blue, not red.
  dc.SetTextColor(0xFF0000);
  CStringArray* names = NameList(0);
  for (int i = 0; i < m_arrCells.GetSize(); ++i) {
    CRect cell = CellRect(i);
    CGdiDrawing::DrawShape(&dc, 0xB6B6B6, 0xB6B6B6, SHAPE_RECTANGLE, &cell);
    const int m = m_nFirstItem + i;
    // Cells past the last effect on the final page keep just their grey box.
    if (m >= m_nEffectCount) continue;
    if (Gdiplus::Image* image = EffectImage(m)) {
      // The Graphics lives only inside this block, so GDI+ has let go of the device context before
      // GDI draws the name on it.
      Gdiplus::Graphics g(dc.GetSafeHdc());
      g.DrawImage(image, m_arrCells[i]);
    }
    if (names && m < names->GetSize()) dc.DrawText(names->GetAt(m), &cell, DT_BOTTOM);
  }
  DrawPageButtons(&dc);
  if (m_rcSearch.PtInRect(m_ptMouse)) {
    CRgn clip;
    clip.CreateRoundRectRgn(m_rcSearch.left, m_rcSearch.top, m_rcSearch.right, m_rcSearch.bottom, 6, 6);
    dc.SelectClipRgn(&clip);
    {
      // The inner braces end the Graphics before the clip region is taken off the same device
      // context.
      Gdiplus::Graphics g(dc.GetSafeHdc());
      const Gdiplus::Rect r(m_rcSearch.left, m_rcSearch.top, m_rcSearch.Width(), m_rcSearch.Height());
      Gdiplus::LinearGradientBrush brush(r, Gdiplus::Color(255, 40, 40, 40), Gdiplus::Color(255, 166, 166, 166),
                                         Gdiplus::LinearGradientModeVertical);
      g.FillRectangle(&brush, r);
    }
    // Lifts the rounded clip; otherwise the magnifier and the selection frame would be cut to the
    // search button.
    dc.SelectClipRgn(nullptr);
  }
  CQorEditorApp* app = EditorApp();
  if (app && app->m_pImgMagnifier) {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    g.DrawImage(app->m_pImgMagnifier, m_rcSearch.left, m_rcSearch.top, m_rcSearch.Width(), m_rcSearch.Height());
  }
  if (!m_rcSelected.IsRectEmpty()) {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    // The pen is centred on the cell's edge, so about 3 of its 6 pixels fall outside, within the
    // spacing between cells.
    Gdiplus::Pen pen(Gdiplus::Color(255, 0, 255, 0), 6);
    g.DrawRectangle(&pen, m_rcSelected.left, m_rcSelected.top, m_rcSelected.Width(), m_rcSelected.Height());
  }
}

// Picks the colour of each button from the last mouse point, so a hover change shows only once the
// button has been invalidated. The first and last page buttons are the plain triangles with a
// 4-pixel bar added.
void CSelectEffectDlg::DrawPageButtons(CDC* pDC) {
  for (int i = 0; i < m_nPageButtons && i < 4; ++i) {
    CRect R = m_rcPageButtons[i];
    const COLORREF c = R.PtInRect(m_ptMouse) ? 0xC8C8C8 : 0xF6F6F6;
    switch (i) {
      case 0: {
        CGdiDrawing::DrawShape(pDC, c, c, SHAPE_TRIANGLE_UP, &R);
        CRect bar(R.left + 3, R.top, R.right, R.top + 4);
        CGdiDrawing::DrawShape(pDC, c, c, SHAPE_RECTANGLE, &bar);
        break;
      }
      case 1: CGdiDrawing::DrawShape(pDC, c, c, SHAPE_TRIANGLE_UP, &R); break;
      case 2: CGdiDrawing::DrawShape(pDC, c, c, SHAPE_TRIANGLE_DOWN, &R); break;
      default: {
        // R is a copy, so the hit rectangle keeps its size. A button from 110 to 130 gets its
        // triangle down to 126 and the bar from 126 to 130.
        R.bottom -= 4;
        CGdiDrawing::DrawShape(pDC, c, c, SHAPE_TRIANGLE_DOWN, &R);
        CRect bar(R.left + 3, R.bottom, R.right, R.bottom + 4);
        CGdiDrawing::DrawShape(pDC, c, c, SHAPE_RECTANGLE, &bar);
        break;
      }
    }
  }
}

// ---- Mouse ----

void CSelectEffectDlg::OnLButtonUp(UINT nFlags, CPoint point) {
  for (int i = 0; i < m_arrCells.GetSize(); ++i) {
    const CRect cell = CellRect(i);
    if (!cell.PtInRect(point)) continue;
    // The index counts over all pages: cell 5 on page 2 gives 2 * 16 + 5 = 37. It may lie past the
    // last effect, which the double click checks before it adds anything.
    m_nSelected = m_nPage * kCellsPerPage + i;
    m_rcSelected = cell;
    break;
  }
  for (int i = 0; i < m_nPageButtons && i < 4; ++i) {
    if (!m_rcPageButtons[i].PtInRect(point)) continue;
    // The button's place in the bar is also the GoToPage command, so the order of the rectangles
    // matters.
    GoToPage(i);
    break;
  }
  if (m_rcSearch.PtInRect(point)) SearchEffect();
  CDialog::OnLButtonUp(nFlags, point);
}

// Turns a found index into page, first item and cell: 37 gives page 2, first item 32 and cell 5. A
// cancelled prompt or a text that is not found leaves page and selection as they were.
void CSelectEffectDlg::SearchEffect() {
  CString text;
  EffectSearchPrompt& prompt = EffectGallerySearchPrompt();
  if (!prompt || !prompt(this, &text)) return;
  const int found = CStringManager::FindInStringArray(NameList(0), text, FALSE);
  if (found < 0) return;
  m_nSelected = found;
  m_nPage = found / kCellsPerPage;
  m_nFirstItem = m_nPage * kCellsPerPage;
  CRect grid = m_rcGrid;
  // This only marks the area. Painting comes with a later message, so the frame set on the next
  // line is already in place by then.
  InvalidateRect(&grid, TRUE);
  m_rcSelected = CellRect(found - m_nFirstItem);
}

void CSelectEffectDlg::OnLButtonDown(UINT nFlags, CPoint point) { CDialog::OnLButtonDown(nFlags, point); }

void CSelectEffectDlg::OnRButtonUp(UINT nFlags, CPoint point) { CDialog::OnRButtonUp(nFlags, point); }

void CSelectEffectDlg::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The button-up of the first click has already selected the cell, so the second click is tested
  // against that selection. The remainder turns the index over all pages back into a cell: 37 % 16
  // = 5.
  if (m_nSelected < 0 || !CellRect(m_nSelected % kCellsPerPage).PtInRect(point)) return;
  // A cell past the last effect has no name to give a new entry: nothing is added.
  CStringArray* names = NameList(1);
  if (m_nSelected < m_nEffectCount && names && m_nSelected < names->GetSize() && m_pOwner)
    m_pOwner->AddEffectFromGallery(m_nSelected, names->GetAt(m_nSelected).GetString());
  CDialog::OnLButtonDblClk(nFlags, point);
}

// ---- Hover tips ----

void CSelectEffectDlg::ShowButtonTip(const CString& text, const CRect& button) {
  CPoint at = m_nTipSide == 2 ? CPoint(button.right + 2, button.bottom) : CPoint(button.left, button.bottom + 1);
  // The button lies in client coordinates, while the tip is placed on the screen.
  ClientToScreen(&at);
  ShowPanelTip(this, text, at.x, at.y, 2000);
}

void CSelectEffectDlg::OnMouseMove(UINT nFlags, CPoint point) {
  // The old point has to be saved before it is overwritten, because an edge crossing is found by
  // comparing the two.
  const CPoint previous = m_ptMouse;
  m_ptMouse = point;
  const auto track = [&](const CRect& button, const CString& tip) {
    const bool inside = button.PtInRect(point) != FALSE;
    // A cursor that leaves the window sends it no more mouse moves, so a timer polls for the exit.
    // A negative id means none is running, which keeps a second one from being started.
    if (inside && m_nHoverTimer < 0) m_nHoverTimer = static_cast<int>(SetTimer(TIMER_GALLERY_HOVER, 80, nullptr));
    // Moves that stay inside or outside end here, so the tip and the repaint come once per
    // crossing.
    if (inside == (button.PtInRect(previous) != FALSE)) return;
    if (inside) ShowButtonTip(tip, button);
    CRect r = button;
    InvalidateRect(&r, TRUE);
  };
  for (int i = 0; i < m_nPageButtons && i < 4; ++i)
    track(m_rcPageButtons[i], i < m_arrTips.GetSize() ? m_arrTips[i] : CString());
  track(m_rcSearch, LoadStringText(251));
  CDialog::OnMouseMove(nFlags, point);
}

// Polls the real cursor position and repaints the buttons whose hover state has changed. The timer
// survives the tick that sees the cursor leave, since the previous point was still over a button,
// and stops on the next one.
void CSelectEffectDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_GALLERY_HOVER) {
    const CPoint previous = m_ptMouse;
    CPoint now;
    ::GetCursorPos(&now);
    ScreenToClient(&now);
    m_ptMouse = now;
    bool wasOver = false;
    const auto check = [&](const CRect& button) {
      wasOver = wasOver || button.PtInRect(previous);
      if ((button.PtInRect(previous) != FALSE) != (button.PtInRect(now) != FALSE)) {
        CRect r = button;
        InvalidateRect(&r, TRUE);
      }
    };
    for (int i = 0; i < m_nPageButtons && i < 4; ++i) check(m_rcPageButtons[i]);
    check(m_rcSearch);
    if (!wasOver && m_nHoverTimer >= 0) {
      KillTimer(static_cast<UINT_PTR>(m_nHoverTimer));
      m_nHoverTimer = -1;
    }
  }
  CDialog::OnTimer(nIDEvent);
}
