// CGradientConfigDlg: edits a two-colour gradient and its type. The gradient bar shows the two
// stops as coloured squares under it; pressing a square makes that stop current and the colour
// picker edits its colour; the type is chosen from a drop-down grid list. Openers may set both
// stops' colours before DoModal and read both colours and m_nGradientType on Ok.
#pragma once

#include "Montaro/Panels/SelectDlg_Modal.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "platform/base/Collections.h"
#include "platform/mfc/Controls.h"

#define IDD_GRADIENTCONFIGDLG 368
#define IDC_GRADIENT_COLOR 1245
#define IDC_GRADIENT_TYPE 1026

struct GradientStop {
  COLORREF color = 0;
  BYTE position = 0;  // percent of the bar
};

class CGradientConfigDlg : public CBaseSkinDlg {
 public:
  explicit CGradientConfigDlg(CWnd* pParent = nullptr);
  ~CGradientConfigDlg() override = default;

  CComboBox m_cmbType;
  CxSkinButton_Montaro m_btnOk;
  CxSkinButton_Montaro m_btnCancel;
  CCJColorPicker m_btnColor;
  CRect m_rcBar;
  int m_nCurStop = 0;
  CSelectDlg_Modal m_dlgTypeList;
  CRect m_rcType;
  CStringArray m_arrTypeNames;
  CRect m_rcTypeList;
  CPtrArray m_arrTypeLists;
  CArray<GradientStop> m_arrStops;  // opener and result: exactly two stops
  int m_nGradientType = 0;          // 0 horizontal, 1 vertical, 2 centre to edge, 3 edge to centre

  BOOL OnInitDialog() override;
  void OnPaint() override;

  // Where stop i's colour square lies (10 x 10 under the bar).
  CRect StopSquare(int i) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnColorSelEndOk(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnTypeSelected(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void InvalidateBarArea();
};
