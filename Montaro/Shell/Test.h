// CTest draws a line of text in time with a clock, as a sing-along display does: the text is made
// of segments, each lasting a time; for a given time the text up to a point inside the current
// segment (as far into its width as the time is into its duration) is drawn filled, the rest only
// outlined. It draws into a window through the window's device context.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/base/base.h"
#include "platform/gdi/gdi.h"
#include "platform/user/WinUser.h"

// One segment: its times in the caller's units and the size of its text in the font.
struct TimedTextSegment {
  int32_t start;
  int32_t end;  // start + duration
  int32_t duration;
  int32_t cx;
  int32_t cy;
};
static_assert(sizeof(TimedTextSegment) == 20);

class CTest {
 public:
  CTest();
  virtual ~CTest();
  CTest(const CTest&) = delete;
  CTest& operator=(const CTest&) = delete;

  // Draws into the window from now on (a new device context of it replaces the old one).
  void Attach(HWND wnd);
  // Replaces the segments: their texts, durations and the start time of the first. Needs a window
  // and a count above 0; otherwise nothing changes.
  void SetSegments(const CString* texts, const int* durations, int startTime, int count);
  // The segment whose [start, end) holds the time, with time - start in *offset; -1 when none.
  int FindSegment(int time, int* offset) const;
  // Draw the text for a time, straight into the window or through a light grey picture of its
  // client area. TRUE when the time falls inside a segment; before the first and from the end of
  // the last the whole text counts as reached. FALSE without drawing when there is nothing to draw.
  BOOL Draw(int time);
  BOOL DrawBuffered(int time);

  const CString& GetText() const { return m_strText; }
  int GetTextWidth() const { return m_nTextWidth; }
  const TimedTextSegment* GetSegment(int index) const;
  // The width of the text reached at a time, in pixels.
  int GetReachedWidth(int time) const;

 private:
  void CreateTextFont();
  void CreateTools();
  void DeleteTools();
  void ReleaseDeviceContext();
  void DrawOn(HDC dc, int reachedWidth);

  HWND m_pWnd = nullptr;
  POINT m_ptOrigin{0, 0};
  HDC m_pDC = nullptr;
  HFONT m_font = nullptr;
  HPEN m_hReachedPen = nullptr;      // white, width 0
  HBRUSH m_hReachedBrush = nullptr;  // blue
  HPEN m_hRestPen = nullptr;         // black, width 0
  HGDIOBJ m_hRestBrush = nullptr;    // the stock white brush
  HRGN m_rgnReached = nullptr;
  HRGN m_rgnRest = nullptr;
  CString m_strText;
  std::vector<CString> m_pSegTexts;
  std::vector<TimedTextSegment> m_pSegments;
  int m_nSegments = 0;
  int m_nStartTime = 0;
  int m_nTextWidth = 0;
};
