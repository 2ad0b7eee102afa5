/*
 * Exchanges the size, aspect and button controls with the dialog's members and takes the title
 * from the output strings.
 */
#include "Montaro/Output/ExportVideoSizeDlg.h"

#include "Montaro/Output/OutputIds.h"
#include "platform/mfc/CDataExchange.h"

void CExportVideoSizeDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_EXPORT_SIZE, m_cmbSize);
  DDX_Check(pDX, IDC_EXPORT_KEEP_ASPECT, m_bKeepAspect);
  DDX_Text(pDX, IDC_EXPORT_HEIGHT, m_nHeight);
  DDX_Text(pDX, IDC_EXPORT_WIDTH, m_nWidth);
}

BOOL CExportVideoSizeDlg::OnInitDialog() {
  // Set before the base class initialises, so that its code already finds the title.
  m_strTitle = LoadOutputString(IDS_OUTPUT_VIDEO_SIZE);
  return CBaseSkinDlg::OnInitDialog();
}
