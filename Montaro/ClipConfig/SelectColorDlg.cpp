/*
 * Lets the user take a colour from a picture or from the standard colour dialog. OnInitDialog asks
 * the query window for the picture and, when none comes back, goes straight to the standard
 * dialog. Otherwise OnPaint draws picture and swatch, mouse moves sample the pixel under the
 * pointer into m_clrCurrent, and a click samples again and closes with IDOK. Because hovering
 * already changes m_clrCurrent, it is a result only after IDOK.
 */
#include "Montaro/ClipConfig/SelectColorDlg.h"

#include "Montaro/Skin/AppSkin.h"
#include "ReUse/AppData.h"
#include "platform/mfc/CColorDialog.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CSelectColorDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_SELCOLOR_SEL, OnBnClickedSel)
ON_BN_CLICKED(IDC_SELCOLOR_PICK, OnBnClickedPick)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CSelectColorDlg::CSelectColorDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SELECTCOLORDLG, pParent) {}

CSelectColorDlg::~CSelectColorDlg() {
  // The cursor read from the file is the dialog's; the arrow comes back before it goes.
  if (!m_bOwnPickCursor || !m_hPickCursor) return;
  if (::GetCursor() == m_hPickCursor) ::SetCursor(m_hPrevCursor ? m_hPrevCursor : ::LoadCursor(nullptr, IDC_ARROW));
  ::DestroyCursor(m_hPickCursor);
}

void CSelectColorDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SELCOLOR_SEL, m_btnSel);
}

BOOL CSelectColorDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  // SendMessage returns after the window has handled the query, so an answer written through the
  // passed address is in m_pPicture before the test below.
  if (m_hQueryWnd && ::IsWindow(m_hQueryWnd))
    ::SendMessage(m_hQueryWnd, UM_QUERY_PICK_COLOR, 0, reinterpret_cast<LPARAM>(&m_pPicture));
  if (!m_pPicture) {
    // Without a picture the opener sees only the standard colour dialog.
    OnBnClickedSel();
    return FALSE;
  }
  CRect client;
  GetClientRect(&client);
  CRect sel;
  m_btnSel.GetWindowRect(&sel);
  ScreenToClient(&sel);
  m_rcPicture = CRect(client.left + 12, sel.bottom + 12, client.right - 12, client.bottom - 12);
  m_rcSwatch = CRect(sel.right + 12, sel.top, sel.right + 12 + 80, sel.bottom);
  // The eyedropper of the shipped cursor file; the cross when the file is missing or damaged.
  m_hPickCursor = LoadAppDataCursor(m_strCursorFile);
  m_bOwnPickCursor = m_hPickCursor != nullptr;
  if (!m_hPickCursor) m_hPickCursor = ::LoadCursor(nullptr, IDC_CROSS);
  return TRUE;
}

void CSelectColorDlg::ReleasePickCursor() {
  if (m_hPrevCursor) ::SetCursor(m_hPrevCursor);
  // Cleared so that a second call does not set a stale cursor again.
  m_hPrevCursor = nullptr;
}

void CSelectColorDlg::OnBnClickedSel() {
  CColorDialog dlg(0, 0, nullptr);
  if (dlg.DoModal() == IDOK) {
    m_clrCurrent = dlg.GetColor();
    ReleasePickCursor();
    EndDialog(IDOK);
  } else {
    EndDialog(IDCANCEL);
  }
}

void CSelectColorDlg::OnBnClickedPick() {}

// Left empty so that Enter, which MFC routes here, does not close the dialog without a chosen
// colour.
void CSelectColorDlg::OnOK() {}

void CSelectColorDlg::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_pPicture && m_rcPicture.PtInRect(point)) {
    HCURSOR prev = ::SetCursor(m_hPickCursor);
    // From the second move on, SetCursor returns the pick cursor itself; storing that would lose
    // the cursor to restore.
    if (prev != m_hPickCursor) m_hPrevCursor = prev;
    CDC* dc = GetDC();
    // Reads the window, not the bitmap, so the sample is the picture as scaled on screen.
    m_clrCurrent = dc->GetPixel(point.x, point.y) & 0xFFFFFF;
    ReleaseDC(dc);
    InvalidateRect(&m_rcSwatch, FALSE);
  }
  CBaseSkinDlg::OnMouseMove(nFlags, point);
}

void CSelectColorDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_pPicture && m_rcPicture.PtInRect(point)) {
    CDC* dc = GetDC();
    m_clrCurrent = dc->GetPixel(point.x, point.y) & 0xFFFFFF;
    ReleaseDC(dc);
    ReleasePickCursor();
    EndDialog(IDOK);
    return;
  }
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

void CSelectColorDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  if (m_pPicture) {
    Gdiplus::Graphics g(dc.GetSafeHdc());
    g.DrawImage(m_pPicture, m_rcPicture.left, m_rcPicture.top, m_rcPicture.Width(), m_rcPicture.Height());
  }
  dc.FillSolidRect(&m_rcSwatch, m_clrCurrent);
  CString tip;
  tip.LoadString(224);
  CRect box(m_rcSwatch.right + 15, m_rcSwatch.top, m_rcSwatch.right + 15 + 300, m_rcSwatch.bottom);
  dc.SetTextColor(0xF0F0F0);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(tip, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}
