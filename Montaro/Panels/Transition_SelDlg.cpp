/*
 * Runs a modal picker in which a still picture and a timed animation share one preview rectangle.
 * OnInitDialog loads the two pictures, fills the list and lays out the preview and buttons. A
 * click on a row swaps m_pCurrentImage, which OnPaint draws; a double click or the preview button
 * starts an animation that OnTimer steps on a separately held DC. StopAnimation gives up the timer
 * and that DC, and it runs before a restart, at the natural end and on every way of closing. OnOK
 * leaves the chosen row in m_nSelected.
 */
#include "Montaro/Panels/Transition_SelDlg.h"

#include "ReUse/AppData.h"
#include "ReUse/Control/ControlHelper/ControlHelper.h"
#include "ReUse/FileManager.h"
#include "ReUse/GdiplusDrawing.h"
#include "ReUse/SystemInfo.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(CTransition_SelDlg, CBaseSkinDlg)
ON_WM_PAINT()
ON_WM_SIZE()
ON_NOTIFY(NM_CLICK, IDC_TRANSITION_TYPES, OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_TRANSITION_TYPES, OnListDblClk)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_TRANSITION_PREVIEW, OnPreview)
ON_WM_CTLCOLOR()
ON_MESSAGE(UM_SLIDER_POS_CHANGED, OnSliderPosChanged)
END_MESSAGE_MAP()

CTransition_SelDlg::CTransition_SelDlg(CWnd* pParent) : CBaseSkinDlg(IDD_TRANSITION_SEL, pParent) {}

// Both pictures are deleted unconditionally, so a caller that keeps them must set the two pointers
// to null first. The animation is stopped before anything it may use is released.
CTransition_SelDlg::~CTransition_SelDlg() {
  StopAnimation();
  delete m_pThumbItem;
  delete m_pChannelItem1;
  delete m_pChannelItem2;
  // Pictures the caller did not take (a cancelled dialog) go with it.
  delete m_pFromImage;
  delete m_pCurrentImage;
}

void CTransition_SelDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TRANSITION_PREVIEW, m_btnPreview);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_TRANSITION_DURATION, m_sliderDuration);
  DDX_Control(pDX, IDC_TRANSITION_TYPES, m_listTypes);
  DDX_Text(pDX, IDC_TRANSITION_DURATION_TEXT, m_strDurationText);
  DDX_Slider(pDX, IDC_TRANSITION_DURATION, m_nDuration);
  DDX_Check(pDX, IDC_TRANSITION_ALL_DURATION, m_bApplyDurationToAll);
  DDX_Check(pDX, IDC_TRANSITION_ALL_TYPE, m_bApplyTypeToAll);
}

CString CTransition_SelDlg::DurationText(int seconds) {
  CString text;
  // Only the seconds vary and the rest is literal: 10 gives "00:00:10.12".
  text.Format("00:00:%02d.12", seconds);
  return text;
}

