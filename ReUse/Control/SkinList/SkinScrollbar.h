// The skinned scroll bars: self-painted bars that stand beside another window as child windows of
// their own. A bar either mirrors the scroll state of a buddy window (m_pBuddy) or, without one,
// keeps a position that its owner writes (m_nLimit, m_nPos, m_nPage) and reads back after each
// step. Pressing an arrow, the track or the thumb sends the standard scroll messages to the buddy
// and, with m_bNotifyParent, to the parent; holding the button repeats the step (timer 2 arms
// after 250 ms, timer 1 steps every 50 ms).
//
// CSkinHorizontalScrollbar and CSkinVerticleScrollbar are twins on mirrored axes; what they share
// lives in CSkinScrollbarBase, and each twin keeps its own step rules.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/Controls.h"

// Sent by the horizontal bar to its parent after each step it sent to its buddy.
#define UM_SKINSCROLL_CHANGED (WM_USER + 300)

class CSkinScrollbarBase : public CStatic {
  DECLARE_DYNAMIC(CSkinScrollbarBase)

 public:
  ~CSkinScrollbarBase() override = default;

  BYTE m_bLineForwardPressed = 0;  // the right (down) arrow is held
  BYTE m_bLineBackPressed = 0;     // the left (up) arrow is held
  BYTE m_bPageBackPressed = 0;     // the track before the thumb is held
  BYTE m_bPageForwardPressed = 0;  // the track after the thumb is held
  BYTE m_bDragging = 0;            // the pointer moved while the thumb was held
  BYTE m_bThumbPressed = 0;        // the thumb is held
  int m_nThumbPos = 12;            // client coordinate of the thumb's near edge along the bar
  double m_dPixelsPerStep = 0;     // track pixels per scroll position
  int m_nArrowSize = 12;           // arrow box length along the bar
  int m_nThickness = 12;           // bar thickness across
  int m_nThumbSize = 12;           // thumb length along the bar
  BOOL m_bNotifyParent = FALSE;    // also report every step to the parent
  int m_nLimit = 0;
  int m_nPos = 0;
  int m_nPage = 0;
  CWnd* m_pBuddy = nullptr;  // window whose scroll state the bar mirrors
  COLORREF m_crTrack = 0xEBEBEB;
  COLORREF m_crThumb = 0xBEBEBE;
  COLORREF m_crArrowBox = 0xD2D2D2;
  Gdiplus::Color m_borderColor{255, 100, 100, 100};
  COLORREF m_crArrowLine = 0x282828;
  BOOL m_bShadedTrack = TRUE;
  Gdiplus::Image* m_pImgLineBack = nullptr;     // drawn instead of the back arrow; not owned
  Gdiplus::Image* m_pImgLineForward = nullptr;  // drawn instead of the forward arrow; not owned
  Gdiplus::Image* m_pImgTrack = nullptr;        // drawn instead of the track; not owned
  Gdiplus::Image* m_pImgThumb = nullptr;        // drawn instead of the thumb; not owned
  BOOL m_bCornerGap = FALSE;                    // the far end leaves a square of the bar's thickness free
  BOOL m_bRepeating = FALSE;                    // auto-repeat is running
  int m_nLastMouse = 0;                         // last pointer coordinate along the bar while the thumb is dragged
  HCURSOR m_hCursor = nullptr;
  int m_nGrabOffset = 0;  // pointer minus m_nThumbPos when the thumb was pressed

  void UpdateThumbPosition();
  void MoveThumbTo(int pointer);
  void LimitThumbPosition();
  void Draw();
  void InvalidateBuddy();
  void SetTrackImage(Gdiplus::Image* image) { m_pImgTrack = image; }
  void SetThumbImage(Gdiplus::Image* image) { m_pImgThumb = image; }
  void SetHandCursor(HCURSOR cursor) { m_hCursor = cursor; }
  void SetCornerGap(BOOL gap) { m_bCornerGap = gap; }
  void SetColors(COLORREF track, COLORREF thumb, COLORREF arrowBox) {
    m_crTrack = track;
    m_crThumb = thumb;
    m_crArrowBox = arrowBox;
  }

  // The steps; each twin has its own forward rules.
  void LineBack();
  virtual void LineForward();
  void PageBack();
  void PageForward();
  void DragBack(int pointer);
  virtual void DragForward(int pointer);

 protected:
  explicit CSkinScrollbarBase(bool vertical);

  bool m_vertical;
  // The bar's length along its axis and the pointer's coordinate along it.
  int Length() const;
  int Along(CPoint p) const { return m_vertical ? p.y : p.x; }
  int TrackLength() const;
  // Start of the forward arrow box for hit tests.
  int ForwardArrowStart() const { return Length() - m_nArrowSize - (m_bCornerGap ? m_nThickness : 0); }
  // Length of the thumb for mouse hit tests.
  int ThumbHitLength() const { return m_vertical ? m_nArrowSize : m_nThumbSize; }
  // The press that the vertical bar ignores: the square left free at its far end.
  bool InCornerSquare(CPoint p) const;
  // Sends one step with the given SB_ code.
  void SendStep(int code);
  int BuddyLimit() const;
  void DrawBox(CDC* dc, Gdiplus::Graphics& g, Gdiplus::Image* image, CRect box, COLORREF color, int arrow);

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  DECLARE_MESSAGE_MAP()
};

class CSkinHorizontalScrollbar : public CSkinScrollbarBase {
  DECLARE_DYNAMIC(CSkinHorizontalScrollbar)

 public:
  CSkinHorizontalScrollbar() : CSkinScrollbarBase(false) {}
  ~CSkinHorizontalScrollbar() override = default;

  void ScrollLeft() { LineBack(); }
  void ScrollRight() { LineForward(); }
  void PageLeft() { PageBack(); }
  void PageRight() { PageForward(); }
  void DragLeft(int pointer) { DragBack(pointer); }
  void DragRight(int pointer) { DragForward(pointer); }
  void SetLeftArrowImage(Gdiplus::Image* image) { m_pImgLineBack = image; }
  void SetRightArrowImage(Gdiplus::Image* image) { m_pImgLineForward = image; }
};

class CSkinVerticleScrollbar : public CSkinScrollbarBase {
  DECLARE_DYNAMIC(CSkinVerticleScrollbar)

 public:
  CSkinVerticleScrollbar() : CSkinScrollbarBase(true) {}
  ~CSkinVerticleScrollbar() override = default;

  int m_nRowHeight = 0;  // filled by the skinned list with its row height; the bar does not read it

  void ScrollUp() { LineBack(); }
  void ScrollDown() { LineForward(); }
  void PageUp() { PageBack(); }
  void PageDown() { PageForward(); }
  void DragUp(int pointer) { DragBack(pointer); }
  void DragDown(int pointer) { DragForward(pointer); }
  void SetUpArrowImage(Gdiplus::Image* image) { m_pImgLineBack = image; }
  void SetDownArrowImage(Gdiplus::Image* image) { m_pImgLineForward = image; }

  void LineForward() override;
  void DragForward(int pointer) override;
};
