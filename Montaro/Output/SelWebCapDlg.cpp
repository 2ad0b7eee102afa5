/*
 * Shows the cameras in a list, previews the one clicked and leaves the chosen device, size and
 * quality in members. A row's position doubles as the device number given to the capture object.
 * Starting a preview also rebuilds the shared size arrays, from which the size box is then filled.
 * InstallWebCapPicker wraps the dialog in a function that the recording dialog runs through
 * RunWebCapPicker.
 */
#include "Montaro/Output/SelWebCapDlg.h"

#include <cstdlib>

#include "Montaro/Output/RecordCameraDlg.h"
#include "ReUse/StringManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(CSelWebCapDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_WEBCAP_REFRESH, OnRefresh)
ON_NOTIFY(NM_CLICK, IDC_WEBCAP_LIST, OnClickCameraList)
ON_BN_CLICKED(IDC_WEBCAP_PREVIEW, OnPreview)
END_MESSAGE_MAP()

namespace {

constexpr int kPreviewFps = 25;

}  // namespace

CSelWebCapDlg::CSelWebCapDlg(CWnd* pParent) : CBaseSkinDlg(IDD_SEL_WEBCAP, pParent) {}

void CSelWebCapDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_WEBCAP_PREVIEW, m_btnPreview);
  DDX_Control(pDX, IDC_WEBCAP_RESOLUTION, m_cbResolution);
  DDX_Control(pDX, IDC_WEBCAP_LIST, m_lstCameras);
  DDX_Check(pDX, IDC_WEBCAP_OPEN, m_bOpen);
  DDX_CBString(pDX, IDC_WEBCAP_RESOLUTION, m_strResolution);
  // The quality is the position in its box; -1 means that nothing is selected.
  DDX_CBIndex(pDX, IDC_WEBCAP_QUALITY, m_nQuality);
  DDX_Text(pDX, IDC_WEBCAP_NUMBER, m_strNumber);
}

BOOL CSelWebCapDlg::OnInitDialog() {
  // The title is set first, so that the caption band is laid out for it.
  m_strTitle.LoadString(IDS_SELECT_WEB_CAPTURE);
  CBaseSkinDlg::OnInitDialog();

  // The cameras, each as one text.
  if (m_webcam.m_bRunning) m_webcam.StopPreview();
  // EnumDevices allocates each text with new[] and hands it over, hence the delete[] once the
  // array has its copy. A result of -1 simply runs the loop zero times.
  char* names[kWebCamMaxDevices] = {};
  const int count = m_webcam.EnumDevices(names);
  for (int i = 0; i < count; ++i) {
    m_arrDevices.Add(names[i]);
    delete[] names[i];
  }

  m_lstCameras.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  m_lstCameras.SetHeaderGradient(100, 100, 100, 0);
  CString name, description;
  name.LoadString(102);
  description.LoadString(226);
  m_lstCameras.InsertColumn(0, "No.", LVCFMT_LEFT, 40);
  m_lstCameras.InsertColumn(1, name, LVCFMT_LEFT, 200);
  m_lstCameras.InsertColumn(2, description, LVCFMT_LEFT, 200);
  FillCameraRows();
  m_hPreviewWnd = ::GetDlgItem(m_hWnd, IDC_WEBCAP_VIDEO);
  return TRUE;
}

void CSelWebCapDlg::FillCameraRows() {
  if (m_arrDevices.IsEmpty()) return;
  m_lstCameras.DeleteAllItems();
  for (INT_PTR i = 0; i < m_arrDevices.GetSize(); ++i) {
    CString number;
    number.Format("%d", static_cast<int>(i) + 1);
    const int row = m_lstCameras.InsertItem(static_cast<int>(i), number);
    CStringArray pieces;
    // The text reads name, tab, description, two tabs, path; the first two pieces fill columns 1
    // and 2.
    CStringManager::SplitString(m_arrDevices[i], "\t", &pieces, 0, "");
    if (pieces.GetSize() > 0) m_lstCameras.SetItemText(row, 1, pieces[0]);
    if (pieces.GetSize() > 1) m_lstCameras.SetItemText(row, 2, pieces[1]);
  }
}

void CSelWebCapDlg::OnClickCameraList(NMHDR*, LRESULT* pResult) {
  if (pResult) *pResult = 0;
  const int row = m_lstCameras.GetNextItem(-1, LVNI_SELECTED);
  // Without a selected row the current preview is left as it is.
  if (row < 0) return;
  if (m_webcam.m_bRunning) m_webcam.StopPreview();
  m_nDevice = row;
  m_webcam.StartPreview(row, kPreviewFps, m_hPreviewWnd);  // a camera that fails shows nothing
  // Has to follow StartPreview, which has just refilled these arrays for the clicked camera. A
  // size already in the box is not added twice.
  for (INT_PTR i = 0; i < g_webcamWidths.GetSize(); ++i) {
    CString size;
    size.Format("%d * %d", g_webcamWidths[i], g_webcamHeights[i]);
    if (m_cbResolution.FindStringExact(-1, size) < 0) m_cbResolution.AddString(size);
  }
  m_strNumber.Format("%d", row + 1);
  m_cbResolution.SetCurSel(0);
  m_nQuality = 1;
  UpdateData(FALSE);
}

void CSelWebCapDlg::OnPreview() {
  // Brings the size and quality now in the controls into the members used below.
  UpdateData(TRUE);
  if (m_webcam.m_bRunning) m_webcam.StopPreview();
  CStringArray pieces;
  CStringManager::SplitString(m_strResolution, "*", &pieces, 0, "");
  CString width = pieces.GetSize() > 0 ? pieces[0] : CString();
  CString height = pieces.GetSize() > 1 ? pieces[1] : CString();
  width.Trim();
  height.Trim();
  // Only stores the values; the StartPreview after it passes them to the device, so the order
  // matters. An empty size box gives width 0, which is ignored, and the earlier size stays.
  m_webcam.SetFormatParams(atoi(width), atoi(height), m_nQuality);
  m_webcam.StartPreview(m_nDevice, kPreviewFps, m_hPreviewWnd);
  // After a successful start the V4L2 device finds itself already streaming to this window and
  // returns at once.
  m_webcam.Run();
}

void CSelWebCapDlg::OnOK() {
  UpdateData(TRUE);
  const int row = m_lstCameras.GetNextItem(-1, LVNI_SELECTED);
  // Asks for a camera and keeps the dialog open, since the base OnOK that ends it is not reached.
  if (row < 0) {
    AfxMessageBox("请选择摄像头。");
    return;
  }
  m_nSelectedItem = row;
  CDialog::OnOK();
}

void InstallWebCapPicker() {
  // The choice is not tested for null here because RunWebCapPicker turns a null away first.
  SetWebCapPicker([](WebCapChoice* choice) {
    // Lives only for this call: its capture member closes the camera on destruction, which frees
    // the device for the recorder.
    CSelWebCapDlg dlg(nullptr);
    // The recording dialog passes its settings only once a size has been chosen.
    if (!choice->strResolution.IsEmpty()) {
      dlg.m_nDevice = choice->nDevice;
      dlg.m_strResolution = choice->strResolution;
      dlg.m_nQuality = choice->nQuality;
    }
    // Any result but IDOK leaves the caller's choice unchanged.
    if (dlg.DoModal() != IDOK) return IDCANCEL;
    choice->nDevice = dlg.m_nDevice;
    choice->strResolution = dlg.m_strResolution;
    choice->nQuality = dlg.m_nQuality;
    return IDOK;
  });
}
