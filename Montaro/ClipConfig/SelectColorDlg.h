// CSelectColorDlg: picks a colour, either with an eyedropper over a picture that the opener's
// query window supplies (UM_QUERY_PICK_COLOR), or through the standard colour dialog when there is
// no picture. Openers set m_hQueryWnd and m_strCursorFile, run DoModal and read m_clrCurrent on Ok.
#pragma once

#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "platform/gdiplus/gdiplus.h"

#define IDD_SELECTCOLORDLG 277
#define IDC_SELCOLOR_SEL 1180
#define IDC_SELCOLOR_PICK 1181

class CSelectColorDlg : public CBaseSkinDlg {
 public:
  explicit CSelectColorDlg(CWnd* pParent = nullptr);
  ~CSelectColorDlg() override;

  CxSkinButton_Montaro m_btnSel;
  CRect m_rcPicture;
  CRect m_rcSwatch;
  HCURSOR m_hPickCursor = nullptr;  // read from m_strCursorFile (the dialog's own), or the cross
  HCURSOR m_hPrevCursor = nullptr;
  BOOL m_bOwnPickCursor = FALSE;         // m_hPickCursor came from the file
  CString m_strCursorFile;               // opener: the eyedropper cursor file
  HWND m_hQueryWnd = nullptr;            // opener: the window asked for the picture
  COLORREF m_clrCurrent = 0;             // result
  Gdiplus::Image* m_pPicture = nullptr;  // the picture as answered (not owned)

  BOOL OnInitDialog() override;
  void OnPaint() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnBnClickedSel();
  afx_msg void OnBnClickedPick();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void ReleasePickCursor();
};
