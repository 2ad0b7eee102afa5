// CTitleClip_Edit: edits one title clip: its name, text, text and back colours, back picture,
// font, text alignment and position. The caller fills the members, runs DoModal and reads them
// after IDOK.
#pragma once

#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "platform/mfc/CDialog.h"

#define IDD_TITLECLIP_EDIT 152
#define IDC_TITLECLIP_BROWSE 1124
#define IDC_TITLECLIP_FONT 1125
#define IDC_TITLECLIP_NAME 1126
#define IDC_TITLECLIP_TEXT 1127
#define IDC_TITLECLIP_BACKIMAGE 1128
#define IDC_TITLECLIP_BACKCOLOR 1129
#define IDC_TITLECLIP_TEXTCOLOR 1130
#define IDC_TITLECLIP_ALIGN 1047
#define IDC_TITLECLIP_X 1018
#define IDC_TITLECLIP_Y 1019
#define IDC_TITLECLIP_WIDTH 1020
#define IDC_TITLECLIP_HEIGHT 1021

class CTitleClip_Edit : public CDialog {
 public:
  explicit CTitleClip_Edit(CWnd* pParent = nullptr);
  ~CTitleClip_Edit() override = default;

  CCJColorPicker m_btnTextColor;
  CCJColorPicker m_btnBackColor;
  CString m_strName;
  CString m_strText;
  CString m_strBackImage;
  int m_nTextAlign = -1;  // index in the alignment list
  int m_nHeight = 0;
  int m_nWidth = 0;
  int m_nX = 0;
  int m_nY = 0;
  LOGFONT m_logFont{};            // the chosen font
  COLORREF m_clrText = 0xFFFFFF;  // read from the text colour button on Ok
  COLORREF m_clrBack = 0;         // read from the back colour button on Ok

  BOOL OnInitDialog() override;
  afx_msg void OnBrowse();
  afx_msg void OnBackColor() {}
  afx_msg void OnTextColor() {}
  afx_msg void OnFont();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};
