/*
 * Images are kept as plain pixel arrays with an opacity flag for each pixel, not as a GDI bitmap.
 * Create fixes the size, Add and AddFrom append copies, and Draw sets the opaque pixels one by
 * one. Adding fails until Create has succeeded.
 */
#include "ReUse/Control/Support/ImageList.h"

BOOL CImageList::Create(int cx, int cy, UINT, int initial, int) {
  if (cx <= 0 || cy <= 0) return FALSE;
  // Creating again throws away the earlier images; a bad size returns before that and keeps them.
  DeleteImageList();
  m_cx = cx;
  m_cy = cy;
  if (initial > 0) m_images.reserve(static_cast<size_t>(initial));
  m_created = true;
  return TRUE;
}

BOOL CImageList::DeleteImageList() {
  bool had = m_created;
  m_images.clear();
  m_created = false;
  return had;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  if (!m_created || !bitmap || !bitmap->GetSafeHandle()) return -1;
  BITMAP bm{};
  if (!bitmap->GetBitmap(&bm) || bm.bmHeight < m_cy || bm.bmWidth < m_cx) return -1;
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap* old = mem.SelectObject(bitmap);
  int first = GetImageCount();
  // Only whole images are cut: a bitmap 50 wide with m_cx 16 gives three, and the last 2 columns
  // are ignored.
  for (int x0 = 0; x0 + m_cx <= bm.bmWidth; x0 += m_cx) {
    Image image;
    image.pixels.resize(static_cast<size_t>(m_cx * m_cy));
    image.opaque.resize(image.pixels.size());
    for (int y = 0; y < m_cy; ++y)
      for (int x = 0; x < m_cx; ++x) {
        COLORREF c = mem.GetPixel(x0 + x, y);
        size_t i = static_cast<size_t>(y * m_cx + x);
        image.pixels[i] = c;
        image.opaque[i] = c != mask;
      }
    m_images.push_back(std::move(image));
  }
  mem.SelectObject(old);
  return first;
}

int CImageList::AddFrom(const CImageList& other, int index) {
  if (!m_created || index < 0 || index >= other.GetImageCount() || other.m_cx != m_cx || other.m_cy != m_cy)
    return -1;
  m_images.push_back(other.m_images[static_cast<size_t>(index)]);
  return GetImageCount() - 1;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT p, UINT style) const {
  if (!dc || index < 0 || index >= GetImageCount()) return FALSE;
  const Image& image = m_images[static_cast<size_t>(index)];
  const int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
  const COLORREF sel = ::GetSysColor(COLOR_HIGHLIGHT);
  // Weighted mean with the highlight colour: at 25 percent, 200 over a highlight of 100 gives (200
  // * 75 + 100 * 25) / 100 = 175.
  auto mix = [&](int a, int b) { return (a * (100 - percent) + b * percent) / 100; };
  for (int y = 0; y < m_cy; ++y)
    for (int x = 0; x < m_cx; ++x) {
      size_t i = static_cast<size_t>(y * m_cx + x);
      if (!image.opaque[i]) continue;
      COLORREF c = image.pixels[i];
      if (percent)
        c = RGB(mix(GetRValue(c), GetRValue(sel)), mix(GetGValue(c), GetGValue(sel)), mix(GetBValue(c), GetBValue(sel)));
      dc->SetPixelV(p.x + x, p.y + y, c);
    }
  return TRUE;
}
