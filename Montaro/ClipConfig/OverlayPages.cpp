/*
 * Lays out and paints three clip settings pages: a colour-key page with a live preview, a host
 * that switches between four pages from a painted tab list, and a blur page with a mask grid above
 * its sliders. Each creates its children in OnInitDialog and then calls Layout, which also runs on
 * resizing and passes over children without a window. The colour-key page reads its values through
 * pointers while painting, so its message handlers only need to invalidate the preview.
 */
#include "Montaro/ClipConfig/OverlayPages.h"

#include <algorithm>

#include "Montaro/ClipConfig/PageLayout.h"
#include "Montaro/ClipConfig/SelectColorDlg.h"

namespace {

// CRect holds four edges, while Gdiplus::Rect wants a corner and a size.
Gdiplus::Rect ToRect(const CRect& r) { return Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()); }

void FillOpaque(Gdiplus::Graphics& g, const CRect& r, BYTE red, BYTE green, BYTE blue) {
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, red, green, blue));
  g.FillRectangle(&brush, ToRect(r));
}

// Limits the value before the cast, which would otherwise wrap: 260 would become 4 instead of 255.
BYTE Clamp(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

}  // namespace

void PaintSettingsTab(CDC* pDC, const CRect& rect, bool current, const CString& name) {
  {
    // The inner scope ends the Graphics object before plain GDI draws the text on the same DC.
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    Gdiplus::GraphicsPath path;
    const int d = 10;
    // Four quarter circles of radius 5, clockwise from the top left; GDI+ joins successive arcs
    // with straight lines and CloseFigure adds the last side.
    path.AddArc(rect.left, rect.top, d, d, 180, 90);
    path.AddArc(rect.right - d, rect.top, d, d, 270, 90);
    path.AddArc(rect.right - d, rect.bottom - d, d, d, 0, 90);
    path.AddArc(rect.left, rect.bottom - d, d, d, 90, 90);
    path.CloseFigure();
    g.SetClip(&path);
    const int mid = rect.top + rect.Height() / 2;
    const Gdiplus::Color top1 = current ? Gdiplus::Color(255, 125, 65, 65) : Gdiplus::Color(255, 79, 68, 68);
    const Gdiplus::Color top2 = current ? Gdiplus::Color(255, 69, 33, 33) : Gdiplus::Color(255, 62, 51, 51);
    const Gdiplus::Color low1 = current ? Gdiplus::Color(255, 57, 12, 12) : Gdiplus::Color(255, 21, 7, 7);
    const Gdiplus::Color low2 = current ? Gdiplus::Color(255, 83, 12, 12) : Gdiplus::Color(255, 28, 15, 15);
    // Both brushes run one pixel past the half they fill, because a gradient brush repeats beyond
    // its end points and could put the wrong end colour on the edge row.
    Gdiplus::LinearGradientBrush upper(Gdiplus::Point(rect.left, rect.top - 1), Gdiplus::Point(rect.left, mid + 1),
                                       top1, top2);
    g.FillRectangle(&upper, rect.left, rect.top, rect.Width(), mid - rect.top);
    g.ResetClip();  // the lower half is not clipped
    Gdiplus::LinearGradientBrush lower(Gdiplus::Point(rect.left, mid - 1), Gdiplus::Point(rect.left, rect.bottom + 1),
                                       low1, low2);
    g.FillRectangle(&lower, rect.left, mid, rect.Width(), rect.bottom - mid);
  }
  CRect text = rect;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(0xDCDCDC);
  pDC->DrawText(name, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// ---- CPartsTransparentDlg ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPartsTransparentDlg, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(UM_QUERY_PICK_COLOR, OnQueryPickColor)
ON_MESSAGE(UM_EFFECT_PREVIEW_REDRAW, OnPreviewRedraw)
ON_MESSAGE(UM_EFFECT_PARAM_CHANGED, OnParamChanged)
END_MESSAGE_MAP()

CPartsTransparentDlg::CPartsTransparentDlg(CWnd* pParent) : CDialog(IDD_PARTSTRANSPARENTDLG, pParent) {}

CPartsTransparentDlg::~CPartsTransparentDlg() = default;

void CPartsTransparentDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

// Left empty, like OnCancel, so that Enter or Esc does not end this child page; the base handlers
// would call EndDialog, which hides it.
void CPartsTransparentDlg::OnOK() {}

void CPartsTransparentDlg::OnCancel() {}

BOOL CPartsTransparentDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The result is null while no maker is installed, so every later use tests the pointer.
  m_dlgParams = MakeEffectParamChild(this, m_itemsParams);
  if (m_dlgParams) m_dlgParams->ShowWindow(SW_SHOW);
  Layout();
  return TRUE;
}

void CPartsTransparentDlg::Layout() {
  CRect client;
  GetClientRect(&client);
  // The sliders get the top third, and the preview is the largest square that fits the height left
  // below, centred. A 600 x 300 client gives sliders down to 100 and a square of side 195 at (202,
  // 105). The side stops at 0 in a very low window.
  m_rcParams = CRect(client.left, client.top, client.right, client.top + client.Height() / 3);
  if (m_dlgParams && m_dlgParams->GetSafeHwnd()) m_dlgParams->MoveWindow(&m_rcParams);
  const int top = m_rcParams.bottom + 5;
  const int side = std::max(0, static_cast<int>(client.bottom) - top);
  const int left = client.left + (client.Width() - side) / 2;
  m_rcPreview = CRect(left, top, left + side, top + side);
}

void CPartsTransparentDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  // A size message can arrive during creation, before OnInitDialog has made the child; Layout
  // allows for that.
  if (m_hWnd) Layout();
}

