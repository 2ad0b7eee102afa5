/*
 * Runs the task panel: a header band with a dropdown list, and one page window at a time beneath
 * it. The constructor only collects the page objects; OnInitDialog hands them their inputs and
 * shows page 0, and OnSize computes the rectangles that painting, hit tests and ShowPage share.
 * Page changes from the dropdown, the timeline or a resize end in ShowPage, which creates a window
 * on first need. With LUMIVO_PLAYER defined, ShowPage does nothing and the same window paints and
 * hit-tests a playlist, reporting selections and plays to its parent by message.
 */
#include "Montaro/Shell/DataManDlg.h"

#include "Montaro/Shell/DataManPanels.h"
#include "Montaro/Shell/EditorAppAccess.h"
#include "ReUse/EncryptAppDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiDrawing.h"
#include "ReUse/HulTimeline/QorProjManager.h"

// The double-click and button-up handlers are declared for the player alone, so their entries need
// the same condition.
BEGIN_MESSAGE_MAP(CDataManDlg, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
ON_MESSAGE(UM_TIMELINE_ITEM_SELECTED, OnTimelineItemSelected)
ON_MESSAGE(UM_SHOW_TASK_PAGE, OnShowTaskPage)
#ifdef LUMIVO_PLAYER
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
#endif
END_MESSAGE_MAP()

const UINT CDataManDlg::kPageDialogs[CDataManDlg::kPages] = {129, 130, 166, 139, 148, 131, 185};

namespace {

// Adds `amount` to red, green and blue of every pixel (capped at 255); pure black pixels become
// fully transparent first.
void BrightenDropdown(Gdiplus::Bitmap* bitmap, int amount) {
  const int w = static_cast<int>(bitmap->GetWidth()), h = static_cast<int>(bitmap->GetHeight());
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      Gdiplus::Color c;
      bitmap->GetPixel(x, y, &c);
      int a = c.GetA();
      // The test reads the colour before brightening: (0, 0, 0) becomes (100, 100, 100) with alpha
      // 0 when the amount is 100, while (1, 0, 0) becomes (101, 100, 100) and keeps its alpha.
      if (c.GetR() == 0 && c.GetG() == 0 && c.GetB() == 0) a = 0;
      auto up = [amount](int v) { return v + amount >= 256 ? 255 : v + amount; };
      bitmap->SetPixel(x, y,
                       Gdiplus::Color(static_cast<BYTE>(a), static_cast<BYTE>(up(c.GetR())),
                                      static_cast<BYTE>(up(c.GetG())), static_cast<BYTE>(up(c.GetB()))));
    }
  }
}

// A copy of the picture at its own size.
Gdiplus::Image* SameSizeCopy(Gdiplus::Image* image) {
  // GetThumbnailImage returns a new object, which the caller must delete; a null picture gives
  // null.
  return image ? image->GetThumbnailImage(image->GetWidth(), image->GetHeight()) : nullptr;
}

}  // namespace

CDataManDlg::CDataManDlg(CWnd* pParent) : CDialog(IDD_DATAMAN, pParent) {
  m_pPanels = new CDataManPanels;
  // The array borrows its pointers: the panel objects belong to m_pPanels, so only the array
  // itself is deleted later.
  m_pPages = new CDialog*[kPages];
  for (int i = 0; i < kPages; ++i) m_pPages[i] = m_pPanels->Page(i);
}

// Windows go first, then the objects behind them: the page windows must be gone before m_pPanels
// deletes the dialogs that m_pPages points to.
CDataManDlg::~CDataManDlg() {
  if (m_dlgFunc.m_hWnd) m_dlgFunc.DestroyWindow();
  for (int i = kPages - 1; i >= 0; --i)
    if (m_pPages[i] && m_pPages[i]->m_hWnd) m_pPages[i]->DestroyWindow();
  if (m_hWnd) DestroyWindow();
#ifdef LUMIVO_PLAYER
  for (int i = 0; i < m_arrPlayFrames.GetSize(); ++i) delete static_cast<Gdiplus::Bitmap*>(m_arrPlayFrames[i]);
  // Many audio entries can hold the same icon, which the main window owns, so it is skipped here;
  // deleting it would free it more than once.
  for (int i = 0; i < m_arrPlayThumbs.GetSize(); ++i)
    if (m_arrPlayThumbs[i] != m_pSharedAudioIcon) delete static_cast<Gdiplus::Image*>(m_arrPlayThumbs[i]);
#endif
  delete m_pPanels;
  delete[] m_pPages;
  delete m_pImgHeader;
  delete m_pImgHeaderHot;
  delete m_pImgDropdown;
  delete m_pImgDropdownHot;
}

void CDataManDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CDataManDlg::HandOverToPanels() { m_pPanels->HandOver(*this); }

void CDataManDlg::ClearClipBin() { m_pPanels->ClearClipBin(); }

BOOL CDataManDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Registration needs a window handle, so it waits until the dialog exists.
  if (m_pProjManager) m_pProjManager->AddNotifyWindow(m_hWnd);
  m_dlgFunc.LoadItems();
  // This must come before any page is created below, because a page's window may use the
  // handed-over paths and pointers as soon as it starts. The main window therefore has to fill the
  // public fields before creating this dialog.
  HandOverToPanels();
  // The media library exists from the start; the other pages are made when first shown.
  if (CDialog* library = m_pPages[1]; library && !library->m_hWnd) library->Create(kPageDialogs[1], this);
  ShowPage(0, FALSE);
  LoadHeaderImages();
  return TRUE;
}

void CDataManDlg::LoadHeaderImages() {
  if (Gdiplus::Bitmap* header = ReadAppDataImage(m_strAppPath + "/metal_back_01.dat")) {
    // The copy replaces the loaded picture, which is deleted at once. If either step yields null,
    // OnPaint leaves out the header picture and arrow but still draws the title.
    m_pImgHeader = SameSizeCopy(header);
    delete header;
  }
  m_pImgHeaderHot = ReadAppDataImage(m_strAppPath + "/metal_back_02.dat");
  if (Gdiplus::Bitmap* dropdown = ReadAppDataImage(m_strAppPath + "/dropdown.dat")) {
    BrightenDropdown(dropdown, 100);
    m_pImgDropdown = dropdown;
    Gdiplus::Image* hot = SameSizeCopy(dropdown);
    // The hot arrow starts from the already brightened one, so the amounts add up: a channel of 50
    // is 150 in the normal arrow and 190 in the hot one, and one of 200 is 255 in both.
    if (hot) BrightenDropdown(static_cast<Gdiplus::Bitmap*>(hot), 40);
    m_pImgDropdownHot = hot;
  }
}

// With the default sizes, a 400 x 600 client area gives a header of (0, 0, 399, 38), a selector of
// (8, 4, 141, 30), a third of the header's width, and a page of (8, 46, 392, 592).
void CDataManDlg::LayoutAreas(const CRect& c) {
  m_rcHeader.SetRect(c.left, c.top, c.right - 1, c.top + m_nHeaderHeight + m_nMargin);
  m_nSelectorWidth = m_rcHeader.Width() / 3;
  m_rcSelector.SetRect(m_rcHeader.left + m_nMargin, m_rcHeader.top + 4, m_rcHeader.left + m_nMargin + m_nSelectorWidth,
                       m_rcHeader.bottom - m_nMargin);
  m_rcPage.SetRect(c.left + m_nMargin, m_rcHeader.bottom + m_nGap, c.right - m_nMargin, c.bottom - m_nMargin);
}

void CDataManDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  GetClientRect(&m_rcClient);
  InvalidateRect(&m_rcClient, TRUE);
  LayoutAreas(m_rcClient);
  // Forced, because the page number is unchanged but m_rcPage is not. Before the first page is
  // shown m_nCurPage is -1, which ShowPage rejects, so an early resize only updates the layout.
  ShowPage(m_nCurPage, TRUE);
}

void CDataManDlg::ShowPage(int page, BOOL force) {
#ifdef LUMIVO_PLAYER
  // The player shows its playlist, never a task page.
  (void)page;
  (void)force;
  return;
#endif
  if (page < 0 || page >= kPages) return;
  if (page == m_nCurPage && !force) return;
  // The old page is only hidden: its window and state survive for the next visit.
  if (m_nCurPage >= 0 && m_pPages[m_nCurPage] && m_pPages[m_nCurPage]->m_hWnd)
    m_pPages[m_nCurPage]->ShowWindow(SW_HIDE);
  m_nCurPage = page;
  CDialog* panel = m_pPages[page];
  if (!panel) return;
  // Create runs once per page. If it fails, the page stays current without a window, and the next
  // forced call, such as a resize, tries again.
  if (!panel->m_hWnd && !panel->Create(kPageDialogs[page], this)) return;
  panel->ShowWindow(SW_SHOW);
  panel->MoveWindow(&m_rcPage, TRUE);
}

