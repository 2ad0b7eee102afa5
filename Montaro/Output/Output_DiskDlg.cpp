/*
 * Collects the choices for a disc and writes them, with matching video and sound parameters, into
 * the output settings. Quality and project duration give a size estimate, kept as a number for
 * comparisons and as text for the drawn lines. A new quality recomputes both and then runs the
 * disc type handler, which rebuilds the volume line; painting compares the stored number with the
 * disc's capacity and the free space. m_fDuration has to be set before the dialog is initialised,
 * or the first estimate is zero.
 */
#include "Montaro/Output/Output_DiskDlg.h"

#include <cstring>

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Output/OutputSettings.h"
#include "ReUse/FileManager.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(COutput_DiskDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_DISK_BROWSE, OnBrowseFolder)
ON_CBN_SELENDOK(IDC_DISK_QUALITY, OnQualityChanged)
ON_CBN_SELENDOK(IDC_DISK_TYPE, OnDiscTypeChanged)
END_MESSAGE_MAP()

COutput_DiskDlg::COutput_DiskDlg(CWnd* pParent) : CBaseSkinDlg(IDD_OUTPUT_DISK, pParent) {
  m_bNoCaption = TRUE;
  m_strFolder = output_paths::ProgramFolder() + "/Output";
  m_strLabel = "MY DVD";
}

void COutput_DiskDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DISK_ASPECT, m_cmbAspect);
  DDX_Control(pDX, IDC_DISK_STANDARD, m_cmbStandard);
  DDX_Control(pDX, IDC_DISK_TYPE, m_cmbType);
  DDX_Control(pDX, IDC_DISK_QUALITY, m_cmbQuality);
  DDX_Control(pDX, IDC_DISK_DRIVES, m_cmbDrives);
  DDX_Text(pDX, IDC_DISK_LABEL, m_strLabel);
  DDX_Text(pDX, IDC_DISK_FOLDER, m_strFolder);
  DDX_Text(pDX, IDC_DISK_VOLUME, m_strVolume);
  DDX_Check(pDX, IDC_DISK_BURN, m_bBurn);
  DDX_Check(pDX, IDC_DISK_IMAGE, m_bImage);
}

namespace {
// The video bit rate of a quality item in kbit/s; 0 for no item.
int QualityKbps(int quality) {
  if (quality == 0) return 9800;
  if (quality == 1) return 8000;
  if (quality == 2) return 6000;
  return 0;
}
}  // namespace

float COutput_DiskDlg::EstimateSizeMB() {
  const int quality = m_cmbQuality.m_hWnd ? m_cmbQuality.GetCurSel() : 0;
  const float q = static_cast<float>(QualityKbps(quality));
  // Kilobits become kilobytes by the 8 and megabytes by the 1000. The first quality over 600
  // seconds gives (9800 + 128) * 600 / 8 / 1000 = 744.6 MB; with no quality selected just the
  // sound is counted, 9.6 MB.
  return (q + 128) * m_fDuration / 8 / 1000;
}

int COutput_DiskDlg::CapacityMB() const { return (m_cmbType.m_hWnd && m_cmbType.GetCurSel() == 1) ? 8500 : 4700; }

CString COutput_DiskDlg::SizeLineText() const {
  CString free;
  // The estimate stays in MB while the free space changes unit: 744.6 MB against 2560 MB free
  // reads "744.6MB/2.5GB".
  if (m_fFreeMB >= 1024)
    free.Format("%.1fGB", m_fFreeMB / 1024);
  else
    free.Format("%.1fMB", m_fFreeMB);
  return m_strSize + "/" + free;
}

BOOL COutput_DiskDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  // The selections come before the estimate, which reads the quality list, and the first disc type
  // agrees with the 4700MB written into the volume text below.
  for (CComboBox* box : {&m_cmbAspect, &m_cmbStandard, &m_cmbType, &m_cmbQuality}) box->SetCurSel(0);
  m_fSizeMB = EstimateSizeMB();
  m_strSize.Format("%.1fMB", m_fSizeMB);
  m_strVolume = "Video Size " + m_strSize + ",  Total Size 4700MB";
  CStringArray drives;
  CFileManager::ListOpticalDrives(&drives);
  for (INT_PTR i = 0; i < drives.GetSize(); ++i) m_cmbDrives.AddString(drives[i]);
  // Without an optical drive nothing is selected, and WriteSettings then passes on an empty drive
  // name if burning is ticked.
  if (m_cmbDrives.GetCount() > 0) m_cmbDrives.SetCurSel(0);
  m_fFreeMB = CFileManager::GetFreeDiskSpaceMB(m_strFolder);
  UpdateData(FALSE);
  return TRUE;
}

