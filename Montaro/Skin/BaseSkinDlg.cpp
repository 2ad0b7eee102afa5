/*
 * Gives a dialog its own caption band, frame, title buttons and bottom band, with colours and
 * caption geometry taken from SkinApp(). OnInitDialog works out the rectangles and creates the
 * buttons; OnPaint then draws through the virtual DrawSkin, and OnSize moves the buttons with the
 * right edge. With m_bNoCaption set only the background is drawn and no buttons are made, so the
 * flag must be set before OnInitDialog runs.
 */
#include "Montaro/Skin/BaseSkinDlg.h"

#include <algorithm>

#include "Montaro/Skin/AppSkin.h"

BEGIN_MESSAGE_MAP(CBaseSkinDlg, CDialog)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
ON_WM_NCHITTEST()
ON_BN_CLICKED(IDC_SKIN_MINIMIZE, OnBnClickedMinimize)
ON_BN_CLICKED(IDC_SKIN_HELP, OnBnClickedQuestionMark)
ON_BN_CLICKED(IDC_SKIN_CLOSE, OnBnClickedClose)
ON_WM_SIZE()
END_MESSAGE_MAP()

CBaseSkinDlg::CBaseSkinDlg(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_strTitle(SkinApp().m_strProductTitle) {}

CBaseSkinDlg::~CBaseSkinDlg() = default;

// Each channel stops at 0, since a negative value would wrap round in the cast to BYTE; a
// background of 180 gives 140.
Gdiplus::Color CBaseSkinDlg::FrameColor() {
  const Gdiplus::Color& back = SkinApp().m_clrDialogBack;
  return Gdiplus::Color(255, static_cast<BYTE>(std::max(0, back.GetR() - 40)),
                        static_cast<BYTE>(std::max(0, back.GetG() - 40)),
                        static_cast<BYTE>(std::max(0, back.GetB() - 40)));
}

void CBaseSkinDlg::UpdateTitleRect() {
  GetClientRect(&m_rcTitle);
  m_rcTitle.bottom = SkinApp().m_rcCaptionText.bottom + 1;
}

// Creates the buttons, or moves them when they exist already. They are 16 pixels square with 3
// between them: in a client area 400 wide they start at 346, 365 and 384, the last one ending at
// the right edge.
void CBaseSkinDlg::PlaceTitleButtons(BOOL move) {
  CRect client;
  GetClientRect(&client);
  const int R = client.right, T = client.top;
  struct Place {
    CxSkinButton_Montaro* button;
    const char* caption;
    UINT id;
    int left;
  };
  const Place places[] = {{&m_btnMinimize, "-", IDC_SKIN_MINIMIZE, R - 54},
                          {&m_btnHelp, "?", IDC_SKIN_HELP, R - 35},
                          {&m_btnClose, "x", IDC_SKIN_CLOSE, R - 16}};
  for (const Place& p : places) {
    CRect rect(p.left, T, p.left + 16, T + 16);
    if (move) {
      p.button->MoveWindow(&rect, TRUE);
    } else {
      p.button->Create(p.caption, 0, rect, this, p.id);
      p.button->ShowWindow(SW_SHOW);
    }
  }
}

BOOL CBaseSkinDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateTitleRect();
  if (m_bNoCaption) return TRUE;
  PlaceTitleButtons(FALSE);
  GetClientRect(&m_rcBottomBand);
  // The two margins together make the band's height: with both at 20 and a client bottom of 300,
  // the top is 260.
  m_rcBottomBand.top = m_rcBottomBand.bottom - m_nBandMargin1 - m_nBandMargin2;
  return TRUE;
}

void CBaseSkinDlg::DrawSkin(CDC* pDC) {
  CQorSkin& skin = SkinApp();
  skin.FillDialogBackground(this, pDC);
  if (m_bNoCaption) return;
  CRect client;
  GetClientRect(&client);
  const Gdiplus::Color frame = FrameColor();
  {
    // The block ends this Graphics before the caption text is drawn with GDI on the same device
    // context, so the two don't overlap in their use of it.
    Gdiplus::Graphics g(pDC->GetSafeHdc());
    Gdiplus::Pen pen(frame, 2.0f);
    g.DrawRectangle(&pen, client.left, client.top, client.Width(), client.Height());
  }
  CRect title = m_rcTitle;
  skin.DrawSkinCaption(m_strTitle, &title, pDC);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  if (skin.m_pImgCaptionIcon) g.DrawImage(skin.m_pImgCaptionIcon, 1, 1, 20, 20);
  if (m_bShowBottomBand) {
    Gdiplus::SolidBrush band(frame);
    g.FillRectangle(&band, m_rcBottomBand.left, m_rcBottomBand.top, m_rcBottomBand.Width(), m_rcBottomBand.Height());
  }
}

void CBaseSkinDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
}

HBRUSH CBaseSkinDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  return CQorSkin::OnCtlColorSkin(&brush, pDC, nCtlColor);
}

LRESULT CBaseSkinDlg::OnNcHitTest(CPoint point) {
  if (m_bNoCaption) return CDialog::OnNcHitTest(point);
  CPoint client = point;
  ScreenToClient(&client);
  CRect screen;
  GetClientRect(&screen);
  ClientToScreen(&screen);
  // Answering HTCAPTION lets Windows drag the dialog by the band. The buttons are child windows
  // with hit tests of their own, so they still get their clicks.
  if (client.y < m_rcTitle.bottom && screen.PtInRect(point)) return HTCAPTION;
  return CDialog::OnNcHitTest(point);
}

void CBaseSkinDlg::OnBnClickedMinimize() { ShowWindow(SW_MINIMIZE); }

void CBaseSkinDlg::OnBnClickedQuestionMark() { SkinApp().OpenHelpPage(this); }

// The qualified call goes straight to the base class, so an OnCancel override in a derived dialog
// isn't run by this button.
void CBaseSkinDlg::OnBnClickedClose() { CDialog::OnCancel(); }

void CBaseSkinDlg::OnSize(UINT nType, int cx, int cy) {
  CDialog::OnSize(nType, cx, cy);
  UpdateTitleRect();
  // WM_SIZE can arrive before OnInitDialog has created the buttons, and then there is nothing to
  // move.
  if (m_bNoCaption || !m_btnMinimize.GetSafeHwnd()) return;
  PlaceTitleButtons(TRUE);
}