CRect CPartsTransparentDlg::ClipRect() const {
  // Without a placement the clip covers 20 to 80 percent of the preview; a placement with no area
  // counts as 30 percent in size at 30 percent. With a preview 200 wide at left 100, the first
  // case gives left 140 and width 120.
  StoredRectF p{20, 20, 60, 60};
  if (m_pPlacement) p = m_pPlacement->IsEmpty() ? StoredRectF{30, 30, 30, 30} : *m_pPlacement;
  const double W = m_rcPreview.Width(), H = m_rcPreview.Height();
  const int left = static_cast<int>(m_rcPreview.left + W * p.X / 100);
  const int top = static_cast<int>(m_rcPreview.top + H * p.Y / 100);
  return CRect(left, top, left + static_cast<int>(W * p.Width / 100), top + static_cast<int>(H * p.Height / 100));
}

void CPartsTransparentDlg::PaintPreview(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  FillOpaque(g, client, 114, 114, 114);
  // The background goes first so that it shows through wherever the clip is keyed out.
  if (m_pBackground) g.DrawImage(m_pBackground, ToRect(m_rcPreview));
  if (!m_pClipFrame) return;
  const CRect clip = ClipRect();
  // Only the low byte counts, and it is read as signed: 200 becomes -56 and the clip is drawn
  // without a key. Keying therefore happens for levels 1 to 127.
  const int level = static_cast<signed char>(m_pKeyLevel ? (*m_pKeyLevel & 0xFF) : 0);
  if (level < 1) {
    g.DrawImage(m_pClipFrame, ToRect(clip));
    return;
  }
  const COLORREF key = m_pKeyColor ? *m_pKeyColor : 0;
  const int r = GetRValue(key), gr = GetGValue(key), b = GetBValue(key);
  // The key covers a range around the colour in each channel: red 100 with level 20 spans 80 to
  // 120. A pixel turns transparent only when all its channels lie inside their ranges.
  Gdiplus::Color low(255, Clamp(r - level), Clamp(gr - level), Clamp(b - level));
  Gdiplus::Color high(255, Clamp(r + level), Clamp(gr + level), Clamp(b + level));
  if (high.GetValue() < low.GetValue()) std::swap(low, high);
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorKey(low, high);
  g.DrawImage(m_pClipFrame, ToRect(clip), 0, 0, static_cast<INT>(m_pClipFrame->GetWidth()),
              static_cast<INT>(m_pClipFrame->GetHeight()), Gdiplus::UnitPixel, &attributes);
}

void CPartsTransparentDlg::OnPaint() {
  CPaintDC dc(this);
  PaintPreview(&dc);
}

LRESULT CPartsTransparentDlg::OnQueryPickColor(WPARAM, LPARAM lParam) {
  // Passes out the frame pointer itself, not a copy, and it may be null.
  if (lParam) *reinterpret_cast<Gdiplus::Image**>(lParam) = m_pClipFrame;
  return 1;
}

LRESULT CPartsTransparentDlg::OnPreviewRedraw(WPARAM, LPARAM) {
  // No background erase is needed, since PaintPreview fills the client area itself; erasing first
  // would only add flicker.
  InvalidateRect(&m_rcPreview, FALSE);
  return 1;
}

LRESULT CPartsTransparentDlg::OnParamChanged(WPARAM wParam, LPARAM) {
  // Other values of wParam are acknowledged without a repaint.
  if (wParam == UM_EFFECT_PARAM_APPLIED) InvalidateRect(&m_rcPreview, FALSE);
  return 1;
}

// ---- CPIPEffectDlg ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPIPEffectDlg, CDialog)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_PAINT()
END_MESSAGE_MAP()

CPIPEffectDlg::CPIPEffectDlg(CWnd* pParent) : CDialog(IDD_PIPEFFECTDLG, pParent), m_dlgPartsTransparent(this) {}

CPIPEffectDlg::~CPIPEffectDlg() = default;

void CPIPEffectDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CPIPEffectDlg::OnOK() { CDialog::OnOK(); }

void CPIPEffectDlg::OnCancel() { CDialog::OnCancel(); }

