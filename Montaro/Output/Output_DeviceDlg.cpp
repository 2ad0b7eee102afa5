/*
 * Lets the user choose an output profile and turns it into a set of encoder texts. Painting loads
 * the catalogue when it has no names yet and draws the chosen name; a click on that row opens the
 * picker, and the selection message stores the picked index in the catalogue and refills the
 * encoder lists. GetEncoderChoice then reads back what those lists show. Name and folder live both
 * in members and in edit controls, and UpdateData copies them across, so a handler must bring one
 * side up to date before it overwrites the other.
 */
#include "Montaro/Output/Output_DeviceDlg.h"

#include "Montaro/Output/OutputPaths.h"
#include "Montaro/Skin/AppSkin.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "platform/base/Time.h"
#include "platform/mfc/CDC.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(COutput_DeviceDlg, CBaseSkinDlg)
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(IDC_DEVICE_BROWSE, OnBrowseFolder)
ON_MESSAGE(UM_GRID_ITEM_SELECTED, OnGridItemSelected)
ON_CBN_SELENDOK(IDC_DEVICE_UNUSED_COMBO, OnUnusedComboSelEnd)
END_MESSAGE_MAP()

namespace {
// The grey of the label and folder rows: light grey 211 less 10 in each component.
constexpr COLORREF kRowGrey = RGB(201, 201, 201);
}  // namespace

COutput_DeviceDlg::COutput_DeviceDlg(CWnd* pParent) : CBaseSkinDlg(IDD_OUTPUT_DEVICE, pParent) {
  m_bNoCaption = TRUE;
  // The proposed name is the current time down to the second, so pages built in different seconds
  // propose different names.
  m_strFileName = CTime::GetCurrentTime().Format("%Y%m%d_%H%M%S");
  m_strFolder = output_paths::ProgramFolder() + "/Output";
  if (!CFileManager::FileExists(m_strFolder)) ::CreateDirectory(m_strFolder, nullptr);
}

COutput_DeviceDlg::~COutput_DeviceDlg() = default;

void COutput_DeviceDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  // The index i is shared with the lists in FillEncoderLists and the kBox constants in
  // GetEncoderChoice; changing the order in one place alone would put texts into the wrong
  // setting.
  for (int i = 0; i < kEncoderBoxCount; ++i) DDX_Control(pDX, static_cast<int>(kEncoderBoxIds[i]), m_boxes[i]);
  DDX_Text(pDX, IDC_DEVICE_NAME, m_strFileName);
  DDX_Text(pDX, IDC_DEVICE_FOLDER, m_strFolder);
}

BOOL COutput_DeviceDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  m_pPicker.reset(CreateProfilePicker());
  if (m_pPicker)
    m_pPicker->Create(this, m_catalogue.GetLabelLists(), const_cast<CPtrArray*>(&m_catalogue.GetPictures()));
  // The label row: the label's height, from the name edit's left edge to its right edge, so the
  // label ("Format:", "Device:") stays readable to its left.
  CRect label, name;
  GetDlgItem(IDC_DEVICE_LABEL)->GetWindowRect(&label);
  GetDlgItem(IDC_DEVICE_NAME)->GetWindowRect(&name);
  ScreenToClient(&label);
  ScreenToClient(&name);
  // The row is kept in client coordinates because painting and hit testing use them. With a label
  // from x 10 to 60 and a name edit from 80 to 280, it spans 80 to 280 at the label's height.
  m_rcLabelRow = CRect(name.left, label.top, std::max(label.right, name.right), label.bottom);
  return TRUE;
}

void COutput_DeviceDlg::FillCombo(CString list, CComboBox* box, CString separator) {
  if (!box) return;
  box->ResetContent();
  CStringArray items;
  SplitComboItems(list, &items, separator);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) box->AddString(items[i]);
}

void COutput_DeviceDlg::FillEncoderLists() {
  EncoderLists lists;
  ::FillEncoderLists(m_catalogue.GetChosenProfile(), &lists);
  for (int i = 0; i < kEncoderBoxCount; ++i) {
    const EncoderBox& box = lists.boxes[i];
    CComboBox& combo = m_boxes[i];
    if (!combo.m_hWnd) continue;
    // A list that the profile does not fill keeps its earlier items and selection, while the
    // enabled state below is applied either way.
    if (box.filled) {
      combo.ResetContent();
      for (INT_PTR k = 0; k < box.items.GetSize(); ++k) combo.AddString(box.items[k]);
      combo.SetCurSel(box.selected);
    }
    combo.EnableWindow(box.enabled ? TRUE : FALSE);
  }
}

