// CCJColorPopup: the pop-up grid of 40 named colours that a colour picker opens, with an optional
// "Automatic" box above and a custom box below (which opens the colour dialog). It follows the
// mouse and the arrow keys, reports each change of the highlighted cell to its picker, ends with
// an accept or a cancel, and deletes itself when its window goes.
#pragma once

#include "platform/mfc/CGdiObject.h"
#include "platform/mfc/CToolTipCtrl.h"
#include "platform/mfc/CWnd.h"

#define CELL_NONE (-1)
#define CELL_CUSTOM (-2)
#define CELL_DEFAULT (-3)

struct PopupColourEntry {
  COLORREF colour;
  const char* name;
};

class CCJColorPopup : public CWnd {
 public:
  CCJColorPopup();
  CCJColorPopup(CPoint topLeft, COLORREF colour, CWnd* picker, LPCTSTR defaultText = nullptr,
                LPCTSTR customText = nullptr);
  ~CCJColorPopup() override = default;

  BOOL Create(CPoint topLeft, COLORREF colour, CWnd* picker, LPCTSTR defaultText = nullptr,
              LPCTSTR customText = nullptr);
  BOOL PreTranslateMessage(MSG* msg) override;

  static COLORREF GetColour(int index);
  static const char* GetColourName(int index);
  static const PopupColourEntry kColours[40];

  int GetCellIndex(int row, int column) const;
  int CellRow(int index) const;
  int CellColumn(int index) const;
  BOOL GetCellRect(int index, RECT* rect) const;
  void FindCellOfColour(COLORREF colour);
  void MoveHotCell(int index);
  void FinishPick(UINT message);

  int m_nColourCount = 40;
  int m_nColumnCount = 0;
  int m_nRowCount = 0;
  int m_nCellSize = 18;
  int m_nEdge = 2;
  int m_nHotCell = CELL_NONE;
  int m_nPickedCell = CELL_NONE;
  CString m_strDefaultBox, m_strCustomBox;
  CRect m_rcCustomBox, m_rcDefaultBox;
  CRect m_rcPopup;
  CFont m_font;
  CPalette m_palette;
  COLORREF m_crStart = 0;
  COLORREF m_crCurrent = 0;
  CToolTipCtrl m_toolTip;
  CWnd* m_pPicker = nullptr;

 protected:
  void Initialise();
  void LayoutPopup();
  void AddCellTips();
  void PaintCell(CDC* dc, int index);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnNcDestroy();
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnActivateApp(BOOL active, DWORD threadId);
  afx_msg LRESULT OnQueryNewPalette(WPARAM, LPARAM);
  afx_msg LRESULT OnPaletteChanged(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  bool HasDefault() const { return !m_strDefaultBox.IsEmpty(); }
  bool HasCustom() const { return !m_strCustomBox.IsEmpty(); }
  bool m_bFinishing = false;
};