BOOL CPIPEffectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_dlgPartsTransparent.Create(IDD_PARTSTRANSPARENTDLG, this);
  m_dlgShade = MakeEffectParamChild(this, m_itemsShade);
  m_dlgBorder = MakeEffectParamChild(this, m_itemsBorder);
  m_dlgRotate = MakeEffectParamChild(this, m_itemsRotate);
  // The index ties together pages, names and tab rectangles, so the order must agree with the
  // string list below. A page that could not be made is stored as null to keep its place. The
  // array holds plain pointers; the members own the pages.
  m_arrPages.RemoveAll();
  m_arrPages.Add(&m_dlgPartsTransparent);
  m_arrPages.Add(m_dlgShade.get());
  m_arrPages.Add(m_dlgBorder.get());
  m_arrPages.Add(m_dlgRotate.get());
  m_arrPageNames.RemoveAll();
  for (UINT id : {236u, 146u, 147u, 148u}) {
    CString name;
    name.LoadString(id);
    m_arrPageNames.Add(name);
  }
  Layout();
  ShowCurrentPage();
  return TRUE;
}

void CPIPEffectDlg::Layout() {
  CRect client;
  GetClientRect(&client);
  m_rcList = CRect(5, 5, 150, client.bottom - 5);
  m_arrItemRects.RemoveAll();
  // Tabs are 20 high at a pitch of 40, so the third one, i = 2, spans 100 to 120.
  for (int i = 0; i < 4; ++i) m_arrItemRects.Add(CRect(15, 40 * i + 20, 135, 40 * i + 40));
  // The pages start at 150, where the list column ends.
  const CRect pageRect(150, client.top, client.right, client.bottom);
  for (INT_PTR i = 0; i < m_arrPages.GetSize(); ++i) {
    auto* page = static_cast<CWnd*>(m_arrPages[i]);
    if (page && page->GetSafeHwnd()) page->MoveWindow(&pageRect);
  }
}

void CPIPEffectDlg::ShowCurrentPage() { ShowOnlyPage(m_arrPages, m_nCurPage); }

void CPIPEffectDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (m_hWnd) Layout();
}

void CPIPEffectDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  for (INT_PTR i = 0; i < m_arrItemRects.GetSize(); ++i) {
    // A press on the current tab is passed over, so nothing is repainted or switched.
    if (!m_arrItemRects[i].PtInRect(point) || i == m_nCurPage) continue;
    m_nCurPage = static_cast<int>(i);
    // Only the list column shows which tab is current, so only it is repainted here.
    InvalidateRect(&m_rcList, FALSE);
    ShowCurrentPage();
    break;
  }
  CDialog::OnLButtonDown(nFlags, point);
}

void CPIPEffectDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    FillOpaque(g, client, 122, 122, 122);
    FillOpaque(g, m_rcList, 100, 100, 100);
  }
  // Bounded by both arrays because a resize during creation can fill the rectangles before
  // OnInitDialog has loaded the names.
  for (INT_PTR i = 0; i < m_arrItemRects.GetSize() && i < m_arrPageNames.GetSize(); ++i)
    PaintSettingsTab(&dc, m_arrItemRects[i], i == m_nCurPage, m_arrPageNames[i]);
}

// ---- CBlurDlg ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBlurDlg, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

CBlurDlg::CBlurDlg(CWnd* pParent) : CDialog(IDD_BLURDLG, pParent), m_dlgMasks(this) {}

CBlurDlg::~CBlurDlg() = default;

void CBlurDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

void CBlurDlg::OnOK() {}

void CBlurDlg::OnCancel() {}

BOOL CBlurDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_dlgMasks.m_clrBackTop = Gdiplus::Color(255, 114, 114, 114);
  m_dlgMasks.m_clrBackBottom = Gdiplus::Color(255, 114, 114, 114);
  m_dlgMasks.Create(IDD_MASKGRID, this);
  m_dlgMasks.ShowWindow(SW_SHOW);
  m_dlgParams = MakeEffectParamChild(this, m_itemsParams);
  if (m_dlgParams) m_dlgParams->ShowWindow(SW_SHOW);
  Layout();
  return TRUE;
}

void CBlurDlg::Layout() {
  CRect client;
  GetClientRect(&client);
  // Both children use the same split, so they meet without a gap: a height of 400 gives 300 - 20 =
  // 280 for the masks and the remaining 120 for the sliders.
  const int split = client.Height() * 3 / 4 - 20;
  if (m_dlgMasks.GetSafeHwnd()) m_dlgMasks.MoveWindow(CRect(client.left, client.top, client.right, client.top + split));
  if (m_dlgParams && m_dlgParams->GetSafeHwnd())
    m_dlgParams->MoveWindow(CRect(client.left, client.top + split, client.right, client.bottom));
}

void CBlurDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  if (m_hWnd) Layout();
}
