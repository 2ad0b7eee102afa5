// CTimelinePosTipDlg: a half-transparent popup that shows one line of text centred on a tinted
// background; the timeline shows the time under the pointer in it. It never takes mouse input.
// The owner creates it from its template with itself as parent, shows and moves it, and sets the
// text with SetTipText.
#pragma once

#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/CDialog.h"

#define IDD_TIMELINE_POS_TIP 353

class CTimelinePosTipDlg : public CDialog {
 public:
  explicit CTimelinePosTipDlg(CWnd* pParent = nullptr);
  ~CTimelinePosTipDlg() override = default;

  CString m_strText;  // the text shown
  int m_nAlpha = 115;
  Gdiplus::Color m_clrBack = Gdiplus::Color(115, 245, 222, 179);

  BOOL OnInitDialog() override;
  // Stores the text and repaints the whole window.
  void SetTipText(const CString& text);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};
