// CExportVideoSizeDlg: a skinned dialog with a size list, a width, a height and "Keep aspect",
// titled "Output Video Size". No window of the program opens it.
#pragma once

#include "Montaro/Skin/BaseSkinDlg.h"
#include "platform/mfc/Controls.h"

#define IDD_EXPORT_VIDEO_SIZE 165
#define IDC_EXPORT_SIZE 1026
#define IDC_EXPORT_WIDTH 1016
#define IDC_EXPORT_HEIGHT 1017
#define IDC_EXPORT_KEEP_ASPECT 1224

class CExportVideoSizeDlg : public CBaseSkinDlg {
 public:
  explicit CExportVideoSizeDlg(CWnd* pParent = nullptr) : CBaseSkinDlg(IDD_EXPORT_VIDEO_SIZE, pParent) {}

  CButton m_btnOk, m_btnCancel;
  CComboBox m_cmbSize;
  BOOL m_bKeepAspect = FALSE;
  int m_nHeight = 0;
  int m_nWidth = 0;

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