BOOL CTransition_SelDlg::OnInitDialog() {
  m_strTitle.LoadString(IDS_TRANSITION_TYPES);
  CBaseSkinDlg::OnInitDialog();
  CRect list;
  m_listTypes.GetWindowRect(&list);
  // The rectangle is needed in client coordinates, because the preview area is derived from it
  // below.
  ScreenToClient(&list);
  m_listTypes.InitSkinScrollBars();
  m_listTypes.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  CString name;
  name.LoadString(102);
  m_listTypes.InsertColumn(0, name, LVCFMT_LEFT, list.Width() - 30);
  m_listTypes.SetRedraw(TRUE);

  m_pThumbItem = new CBitItem(131, 6, 12, 0);
  m_pChannelItem1 = new CBitItem(132, 0, 0, 0);
  m_pChannelItem2 = new CBitItem(133, 0, 0, 0);
  m_sliderDuration.SetCursor(CSystemInfo::LoadHandCursor());
  m_sliderDuration.SetThumbItem(m_pThumbItem);
  m_sliderDuration.SetChannelItems(m_pChannelItem1, m_pChannelItem2);
  m_sliderDuration.SetThumbOffset(3);
  m_sliderDuration.SetRange(0, 10);
  m_sliderDuration.SetLineSize(0);
  m_sliderDuration.SetPosNotify(m_nDuration);

  m_strDurationText = DurationText(m_nDuration);
  UpdateData(FALSE);
  m_pFromImage = LoadAppDataImage(m_strAppFolder + "/Datas/Transitions/TransFrom.dat");
  m_pCurrentImage = LoadAppDataImage(m_strAppFolder + "/Datas/Transitions/TransTo.dat");
  FillTypeList();

  CRect client;
  GetClientRect(&client);
  // The preview fills the space right of the list. With list.right 200 and client.right 500 it
  // runs from 230 to 485, and it reaches 12 pixels lower than the list.
  m_rcPreview = CRect(list.right + 2 * 15, list.top, client.right - 15, list.bottom + 12);
  InvalidateRect(&m_rcPreview, TRUE);
  CRect ok;
  m_btnOk.GetWindowRect(&ok);
  const int W = ok.Width(), H = ok.Height();
  const int bottom = client.bottom - m_nButtonGap / 2;
  // Centres the two buttons and the gap between them as one block. For a client width of 500, a
  // gap of 20 and W = 80, Ok starts at (500 - 20 - 160) / 2 = 160 and Cancel at 260, which leaves
  // 160 free on either side.
  const int okLeft = (client.Width() - m_nButtonGap - 2 * W) / 2;
  m_btnOk.MoveWindow(okLeft, bottom - H, W, H, TRUE);
  m_btnCancel.MoveWindow(okLeft + W + m_nButtonGap, bottom - H, W, H, TRUE);

  // The rows must exist before one can be selected, so this follows FillTypeList; -1 leaves the
  // list without a selection.
  if (m_nSelected >= 0) CControlHelper::SelectListItem(m_nSelected, &m_listTypes);
  m_strDurationText = DurationText(m_nDuration);
  UpdateData(FALSE);
  m_sliderDuration.SetPosNotify(m_nDuration);
  return TRUE;
}

// Inserts name i as row i. The row number is what AnimatePreview and m_nSelected work with, so the
// order of m_pNames matters. Without names the list stays empty.
void CTransition_SelDlg::FillTypeList() {
  m_listTypes.DeleteAllItems();
  if (!m_pNames) return;
  for (INT_PTR i = 0; i < m_pNames->GetSize(); ++i) m_listTypes.InsertItem(static_cast<int>(i), m_pNames->GetAt(i));
}

LRESULT CTransition_SelDlg::OnSliderPosChanged(WPARAM, LPARAM) {
  // This reads the new slider position into m_nDuration, but also the old text into
  // m_strDurationText. The text is therefore rebuilt afterwards and written back by the second
  // exchange.
  UpdateData(TRUE);
  m_strDurationText = DurationText(m_nDuration);
  UpdateData(FALSE);
  if (CWnd* text = GetDlgItem(IDC_TRANSITION_DURATION_TEXT)) {
    CRect r;
    text->GetWindowRect(&r);
    ScreenToClient(&r);
    // OnCtlColor gives the static a transparent background, so the dialog has to repaint the area
    // beneath it; otherwise the new digits would be drawn over the old ones.
    InvalidateRect(&r, TRUE);
  }
  return 1;
}

int CTransition_SelDlg::SelectedRow() { return m_listTypes.GetNextItem(-1, LVNI_SELECTED); }

void CTransition_SelDlg::OnListClick(NMHDR*, LRESULT* pResult) {
  const int row = SelectedRow();
  if (row < 0) return;
  // The row's text doubles as the file name of its sample picture. When no such file exists, the
  // picture shown so far stays.
  const CString path = m_strAppFolder + "/Datas/Transitions/" + m_listTypes.GetItemText(row, 0) + ".dat";
  if (CFileManager::FileExists(path)) {
    // A running animation still draws with its own picture, which stays.
    delete m_pCurrentImage;
    m_pCurrentImage = LoadAppDataImage(path);
    InvalidateRect(&m_rcPreview, TRUE);
  }
  *pResult = 0;
}