void COutput_DiskDlg::OnQualityChanged() {
  m_fSizeMB = EstimateSizeMB();
  m_strSize.Format("%.1fMB", m_fSizeMB);
  // The volume line contains m_strSize, so this call has to follow the new size text.
  OnDiscTypeChanged();
}

void COutput_DiskDlg::OnDiscTypeChanged() {
  m_strVolume = "Video Size " + m_strSize + (CapacityMB() == 8500 ? ",  Total Size 8500MB" : ",  Total Size 4700MB");
  CRect r = ItemRect(IDC_DISK_VOLUME);
  InvalidateRect(&r);
}

void COutput_DiskDlg::OnBrowseFolder() {
  UpdateData(TRUE);
  m_fFreeMB = CFileManager::GetFreeDiskSpaceMB(m_strFolder);
  CRect r = ItemRect(IDC_DISK_SIZE);
  InvalidateRect(&r);
}

CRect COutput_DiskDlg::ItemRect(int id) {
  CRect r;
  if (CWnd* item = GetDlgItem(id)) {
    item->GetWindowRect(&r);
    ScreenToClient(&r);
  }
  return r;
}

void COutput_DiskDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  dc.SetBkMode(TRANSPARENT);
  const COLORREF white = RGB(255, 255, 255), red = RGB(255, 0, 0);
  CRect volume = ItemRect(IDC_DISK_VOLUME);
  // The two lines are judged separately, so one can be red while the other is white. A size
  // exactly equal to the limit still counts as fitting.
  dc.SetTextColor(m_fSizeMB > static_cast<float>(CapacityMB()) ? red : white);
  dc.DrawText(m_strVolume, &volume, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  CRect size = ItemRect(IDC_DISK_SIZE);
  dc.SetTextColor(m_fSizeMB > m_fFreeMB ? red : white);
  dc.DrawText(SizeLineText(), &size, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void COutput_DiskDlg::WriteSettings(OutputSettings* s) {
  if (!s) return;
  // Brings typed texts and check boxes into the members first. Without a window the members are
  // used as they stand, and the lists count as their first item.
  if (m_hWnd) UpdateData(TRUE);
  CopyOutputText(s->discLabel, m_strLabel);
  // A list with no selection gives -1, which is stored as such. For the TV standard that is
  // nonzero, so it selects the 576 line, 25 frame format below.
  auto index = [](const CComboBox& box) { return static_cast<int8_t>(box.m_hWnd ? box.GetCurSel() : 0); };
  s->aspectRatio = index(m_cmbAspect);
  s->tvStandard = index(m_cmbStandard);
  s->videoQuality = index(m_cmbQuality);
  s->discType = index(m_cmbType);
  CopyOutputText(s->outputFolder, m_strFolder);
  // When burning is off, burnDrive keeps what the record already held; readers need to look at
  // burnToDisc first.
  if (m_bBurn) {
    CString drive;
    if (m_cmbDrives.m_hWnd && m_cmbDrives.GetCurSel() >= 0) m_cmbDrives.GetLBText(m_cmbDrives.GetCurSel(), drive);
    std::memset(s->burnDrive, 0, sizeof(s->burnDrive));
    CopyOutputText(s->burnDrive, drive);
  }
  s->burnToDisc = m_bBurn;
  s->createImage = m_bImage;
  // The video of the disc is produced as a DVD holds it: the TV standard's frame size and rate,
  // the quality's bit rate (the high one when none is chosen) and 48 kHz stereo sound.
  const bool pal = s->tvStandard != 0;
  s->width = 720;
  s->height = pal ? 576 : 480;
  s->frameRate = pal ? 25.0f : 29.97f;
  s->videoBitrate = QualityKbps(s->videoQuality) ? QualityKbps(s->videoQuality) : QualityKbps(0);
  s->sampleRate = 48000;
  s->channels = 2;
  // EstimateSizeMB adds this same 128 kbit/s for the sound, so the two values must change
  // together.
  s->audioBitrate = 128;
}