// Translates the kind of the selected timeline item into a page number: kind 6 opens page 4. Kinds
// without a page of their own fall back to the clip bin, page 0.
LRESULT CDataManDlg::OnTimelineItemSelected(WPARAM wParam, LPARAM) {
  int page = 0;
  switch (static_cast<int>(wParam)) {
    case 4: page = 2; break;  // marker
    case 5: page = 3; break;  // caption
    case 6: page = 4; break;  // special effect
    case 7: page = 5; break;  // callout
    default: break;
  }
  ShowPage(page, FALSE);
  return 1;
}

// The dropdown list sends its entry number in lParam, with wParam unused, so entries and pages
// must share one order.
LRESULT CDataManDlg::OnShowTaskPage(WPARAM, LPARAM lParam) {
  const int page = static_cast<int>(lParam);
  if (page < 0) return 0;
  ShowPage(page, FALSE);
  // Recorded here and not in ShowPage, so a switch caused by a timeline selection leaves this
  // number alone.
  EditorApp().m_nTaskPage = page;
  if (m_pProjManager) m_pProjManager->NotifyPositionChanged();
  // A point outside the header makes the next paint use the normal pictures, even if the mouse was
  // last seen over the band.
  m_ptHeaderCursor = CPoint(-1, -1);
  InvalidateRect(&m_rcHeader, TRUE);
  return 1;
}

void CDataManDlg::OnPaint() {
  CPaintDC dc(this);
#ifdef LUMIVO_PLAYER
  PaintPlaylist(dc);
  return;
#endif
  CRect client;
  GetClientRect(&client);
  CGdiDrawing::DrawShape(&dc, m_clrBack, m_clrBack, 0, &client);
  if (m_pImgHeader) {
    const bool hot = m_rcHeader.PtInRect(m_ptHeaderCursor) != FALSE;
    // The Graphics object lives only in this block, so it is finished with the device context
    // before the title is drawn through GDI.
    Gdiplus::Graphics g(dc.GetSafeHdc());
    Gdiplus::Image* header = hot ? m_pImgHeaderHot : m_pImgHeader;
    Gdiplus::Image* arrow = hot ? m_pImgDropdownHot : m_pImgDropdown;
    if (header) g.DrawImage(header, m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
    // Centres the 32-pixel arrow vertically: a header 38 high, starting at 0, puts it at 3.
    const int top = m_rcHeader.top + (m_rcHeader.Height() - 32) / 2;
    if (arrow) g.DrawImage(arrow, m_rcHeader.right - 64, top, 32, 32);
  }
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(245, 245, 245));
  // The names come from a file that may hold fewer lines than there are pages; a page without a
  // name gets no title.
  if (m_nCurPage >= 0 && m_nCurPage < m_dlgFunc.m_arrNames.GetSize()) {
    CFont* old = dc.SelectObject(GetFont());
    CRect header = m_rcHeader;
    dc.DrawText(m_dlgFunc.m_arrNames[m_nCurPage], &header, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) dc.SelectObject(old);
  }
}

void CDataManDlg::OnLButtonDown(UINT nFlags, CPoint point) {
#ifdef LUMIVO_PLAYER
  m_ptLastClick = point;
  SelectItemAt(point.x, point.y);
  CDialog::OnLButtonDown(nFlags, point);
  return;
#endif
  if (!m_rcHeader.PtInRect(point)) {
    CDialog::OnLButtonDown(nFlags, point);
    return;
  }
  EditorApp().m_dlgHelpTip.HideTip();
  if (!m_dlgFunc.m_hWnd) {
    // Set before the list can be used, since a release on an entry sends its choice to this
    // handle.
    m_dlgFunc.m_hNotifyWnd = m_hWnd;
    m_dlgFunc.Create(IDD_DATAMANFUNC);
  }
  if (m_dlgFunc.m_hWnd) {
    CRect window;
    m_dlgFunc.GetWindowRect(&window);
    // Places the list one pixel under the header at the selector's width, keeping its own height.
    // MoveWindow needs screen coordinates here, hence the conversion below.
    CRect strip(m_rcSelector.left + 2, m_rcHeader.bottom + 1, m_rcSelector.right - 4,
                m_rcHeader.bottom + 1 + window.Height());
    ClientToScreen(&strip);
    m_dlgFunc.MoveWindow(&strip, TRUE);
    m_dlgFunc.ShowWindow(SW_SHOW);
    // With the capture, presses outside the list still reach it, which is how it notices that it
    // should close.
    m_dlgFunc.SetCapture();
  }
  InvalidateRect(&m_rcHeader, TRUE);
}

