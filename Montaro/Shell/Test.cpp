/*
 * Draws a line of text with the part reached at a given time filled and the rest outlined. Attach
 * must come first, because SetSegments measures the texts through the window's device context
 * while it lays the segments end to end in time. Draw and DrawBuffered then turn a time into a
 * pixel width through FindSegment and GetReachedWidth, and DrawOn splits the text at that width
 * with two clip regions.
 */
#include "Montaro/Shell/Test.h"

CTest::CTest() {
  CreateTextFont();
  CreateTools();
}

CTest::~CTest() {
  DeleteTools();
  ReleaseDeviceContext();
  if (m_rgnReached) DeleteObject(m_rgnReached);
  if (m_rgnRest) DeleteObject(m_rgnRest);
  if (m_font) DeleteObject(m_font);
}

void CTest::CreateTextFont() {
  m_font = CreateFont(-120, 0, 0, 0, 900, FALSE, FALSE, FALSE, 0, 3, 1, DEFAULT_QUALITY, 0x32, "Arial");
}

void CTest::CreateTools() {
  m_hReachedPen = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
  m_hReachedBrush = CreateSolidBrush(0xFF0000);
  m_hRestPen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  m_hRestBrush = GetStockObject(WHITE_BRUSH);
}

void CTest::DeleteTools() {
  if (m_hReachedPen) DeleteObject(m_hReachedPen);
  if (m_hReachedBrush) DeleteObject(m_hReachedBrush);
  if (m_hRestPen) DeleteObject(m_hRestPen);
  m_hReachedPen = m_hRestPen = nullptr;
  m_hReachedBrush = nullptr;
  m_hRestBrush = nullptr;  // a stock object is never deleted
}

void CTest::ReleaseDeviceContext() {
  if (m_pDC) ReleaseDC(m_pWnd, m_pDC);
  m_pDC = nullptr;
}

void CTest::Attach(HWND wnd) {
  // Comes before m_pWnd changes, since ReleaseDC needs the window that the old context came from.
  ReleaseDeviceContext();
  m_pWnd = wnd;
  m_pDC = wnd ? GetDC(wnd) : nullptr;
}

void CTest::SetSegments(const CString* texts, const int* durations, int startTime, int count) {
  if (!m_pDC || !texts || !durations || count <= 0) return;
  m_pSegTexts.assign(texts, texts + count);
  m_pSegments.assign(static_cast<size_t>(count), TimedTextSegment{});
  m_nSegments = count;
  m_nStartTime = startTime;
  m_strText.Empty();
  m_nTextWidth = 0;
  // Extents depend on the selected font, so this must be the font that DrawOn selects.
  HGDIOBJ oldFont = SelectObject(m_pDC, m_font);
  // Each segment starts where the one before ends: start 1000 with durations 500 and 300 gives
  // [1000, 1500) and [1500, 1800). The sum runs in 64 bits so that it can be clamped before it is
  // narrowed.
  int64_t start = startTime;
  for (int i = 0; i < count; ++i) {
    TimedTextSegment& s = m_pSegments[static_cast<size_t>(i)];
    m_strText += texts[i];
    s.start = static_cast<int32_t>(start);
    s.duration = durations[i];
    // Times past the 32-bit range end there.
    const int64_t end = std::clamp<int64_t>(start + durations[i], INT32_MIN, INT32_MAX);
    s.end = static_cast<int32_t>(end);
    SIZE size{};
    GetTextExtentPoint32(m_pDC, texts[i], texts[i].GetLength(), &size);
    s.cx = size.cx;
    s.cy = size.cy;
    m_nTextWidth += size.cx;
    start = end;
  }
  SelectObject(m_pDC, oldFont);
}

const TimedTextSegment* CTest::GetSegment(int index) const {
  if (index < 0 || index >= m_nSegments) return nullptr;
  return &m_pSegments[static_cast<size_t>(index)];
}

