/*
 * Moves encoding options between dialog controls, member variables and an ini file, and fills the
 * AVI dialog's lists from the installed codecs. Loading goes from file to members to controls, and
 * saving goes the other way; the control step is left out while the dialog has no window. The AVI
 * dialog enumerates compressors and audio drivers when it initialises, then lists the formats of
 * the selected driver. Its driver names, ids and open handle are globals, so all instances of that
 * dialog share them.
 */
#include "Montaro/Output/EncodeOptionsDlg.h"

#include <algorithm>
#include <vector>

#include "Montaro/Output/OutputPaths.h"
#include "ReUse/FileDataManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/vfw/Msacm.h"
#include "platform/vfw/Vfw.h"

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
  // Section and key must match those in SaveSettings, or a saved value is not found again.
  m_strQuality = ReadText("EncodeOptions_Wmv", "tuxiangzhiliang");
  // Without a window there are no controls to fill; the value waits in the member until the
  // dialog's first data exchange shows it.
  if (m_hWnd) UpdateData(FALSE);
}
void CEncodeOptions_WmvDlg::SaveSettings() {
  // An open dialog may hold newer input than the member, so it is read first; otherwise the member
  // is written as it stands.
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
  // The base call runs the data exchange that attaches the three combo boxes, so it has to come
  // before the lists are filled.
  CDialog::OnInitDialog();
  ListVideoCompressors();
  ListAudioDrivers();
  if (m_cmbFormat.GetCount() > 0) {
    m_cmbFormat.SetCurSel(0);
    // SetCurSel sends no selection notification, so the handler is called directly to fill the
    // properties list for row 0.
    OnFormatSelected();
  }
  return TRUE;
}

void CEncodeOptions_AviDlg::ListVideoCompressors() {
  // The video compressors that the AVI layer offers, by their descriptive names.
  m_cmbCompressor.ResetContent();
  ICINFO info{};
  // The index takes the place of a handler code, and ICInfo fails past the last compressor, which
  // ends the loop.
  for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
    const CString name(info.szDescription[0] ? info.szDescription : info.szName);
    m_cmbCompressor.AddString(name);
  }
  m_cmbCompressor.SetCurSel(0);
}

// Parallel to g_arrAcmDriverIds: index i names the same driver in both, and OnFormatSelected uses
// the format list's row as that index.
CStringArray g_arrAcmDriverNames;
CArray<HACMDRIVERID, HACMDRIVERID> g_arrAcmDriverIds;
// The driver opened for the current selection; OnFormatSelected closes it before it opens another.
HACMDRIVER g_hAcmDriver = nullptr;

namespace {

BOOL AddAcmDriver(HACMDRIVERID driverId, DWORD_PTR, DWORD) {
  ACMDRIVERDETAILS details{};
  details.cbStruct = sizeof details;
  // A driver whose details cannot be read still gets a name, so that names and ids stay in step.
  const CString name =
      acmDriverDetails(driverId, &details, 0) == MMSYSERR_NOERROR ? CString(details.szShortName) : CString("????");
  g_arrAcmDriverNames.Add(name);
  g_arrAcmDriverIds.Add(driverId);
  return TRUE;
}

BOOL AddAcmFormat(HACMDRIVERID, LPACMFORMATDETAILSA details, DWORD_PTR instance, DWORD) {
  // The rate shown is bytes per second divided by 1000: one channel with 44100 samples and 88200
  // bytes per second gives "44100, Mono, 88.200 kb/s".
  const WAVEFORMATEX* f = details->pwfx;
  CString text;
  if (f->nChannels == 1)
    text.Format("%d, Mono, %.3f kb/s", static_cast<int>(f->nSamplesPerSec), f->nAvgBytesPerSec / 1000.0);
  else if (f->nChannels == 2)
    text.Format("%d, Stero, %.3f kb/s", static_cast<int>(f->nSamplesPerSec), f->nAvgBytesPerSec / 1000.0);
  // Other channel counts are listed with an empty text, so that the indices stay the driver's.
  reinterpret_cast<CStringArray*>(instance)->Add(text);
  return TRUE;
}

}  // namespace

