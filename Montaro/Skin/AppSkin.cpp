/*
 * Keeps track of the current skin and does the drawing that skinned windows share. Constructing a
 * CQorSkin registers it in g_currentSkin, and SkinApp() hands that one out or falls back to a
 * default skin made on first need. The painting methods read the skin's colours and caption
 * rectangle at each call, so a changed value shows at the next paint.
 */
#include "Montaro/Skin/AppSkin.h"

#include "ReUse/Control/StatLink/StatLink.h"
#include "ReUse/GdiDrawing.h"

namespace {

CQorSkin* g_currentSkin = nullptr;

}  // namespace

CQorSkin::CQorSkin() { g_currentSkin = this; }

CQorSkin::~CQorSkin() {
  // Only the registered skin clears the pointer, so the end of an older skin leaves a newer one in
  // place.
  if (g_currentSkin == this) g_currentSkin = nullptr;
}

CQorSkin& SkinApp() {
  if (g_currentSkin) return *g_currentSkin;
  static CQorSkin* defaults = [] {
    auto* skin = new CQorSkin;
    g_currentSkin = nullptr;  // the defaults stand in only until a real skin exists
    return skin;
  }();
  return *defaults;
}

void CQorSkin::FillDialogBackground(CWnd* pWnd, CDC* pDC) {
  if (!pWnd || !pDC) return;
  CRect client;
  pWnd->GetClientRect(&client);
  Gdiplus::Graphics g(pDC->GetSafeHdc());
  Gdiplus::SolidBrush brush(m_clrDialogBack);
  g.FillRectangle(&brush, client.left, client.top, client.Width(), client.Height());
}

void CQorSkin::DrawSkinCaption(CString text, CRect* pBand, CDC* pDC) {
  if (!pBand || !pDC) return;
  CRect band = *pBand;
  band.bottom = m_rcCaptionText.bottom + 1;
  CGdiDrawing::DrawShadedRect(pDC, &band, 2, GetRValue(m_clrCaption), GetBValue(m_clrCaption), GetGValue(m_clrCaption),
                              3);
  DrawCaptionText(text, pDC);
}

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx), then takes the wider of two
// estimates. With left 30, six characters of average width 7 give a right edge of 30 + 42 + 2 =
// 74; a measured extent of 50 moves it to 82. Both depend on the font that the caller has selected
// into pDC.
void CQorSkin::DrawCaptionText(const CString& text, CDC* pDC) {
  if (!pDC || text.IsEmpty()) return;
  TEXTMETRIC tm{};
  pDC->GetTextMetrics(&tm);
  int characters = 0;
  for (const char* p = static_cast<const char*>(text); *p; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
  CRect textRect = m_rcCaptionText;
  textRect.right = textRect.left + characters * tm.tmAveCharWidth + 2;
  // Average widths undercount a word of wide letters ("Output" showed as "Outpu"): the rectangle
  // holds at least the text's own extent.
  const CSize extent = pDC->GetTextExtent(text);
  if (textRect.left + extent.cx + 2 > textRect.right) textRect.right = textRect.left + extent.cx + 2;
  int oldMode = pDC->SetBkMode(TRANSPARENT);
  COLORREF oldColor = pDC->SetTextColor(m_clrCaptionText);
  pDC->DrawText(text, &textRect, 0);
  pDC->SetTextColor(oldColor);
  pDC->SetBkMode(oldMode);
}

HBRUSH CQorSkin::OnCtlColorSkin(HBRUSH* pDefault, CDC* pDC, UINT nCtlColor) {
  if (nCtlColor == CTLCOLOR_STATIC && pDC) {
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(SkinApp().m_clrStaticText);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  }
  return pDefault ? *pDefault : nullptr;
}

void CQorSkin::OpenHelpPage(CWnd*) {
  CHyperlinkUrl page(m_strHelpPage);
  page.Navigate();
}
