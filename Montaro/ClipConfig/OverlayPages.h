// The "PIP" and "Blur" pages of the clip video configuration:
// - CPartsTransparentDlg: the partial-transparency sub-page, a parameter child (key colour and
//   level) over a square preview of the clip's frame laid over the main frame with the key colour
//   range cut out; it offers the clip's frame to the colour dialog's eyedropper.
// - CPIPEffectDlg: a vertical list of four sub-pages ("Part-Transparent", "Shade", "Border",
//   "Rotate") on the left and the selected sub-page on the right.
// - CBlurDlg: a grid of mask shapes above a parameter child (the masked area).
// The owner sets the parameter children's sliders (EffectParamChildItems) before creating a page.
#pragma once

#include <memory>

#include "Montaro/ClipConfig/EffectParamSeam.h"
#include "Montaro/Common/EditorMessages.h"
#include "Montaro/Panels/SelectDlg.h"
#include "ReUse/HulTimeline/ProjectRecords.h"
#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_PIPEFFECTDLG 273
#define IDD_PARTSTRANSPARENTDLG 284
#define IDD_BLURDLG 272
#define IDD_EFFECTPARAMCHILD 270
#define IDD_MASKGRID 271

class CPartsTransparentDlg : public CDialog {
 public:
  explicit CPartsTransparentDlg(CWnd* pParent = nullptr);
  ~CPartsTransparentDlg() override;

  std::unique_ptr<CWnd> m_dlgParams;         // the key colour and level items
  EffectParamChildItems m_itemsParams;       // owner: the items of the parameter child
  int* m_pKeyLevel = nullptr;                // owner: 0..100
  COLORREF* m_pKeyColor = nullptr;           // owner
  StoredRectF* m_pPlacement = nullptr;       // owner: where the clip lies in the output, percent
  Gdiplus::Bitmap* m_pBackground = nullptr;  // owner: the frame of the first track
  Gdiplus::Bitmap* m_pClipFrame = nullptr;   // owner: the clip's own frame
  CRect m_rcPreview;
  CRect m_rcParams;

  BOOL OnInitDialog() override;
  // The preview: background, then the clip frame with the key colour range cut out.
  void PaintPreview(CDC* pDC);
  // Where the clip frame lies in the preview.
  CRect ClipRect() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg LRESULT OnQueryPickColor(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPreviewRedraw(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnParamChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
};

class CPIPEffectDlg : public CDialog {
 public:
  explicit CPIPEffectDlg(CWnd* pParent = nullptr);
  ~CPIPEffectDlg() override;

  CPartsTransparentDlg m_dlgPartsTransparent;
  std::unique_ptr<CWnd> m_dlgShade;
  std::unique_ptr<CWnd> m_dlgBorder;
  std::unique_ptr<CWnd> m_dlgRotate;
  EffectParamChildItems m_itemsShade;  // owner: the items of the three parameter sub-pages
  EffectParamChildItems m_itemsBorder;
  EffectParamChildItems m_itemsRotate;
  CPtrArray m_arrPages;  // CWnd* of the four sub-pages (null where a child could not be made)
  int m_nCurPage = 0;
  CStringArray m_arrPageNames;
  CRect m_rcList;
  CArray<CRect> m_arrItemRects;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void ShowCurrentPage();
};

class CBlurDlg : public CDialog {
 public:
  explicit CBlurDlg(CWnd* pParent = nullptr);
  ~CBlurDlg() override;

  CSelectDlg m_dlgMasks;
  std::unique_ptr<CWnd> m_dlgParams;
  EffectParamChildItems m_itemsParams;  // owner: the area sliders

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
};

// Paints one tab of the clip settings' tab lists: its upper half a vertical gradient clipped to
// the rounded rectangle (corners 10 x 10), its lower half a second gradient (not clipped), and the
// name centred.
void PaintSettingsTab(CDC* pDC, const CRect& rect, bool current, const CString& name);
