#include "Montaro/Output/EncodeOptionsDlg.h"

#include "Montaro/Output/OutputPaths.h"
#include "ReUse/FileDataManager.h"
#include "platform/mfc/CDataExchange.h"

namespace {
CString ReadText(const char* section, const char* key) {
  return CFileDataManager::ReadIniString(output_paths::ProdConfigPath(), section, key);
}
int ReadInt(const char* section, const char* key) {
  return CFileDataManager::ReadIniInt(output_paths::ProdConfigPath(), section, key);
}
void WriteText(const char* section, const char* key, const CString& text) {
  CFileDataManager::WriteIniString(output_paths::ProdConfigPath(), section, key, text);
}
void WriteInt(const char* section, const char* key, int value) {
  CFileDataManager::WriteIniInt(output_paths::ProdConfigPath(), section, key, value);
}
}  // namespace

void CEncodeOptions_WmvDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, 7045, m_strQuality);
}
void CEncodeOptions_WmvDlg::LoadSettings() {
  m_strQuality = ReadText("EncodeOptions_Wmv", "tuxiangzhiliang");
  if (m_hWnd) UpdateData(FALSE);
}
void CEncodeOptions_WmvDlg::SaveSettings() {
  if (m_hWnd) UpdateData(TRUE);
  WriteText("EncodeOptions_Wmv", "tuxiangzhiliang", m_strQuality);
}

void CEncodeOptions_MovDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, 7043, m_strFormat);
}
void CEncodeOptions_MovDlg::LoadSettings() {
  m_strFormat = ReadText("EncodeOptions_Mov", "dangqiangeshi");
  if (m_hWnd) UpdateData(FALSE);
}
void CEncodeOptions_MovDlg::SaveSettings() {
  if (m_hWnd) UpdateData(TRUE);
  WriteText("EncodeOptions_Mov", "dangqiangeshi", m_strFormat);
}

BEGIN_MESSAGE_MAP(CEncodeOptions_AviDlg, CDialog)
  ON_CBN_SELENDOK(1047, OnFormatSelected)
  ON_CBN_SELENDOK(1048, OnNothing)
  ON_COMMAND(7039, OnNothing)
  ON_COMMAND(7041, OnNothing)
END_MESSAGE_MAP()

void CEncodeOptions_AviDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 1159, m_cmbCompressor);
  DDX_Control(pDX, 1047, m_cmbFormat);
  DDX_Control(pDX, 1048, m_cmbProperties);
  DDX_Check(pDX, 7040, m_bAudioEncoding);
  DDX_Text(pDX, 7042, m_strDetails);
  DDX_CBIndex(pDX, 1159, m_nCompressor);
  DDX_CBIndex(pDX, 1047, m_nFormat);
  DDX_CBIndex(pDX, 1048, m_nProperties);
}

BOOL CEncodeOptions_AviDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ListVideoCompressors();
  ListAudioDrivers();
  if (m_cmbFormat.GetCount() > 0) {
    m_cmbFormat.SetCurSel(0);
    OnFormatSelected();
  }
  return TRUE;
}

void CEncodeOptions_AviDlg::ListVideoCompressors() {
  m_cmbCompressor.ResetContent();
  // No video compressor devices are installed on this system.
  if (m_cmbCompressor.GetCount() > 0) m_cmbCompressor.SetCurSel(0);
}

void CEncodeOptions_AviDlg::ListAudioDrivers() {
  // No audio compression drivers are installed on this system: the list stays as it is.
}

void CEncodeOptions_AviDlg::OnFormatSelected() {
  if (m_cmbFormat.GetCurSel() < 0) return;
  m_cmbProperties.ResetContent();
  if (m_cmbProperties.GetCount() > 0) m_cmbProperties.SetCurSel(0);
}

void CEncodeOptions_AviDlg::LoadSettings() {
  m_bAudioEncoding = ReadInt("EncodeOptions_Avi", "yinpinbianma");
  m_strDetails = ReadText("EncodeOptions_Avi", "xiangxinxi");
  if (m_hWnd) UpdateData(FALSE);
}
void CEncodeOptions_AviDlg::SaveSettings() {
  if (m_hWnd) UpdateData(TRUE);
  WriteInt("EncodeOptions_Avi", "yinpinbianma", m_bAudioEncoding);
  WriteText("EncodeOptions_Avi", "xiangxinxi", m_strDetails);
}

void CEnodeOptions_RmDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, 7052, m_bTwoPass);
}
void CEnodeOptions_RmDlg::LoadSettings() {
  m_bTwoPass = ReadInt("EnodeOptions_Rm", "shiyongercibianma");
  if (m_hWnd) UpdateData(FALSE);
}
void CEnodeOptions_RmDlg::SaveSettings() {
  if (m_hWnd) UpdateData(TRUE);
  WriteInt("EnodeOptions_Rm", "shiyongercibianma", m_bTwoPass);
}

void CEncodeOptions_GifDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, 7056, m_strPlayTimes);
  DDX_Check(pDX, 7058, m_bSystemColor);
  DDX_Check(pDX, 7059, m_bLessDithering);
}
void CEncodeOptions_GifDlg::LoadSettings() {
  m_strPlayTimes = ReadText("EncodeOptions_Gif", "bofangcishu");
  m_bSystemColor = ReadInt("EncodeOptions_Gif", "baokuoxitongyanse");
  m_bLessDithering = ReadInt("EncodeOptions_Gif", "jianshaoyansedoudong");
  if (m_hWnd) UpdateData(FALSE);
}
void CEncodeOptions_GifDlg::SaveSettings() {
  if (m_hWnd) UpdateData(TRUE);
  WriteText("EncodeOptions_Gif", "bofangcishu", m_strPlayTimes);
  WriteInt("EncodeOptions_Gif", "baokuoxitongyanse", m_bSystemColor);
  WriteInt("EncodeOptions_Gif", "jianshaoyansedoudong", m_bLessDithering);
}
