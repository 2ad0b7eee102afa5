/*
 * Builds a tree list inside a dialog's placeholder control and keeps its parts together. Attaching
 * subclasses the placeholder, then creates header, tree and scroll bars in that order, since the
 * tree's top depends on the header's measured height. After that the frame reacts to messages:
 * resizing lays the children out again, a title click sorts, a changed column width can shift the
 * header and the tree's drawing offset, and other notifications go to the parent window. The
 * header is a member of the tree object but a child window of the frame, so its notifications
 * arrive here.
 */
#include "ReUse/Control/TreeList/TLFrame.h"

#include "ReUse/Control/Support/BitmapResource.h"
#include "platform/mfc/CWinApp.h"

IMPLEMENT_DYNAMIC(CTLFrame, CWnd)

BEGIN_MESSAGE_MAP(CTLFrame, CWnd)
ON_WM_HSCROLL()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

// Thickness of both scroll bars in pixels. OnSize keeps 14 pixels free beside and below the tree,
// so a thicker bar needs that number raised too.
constexpr int kBar = 12;

}  // namespace

// Cuts the description's bitmap into images of its width; a missing bitmap leaves the list empty.
void CTLFrame::LoadImages(CImageList& list, const TreeListImageDesc& desc) {
  list.DeleteImageList();
  CBitmap bitmap;
  BITMAP info{};
  if (desc.imageWidth <= 0 || !LoadBitmapResource(bitmap, static_cast<UINT>(desc.bitmapId)) || !bitmap.GetBitmap(&info))
    return;
  // Add splits the strip by image width: a bitmap 64 pixels wide with imageWidth 16 gives 4
  // images. Pixels in the mask colour become transparent.
  if (list.Create(desc.imageWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 0, desc.grow)) list.Add(&bitmap, desc.mask);
}

void CTLFrame::AttachToDlgItem(UINT nID, CWnd* pParent, LPCRECT rect) {
  if (!SubclassDlgItem(nID, pParent)) return;
  // The tree window exists only once SubclassDlgItem has run Initialize, so its image list cannot
  // be set earlier.
  m_tree.SetImageList(&m_imgTree, m_treeImages.listType);
  if (rect) MoveWindow(rect, TRUE);
}

BOOL CTLFrame::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!CWnd::SubclassDlgItem(nID, pParent)) return FALSE;
  Initialize();
  return TRUE;
}

void CTLFrame::Initialize() {
  CRect window;
  GetWindowRect(&window);
  const int W = window.Width(), H = window.Height();
  CHeaderCtrlCl& header = m_tree.m_wndHeader;
  header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(-1, -1, W, 0), this, kHeaderId);

  LOGFONT lf{};
  CWnd* parent = GetParent();
  CFont* parentFont = parent ? parent->GetFont() : nullptr;
  // The font is copied through its LOGFONT, so m_tree holds its own and does not depend on the
  // parent's font object staying alive. Without a parent font the stock GUI font is copied.
  HGDIOBJ source =
      parentFont && parentFont->GetSafeHandle() ? parentFont->GetSafeHandle() : ::GetStockObject(DEFAULT_GUI_FONT);
  ::GetObject(source, sizeof lf, &lf);
  m_tree.m_font.CreateFontIndirect(&lf);
  header.SetFont(&m_tree.m_font, TRUE);

  CDC* dc = header.GetDC();
  CFont* old = dc->SelectObject(&m_tree.m_font);
  // The header is one text line plus 4 pixels tall, measured in the new font: a 13 pixel line
  // gives 17, which is also where the tree starts.
  int h = dc->GetTextExtent("A", 1).cy;
  dc->SelectObject(old);
  header.ReleaseDC(dc);
  ::SetWindowPos(header.m_hWnd, HWND_TOP, 0, 0, W + 1, h + 4, SWP_SHOWWINDOW);
  // The header keeps its sort-arrow pictures; its painting does not draw them.
  LoadImages(m_tree.m_imgHeader, m_headerImages);
  header.SetImageList(&m_tree.m_imgHeader);
  header.UpdateWindow();

  m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                CRect(0, h + 4, W - 4, H - ::GetSystemMetrics(SM_CYHSCROLL) - 4), this, kTreeId);
  m_tree.ShowWindow(SW_SHOW);

  m_vertScroll.Create("", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
  m_vertScroll.m_pBuddy = &m_tree;
  m_vertScroll.m_nRowHeight = 14;
  m_vertScroll.ShowWindow(SW_SHOW);
  m_horzScroll.Create("", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, CRect(0, 0, 0, 0), this, 0xFFFF);
  m_horzScroll.m_pBuddy = &m_tree;
  m_horzScroll.ShowWindow(SW_SHOW);
  PositionScrollBars(TRUE);
  SortTree(0, TRUE, m_tree.GetRootItem());
}