void CTransition_SelDlg::OnListDblClk(NMHDR*, LRESULT* pResult) {
  const int row = SelectedRow();
  if (row >= 0) AnimatePreview(row);
  *pResult = 0;
}

void CTransition_SelDlg::OnPreview() {
  const int row = SelectedRow();
  if (row < 0) {
    AfxMessageBox(107);
    return;
  }
  AnimatePreview(row);
}

void CTransition_SelDlg::AnimatePreview(int row) {
  if (!m_pFromImage) return;
  // Ends a running animation first, so that its DC is released before m_pAnimDC is overwritten.
  StopAnimation();
  m_pAnimDC = GetDC();
  HDC dc = m_pAnimDC->GetSafeHdc();
  m_imageSpecial.SetTarget(&dc, m_pFromImage, &m_rcPreview);
  // Rows count from 0 but the transition number passed on counts from 1: row 0 plays transition 1.
  m_imageSpecial.SetTransition(2, row + 1, 10);
  // The first step is made at once; the following ones come from OnTimer every 20 ms.
  m_imageSpecial.NextTransitionStep();
  m_nAnimTimer = static_cast<int>(SetTimer(TIMER_TRANSITION_ANIMATION, 20, nullptr));
}

// May be called at any time and repeatedly: -1 and null mark that nothing is running. Once the
// window is gone, as it is in the destructor after a modal run, only the fields are reset.
void CTransition_SelDlg::StopAnimation() {
  if (m_nAnimTimer >= 0 && m_hWnd) KillTimer(static_cast<UINT_PTR>(m_nAnimTimer));
  m_nAnimTimer = -1;
  if (m_pAnimDC && m_hWnd) ReleaseDC(m_pAnimDC);
  m_pAnimDC = nullptr;
}

void CTransition_SelDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != TIMER_TRANSITION_ANIMATION) {
    CBaseSkinDlg::OnTimer(nIDEvent);
    return;
  }
  // The hold ticks are asked for only when no transition step is left. Once both report the end,
  // the repaint puts m_pCurrentImage back in place of the last animation frame.
  if (!m_imageSpecial.NextTransitionStep() && !m_imageSpecial.NextHoldTick()) {
    StopAnimation();
    InvalidateRect(&m_rcPreview, TRUE);
  }
}

void CTransition_SelDlg::OnPaint() {
  CPaintDC dc(this);
  DrawSkin(&dc);
  if (m_pCurrentImage)
    CGdiplusDrawing::DrawImageOnDC(dc.GetSafeHdc(), m_pCurrentImage, m_rcPreview.left, m_rcPreview.top,
                                   m_rcPreview.Width(), m_rcPreview.Height());
}

HBRUSH CTransition_SelDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CBaseSkinDlg::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkMode(TRANSPARENT);
  // The base class's brush is dropped for a hollow one, so the skin drawn by OnPaint shows through
  // the controls. A stock brush need not be deleted.
  return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

void CTransition_SelDlg::OnSize(UINT nType, int cx, int cy) {
  CBaseSkinDlg::OnSize(nType, cx, cy);
  // The list is attached during OnInitDialog, and size messages can come earlier.
  if (m_listTypes.GetSafeHwnd()) m_listTypes.PositionScrollBars(TRUE);
}

void CTransition_SelDlg::OnOK() {
  // The selection must be read before CDialog::OnOK ends the dialog; that call also carries the
  // duration and the two check boxes into their members.
  m_nSelected = SelectedRow();
  StopAnimation();
  CDialog::OnOK();
}

void CTransition_SelDlg::OnCancel() {
  StopAnimation();
  CDialog::OnCancel();
}

void CTransitionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, 6535, m_radioBetweenClips);
  DDX_Control(pDX, 6536, m_radioInClip);
  DDX_Control(pDX, 6537, m_btnDel);
}
