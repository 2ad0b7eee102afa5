// CTextEffectDlg: the modal editor of one caption's look: its text, and on three tabs its font
// page (font, alignment, text, back and outline colours, transparency), its animation and its
// style. The pages change the caption's style block in place; Cancel puts the block back as it
// was when the dialog opened, OK takes the text.
//
// The caller sets the project manager, the caption and the two preset sets (the caption style
// presets and the caption animation presets), then runs the dialog modally.
#pragma once

#include <memory>

#include "Montaro/Annotation/CaptionStyleFields.h"
#include "Montaro/Skin/BaseSkinDlg.h"
#include "Montaro/TextEffect/TextEffectManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"

#define IDD_TEXT_EFFECT 275
#define IDC_TEXT_EFFECT_TEXT 1184

class CTextEffectDlg : public CBaseSkinDlg {
 public:
  explicit CTextEffectDlg(CWnd* pParent = nullptr);
  ~CTextEffectDlg() override;

  // The editor's skin buttons: their dark face carries the light caption text.
  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;
  CString m_strText;
  CQorProjManager* m_pProjManager = nullptr;
  CaptionRecord* m_pCaption = nullptr;            // the caption whose style block is edited
  CTextEffectManager* m_pStylePresets = nullptr;  // the caption style presets
  CMotionManager* m_pAnimationPresets = nullptr;  // the caption animation presets
  std::unique_ptr<CWnd> m_pages[3];               // font, animation, style; null while missing
  int m_nCurrentTab = 0;
  CString m_tabLabels[3];
  CRect m_tabRects[3];
  CRect m_rcBand, m_rcTabStrip, m_rcPages;

  // The animation of row i of the caption animation presets.
  void OnAnimationChosen(int i);
  // The style of row i of the caption style presets; row 0 is no style.
  void OnStyleChosen(int i);
  // The caption's style preset: the style preset of its style index, none for 0.
  static TextEffectPreset* StylePresetOf(const CaptionRecord& caption, CTextEffectManager* presets);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  LRESULT OnNcHitTest(CPoint point) override;
  DECLARE_MESSAGE_MAP()

 private:
  CaptionRecord m_backup;  // the caption as the dialog found it
  void ShowTab(int tab);
  void PaintTab(CDC* dc, const CRect& r, BOOL current, const CString& label);
};
