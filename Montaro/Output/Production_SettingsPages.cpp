/*
 * Carries the values of the wizard's settings pages between their controls, members and sections
 * of the shared config file. Each page uses UpdateData to move values between controls and
 * members, and its save and load methods use the same keys. The format page treats the combo box
 * index as a line number of the format list, and that number also selects the option dialog and is
 * stored as the format. The wizard reads the name, description, format and size back from these
 * sections to build a preset, so a changed key must be changed there too.
 */
#include "Montaro/Output/Production_SettingsPages.h"

#include <cctype>

#include "Montaro/Output/EncodeOptionsDlg.h"
#include "Montaro/Output/OutputPaths.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"
#include "platform/mfc/CDataExchange.h"

namespace {
// The wizard's SavePresetFromSettings spells the first two section names out as literals; both
// places must stay the same.
const char kEditConfig[] = "Production_EditConfig";
const char kOthers[] = "Production_Others";
const char kSaveas[] = "Production_Saveas";

CStringArray Fields(const CString& line, const char* separator) {
  CStringArray fields;
  CStringManager::SplitString(line, separator, &fields, 0, "");
  return fields;
}
}  // namespace

// ---- Output format page ----

BEGIN_MESSAGE_MAP(CProduction_EditConfigDlg, CDialog)
ON_CBN_SELENDOK(IDC_PROD_FORMAT, OnSelectFormat)
ON_BN_CLICKED(IDC_PROD_PARAMETERS, OnParameters)
END_MESSAGE_MAP()

void CProduction_EditConfigDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PROD_NAME, m_strName);
  DDX_Text(pDX, IDC_PROD_DESCRIPTION, m_strDescription);
  DDX_Control(pDX, IDC_PROD_FORMAT, m_cbFormat);
  DDX_Check(pDX, IDC_PROD_CREATE_MP3, m_bCreateMp3);
  DDX_Control(pDX, IDC_PROD_MP3_QUALITY, m_cbMp3Quality);
  DDX_Control(pDX, IDC_PROD_DEVICE, m_cbDevice);
  DDX_CBIndex(pDX, IDC_PROD_FORMAT, m_nFormat);
  DDX_Text(pDX, IDC_PROD_FORMAT_INFO, m_strFormatInfo);
  DDX_CBString(pDX, IDC_PROD_DEVICE, m_strDevice);
  DDX_CBString(pDX, IDC_PROD_MP3_QUALITY, m_strMp3Quality);
}

BOOL CProduction_EditConfigDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches m_cbFormat to its control, so items can be
  // added only after it.
  CDialog::OnInitDialog();
  m_arrFormatLines.RemoveAll();
  CFileDataManager::ReadTextFileLines(&m_arrFormatLines, output_paths::ProgramFolder() + "/avfor.dat", "\r\n");
  for (int i = 0; i < m_arrFormatLines.GetSize(); ++i) {
    CStringArray fields = Fields(m_arrFormatLines[i], "\t");
    // The item shows the line's first field. Its position is later used as an index into
    // m_arrFormatLines.
    if (fields.GetSize() > 0) m_cbFormat.AddString(fields[0]);
  }
  // The first exchange met an empty combo box, so the index is set again now that there are items.
  // OnSelectFormat reads the index back from the control and would find no selection without this.
  m_nFormat = 0;
  UpdateData(FALSE);
  OnSelectFormat();
  return TRUE;
}

void CProduction_EditConfigDlg::OnSelectFormat() {
  // Reads all controls, so a name or description already typed is also taken into the members.
  UpdateData(TRUE);
  // No selection gives -1, and then the info text stays as it is.
  if (m_nFormat < 0 || m_nFormat >= m_arrFormatLines.GetSize()) return;
  CStringArray fields = Fields(m_arrFormatLines[m_nFormat], "\t");
  if (fields.GetSize() > 1) {
    m_strFormatInfo = fields[1];
    // Writes this one control; the others need no refresh.
    SetDlgItemText(IDC_PROD_FORMAT_INFO, m_strFormatInfo);
  }
}

// The cases follow the line order of "avfor.dat": the first three lines share the MP4 dialog and
// index 4 gives IDD_ENCODE_WMV. Moving a line in that file without changing the cases would open
// the wrong dialog.
int CProduction_EditConfigDlg::OptionDialogFor(int formatIndex) {
  switch (formatIndex) {
    case 0:
    case 1:
    case 2: return IDD_ENCODE_MP4;
    case 3: return IDD_FLASH_OPTIONS;
    case 4: return IDD_ENCODE_WMV;
    case 5: return IDD_ENCODE_MOV;
    case 6: return IDD_ENCODE_AVI;
    case 7: return IDD_ENCODE_M4V;
    case 8: return IDD_ENCODE_MP3;
    case 9: return IDD_ENCODE_RM;
    case 10: return IDD_ENCODE_GIF;
    default: return 0;
  }
}

