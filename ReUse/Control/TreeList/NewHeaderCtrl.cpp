/*
 * Paints header cells and stretches columns to the parent's width. SetItemImage records a picture
 * and marks the column owner-drawn; OnPaint then has the header paint into its DC, which brings
 * each such column to DrawItem. There the gradient goes down first, then title and picture in an
 * order that depends on the alignment.
 */
#include "ReUse/Control/TreeList/NewHeaderCtrl.h"

#include <algorithm>

#include "platform/mfc/CGdiObject.h"

IMPLEMENT_DYNAMIC(CNewHeaderCtrl, CHeaderCtrl)

BEGIN_MESSAGE_MAP(CNewHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

int CNewHeaderCtrl::GetItemImage(int nItem) {
  int image = -1;
  return m_mapImages.Lookup(nItem, image) ? image : -1;
}

void CNewHeaderCtrl::SetItemImage(int nItem, int nImage) {
  m_mapImages.SetAt(nItem, nImage);
  HDITEM item{};
  item.mask = HDI_FORMAT;
  // The current format is read first so that alignment and other bits survive the added flag.
  GetItem(nItem, &item);
  item.fmt |= HDF_OWNERDRAW;
  SetItem(nItem, &item);
  Invalidate();
}

void CNewHeaderCtrl::FitToParent(int nExcept, int nExceptWidth) {
  if (!m_bAutoFit) return;
  SetRedraw(FALSE);
  CRect parent;
  GetParent()->GetClientRect(&parent);
  // The excepted column keeps its width; the others share what is left.
  if (nExcept != -1) parent.right -= nExceptWidth;
  int count = GetItemCount();
  auto width = [this](int i) {
    HDITEM item{};
    item.mask = HDI_WIDTH;
    return GetItem(i, &item) ? item.cxy : 0;
  };
  int total = 0;
  for (int i = 0; i < count; ++i)
    if (i != nExcept) total += width(i);
  // Columns of no width at all have nothing to stretch in proportion.
  if (total > 0 && parent.Width() != total) {
    for (int i = 0; i < count; ++i) {
      if (i == nExcept) continue;
      HDITEM item{};
      item.mask = HDI_WIDTH;
      // Each column keeps its share: widths 100 and 50 in a parent of 300 become 200 and 100. The
      // product is 64-bit to avoid overflow, and division rounds down, so a few pixels can remain.
      item.cxy = static_cast<int>(static_cast<long long>(parent.Width()) * width(i) / total);
      SetItem(i, &item);
    }
  }
  SetRedraw(TRUE);
  Invalidate();
}

void CNewHeaderCtrl::OnPaint() {
  // The header paints itself into the paint DC; owner-drawn columns come back through DrawItem.
  CPaintDC dc(this);
  DefWindowProc(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.m_hDC), PRF_CLIENT);
}

void CNewHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = CDC::FromHandle(dis->hDC);
  int saved = dc->SaveDC();
  CRect r(dis->rcItem);
  dc->IntersectClipRect(&r);

  int red = m_gradientRed, green = m_gradientGreen, blue = m_gradientBlue;
  for (int y = r.top; y <= r.bottom; ++y) {
    CBrush brush(RGB(red, green, blue));
    CRect line(r.left, y, r.right, y + 1);
    dc->FillRect(&line, &brush);
    // Each row is darker by one step and stops at 0: red 171 with step 8 goes 171, 163 and so on
    // to 3, then 0.
    red = std::max(red - m_gradientStep, 0);
    green = std::max(green - m_gradientStep, 0);
    blue = std::max(blue - m_gradientStep, 0);
  }
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(m_textColor);
  int margin = 2 * dc->GetTextExtent(" ", 1).cx;

  char text[256] = {};
  HDITEM item{};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  item.cchTextMax = 255;
  GetItem(static_cast<int>(dis->itemID), &item);
  CString title(text);
  UINT format = DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;
  bool right = false;
  if (item.fmt & HDF_CENTER) {
    format |= DT_CENTER;
  } else if (item.fmt & HDF_RIGHT) {
    format |= DT_RIGHT;
    right = true;
  }

  // This changes r itself, so the picture placed after a left or centred title sees the narrowed
  // cell.
  auto drawText = [&] {
    if (dis->itemState == ODS_SELECTED) {  // pressed
      r.left += 1;
      r.right += 1;
      r.top += 2;
    }
    r.left += margin;
    r.right -= margin;
    if (r.left < r.right) dc->DrawText(title, &r, format);
  };
  if (!right) drawText();
  int image = GetItemImage(static_cast<int>(dis->itemID));
  if (m_pImageList && image != -1) {
    int firstChar = title.IsEmpty() ? 0 : dc->GetTextExtent(title, 1).cx;
    CPoint at = right ? CPoint(r.left + margin, margin / 3) : CPoint(r.right - 2 * firstChar, margin / 3);
    m_pImageList->Draw(dc, image, at, ILD_TRANSPARENT);
    IMAGEINFO info{};
    if (m_pImageList->GetImageInfo(image, &info)) r.left += margin / 2 + (info.rcImage.right - info.rcImage.left);
  }
  // A right-aligned title waits until r.left has moved past the picture.
  if (right) drawText();
  dc->RestoreDC(saved);
}
