/*
 * Draws and sizes a modal message box from a list of paragraphs and headings. OnInitDialog does
 * the measuring once: it reads the font metrics, has ComputeWrap choose the characters per row,
 * grows the window and places the buttons. DrawLines then runs in two ways, with a null device
 * context to count rows and from OnPaint to draw them, so both passes follow the same row rules.
 * Those rules depend on m_nWrapChars, m_nFontHeight and the title rectangle, which must be set
 * before DrawLines is called.
 */
#include "Montaro/Panels/TipDlg.h"

#include <algorithm>
#include <cmath>

#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CTipDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_BN_CLICKED(IDC_TIP_OK, OnBnClickedOk)
ON_BN_CLICKED(IDC_TIP_CANCEL, OnBnClickedCancel)
END_MESSAGE_MAP()

namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx; any other byte starts a character.
bool IsLead(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Byte offset of character `index` of the text (its length when the text is shorter).
int ByteOffset(const CString& text, int index) {
  const char* s = text;
  const int bytes = text.GetLength();
  int pos = 0;
  // In "aéb" (bytes 61 C3 A9 62) index 2 gives offset 3, because A9 is passed over without being
  // counted.
  for (int seen = 0; pos < bytes; ++pos) {
    if (IsLead(s[pos])) {
      if (seen == index) return pos;
      ++seen;
    }
  }
  return bytes;
}

}  // namespace

int TipTextLength(const CString& text) {
  int n = 0;
  for (const char* p = text; *p; ++p)
    if (IsLead(*p)) ++n;
  return n;
}

// Both ends go through ByteOffset, which stops at the text's end, so the last piece of a line may
// be shorter than count.
CString TipTextMid(const CString& text, int first, int count) {
  const int from = ByteOffset(text, first);
  const int to = ByteOffset(text, first + count);
  return text.Mid(from, to - from);
}

CTipDlg::CTipDlg(CWnd* pParent) : CBaseSkinDlg(IDD_TIPDLG, pParent) {}

void CTipDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TIP_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_TIP_OK, m_btnOk);
  DDX_Check(pDX, IDC_TIP_NOTIPS, m_bNoTips);
}

int CTipDlg::LongestLine() const {
  int longest = 0;
  for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i) longest = std::max(longest, TipTextLength(m_arrLines[i]));
  return longest;
}

BOOL CTipDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  CRect R;
  GetClientRect(&R);
  // A box width below 1 becomes the template's width, which also rules out the narrowing step
  // further down.
  if (m_nBoxWidth < 1) m_nBoxWidth = R.Width();
  const int longest = LongestLine();
  if (m_arrLineKinds.GetSize() == 0)
    for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i) m_arrLineKinds.Add(0);

  TEXTMETRIC tm{};
  CDC* dc = GetDC();
  dc->GetTextMetrics(&tm);
  ReleaseDC(dc);
  // At least 1, because the characters per row are found by dividing by this width.
  m_nAveCharWidth = std::max<int>(1, tm.tmAveCharWidth);
  m_nFontHeight = tm.tmHeight;
  const int AW = m_nAveCharWidth, H = m_nFontHeight;

  if (!m_bKeepWidth && m_nBoxWidth < R.Width()) {
    m_nBoxWidth = longest * AW + 2 * m_nMargin;
    R.right = R.left + m_nBoxWidth;
    MoveWindow(&R, TRUE);
  }
  // Characters that fit between the margins, made even: width 300, margin 20 and 8-pixel
  // characters give 260 / 8 = 32.
  int C = (m_nBoxWidth - 2 * m_nMargin) / AW;
  if (C > 0 && C % 2 == 1) --C;
  ComputeWrap(C, AW, H + m_nLineSpacing);

  m_rcText.left = m_rcTitle.left + m_nMargin;
  // One spare pixel per character: 32 characters of 8 pixels get a row 288 wide.
  m_rcText.right = (AW + 1) * m_nWrapChars + m_rcText.left;
  m_rcText.top = m_rcTitle.bottom + 2;
  m_rcText.bottom = (H + m_nLineSpacing) * m_nTextRows + m_rcText.top;

  // The box grows to the text but never shrinks below its template.
  CRect grown = R;
  grown.right = std::max<LONG>(R.right, m_rcText.right + m_nMargin);
  grown.bottom = std::max<LONG>(R.bottom, m_rcText.bottom + m_nMargin);
  MoveWindow(&grown, TRUE);
  m_btnOk.SetWindowText(m_strOk);

  // Count the rows as they are drawn and move the bottom band below the last one.
  int n = 0;
  // The null context makes this a dry run. Its count can differ from m_nTextRows, where
  // ComputeWrap also wraps headings and empty lines take no row.
  DrawLines(nullptr, n);
  const int T = m_rcTitle.bottom + 2;
  const int textBottom = T + (H + m_nLineSpacing) * n;
  if (textBottom > m_rcBottomBand.top) {
    const int height = m_rcBottomBand.Height();
    m_rcBottomBand.top = textBottom + m_nLineSpacing;
    m_rcBottomBand.bottom = m_rcBottomBand.top + height;
    CRect window;
    GetWindowRect(&window);
    CPoint bottom(0, m_rcBottomBand.bottom);
    ClientToScreen(&bottom);
    window.bottom = bottom.y;
    MoveWindow(&window, TRUE);
  }
  // Must follow the last height change, since the buttons hang from the bottom of the client area;
  // it also sets m_rcBottomBand anew.
  LayoutButtons();

  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  int left, top;
  // m_pParentWnd takes precedence over the window's real parent; with neither, the box is centred
  // on the screen.
  if (CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent()) {
    CRect pr;
    parent->GetWindowRect(&pr);
    left = pr.left + pr.Width() / 2 - w / 2;
    top = pr.top + pr.Height() / 2 - h / 2;
  } else {
    left = ::GetSystemMetrics(SM_CXSCREEN) / 2 - w / 2;
    top = ::GetSystemMetrics(SM_CYSCREEN) / 2 - h / 2;
  }
  MoveWindow(left, top, w, h, TRUE);
  return TRUE;
}

