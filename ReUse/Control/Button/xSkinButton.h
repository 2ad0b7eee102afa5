// CxSkinButton: the owner-drawn push button, check box and radio button of every window. It
// paints its own face (flat or shaded colour fills per state, skin bitmaps or images, clipped to
// rounded corners, with optional edge, focus rectangle, text, icon, drop-down triangle and line
// glyph), tracks hover and pressed states, keeps the checked state of the check and radio kinds,
// unchecks the other radio buttons of its dialog group, and can shape its window from a mask.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/Controls.h"

// Posted to the other radio buttons of a group when one becomes checked.
#define UM_SKINBUTTON_UNCHECK (WM_USER + 256)

class CxSkinButton : public CButton {
 public:
  CxSkinButton();
  ~CxSkinButton() override;

  HCURSOR m_hCursor;
  BOOL m_bShadedFill = FALSE;
  int m_nGlyph = 0;
  BOOL m_bDropArrow = FALSE;
  UINT m_nTextAlign = 0x300;
  BOOL m_bBorder = FALSE;
  int m_nPenWidth = 1;
  int m_nPenStyle = PS_SOLID;
  COLORREF m_clrPen = 0;
  BOOL m_bChecked = FALSE;
  int m_nKind = 0;  // 0 push button, 2 check box, 4 radio button
  BOOL m_bHover = FALSE;
  BOOL m_bLButtonDown = FALSE;
  CToolTipCtrl m_tooltip;
  CBitmap m_bmpNormal, m_bmpDown, m_bmpDisabled, m_bmpMask, m_bmpOver, m_bmpFocus;
  Gdiplus::Image* m_pImgNormal = nullptr;
  Gdiplus::Image* m_pImgDown = nullptr;
  Gdiplus::Image* m_pImgOver = nullptr;
  Gdiplus::Image* m_pIcon = nullptr;  // owned by the caller
  short m_nFocusMargin = 0;
  COLORREF m_clrText;
  HRGN m_hRgn = nullptr;
  short m_nDrawMode = 0;  // 0 copied 1:1, 1 stretched, 2 tiled
  COLORREF m_clrNormal = 0xC8C8C8;
  COLORREF m_clrPressed = 0xC8C8C8;
  COLORREF m_clrHover = 0xC8C8C8;
  COLORREF m_clrDisabled = 0xE6E6E6;
  COLORREF m_clrExtra = 0xDCDCDC;

  void SetStateColors(COLORREF normal, COLORREF pressed, COLORREF hover, COLORREF disabled, COLORREF fifth);
  COLORREF SetTextColor(COLORREF color);
  void SetIconImage(Gdiplus::Image* image) { m_pIcon = image; }
  void SetButtonCursor(HCURSOR cursor) { m_hCursor = cursor; }
  void SetChecked(BOOL checked);
  void Refresh();
  void SetToolTipText(CString text);
  void RelayEvent(UINT message, WPARAM wParam, LPARAM lParam);
  void SetSkin(UINT normal, UINT down, UINT over, UINT disabled, UINT focus, UINT mask, short drawMode, short border,
               short margin);
  void SetSkinImagesW(const WCHAR* normal, const WCHAR* down, const WCHAR* over, UINT disabled, UINT focus, UINT mask,
                      short drawMode, short border, short margin);
  void SetSkinImages(const char* normal, const char* down, const char* over, UINT disabled, UINT focus, UINT mask,
                     short drawMode, short border, short margin);
  HRGN CreateRgnFromBitmap(HBITMAP bitmap, COLORREF transparent);
  void ReleasePress();

  void DrawImage(CDC* dc, Gdiplus::Image* image, RECT rect);
  void DrawBitmap(CDC* dc, HBITMAP bitmap, RECT rect, int drawMode);
  void FillWithBitmap(CDC* dc, HBITMAP bitmap, RECT rect);
  static int GetBitmapWidth(HBITMAP bitmap);
  static int GetBitmapHeight(HBITMAP bitmap);

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
  afx_msg LRESULT OnRadioUncheck(WPARAM, LPARAM);
  afx_msg LRESULT OnBmSetCheck(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnBmGetCheck(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void FillState(CDC* dc, const CRect& r, COLORREF color);
  void DrawGlyph(CDC* dc, const CRect& r);
  bool CursorOverSelf() const;
  void DeleteImages();
  // Makes the window region from the mask bitmap (white is transparent).
  void ApplyMaskRegion();
};