void CDataManDlg::OnMouseMove(UINT nFlags, CPoint point) {
#ifdef LUMIVO_PLAYER
  (void)nFlags;
  (void)point;
  return;
#endif
  const bool inside = m_rcHeader.PtInRect(point) != FALSE;
  const bool wasInside = m_rcHeader.PtInRect(m_ptHeaderCursor) != FALSE;
  if (inside) {
    // Using the same timer id again restarts the 80 ms wait instead of adding a timer. The timer
    // is needed because a mouse that leaves straight for another window sends no further move
    // here.
    m_nHeaderTimer = static_cast<int>(SetTimer(TIMER_TASK_HEADER, 80, nullptr));
    if (!wasInside && EditorApp().m_dlgHelpTip.m_hWnd) {
      CString tip;
      tip.LoadString(IDS_FUNCTIONS_MENU);
      EditorApp().m_dlgHelpTip.SetTipText(tip);
      CPoint at(point.x, m_rcHeader.bottom + 3);
      ClientToScreen(&at);
      EditorApp().m_dlgHelpTip.ShowTipAt(at.x, at.y, 2000, this);
    }
  }
  // Stored only after wasInside was taken from the old point; otherwise entering and leaving could
  // not be detected.
  m_ptHeaderCursor = point;
  if (inside != wasInside) InvalidateRect(&m_rcHeader, TRUE);
  CDialog::OnMouseMove(nFlags, point);
}

void CDataManDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_TASK_HEADER) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // Asks for the real cursor position, as no message tells of the exit. Once outside, the header
    // is repainted in its normal look and the timer stops until the mouse returns.
    if (!m_rcHeader.PtInRect(cursor)) {
#ifdef LUMIVO_PLAYER
      m_ptLastClick = CPoint(-1, -1);
#endif
      m_ptHeaderCursor = CPoint(-1, -1);
      InvalidateRect(&m_rcHeader, TRUE);
      KillTimer(TIMER_TASK_HEADER);
      m_nHeaderTimer = -1;
    }
  }
  CDialog::OnTimer(nIDEvent);
}

#ifdef LUMIVO_PLAYER

CRect CDataManDlg::PlaylistRowRect(int i) const {
  // Rows are 60 high with 8 between them: under a header ending at 38, row 0 spans 46 to 106 and
  // row 1 spans 114 to 174.
  const int top = m_rcHeader.bottom + 8 + 68 * i;
  return CRect(m_rcHeader.left + 8, top, m_rcHeader.right - 8, top + 60);
}