EncoderChoice COutput_DeviceDlg::GetEncoderChoice() const {
  CString text[kEncoderBoxCount];
  for (int i = 0; i < kEncoderBoxCount; ++i) {
    const CComboBox& combo = m_boxes[i];
    if (!combo.m_hWnd) continue;
    // GetCurSel is negative when nothing is selected. The text then stays empty, as it does for a
    // box without a window, so callers must accept empty fields.
    const int sel = combo.GetCurSel();
    if (sel >= 0) combo.GetLBText(sel, text[i]);
  }
  EncoderChoice choice;
  choice.videoEncoder = text[kBoxVideoEncoder];
  choice.frameRate = text[kBoxFrameRate];
  choice.resolution = text[kBoxResolution];
  choice.videoBitrate = text[kBoxVideoBitrate];
  choice.audioEncoder = text[kBoxAudioEncoder];
  choice.sampleRate = text[kBoxSampleRate];
  choice.channels = text[kBoxChannels];
  choice.audioBitrate = text[kBoxAudioBitrate];
  return choice;
}

void COutput_DeviceDlg::SetKindLabel(CString text) {
  if (m_hWnd) SetDlgItemText(IDC_DEVICE_LABEL, text);
}

void COutput_DeviceDlg::DrawGreyRow(CDC* pDC, const CRect& row, const CString& text, BOOL marker) {
  pDC->FillSolidRect(&row, kRowGrey);
  CRect textRect = row;
  textRect.left += 2;
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(SkinApp().m_clrStaticText);
  pDC->DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (!marker) return;
  Gdiplus::Graphics graphics(pDC->GetSafeHdc());
  Gdiplus::SolidBrush brush(Gdiplus::Color(255, 128, 128, 128));
  // Centres the 10 pixel mark vertically and keeps the same gap on its right: a row 20 high gives
  // an inset of 5, so the mark starts 15 left of the row's right edge.
  const int inset = (row.Height() - 10) / 2;
  Gdiplus::Rect mark(row.right - 10 - inset, row.top + inset, 10, 10);
  CGdiplusDrawing::FillShape(&graphics, &brush, Gdiplus::FillModeAlternate, &mark, 7);
}

void COutput_DeviceDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  if (m_catalogue.GetNames().IsEmpty()) LoadProfiles();
  const CStringArray& names = m_catalogue.GetNames();
  const int chosen = m_catalogue.GetChosenIndex();
  CString name;
  // An index outside the list leaves the name empty, and the row is still drawn and can be
  // clicked.
  if (chosen >= 0 && chosen < names.GetSize()) name = names[chosen];
  DrawGreyRow(&dc, m_rcLabelRow, name, TRUE);
  if (!m_strFolder.IsEmpty()) {
    CRect folder;
    GetDlgItem(IDC_DEVICE_FOLDER)->GetWindowRect(&folder);
    ScreenToClient(&folder);
    DrawGreyRow(&dc, folder, m_strFolder, FALSE);
  }
}

void COutput_DeviceDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_rcLabelRow.PtInRect(point) && m_pPicker) {
    // The popup starts one pixel below the row, is 200 high and reaches 100 further right: a row
    // from 80 to 280 with its bottom at 40 gives (80, 41, 380, 241). The picker gets a copy in
    // screen coordinates.
    m_rcPopup = CRect(m_rcLabelRow.left, m_rcLabelRow.bottom + 1, m_rcLabelRow.right + 100, m_rcLabelRow.bottom + 201);
    CRect screen = m_rcPopup;
    ClientToScreen(&screen);
    m_pPicker->Open(static_cast<int>(m_catalogue.GetNames().GetSize()), m_hWnd, screen);
  }
  CBaseSkinDlg::OnLButtonDown(nFlags, point);
}

LRESULT COutput_DeviceDlg::OnGridItemSelected(WPARAM, LPARAM) {
  if (m_pPicker) {
    m_pPicker->Close();
    // The index must reach the catalogue before FillEncoderLists runs, since that reads the chosen
    // profile; in the other order the lists would show the previous one.
    m_catalogue.SetChosenIndex(m_pPicker->GetSelected());
  }
  ::ReleaseCapture();
  InvalidateRect(&m_rcLabelRow);
  FillEncoderLists();
  return 1;
}

void COutput_DeviceDlg::OnBrowseFolder() {
  char path[MAX_PATH] = {};
  // A false result leaves the page before a member or field has changed.
  if (!CFileManager::BrowseForFolder(m_hWnd, "Select Folder", path, FALSE)) return;
  m_strFolder = path;
  // The fields are written from the members below: the name typed so far is kept, not put back to
  // the one the page started with.
  GetDlgItemText(IDC_DEVICE_NAME, m_strFileName);
  UpdateData(FALSE);
  CRect folder;
  GetDlgItem(IDC_DEVICE_FOLDER)->GetWindowRect(&folder);
  ScreenToClient(&folder);
  InvalidateRect(&folder);
}
