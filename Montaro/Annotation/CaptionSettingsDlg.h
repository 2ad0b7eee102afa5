// CCaptionSettingsDlg: the display settings of captions: a font, the text and back colours, the
// transparency, a back picture, the alignment and whether the captions lie over or below the
// video. The opener sets the members, runs DoModal and reads them after IDOK; nothing of the
// editor opens it.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"

#define IDD_CAPTION_SETTINGS 156
#define IDC_CAPTION_SETTINGS_TYPES 6655
#define IDC_CAPTION_SETTINGS_FONT 6656
#define IDC_CAPTION_SETTINGS_TEXT_COLOR 6657
#define IDC_CAPTION_SETTINGS_BACK_COLOR 6659
#define IDC_CAPTION_SETTINGS_TRANSPARENCY 6660
#define IDC_CAPTION_SETTINGS_BACK_IMAGE 6661
#define IDC_CAPTION_SETTINGS_BROWSE 6662
#define IDC_CAPTION_SETTINGS_ALIGN 6665
#define IDC_CAPTION_SETTINGS_POSITION 6666

class CCaptionSettingsDlg : public CBaseSkinDlg {
 public:
  explicit CCaptionSettingsDlg(CWnd* pParent = nullptr);
  ~CCaptionSettingsDlg() override = default;

  CCJColorPicker m_btnTextColor;
  CCJColorPicker m_btnBackColor;
  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;

  CString m_strTypes;       // the hidden "Types:" field
  LOGFONT m_logFont{};      // the chosen font
  BOOL m_bUseFont = FALSE;  // the font dialog starts from m_logFont when set
  COLORREF m_clrText = 0;   // read back from the text colour picker on Ok
  COLORREF m_clrBack = 0;   // read back from the back colour picker on Ok
  int m_nTransparency = 0;  // 0 opaque, 1 half transparent, 2 fully transparent
  CString m_strBackImage;   // path of the back picture (a .bmp file)
  int m_nAlign = 0;         // 0 left, 1 centre, 2 right
  int m_nPosition = 0;      // 0 over the video, 1 below it

  BOOL OnInitDialog() override;
  afx_msg void OnFont();
  afx_msg void OnBrowse();
  afx_msg void OnTextColor() {}

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};
