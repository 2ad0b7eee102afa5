/*
 * Connects the controls of three dialogs to their members and, for two of them, moves the values
 * to and from the global settings file. Loading goes from the file to the members and then to the
 * controls; saving goes the other way. The two packing check boxes have no value member: their
 * state is set and read on the button objects. The welcome box stores nothing.
 */
#include "Montaro/Output/ScormConfigDlg.h"

#include "Montaro/Output/OutputPaths.h"
#include "ReUse/FileDataManager.h"
#include "platform/mfc/CDataExchange.h"

namespace {
// Section names exactly as the settings file spells them; changing a letter would cut off the
// values already saved.
const char kScorm[] = "ScormConfi";
const char kSound[] = "SoundSettings";
}  // namespace

void CScormConfigDlg::DoDataExchange(CDataExchange* pDX) {
  // The four texts are exchanged by value, while the last three lines attach control objects,
  // through which the check marks are set and read.
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SCORM_TITLE, m_strTitle);
  DDX_Text(pDX, IDC_SCORM_DESCRIPTION, m_strDescription);
  DDX_Text(pDX, IDC_SCORM_SUBJECT, m_strSubject);
  DDX_Text(pDX, IDC_SCORM_DURATION, m_strDuration);
  DDX_Control(pDX, IDC_SCORM_LANGUAGE, m_cmbLanguage);
  DDX_Control(pDX, IDC_SCORM_COMPRESSED, m_btnCompressed);
  DDX_Control(pDX, IDC_SCORM_UNCOMPRESSED, m_btnUncompressed);
}

void CScormConfigDlg::LoadSettings() {
  const CString file = output_paths::GlobalConfigPath();
  m_strTitle = CFileDataManager::ReadIniString(file, kScorm, "biaoti");
  m_strDescription = CFileDataManager::ReadIniString(file, kScorm, "miaoshu");
  m_strSubject = CFileDataManager::ReadIniString(file, kScorm, "zhuti");
  m_strDuration = CFileDataManager::ReadIniString(file, kScorm, "keshishichang");
  m_btnCompressed.SetCheck(CFileDataManager::ReadIniBool(file, kScorm, "shengchengyasuowenjian") ? 1 : 0);
  m_btnUncompressed.SetCheck(CFileDataManager::ReadIniBool(file, kScorm, "shengchengjieyawenjian") ? 1 : 0);
  // Shows the four texts; the check marks were already set on the buttons themselves.
  UpdateData(FALSE);
}

void CScormConfigDlg::SaveSettings() {
  // Fetches what has been typed; without it the file would get the texts of the last exchange.
  UpdateData(TRUE);
  const CString file = output_paths::GlobalConfigPath();
  CFileDataManager::WriteIniString(file, kScorm, "biaoti", m_strTitle);
  CFileDataManager::WriteIniString(file, kScorm, "miaoshu", m_strDescription);
  CFileDataManager::WriteIniString(file, kScorm, "zhuti", m_strSubject);
  CFileDataManager::WriteIniString(file, kScorm, "keshishichang", m_strDuration);
  // The check state is reduced to 0 or 1 before it is written.
  CFileDataManager::WriteIniInt(file, kScorm, "adshengchengyasuowenjian", m_btnCompressed.GetCheck() ? 1 : 0);
  CFileDataManager::WriteIniInt(file, kScorm, "adshengchengjieyawenjian", m_btnUncompressed.GetCheck() ? 1 : 0);
}

void CSoundSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The ids are plain numbers here and have to agree with the controls in the dialog resource.
  DDX_Control(pDX, 6642, m_cmbBits);
  DDX_Control(pDX, 6643, m_cmbFrequency);
  DDX_Control(pDX, 6649, m_cmbDevices);
  DDX_Control(pDX, 6644, m_cmbSources);
  DDX_Control(pDX, 6645, m_btnClose);
  DDX_Control(pDX, 6646, m_btnTry);
  DDX_Control(pDX, 6295, m_btnPlay);
  DDX_Text(pDX, IDC_SOUND_VOLUME_TEXT, m_strVolume);
}

void CSoundSettingsDlg::LoadSettings() {
  // "100" is the name of the key, not a fallback volume; SaveSettings writes under the same name.
  m_strVolume = CFileDataManager::ReadIniString(output_paths::GlobalConfigPath(), kSound, "100");
  UpdateData(FALSE);
}

void CSoundSettingsDlg::SaveSettings() {
  UpdateData(TRUE);
  CFileDataManager::WriteIniString(output_paths::GlobalConfigPath(), kSound, "100", m_strVolume);
}

// Five command ids share one empty handler, so the dialog accepts them and does nothing.
BEGIN_MESSAGE_MAP(CWelcomeDlg, CDialog)
ON_COMMAND(1000, OnNothing)
ON_COMMAND(1001, OnNothing)
ON_COMMAND(1002, OnNothing)
ON_COMMAND(1003, OnNothing)
ON_COMMAND(1005, OnNothing)
END_MESSAGE_MAP()

void CWelcomeDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 6588, m_btnClose);
  DDX_Control(pDX, 6589, m_btnRecordScreen);
  DDX_Control(pDX, 6590, m_btnDub);
  DDX_Control(pDX, 6591, m_btnRecordPpt);
  DDX_Control(pDX, 6592, m_btnImport);
}
