/*
 * Moves values between the controls of two dialogs and their members, in the direction that pDX
 * asks for.
 */
#include "Montaro/Output/ProjectInfoDlg.h"

#include "platform/mfc/CDataExchange.h"

// Gives the address of the member itself, so the exchange writes straight into it; an index
// outside 0 to 13 gives null.
CString* CProjectInfoDlg::Field(int index) {
  CString* fields[] = {&m_strName,        &m_strTitle,   &m_strType,       &m_strCreatingTime, &m_strKeyWords,
                       &m_strDescription, &m_strCreator, &m_strPartner,    &m_strPublisher,    &m_strPhone,
                       &m_strEMail,       &m_strWebSite, &m_strCopyrights, &m_strOthers};
  return index >= 0 && index < 14 ? fields[index] : nullptr;
}

void CProjectInfoDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The edit id and the index run in step: i = 3 pairs edit 6710 with m_strCreatingTime.
  for (int i = 0; i < 14; ++i) DDX_Text(pDX, IDC_PROJECT_INFO_FIRST + i, *Field(i));
  DDX_Control(pDX, IDC_PROJECT_INFO_OK, m_btnOk);
  DDX_Control(pDX, IDC_PROJECT_INFO_CANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_PROJECT_INFO_HELP, m_btnHelp);
}

void CVideoDemensionSettingDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DIMENSION_SIZE, m_cmbSize);
  DDX_Check(pDX, IDC_DIMENSION_KEEP_ASPECT, m_bKeepAspect);
  DDX_Text(pDX, IDC_DIMENSION_HEIGHT, m_nHeight);
  // Directly follows its own DDX_Text, because a failed check returns the focus to the edit
  // exchanged last.
  DDV_MinMaxInt(pDX, static_cast<int>(m_nHeight), 1, 3000);
  DDX_Text(pDX, IDC_DIMENSION_WIDTH, m_nWidth);
  DDV_MinMaxInt(pDX, static_cast<int>(m_nWidth), 1, 3000);
}