void CTipDlg::ComputeWrap(int chars, int aveCharWidth, int rowHeight) {
  const int L = LongestLine();
  // When even the longest line is shorter than a row, each line takes one row and no balancing is
  // needed.
  if (static_cast<unsigned>(L) < static_cast<unsigned>(chars)) {
    m_nWrapChars = chars;
    m_nTextRows = static_cast<int>(m_arrLines.GetSize());
    return;
  }
  // Balance the text towards a box about twice as wide as high.
  int k = static_cast<int>(std::sqrt(static_cast<double>(aveCharWidth) * L * m_fAspect / std::max(1, rowHeight)));
  // Example: a longest line of 120 characters, 8 pixels each, aspect 0.5 and row height 26 give
  // sqrt(18.46), so k = 4 rows of 30 characters.
  k = std::max(1, k);
  m_nWrapChars = L / k;
  if (m_nWrapChars % 2) --m_nWrapChars;
  const int room = m_nBoxWidth - 2 * m_nMargin;
  // Rows narrower than the box are widened to fill it: 30 * 8 = 240 is less than 260, so 30
  // becomes 32.
  if (m_nWrapChars * aveCharWidth < room) {
    m_nWrapChars = room / std::max(1, aveCharWidth);
    if (m_nWrapChars % 2) --m_nWrapChars;
  }
  // A row holds at least two characters, so that wrapping always ends.
  m_nWrapChars = std::max(2, m_nWrapChars);
  m_nTextRows = 0;
  for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i) {
    int len = TipTextLength(m_arrLines[i]);
    if (len % 2) ++len;
    // Rounds up, so 33 characters, made 34 above, need two rows of 32.
    m_nTextRows += (len + m_nWrapChars - 1) / m_nWrapChars;
  }
}

void CTipDlg::DrawLines(CDC* pDC, int& n) {
  for (INT_PTR i = 0; i < m_arrLines.GetSize(); ++i) {
    // A kind list shorter than the lines means text for the rest. A line of a kind other than 0 or
    // 1 is neither drawn nor counted.
    const UINT kind = i < m_arrLineKinds.GetSize() ? m_arrLineKinds[i] : 0;
    if (kind == 0)
      DrawTextLine(pDC, m_arrLines[i], n);
    else if (kind == 1)
      DrawHeadingLine(pDC, m_arrLines[i], n);
  }
}