void CTLFrame::PositionScrollBars(BOOL bFull) {
  if (!m_vertScroll.m_hWnd || !m_horzScroll.m_hWnd) return;
  CRect r;
  GetClientRect(&r);
  int border = 0;
  DWORD style = GetStyle();
  if (style & WS_BORDER) border = ::GetSystemMetrics(SM_CYDLGFRAME);
  if (style & WS_THICKFRAME) ++border;
  r.OffsetRect(border, border);
  CRect header;
  m_tree.m_wndHeader.GetWindowRect(&header);
  int hh = header.Height();
  // With bFull the vertical bar runs from the header to the bottom edge, otherwise it stops 12
  // pixels short. In a borderless client 200 high with a 20 pixel header that is 180 or 168.
  int vHeight = r.bottom - (r.top + hh) - (bFull ? 0 : kBar);
  m_vertScroll.SetWindowPos(nullptr, r.right - kBar, r.top + hh, kBar, vHeight, SWP_NOZORDER);
  int left = r.left - border;
  m_horzScroll.SetWindowPos(nullptr, left, r.bottom - kBar, r.right - kBar - left, kBar, SWP_NOZORDER);
  m_horzScroll.UpdateThumbPosition();
  m_vertScroll.UpdateThumbPosition();
}

// Sorts the children of hItem and of each sibling after it, going down level by level, but not the
// level hItem itself stands on; OnNotify sorts the top level separately for that reason. A null
// hItem ends the recursion.
void CTLFrame::SortTree(int nCol, BOOL bAscending, HTREEITEM hItem) {
  for (; hItem; hItem = m_tree.GetNextSiblingItem(hItem)) {
    if (!m_tree.ItemHasChildren(hItem)) continue;
    m_tree.SortItems(nCol, bAscending, hItem);
    // The first child is read after the sort: starting from the one that was first before would
    // skip the items now placed ahead of it.
    SortTree(nCol, bAscending, m_tree.GetChildItem(hItem));
  }
}

BOOL CTLFrame::HasVerticalRange() {
  int low = 0, high = 0;
  m_tree.GetScrollRange(SB_VERT, &low, &high);
  return high != 0;
}

ATOM CTLFrame::RegisterWindowClass() {
  WNDCLASS wc{};
  // Without CS_DBLCLKS a window of this class would get no WM_LBUTTONDBLCLK to pass on.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProc;
  wc.hInstance = AfxGetInstanceHandle();
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = "VESTRATREELISTCTRL";
  return ::RegisterClass(&wc);
}

BOOL CTLFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm && wParam == kHeaderId && nm->code == HDN_ITEMCLICK) {
    int column = reinterpret_cast<NMHEADER*>(lParam)->iItem;
    // Every click sorts descending: the top level, then every deeper level.
    m_tree.SortItems(column, FALSE, nullptr);
    SortTree(column, FALSE, m_tree.GetRootItem());
    m_tree.UpdateWindow();
  } else if (nm && wParam == kHeaderId && nm->code == HDN_ITEMCHANGED) {
    // RecalcColumnsWidth overwrites the total, so the old one is kept to tell narrowing from
    // widening.
    int old = m_tree.m_nColumnsWidth;
    m_tree.RecalcColumnsWidth();
    OnTreeChanged();
    int total = m_tree.m_nColumnsWidth;
    CRect client;
    m_tree.GetClientRect(&client);
    if (total < old && client.Width() < total) {
      // Lines up the right edge of the columns with that of the client: with a client of 300 and
      // columns shrunk from 500 to 400 the offset is -100, and header and rows shift alike.
      m_tree.m_nOffset = client.Width() - total;
      ::SetWindowPos(m_tree.m_wndHeader.m_hWnd, HWND_TOP, m_tree.m_nOffset, 0, 0, 0, SWP_NOSIZE);
    }
    m_tree.Invalidate(TRUE);
  } else if (nm) {
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_NOTIFY, wParam, lParam);
  }
  return CWnd::OnNotify(wParam, lParam, result);
}

void CTLFrame::OnHScroll(UINT code, UINT pos, CScrollBar* bar) { CWnd::OnHScroll(code, pos, bar); }

void CTLFrame::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!m_tree.m_hWnd) return;
  CRect client, header;
  GetClientRect(&client);
  m_tree.m_wndHeader.GetWindowRect(&header);
  ScreenToClient(&header);
  // A header shifted left keeps its place and is widened to match: at left -100 in a client 300
  // wide it becomes 400 wide and still reaches the right edge.
  m_tree.m_wndHeader.SetWindowPos(nullptr, header.left, header.top, client.Width() - header.left, header.Height(),
                                  SWP_NOZORDER);
  m_tree.MoveWindow(client.left, header.bottom, client.right - 14 - client.left, client.bottom - 14 - header.bottom,
                    TRUE);
  PositionScrollBars(TRUE);
}

void CTLFrame::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  if (!m_tree.m_hWnd) return;
  CRect client, header;
  GetClientRect(&client);
  m_tree.m_wndHeader.GetClientRect(&header);
  // SWP_NOMOVE keeps a header that was shifted for narrowed columns where it is.
  m_tree.m_wndHeader.SetWindowPos(nullptr, 0, 0, client.Width(), header.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

void CTLFrame::OnLButtonDblClk(UINT flags, CPoint point) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
  CWnd::OnLButtonDblClk(flags, point);
}
