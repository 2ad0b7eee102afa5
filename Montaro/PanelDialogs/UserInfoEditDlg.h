// CUserInfoEditDlg: the settings of the user-information overlay that recordings can carry: a
// text and a picture shown at chosen corners and moved at a fixed interval, with font, colours and
// transparency. The values live in section "UserInfoEdit" of "globalconfig.dat", where the
// recording writer reads them; the dialog writes them whenever it closes.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CommonControls.h"

#define IDD_USERINFOEDIT 230
#define IDS_USERINFOEDIT 169

class CUserInfoEditDlg : public CBaseSkinDlg {
 public:
  explicit CUserInfoEditDlg(CWnd* pParent = nullptr);
  ~CUserInfoEditDlg() override;

  static constexpr const char* kSection = "UserInfoEdit";

  // The settings, as the controls show them.
  int m_nShowText = 0;
  CString m_strTextX = "0";
  CString m_strTextY = "0";
  CString m_strTextWidth = "10";
  CString m_strTextHeight = "10";
  CString m_strText;
  COLORREF m_clrText = 0;
  int m_nShowImage = 0;
  CString m_strImageX = "0";
  CString m_strImageY = "0";
  CString m_strInterval = "1";
  int m_nTransparency = 0;
  CString m_strImageFile;
  LOGFONT m_logFont{};

  CComboBox m_cmbTextCorner;
  CComboBox m_cmbImageCorner;
  CSliderCtrl m_sldTransparency;
  CCJColorPicker m_btnBackColor;
  CCJColorPicker m_btnTransparentColor;
  CRect m_rcPreview{0, 0, 0, 0};
  CRect m_rcPreviewReset{0, 0, 0, 0};
  Gdiplus::Image* m_pPreview = nullptr;
  BOOL m_bPicking = FALSE;
  int m_nScreenWidth = 0;
  int m_nScreenHeight = 0;

  void LoadSettings();
  void SaveSettings();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;
  void OnOK() override {}
  void OnPaint() override;
  CString SettingsFile() const;
  void ChooseFont();
  void ChooseImageFile();
  void LoadPreview();
  void SetCorner(int index, CString* x, CString* y);
  COLORREF ColourUnderCursor(CPoint point);

  afx_msg void OnTextCornerSelected();
  afx_msg void OnImageCornerSelected();
  afx_msg void OnTransparencyReleased(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
