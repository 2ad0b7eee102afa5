// CProgressDlg: the small borderless window that shows how far a long operation has come: a
// status line, a percent text and a bar, drawn over the skin background or a picture. The
// operation writes g_progressPercent; the window reads it once a second, repaints, and closes
// itself when the value passes 99.
#pragma once

#include <atomic>

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CommonControls.h"

#define IDD_PROGRESS 253
#define IDC_PROGRESS_BAR 1151
#define IDC_PROGRESS_STATUS 1152
#define IDC_PROGRESS_PERCENT 1153
#define TIMER_PROGRESS_REFRESH 1

// The percent (0 to 100) of the running operation; 100 or more ends the progress window.
// g_progressPercent lives with the media tools, whose runs and the production driver write it.
#include "ReUse/MediaManager/MediaManager.h"

class CProgressDlg : public CDialog {
 public:
  explicit CProgressDlg(CWnd* pParent = nullptr);
  ~CProgressDlg() override = default;

  CProgressCtrl m_progress;
  CString m_strStatus;
  CString m_strPercent = "0%";
  UINT_PTR m_nTimer = 0;
  Gdiplus::Rect m_rcBarGdi{0, 0, 0, 0};
  CRect m_rcBar;
  BOOL m_bSplashLayout = FALSE;
  Gdiplus::Image* m_pBackImage = nullptr;  // owned by the caller that sets it

  void StartProgress(BOOL bReset, BOOL bCapture);
  void CloseProgress();
  void DrawProgress(CDC* pDC);
  void DrawTexts(CDC* pDC);
  void LayoutControls();
  // The percent the bar and the text show: g_progressPercent, or an operation's own progress in a
  // window that follows that operation.
  virtual int ShownPercent() const { return g_progressPercent; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