// Asks the combo box directly, so the choice counts even if m_nFormat has not been exchanged yet.
// Without a selection the index is -1, OptionDialogFor returns 0 and no dialog opens.
void CProduction_EditConfigDlg::OnParameters() {
  // Each option dialog is run for its own settings; nothing comes back to this page.
  switch (OptionDialogFor(m_cbFormat.GetCurSel())) {
    case IDD_ENCODE_MP4: {
      CEndodeOptions_Mp4Dlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_FLASH_OPTIONS: {
      CFlashOptionsDlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_WMV: {
      CEncodeOptions_WmvDlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_MOV: {
      CEncodeOptions_MovDlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_AVI: {
      CEncodeOptions_AviDlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_M4V: {
      CEncodeOptions_M4vDlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_MP3: {
      CEncodeOptions_Mp3Dlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_RM: {
      CEnodeOptions_RmDlg dlg;
      dlg.DoModal();
      break;
    }
    case IDD_ENCODE_GIF: {
      CEncodeOptions_GifDlg dlg;
      dlg.DoModal();
      break;
    }
    default: break;
  }
}

void CProduction_EditConfigDlg::SaveSettings() {
  // Takes the latest input from the controls; without it the file would get the values of the last
  // exchange. The page's window must exist, which the wizard ensures by creating every page at the
  // start.
  UpdateData(TRUE);
  const CString file = output_paths::ProdConfigPath();
  CFileDataManager::WriteIniString(file, kEditConfig, "peizhimingcheng", m_strName);
  CFileDataManager::WriteIniString(file, kEditConfig, "miaoshu", m_strDescription);
  CFileDataManager::WriteIniInt(file, kEditConfig, "tongshishengchengMP", m_bCreateMp3);
  // Stored as the list index; the wizard turns 3 into "wg3" when it makes a preset.
  CFileDataManager::WriteIniInt(file, kEditConfig, "wenjiangeshi", m_nFormat);
}

void CProduction_EditConfigDlg::LoadSettings() {
  const CString file = output_paths::ProdConfigPath();
  m_strName = CFileDataManager::ReadIniString(file, kEditConfig, "peizhimingcheng");
  m_strDescription = CFileDataManager::ReadIniString(file, kEditConfig, "miaoshu");
  m_bCreateMp3 = CFileDataManager::ReadIniInt(file, kEditConfig, "tongshishengchengMP");
  m_nFormat = CFileDataManager::ReadIniInt(file, kEditConfig, "wenjiangeshi");
  // Shows the members in the controls. It must follow the reads, or the controls would keep the
  // old values.
  UpdateData(FALSE);
}

// ---- Extras page ----

BEGIN_MESSAGE_MAP(CProduction_OthersDlg, CDialog)
ON_CBN_SELENDOK(IDC_PROD_SIZE, OnSelectSize)
ON_BN_CLICKED(7088, OnProjectInfo)
ON_BN_CLICKED(7090, OnScorm)
ON_BN_CLICKED(7092, OnWaterMark)
ON_BN_CLICKED(7094, OnShowInWeb)
END_MESSAGE_MAP()

void CProduction_OthersDlg::DoDataExchange(CDataExchange* pDX) {
  // The exchange in the base class's OnInitDialog shows the members' defaults, so a fresh page
  // starts at 80 and 60. From 7087 to 7094 each odd id is a check box and the even id after it is
  // the button for its settings.
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, 7087, m_bIncludeInfo);
  DDX_Control(pDX, 7088, m_btnInfo);
  DDX_Check(pDX, 7089, m_bCreateCourses);
  DDX_Control(pDX, 7090, m_btnCourses);
  DDX_Check(pDX, 7091, m_bShowWaterMark);
  DDX_Control(pDX, 7092, m_btnWaterMark);
  DDX_Check(pDX, 7093, m_bShowInWeb);
  DDX_Control(pDX, 7094, m_btnShowInWeb);
  DDX_Text(pDX, IDC_PROD_WIDTH, m_strWidth);
  DDX_Text(pDX, IDC_PROD_HEIGHT, m_strHeight);
  DDX_Control(pDX, IDC_PROD_SIZE, m_cbSize);
  DDX_Control(pDX, IDC_PROD_BACKCOLOR, m_btnBackColor);
  DDX_CBString(pDX, IDC_PROD_SIZE, m_strSize);
}

// Splits the chosen size into the two boxes: "80 x 60" gives width "80" and height "60". The
// spaces around the "x" are part of the separator.
void CProduction_OthersDlg::OnSelectSize() {
  UpdateData(TRUE);
  const int chosen = m_cbSize.GetCurSel();
  if (chosen >= 0) m_cbSize.GetLBText(chosen, m_strSize);  // the chosen item, also while the box text lags
  if (m_strSize.IsEmpty()) return;
  CStringArray fields = Fields(m_strSize, " x ");
  // A text that does not split into two parts leaves width and height unchanged.
  if (fields.GetSize() < 2) return;
  m_strWidth = fields[0];
  m_strHeight = fields[1];
  SetDlgItemText(IDC_PROD_WIDTH, m_strWidth);
  SetDlgItemText(IDC_PROD_HEIGHT, m_strHeight);
}

// These dialogs are members of the page, so each press runs the same object again, unlike the
// option dialogs of the format page, which are new each time.
void CProduction_OthersDlg::OnProjectInfo() { m_dlgProjectInfo.DoModal(); }
void CProduction_OthersDlg::OnScorm() { m_dlgScorm.DoModal(); }
void CProduction_OthersDlg::OnWaterMark() { m_dlgWaterMark.DoModal(); }
void CProduction_OthersDlg::OnShowInWeb() { m_dlgShowInWeb.DoModal(); }

void CProduction_OthersDlg::SaveSettings() {
  UpdateData(TRUE);
  const CString file = output_paths::ProdConfigPath();
  CFileDataManager::WriteIniInt(file, kOthers, "baokuoshipinheban", m_bIncludeInfo);
  CFileDataManager::WriteIniInt(file, kOthers, "shengchengdianzijiaoxue", m_bCreateCourses);
  CFileDataManager::WriteIniInt(file, kOthers, "xianshishuiyin", m_bShowWaterMark);
  CFileDataManager::WriteIniInt(file, kOthers, "shengchengxianshishipin", m_bShowInWeb);
  // Width and height are kept as text, just as typed; the wizard joins them as "80 x 60" for the
  // size field of a preset.
  CFileDataManager::WriteIniString(file, kOthers, "kuan", m_strWidth);
  CFileDataManager::WriteIniString(file, kOthers, "gao", m_strHeight);
}

void CProduction_OthersDlg::LoadSettings() {
  const CString file = output_paths::ProdConfigPath();
  m_bIncludeInfo = CFileDataManager::ReadIniInt(file, kOthers, "baokuoshipinheban");
  m_bCreateCourses = CFileDataManager::ReadIniInt(file, kOthers, "shengchengdianzijiaoxue");
  m_bShowWaterMark = CFileDataManager::ReadIniInt(file, kOthers, "xianshishuiyin");
  m_bShowInWeb = CFileDataManager::ReadIniInt(file, kOthers, "shengchengxianshishipin");
  m_strWidth = CFileDataManager::ReadIniString(file, kOthers, "kuan");
  m_strHeight = CFileDataManager::ReadIniString(file, kOthers, "gao");
  // One exchange at the end shows the check boxes and both size boxes together.
  UpdateData(FALSE);
}

// ---- Output name and folder page ----

BEGIN_MESSAGE_MAP(CProduction_SaveasDlg, CDialog)
ON_BN_CLICKED(IDC_PROD_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CProduction_SaveasDlg::CProduction_SaveasDlg(CWnd* pParent) : CDialog(IDD_PRODUCTION_SAVEAS, pParent) {
  // Only members are set here, as no window exists yet; the first data exchange puts them into the
  // controls.
  m_strName.LoadString(109);  // "Untitled"
  // The system drive's root: "C:\" where drives have letters, the root folder where they do not.
  const char drive = CFileManager::GetSystemDriveLetter();
  // The cast is needed because isalpha is undefined for negative char values other than EOF. A
  // letter such as C gives "C:\".
  if (std::isalpha(static_cast<unsigned char>(drive)))
    m_strFolder.Format("%c:\\", drive);
  else
    m_strFolder = "/";
}

void CProduction_SaveasDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PROD_OUTPUT_NAME, m_strName);
  DDX_Text(pDX, IDC_PROD_OUTPUT_FOLDER, m_strFolder);
  DDX_Control(pDX, IDC_PROD_BROWSE, m_btnBrowse);
}

void CProduction_SaveasDlg::OnBrowse() {
  char path[MAX_PATH] = {};
  // A cancelled or empty choice keeps the folder already shown.
  if (!CFileManager::BrowseForFileSystemFolder(nullptr, "", path) || !path[0]) return;
  m_strFolder = path;
  // Updates the folder box alone, so a name being typed in the other box is not overwritten by the
  // older member value.
  SetDlgItemText(IDC_PROD_OUTPUT_FOLDER, m_strFolder);
}

void CProduction_SaveasDlg::SaveSettings() {
  // Also picks up a folder typed by hand rather than chosen with Browse.
  UpdateData(TRUE);
  const CString file = output_paths::ProdConfigPath();
  CFileDataManager::WriteIniString(file, kSaveas, "shipinmingcheng", m_strName);
  CFileDataManager::WriteIniString(file, kSaveas, "baocundao", m_strFolder);
}

// Replaces the constructor's defaults with what the file gives for the two keys, then shows both.
void CProduction_SaveasDlg::LoadSettings() {
  const CString file = output_paths::ProdConfigPath();
  m_strName = CFileDataManager::ReadIniString(file, kSaveas, "shipinmingcheng");
  m_strFolder = CFileDataManager::ReadIniString(file, kSaveas, "baocundao");
  UpdateData(FALSE);
}
