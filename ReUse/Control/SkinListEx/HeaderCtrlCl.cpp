/*
 * Paints the column header itself and adjusts its height. OnPaint shades a cell, writes its title
 * over the shading and finally fills the strip after the last column, while OnLayout scales the
 * height the standard control has worked out.
 */
#include "ReUse/Control/SkinListEx/HeaderCtrlCl.h"

#include <algorithm>

#include "platform/mfc/CGdiObject.h"

IMPLEMENT_DYNAMIC(CHeaderCtrlCl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CHeaderCtrlCl, CHeaderCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(HDM_LAYOUT, OnLayout)
END_MESSAGE_MAP()

void CHeaderCtrlCl::DrawGradient(CDC* pDC, int left, int top, int right, int bottom) {
  int r = m_gradientRed, g = m_gradientGreen, b = m_gradientBlue;
  for (int y = top; y <= bottom; ++y) {
    CBrush brush(RGB(r & 0xFF, g & 0xFF, b & 0xFF));
    CRect line(left, y, right, y + 1);
    pDC->FillRect(&line, &brush);
    // The floor keeps a tall header dark instead of wrapping to bright: red 171 with step 8 is 3
    // after 21 lines, then 0.
    r = std::max(r - m_gradientStep, 0);
    g = std::max(g - m_gradientStep, 0);
    b = std::max(b - m_gradientStep, 0);
  }
}

void CHeaderCtrlCl::OnPaint() {
  CPaintDC dc(this);
  int count = GetItemCount();
  CRect last;
  for (int i = 0; i < count; ++i) {
    CRect r;
    GetItemRect(i, &r);
    last = r;
    DrawGradient(&dc, r.left, r.top, r.right, r.bottom);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_textColor);
    r.top += 2;
    // A column without a code is centred.
    char code = i < m_alignCodes.GetLength() ? m_alignCodes[i] : '1';
    UINT format = DT_CENTER;
    if (code == '0') {
      format = DT_LEFT;
      r.left += 3;
    } else if (code == '2') {
      format = DT_RIGHT;
      r.right -= 3;
    }
    CWnd* parent = GetParent();
    CFont* font = parent ? parent->GetFont() : nullptr;
    CFont* old = font ? dc.SelectObject(font) : nullptr;
    // A column the owner gave no title is painted with an empty one.
    CString title = i < m_titles.GetSize() ? m_titles[i] : CString();
    dc.DrawText(title, &r, format);
    if (old) dc.SelectObject(old);
  }
  // Without columns there is no last cell to take the strip's top and bottom from.
  if (count > 0) {
    CRect client;
    GetClientRect(&client);
    DrawGradient(&dc, last.right + 1, last.top, client.right, last.bottom);
  }
}

BOOL CHeaderCtrlCl::OnEraseBkgnd(CDC*) { return FALSE; }

LRESULT CHeaderCtrlCl::OnLayout(WPARAM, LPARAM lParam) {
  // The default handler must fill in the layout first. A height of 20 scaled by 1.5 becomes 30,
  // and the list area then starts at 30.
  LRESULT result = Default();
  auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
  if (layout && layout->pwpos && layout->prc) {
    int height = static_cast<int>(static_cast<float>(layout->pwpos->cy) * m_heightScale);
    layout->pwpos->cy = height;
    layout->prc->top = height;
  }
  return result;
}
