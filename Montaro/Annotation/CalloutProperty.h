// CCalloutProperty: the property dialog of one callout: its name, show and fade-out durations
// (whole seconds, 1 to 10, on two bitmap sliders), text, font, text colour and picture file. The
// callouts panel fills the members before DoModal and stores them in the record on IDOK; an empty
// name keeps the dialog open. The hot-spot dialog is a member; its button stays hidden.
#pragma once

#include "Montaro/Annotation/Callout_FlashHotspotDlg.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"

#define IDD_CALLOUT_PROPERTY 144
#define IDC_CALLOUT_TEXT_COLOR 1247
#define IDC_CALLOUT_IMAGE_BROWSE 1246
#define IDC_CALLOUT_FONT 1243
#define IDC_CALLOUT_SHOW_SLIDER 1236
#define IDC_CALLOUT_FADE_SLIDER 1237
#define IDC_CALLOUT_WIDTH 6595
#define IDC_CALLOUT_HEIGHT 6596
#define IDC_CALLOUT_X 6593
#define IDC_CALLOUT_Y 6594
#define IDC_CALLOUT_HOT_PROPERTIES 6600
#define IDC_CALLOUT_ADVANCE 6601
#define IDC_CALLOUT_NAME 1084
#define IDC_CALLOUT_FLASH_HOT 6599
#define IDC_CALLOUT_SHOW_TEXT 6597
#define IDC_CALLOUT_FADE_TEXT 6598
#define IDC_CALLOUT_TEXT 1016
#define IDC_CALLOUT_IMAGE 1017

class CCalloutProperty : public CBaseSkinDlg {
 public:
  explicit CCalloutProperty(CWnd* pParent = nullptr);
  ~CCalloutProperty() override;

  CCJColorPicker m_btnTextColor;
  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CBitSlider m_sliderShow;
  CBitSlider m_sliderFade;
  COLORREF m_clrText = 0;
  int m_nShowDuration = 3;  // seconds, 1 to 10
  int m_nFadeOut = 3;       // seconds, 1 to 10
  CString m_strWidth = "5";
  CString m_strHeight = "2";
  CString m_strX = "20";
  CString m_strY = "20";
  CString m_strName;
  int m_bFlashHot = 0;
  CString m_strShowText;
  CString m_strFadeText;
  CString m_strText;
  CString m_strImage;
  LOGFONT m_font{};
  CCallout_FlashHotspotDlg m_dlgHotspot;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnHotProperties();
  afx_msg void OnFont();
  afx_msg void OnBrowseImage();
  afx_msg LRESULT OnSliderPosChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void DeleteStrips();
  CBitItem* m_pThumb = nullptr;
  CBitItem* m_pChannel1 = nullptr;
  CBitItem* m_pChannel2 = nullptr;
};