void CEncodeOptions_AviDlg::ListAudioDrivers() {
  g_arrAcmDriverNames.RemoveAll();
  g_arrAcmDriverIds.RemoveAll();
  // The callback runs within this call, so both arrays are complete when it returns. The flag
  // includes disabled drivers as well.
  acmDriverEnum(AddAcmDriver, 0, ACM_DRIVERENUMF_DISABLED);
  for (INT_PTR i = 0; i < g_arrAcmDriverNames.GetSize(); ++i) m_cmbFormat.AddString(g_arrAcmDriverNames[i]);
}

namespace {

BOOL AddAcmCompressor(HACMDRIVERID driverId, DWORD_PTR instance, DWORD support) {
  // Returning TRUE skips this driver and lets the enumeration go on; FALSE would stop it.
  if (!(support & ACMDRIVERDETAILS_SUPPORTF_CODEC)) return TRUE;
  ACMDRIVERDETAILS details{};
  details.cbStruct = sizeof details;
  const CString name =
      acmDriverDetails(driverId, &details, 0) == MMSYSERR_NOERROR ? CString(details.szLongName) : CString("????");
  reinterpret_cast<CComboBox*>(instance)->AddString(name);
  return TRUE;
}

}  // namespace

void CEncodeOptions_AviDlg::ListAudioCompressors() {
  m_cmbFormat.ResetContent();
  acmDriverEnum(AddAcmCompressor, reinterpret_cast<DWORD_PTR>(&m_cmbFormat), ACM_DRIVERENUMF_DISABLED);
  m_cmbFormat.SetCurSel(0);
}

void CEncodeOptions_AviDlg::OnFormatSelected() {
  const int selected = m_cmbFormat.GetCurSel();
  // With no row selected the open driver and the properties list stay as they are.
  if (selected < 0) return;
  if (g_hAcmDriver) acmDriverClose(g_hAcmDriver, 0);
  g_hAcmDriver = nullptr;
  CStringArray formats;
  // When the row has no id or the driver does not open, formats stays empty and the properties
  // list is just cleared.
  if (selected < g_arrAcmDriverIds.GetSize() &&
      acmDriverOpen(&g_hAcmDriver, g_arrAcmDriverIds[selected], 0) == MMSYSERR_NOERROR) {
    DWORD largest = 0;
    acmMetrics(reinterpret_cast<HACMOBJ>(g_hAcmDriver), ACM_METRIC_MAX_SIZE_FORMAT, &largest);
    // The enumeration writes each format into this buffer, so it must fit the driver's largest. If
    // the metric leaves 0, it still has room for one WAVEFORMATEX.
    std::vector<BYTE> buffer(std::max<size_t>(largest, sizeof(WAVEFORMATEX)), 0);
    ACMFORMATDETAILS details{};
    details.cbStruct = sizeof details;
    details.pwfx = reinterpret_cast<LPWAVEFORMATEX>(buffer.data());
    details.cbwfx = static_cast<DWORD>(buffer.size());
    // An unknown tag with no flags in the call below restricts nothing, so the driver's formats of
    // every tag are listed.
    details.dwFormatTag = WAVE_FORMAT_UNKNOWN;
    acmFormatEnum(g_hAcmDriver, &details, AddAcmFormat, reinterpret_cast<DWORD_PTR>(&formats), 0);
  }
  m_cmbProperties.ResetContent();
  for (INT_PTR i = 0; i < formats.GetSize(); ++i) m_cmbProperties.AddString(formats[i]);
  m_cmbProperties.SetCurSel(0);
}

void CEncodeOptions_AviDlg::LoadSettings() {
  m_bAudioEncoding = ReadInt("EncodeOptions_Avi", "yinpinbianma");
  m_strDetails = ReadText("EncodeOptions_Avi", "xiangxinxi");
  if (m_hWnd) UpdateData(FALSE);
}
// Stores the check box and the details text; the selections of the three lists are not kept.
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
  // The section is spelled "EnodeOptions_Rm" in both load and save; changing the spelling would
  // orphan values already in the file.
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
  // The play count stays text from control to file, so no number is parsed here, while the check
  // boxes are stored as integers.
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
