// CCJColorPicker: an owner-drawn button that shows a colour and, when clicked, opens the colour
// popup (CCJColorPopup). It keeps the picked colour as its background colour (or its text colour)
// and tells its parent through the UM_COLOR_ messages, with its control id in lParam.
#pragma once

#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/Controls.h"

// wParam = a colour (COLORREF); lParam = 0 from the popup, the picker's control id to the parent.
#define UM_COLOR_SELCHANGE (WM_USER + 1001)
#define UM_COLOR_DROPDOWN (WM_USER + 1002)
#define UM_COLOR_CLOSEUP (WM_USER + 1003)
#define UM_COLOR_SELENDOK (WM_USER + 1004)
#define UM_COLOR_SELENDCANCEL (WM_USER + 1005)

#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000
#endif

class CCJColorPicker : public CButton {
  DECLARE_DYNCREATE(CCJColorPicker)

 public:
  CCJColorPicker();
  ~CCJColorPicker() override = default;

  COLORREF GetColor() const { return m_nPickMode == 1 ? m_crText : m_crBk; }
  void SetColor(COLORREF color);
  void SetBkColour(COLORREF color);
  void SetTextColour(COLORREF color);
  COLORREF GetBkColour() const { return m_crBk; }
  COLORREF GetTextColour() const { return m_crText; }
  void SetDefaultText(LPCTSTR text) { m_strDefaultBox = text ? text : ""; }
  void SetCustomText(LPCTSTR text) { m_strCustomBox = text ? text : ""; }

  BOOL m_bPopupOpen = FALSE;
  BOOL m_bTrackSelection = FALSE;
  COLORREF m_crBk;
  COLORREF m_crText;
  int m_nPickMode = 2;  // 1: the picked colour is the text colour; else the background colour
  CRect m_rcArrow;
  CString m_strDefaultBox;
  CString m_strCustomBox;

  void PreSubclassWindow() override;
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  // Sizes the control for its arrow area and computes m_rcArrow.
  void SetPickerSize();

 protected:
  afx_msg void OnClicked();
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg LRESULT OnSelEndOK(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnSelEndCancel(WPARAM wParam, LPARAM);
  afx_msg LRESULT OnSelChange(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void Redraw();
  void NotifyParent(UINT message, COLORREF color);
  // Closes the pick: the colour taken, then UM_COLOR_CLOSEUP and `message` to the parent.
  void EndPick(UINT message, COLORREF color);
};

void DDX_PickerColor(CDataExchange* dx, int nIDC, COLORREF& value);