void CDataManDlg::PaintPlaylist(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  CGdiDrawing::DrawShape(&dc, RGB(113, 113, 113), RGB(113, 113, 113), 0, &client);
  CFont* old = dc.SelectObject(GetFont());
  dc.SetBkMode(TRANSPARENT);
  Gdiplus::Graphics g(dc.GetSafeHdc());
  if (m_pImgHeader) {
    Gdiplus::Image* header = m_rcHeader.PtInRect(m_ptLastClick) ? m_pImgHeaderHot : m_pImgHeader;
    if (header) g.DrawImage(header, m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
    dc.SetTextColor(m_clrHeaderText);
    CRect header_text = m_rcHeader;
    dc.DrawText("Playback List", &header_text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  dc.SetTextColor(m_clrRowText);
  for (int i = 0; i < m_arrPlayPaths.GetSize(); ++i) {
    CRect row = PlaylistRowRect(i);
    const COLORREF fill = i == m_nCurPlayItem ? m_clrCurrentRow : m_clrRow;
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, GetRValue(fill), GetGValue(fill), GetBValue(fill)));
    g.FillRectangle(&brush, row.left, row.top, row.Width(), row.Height());
    // An entry may have no thumbnail slot or a null one; its row then shows just the colour and
    // the file name.
    if (i < m_arrPlayThumbs.GetSize() && m_arrPlayThumbs[i])
      g.DrawImage(static_cast<Gdiplus::Image*>(m_arrPlayThumbs[i]), row.left, row.top, 80, row.Height());
    dc.DrawText(CFileManager::GetFileNameFromPath(m_arrPlayPaths[i]), &row, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (old) dc.SelectObject(old);
}

void CDataManDlg::SelectItemAt(int x, int y) {
  for (int i = 0; i < m_arrPlayPaths.GetSize(); ++i) {
    CRect row = PlaylistRowRect(i);
    // A click in the gap between rows matches none and leaves the selection as it was.
    if (!row.PtInRect(CPoint(x, y))) continue;
    const int old = m_nCurPlayItem;
    m_nCurPlayItem = i;
    if (old >= 0) {
      CRect oldRow = PlaylistRowRect(old);
      InvalidateRect(&oldRow, TRUE);
    }
    InvalidateRect(&row, TRUE);
    // The parent is told last, so its handler already finds the new current entry.
    SelectPlaylistItem(i);
    return;
  }
}

void CDataManDlg::PlayItemAt(int x, int y) {
  if (m_nCurPlayItem < 0 || m_nCurPlayItem >= m_arrPlayPaths.GetSize()) return;
  // Only the current row can be played; the first press of a double-click has already selected the
  // row under the mouse.
  if (!PlaylistRowRect(m_nCurPlayItem).PtInRect(CPoint(x, y))) return;
  CString path = m_arrPlayPaths[m_nCurPlayItem];
  if (CWnd* parent = GetParent())
    parent->SendMessage(UM_PLAYLIST_PLAY, static_cast<WPARAM>(m_nCurPlayItem),
                        reinterpret_cast<LPARAM>(path.GetString()));
}

void CDataManDlg::SelectPlaylistItem(int index) {
  if (index < 0 || index >= m_arrPlayPaths.GetSize()) return;
  // The local copy keeps the text behind lParam valid until SendMessage returns, even if the
  // handler changes the list.
  CString path = m_arrPlayPaths[index];
  if (CWnd* parent = GetParent())
    parent->SendMessage(UM_PLAYLIST_SELECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(path.GetString()));
}

void CDataManDlg::RemovePlaylistItem(int index) {
  if (index < 0 || index >= m_arrPlayPaths.GetSize()) return;
  m_arrPlayPaths.RemoveAt(index);
  if (index < m_arrPlayFrames.GetSize()) {
    delete static_cast<Gdiplus::Bitmap*>(m_arrPlayFrames[index]);
    m_arrPlayFrames.RemoveAt(index);
  }
  if (index < m_arrPlayThumbs.GetSize()) {
    if (m_arrPlayThumbs[index] != m_pSharedAudioIcon) delete static_cast<Gdiplus::Image*>(m_arrPlayThumbs[index]);
    m_arrPlayThumbs.RemoveAt(index);
  }
  // The entry before the removed one becomes current: removing 3 selects 2. Removing 0 leaves -1,
  // no current entry, and the call below then sends nothing.
  m_nCurPlayItem = index - 1;
  Invalidate(TRUE);
  SelectPlaylistItem(index - 1);
}

void CDataManDlg::AddPlaylistItem(CString path, int index) {
  // An index outside the list appends: with three entries, -1 or 3 adds entry 3, while 1 inserts
  // before the old entry 1. The new entry becomes current either way, without a message to the
  // parent.
  if (index < 0 || index >= m_arrPlayPaths.GetSize()) {
    m_arrPlayPaths.Add(path);
    m_nCurPlayItem = static_cast<int>(m_arrPlayPaths.GetSize()) - 1;
  } else {
    m_arrPlayPaths.InsertAt(index, path);
    m_nCurPlayItem = index;
  }
}

void CDataManDlg::ClearPlaylist() { m_arrPlayPaths.RemoveAll(); }

Gdiplus::Bitmap* CDataManDlg::PlaylistPicture(int index) const {
  // AddPlaylistItem lists paths alone: an entry may have no picture slot.
  if (index < 0 || index >= m_arrPlayFrames.GetSize()) return nullptr;
  return static_cast<Gdiplus::Bitmap*>(m_arrPlayFrames[index]);
}

// The playlist takes over the frame, and the thumbnail too unless it is the shared audio icon. The
// current entry does not change and nothing is repainted here.
void CDataManDlg::AppendPlaylistEntry(CString path, Gdiplus::Bitmap* frame, Gdiplus::Image* thumb) {
  m_arrPlayFrames.Add(frame);
  m_arrPlayThumbs.Add(thumb);
  m_arrPlayPaths.Add(path);
}

void CDataManDlg::OnLButtonDblClk(UINT nFlags, CPoint point) {
  PlayItemAt(point.x, point.y);
  CDialog::OnLButtonDblClk(nFlags, point);
}

void CDataManDlg::OnLButtonUp(UINT nFlags, CPoint point) { CDialog::OnLButtonUp(nFlags, point); }

BOOL CDataManDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_DELETE) {
    // Handled before dispatch and reported as consumed, so the key goes no further.
    RemoveCurrentPlaylistItemOf(*this);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

#endif