void CTipDlg::DrawTextLine(CDC* pDC, const CString& line, int& n) {
  const int T = m_rcTitle.bottom + 2;
  const int rowH = m_nFontHeight + m_nLineSpacing;
  const int length = TipTextLength(line);
  const int step = std::max(1, m_nWrapChars);
  for (int pos = 0; pos < length; pos += step, ++n) {
    // The loop header still advances pos and n, so counting and drawing end on the same row.
    if (!pDC) continue;
    CRect row(m_rcText.left, rowH * n + T, m_rcText.right, rowH * n + T + rowH);
    pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(TipTextMid(line, pos, step), &row, DT_SINGLELINE | DT_VCENTER);
  }
}

void CTipDlg::DrawHeadingLine(CDC* pDC, const CString& line, int& n) {
  const int T = m_rcTitle.bottom + 2;
  const int rowH = m_nFontHeight + m_nLineSpacing;
  // The row is taken before the null check, so a dry run counts the heading too.
  const int row = n++;
  if (!pDC) return;
  // As wide as its characters at the average width, or as the text really is when that is wider,
  // so that a heading of wide letters is not cut.
  const int W = std::max<int>(TipTextLength(line) * m_nAveCharWidth, pDC->GetTextExtent(line).cx);
  CRect text(m_rcText.left + (m_rcText.Width() - W) / 2, rowH * row + T, 0, rowH * row + T + rowH);
  text.right = text.left + W;
  pDC->SetBkMode(TRANSPARENT);
  pDC->DrawText(line, &text, DT_SINGLELINE | DT_VCENTER);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::Pen pen(Gdiplus::Color(255, 173, 216, 230), 1.0f);
  const int y = text.top + rowH / 2;
  const int half = m_nLineSpacing / 2;
  // The rules run at half the row's height and stop half a line spacing short of the text and of
  // the row's ends.
  g.DrawLine(&pen, m_rcText.left + half, y, text.left - half, y);
  g.DrawLine(&pen, text.right + half, y, m_rcText.right - half, y);
}

void CTipDlg::LayoutButtons() {
  CRect R;
  GetClientRect(&R);
  CRect ok;
  m_btnOk.GetWindowRect(&ok);
  const int bw = ok.Width(), bh = ok.Height();
  CRect B;
  B.bottom = R.bottom - m_nMargin / 2;
  B.top = B.bottom - bh;
  B.left = R.left + R.Width() / 2 - bw / 2;
  B.right = B.left + bw;
  if (m_bTwoButtons) {
    // Centres the pair with one margin between: width 400, margin 20 and buttons of 80 put Ok at
    // 110 and Cancel at 210. Cancel takes Ok's size.
    B.left = (R.Width() - m_nMargin - 2 * bw) / 2;
    B.right = B.left + bw;
    m_btnOk.MoveWindow(&B, TRUE);
    B.left = B.right + m_nMargin;
    B.right = B.left + bw;
    m_btnCancel.MoveWindow(&B, TRUE);
    m_btnCancel.SetWindowText(m_strCancel);
  } else {
    m_btnCancel.ShowWindow(SW_HIDE);
    m_btnCancel.EnableWindow(FALSE);
    m_btnOk.MoveWindow(&B, TRUE);
  }
  if (m_bShowNoTips) {
    if (CWnd* check = GetDlgItem(IDC_TIP_NOTIPS)) {
      check->ShowWindow(SW_SHOW);
      check->EnableWindow(TRUE);
      CRect box(10, B.top - 25, B.left + 100, B.top - 10);
      check->MoveWindow(&box, TRUE);
    }
  }
  m_rcBottomBand = R;
  m_rcBottomBand.top = B.top - m_nMargin / 2;
}

void CTipDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  int n = 0;
  DrawLines(&dc, n);
}

// Left empty so that the default IDOK command, such as from Enter, does not close the box; the Ok
// button has its own id and calls CDialog::OnOK directly.
void CTipDlg::OnOK() {}

void CTipDlg::OnCancel() { CDialog::OnCancel(); }

void CTipDlg::OnBnClickedOk() {
  // Copies the check box into m_bNoTips while the controls still exist.
  UpdateData(TRUE);
  CDialog::OnOK();
}

void CTipDlg::OnBnClickedCancel() { OnCancel(); }
