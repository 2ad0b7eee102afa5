// CDataManDlg: the task panel of the editor, a child of the main window. A header band shows the
// title of the current page with a dropdown arrow; below it one of seven side panels is shown at a
// time (clip bin, media library, markers, captions, zoom-and-pan, callouts, storyboard). Clicking
// the header opens the page selector strip; choosing there, selecting an item on the timeline or a
// command of the main window switches the page. The host hands every panel its inputs before the
// panel's window exists, and creates a page's window when it is first shown.
#pragma once

#include "Montaro/Shell/DataManFuncDlg.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_DATAMAN 184
#define IDS_FUNCTIONS_MENU 206
#define TIMER_TASK_HEADER 10

class CQorProjManager;
struct MediaTransferRecord;
class CDataManPanels;

class CDataManDlg : public CDialog {
 public:
  static constexpr int kPages = 7;
  // The dialog template of each page, by page number.
  static const UINT kPageDialogs[kPages];

  explicit CDataManDlg(CWnd* pParent = nullptr);
  ~CDataManDlg() override;

  // Shows page 0-6, creating its window on first use; another number changes nothing. Showing the
  // page already shown does nothing unless forced, which hides it and shows it again at m_rcPage.
  void ShowPage(int page, BOOL force);
  // Empties the clip bin's path list and its list control (a new project).
  void ClearClipBin();

  // Filled by the main window before the host is created.
  CString m_strClipBinPath;
  CString m_strMediaLibPath;
  CString m_strAppPath;
  CString m_strTempPath;
  MediaTransferRecord* m_pTransfer = nullptr;
  CQorProjManager* m_pProjManager = nullptr;
  CWnd* m_pPreviewWnd = nullptr;
  CWnd* m_pTimelineWnd = nullptr;
  CWnd* m_pPlayWnd = nullptr;

  CRect m_rcClient{0, 0, 0, 0};
  CRect m_rcSelector{0, 0, 0, 0};
  CRect m_rcHeader{0, 0, 0, 0};
  CRect m_rcPage{0, 0, 0, 0};
  int m_nSelectorWidth = 160;
  int m_nHeaderHeight = 30;
  int m_nMargin = 8;
  int m_nGap = 8;
  Gdiplus::Image* m_pImgHeader = nullptr;
  Gdiplus::Image* m_pImgHeaderHot = nullptr;
  Gdiplus::Image* m_pImgDropdown = nullptr;
  Gdiplus::Image* m_pImgDropdownHot = nullptr;
  CPoint m_ptHeaderCursor{-1, 200};
  COLORREF m_clrBack = 0x717171;
  int m_nHeaderTimer = -1;
  CDialog** m_pPages = nullptr;  // kPages entries: the panel objects shown as pages
  int m_nCurPage = -1;

  // The side panels (pages and the panels other code opens) and the selector strip.
  CDataManPanels* m_pPanels = nullptr;
  CDataManFuncDlg m_dlgFunc;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  void LayoutAreas(const CRect& client);
  void LoadHeaderImages();
  // Hands each panel the host's pointers and paths (before its window exists).
  void HandOverToPanels();

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg LRESULT OnTimelineItemSelected(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnShowTaskPage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
