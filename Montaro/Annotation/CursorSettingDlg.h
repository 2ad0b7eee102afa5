// CCursorSettingDlg: the settings of a cursor effect: the cursor picture (one of the shipped
// pictures under "Datas/Cursors/Images" or an imported file), a decoration drawn around the
// cursor and the marks of left and right clicks, each a shape with a colour and a size, and the
// transparency. The cursor effects panel keeps one dialog and runs it for every edit, so it shows
// its own last values; the panel reads them after IDOK.
#pragma once

#include <memory>

#include "Montaro/Skin/BaseSkinDlg.h"
#include "ReUse/Control/ColorSelectButton/CJColorPicker.h"
#include "ReUse/HulTimeline/ModelServices.h"
#include "platform/mfc/CommonControls.h"

#define IDD_CURSOR_SETTING 186
#define IDC_CURSOR_RIGHT_SHAPE 1036
#define IDC_CURSOR_LEFT_SHAPE 1035
#define IDC_CURSOR_TRANSPARENCY 1044
#define IDC_CURSOR_DECORATION_SHAPE 1026
#define IDC_CURSOR_SHOW 1009
#define IDC_CURSOR_RIGHT_SIZE 1083
#define IDC_CURSOR_LEFT_SIZE 1082
#define IDC_CURSOR_SIZE 1084
#define IDC_CURSOR_DECORATION_SIZE 1087
#define IDC_CURSOR_IMAGE 1027
#define IDC_CURSOR_SYSTEM 1085
#define IDC_CURSOR_SELECTED 1086
#define IDC_CURSOR_IMPORTED 1017
#define IDC_CURSOR_BROWSE 1008
#define IDC_CURSOR_DECORATION_COLOR 1020
#define IDC_CURSOR_LEFT_COLOR 1021
#define IDC_CURSOR_RIGHT_COLOR 1022

class CCursorSettingDlg : public CBaseSkinDlg {
 public:
  explicit CCursorSettingDlg(CWnd* pParent = nullptr);
  ~CCursorSettingDlg() override;

  CCJColorPicker m_btnDecorationColor;
  CCJColorPicker m_btnLeftColor;
  CCJColorPicker m_btnRightColor;
  CxSkinButton_Montaro m_btnOK;
  CxSkinButton_Montaro m_btnCancel;

  // Shape indexes: 0 none, i > 0 draws ShapeKind i - 1.
  int m_nRightShape = 0;
  int m_nLeftShape = 0;
  int m_nTransparency = 1;  // 0 opaque, 1 half transparent, 2 fully transparent
  int m_nDecorationShape = 0;
  int m_bShowCursor = 0;
  int m_nRightSize = 16;       // 1..32
  int m_nLeftSize = 16;        // 1..32
  int m_nCursorSize = 16;      // 1..180
  int m_nDecorationSize = 16;  // 1..32
  int m_nImageIndex = 1;       // index into m_arrImageNames, -1 when there is none

  COLORREF m_clrDecoration = 0;
  COLORREF m_clrLeftClick = 0;
  COLORREF m_clrRightClick = 0;
  // The loaded picture: a bitmap (shared with the records that take it), or a cursor or icon
  // that only the preview shows.
  BitmapHandleRef m_bitmap;
  HCURSOR m_hCursor = nullptr;
  HICON m_hIcon = nullptr;
  CString m_strImagePath;
  CString m_strImportedPath;
  CRect m_rcPreview{300, 16, 600, 180};
  CRect m_rcDecorationPreview;
  CRect m_rcLeftPreview;
  CRect m_rcRightPreview;
  CStringArray m_arrImageNames;

  void SetShapeSource(UINT id);
  void LoadSelectedImage();
  void OnBrowse();
  void LoadCursorImage();
  void UpdateDecorationColor();
  void UpdateLeftClickColor();
  void UpdateRightClickColor();
  void OnShowCursor();
  void OnPaint() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSystemCursor() { SetShapeSource(IDC_CURSOR_SYSTEM); }
  afx_msg void OnSelectedCursor();
  afx_msg void OnImportedCursor() { SetShapeSource(IDC_CURSOR_IMPORTED); }
  afx_msg void OnDecorationColorClicked() {}
  afx_msg LRESULT OnColorSelEndOk(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDecorationSizeDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnLeftSizeDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnRightSizeDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCursorSizeDraw(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnCursorSizeReleased(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  DECLARE_MESSAGE_MAP()

 private:
  void ReleaseImage();
  void InvalidatePreview(const CRect& area);
  void CursorSizeChanged();
};
