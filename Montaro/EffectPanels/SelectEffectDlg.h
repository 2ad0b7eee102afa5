// CSelectEffectDlg: the effect gallery of the zoom-and-pan page. It shows the effects of the video
// effect manager as pages of 4 x 4 thumbnail cells with their names, four page buttons and a
// search button; a click selects a cell, a double click on the selected cell adds that effect at
// the current position through the owner page.
//
// The owner page sets m_pOwner and m_pEffectManager before it creates the window (dialog 266).
#pragma once

#include <functional>

#include "platform/base/Collections.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_SELECT_EFFECT 266
#define TIMER_GALLERY_HOVER 200

class CZoomNPanDlg;
class CVideoEffectManager;

// The search box of the gallery: asks for a full or partial effect name with the parent as owner;
// TRUE with the text when the user confirmed it. Until the program installs the editor's search
// box, the search is cancelled.
using EffectSearchPrompt = std::function<BOOL(CWnd* parent, CString* text)>;
EffectSearchPrompt& EffectGallerySearchPrompt();

class CSelectEffectDlg : public CDialog {
 public:
  explicit CSelectEffectDlg(CWnd* pParent = nullptr);
  ~CSelectEffectDlg() override = default;

  static constexpr int kCellsPerPage = 16;

  CArray<Gdiplus::RectF> m_arrCells;
  int m_nCellHeight = 80;
  int m_nCellWidth = 100;
  int m_nSpacing = 10;
  CPoint m_ptMouse{-1, -1};
  int m_nHoverTimer = -1;
  CStringArray m_arrTips;  // tips of the four page buttons
  CRect m_rcSelected;      // the cell last clicked or found; framed in green
  int m_nCols = 4;
  int m_nRows = 4;
  int m_nEffectCount = 0;
  CRect m_rcGrid;
  CRect m_rcPageBar;
  int m_nTipSide = 2;  // 2: tips to the right of their button
  CRect m_rcPageButtons[4];
  int m_nPageButtons = 0;
  CRect m_rcSearch;
  int m_nPage = 0;
  int m_nFirstItem = 0;
  CZoomNPanDlg* m_pOwner = nullptr;
  CVideoEffectManager* m_pEffectManager = nullptr;
  int m_nSelected = 0;  // over all pages

  // 0 first page, 1 previous, 2 next, 3 last.
  void GoToPage(int command);
  void LayoutCells();
  void DrawPageButtons(CDC* pDC);
  // The last page, from 0; -1 when there are no effects.
  int LastPage() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // Name list 0 (display names) or 1 (names of new entries); null when missing.
  CStringArray* NameList(int list) const;
  Gdiplus::Image* EffectImage(int index) const;
  void SearchEffect();
  CRect CellRect(int cell) const;
  // Shows a tip next to a button of the page bar, on the side m_nTipSide names.
  void ShowButtonTip(const CString& text, const CRect& button);
};