// The end is exclusive, so a time on a border belongs to the later segment, and a segment of
// duration 0 is never found.
int CTest::FindSegment(int time, int* offset) const {
  for (int i = 0; i < m_nSegments; ++i) {
    const TimedTextSegment& s = m_pSegments[static_cast<size_t>(i)];
    if (time >= s.start && time < s.end) {
      if (offset) *offset = time - s.start;
      return i;
    }
  }
  return -1;
}

// Adds the widths of the earlier segments to a share of the current one: with widths 200 and 90
// and the second segment at [1500, 1800), time 1650 gives 90 * 150 / 300 = 45, so 245. The divisor
// is never 0, as a segment that FindSegment returns ends after it starts.
int CTest::GetReachedWidth(int time) const {
  int offset = 0;
  const int k = FindSegment(time, &offset);
  if (k < 0) return m_nTextWidth;
  const TimedTextSegment& s = m_pSegments[static_cast<size_t>(k)];
  int64_t width = static_cast<int64_t>(s.cx) * offset / s.duration;
  for (int i = 0; i < k; ++i) width += m_pSegments[static_cast<size_t>(i)].cx;
  return static_cast<int>(width);
}

void CTest::DrawOn(HDC dc, int w) {
  const int x = m_ptOrigin.x, y = m_ptOrigin.y;
  // Needs at least one segment, which both callers check; the first one's height serves the whole
  // line.
  const int cy = m_pSegments.front().cy;
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  // In opaque mode the background box of the text would join the paths recorded below.
  SetBkMode(dc, TRANSPARENT);
  m_rgnReached = CreateRectRgn(x, y, x + w, y + cy);
  m_rgnRest = CreateRectRgn(x + w, y, x + m_nTextWidth, y + cy);

  // The part reached: filled blue, outlined white.
  SelectClipRgn(dc, m_rgnReached);
  SetPolyFillMode(dc, WINDING);
  HGDIOBJ oldPen = SelectObject(dc, m_hReachedPen);
  HGDIOBJ oldBrush = SelectObject(dc, m_hReachedBrush);
  BeginPath(dc);
  TextOut(dc, x, y, m_strText, m_strText.GetLength());
  EndPath(dc);
  StrokeAndFillPath(dc);
  SelectClipPath(dc, RGN_AND);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);

  // The rest: outlined black.
  oldPen = SelectObject(dc, m_hRestPen);
  oldBrush = SelectObject(dc, m_hRestBrush);
  SelectClipRgn(dc, m_rgnRest);
  BeginPath(dc);
  TextOut(dc, x, y, m_strText, m_strText.GetLength());
  EndPath(dc);
  StrokePath(dc);
  SelectClipPath(dc, RGN_AND);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);

  DeleteObject(m_rgnReached);
  DeleteObject(m_rgnRest);
  m_rgnReached = m_rgnRest = nullptr;
  // The window's context is kept between draws, so its clip is widened to the client area again;
  // otherwise it would stay cut to the last path.
  RECT client{};
  GetClientRect(m_pWnd, &client);
  HRGN whole = CreateRectRgnIndirect(&client);
  SelectClipRgn(dc, whole);
  DeleteObject(whole);
  SelectObject(dc, oldFont);
}

BOOL CTest::Draw(int time) {
  if (!m_pDC || m_nSegments == 0) return FALSE;
  int offset = 0;
  const BOOL inside = FindSegment(time, &offset) >= 0;
  DrawOn(m_pDC, GetReachedWidth(time));
  return inside;
}

BOOL CTest::DrawBuffered(int time) {
  if (!m_pDC || m_nSegments == 0) return FALSE;
  int offset = 0;
  const BOOL inside = FindSegment(time, &offset) >= 0;
  RECT client{};
  GetClientRect(m_pWnd, &client);
  HDC memory = CreateCompatibleDC(m_pDC);
  HBITMAP picture = CreateCompatibleBitmap(m_pDC, client.right, client.bottom);
  HGDIOBJ oldPicture = SelectObject(memory, picture);
  FillRect(memory, &client, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  DrawOn(memory, GetReachedWidth(time));
  BitBlt(m_pDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldPicture);
  DeleteObject(picture);
  DeleteDC(memory);
  return inside;
}
