// CImageEffectConfigDlg: a child dialog that turns a list of parameter descriptions into a column
// of labelled controls. Each slider or button is bound to a variable of the owner through a
// pointer; every change is written straight into that variable, and slider changes, restored
// defaults and chosen colours are told to the parent window.
#pragma once

#include <functional>

#include "platform/base/Collections.h"

#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Skin/xSkinButton_Montaro.h"
#include "ReUse/Control/Button/xSkinButton.h"
#include "ReUse/Control/Slider/BitmapSlider/BitItem.h"
#include "ReUse/Control/Slider/BitmapSlider/BitSlider.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_IMAGE_EFFECT_CONFIG 270
#define IDC_EFFECT_DEFAULT 1178
#define IDC_EFFECT_RETURN 1179

class CSelectParticleDlg;

// One slider row. With bFloat the bound variable is a float and the slider position is the value
// times 100.
struct EffectSliderItem {
  CString strLabel;
  int nMin = 0;
  int nMax = 0;
  void* pValue = nullptr;
  int bFloat = 0;
  void* pReserved = nullptr;
};

// One button row; the meaning of the bound variable depends on the kind.
struct EffectButtonItem {
  CString strLabel;
  void* pValue = nullptr;
  int nKind = 0;
};

// A list of choices; the column shows no control for it.
struct EffectChoiceItem {
  CString strLabel;
  CStringArray* pChoices = nullptr;
  int* pValue = nullptr;
  int nReserved = 0;
};

// Button kinds.
enum EffectButtonKind {
  kEffectButtonYesNo = 2,      // int, 1 = yes
  kEffectButtonRadio = 3,      // int check state
  kEffectButtonAngleUp = 4,    // int degrees 0..359, +90 per click
  kEffectButtonAngleDown = 5,  // int degrees -359..0, -90 per click
  kEffectButtonColor = 6,      // COLORREF
  kEffectButtonAnchor = 7,     // int anchor index 0..8
  kEffectButtonFont = 10,      // LOGFONT
  kEffectButtonPath = 11,      // char* heap path, may be null
  kEffectButtonParticle = 12,  // CSelectParticleDlg
};

// The names of the nine anchors, index 0 to 8.
extern const char* const g_anchorNames[9];
// The anchor name of an index; an index outside 0..8 names anchor 0.
CString AnchorName(int index);

// The pickers the column opens that belong to other windows of the editor. Each returns TRUE when
// the user accepted a value; a missing picker leaves the value unchanged.
struct EffectConfigPickers {
  // The colour dialog: parent of the dialog, window it queries for picked colours, cursor file.
  std::function<BOOL(CWnd* parent, CWnd* queryWindow, const CString& cursorFile, COLORREF* colour)> chooseColor;
  // The anchor picker with its top-left corner at the screen point.
  std::function<BOOL(CPoint topLeft, int* index)> chooseAnchor;
  // Runs the particle picker; TRUE on Ok. The default runs its DoModal.
  std::function<BOOL(CSelectParticleDlg* picker)> runParticlePicker;
};
EffectConfigPickers& EffectPickers();
void ResetEffectPickers();

class CImageEffectConfigDlg : public CDialog {
 public:
  explicit CImageEffectConfigDlg(CWnd* pParent = nullptr);
  ~CImageEffectConfigDlg() override;

  static constexpr int kMaxItems = 100;  // sliders and buttons each, between two RemoveAllItems

  // Each returns the new control's id, or 0 when the item was refused (no window, no variable,
  // an unsupported kind, or the column already holds kMaxItems of its group).
  int AddSliderItem(EffectSliderItem item);
  int AddButtonItem(EffectButtonItem item);
  int AddChoiceItem(EffectChoiceItem item);
  void RemoveAllItems();
  void LayoutButtons();

  CxSkinButton_Montaro m_btnReturn;
  CxSkinButton_Montaro m_btnDefault;
  int m_nNextId = 20000;
  CRect m_rcArea;
  CRect m_rcCursor;
  int m_nRowHeight = 20;
  BOOL m_bShowButtons = FALSE;
  Gdiplus::Color m_clrBack{255, 114, 114, 114};
  COLORREF m_clrText = 0xDCDCDC;
  CBitItem* m_pThumbItem = nullptr;
  CBitItem* m_pChannelItem1 = nullptr;
  CBitItem* m_pChannelItem2 = nullptr;
  CPtrArray m_arrSliderReserved;
  CPtrArray m_arrSliderValues;
  int m_nSliderDefaults[kMaxItems] = {};
  CPtrArray m_arrSliders;
  CUIntArray m_arrSliderIds;
  CStringArray m_arrSliderLabels;
  CUIntArray m_arrSliderFloat;  // 1 where the slider's variable is a float
  CPtrArray m_arrButtonValues;
  int m_nButtonDefaults[kMaxItems] = {};
  CPtrArray m_arrButtons;
  CUIntArray m_arrButtonIds;
  CUIntArray m_arrButtonKinds;
  CStringArray m_arrButtonLabels;
  int m_nLeftMargin = 10;
  int m_nLabelWidth = 160;
  CString m_strPickCursor;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnPaint();
  afx_msg void OnBnClickedDefault();
  afx_msg void OnBnClickedReturn();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnSliderPosChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CRect NextRow() const;
  void AdvanceCursor(const CRect& row);
  void ResetCursor();
  void OnButtonClicked(int index);
  // Stores a slider position in its variable (a float variable gets position / 100).
  void StoreSliderPos(int index, int pos);
  CPtrArray m_arrButtonPickers;  // the particle picker of a kind-12 button, else null
};
