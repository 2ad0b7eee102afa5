/*
 * Edits an effect through fields that the caller fills before DoModal and that reach the entry
 * only on Ok. OnInitDialog reads the type lines, and LayoutTypePage then builds the zoom page for
 * type 0 and fits the dialog's height to it, as it does again after a change of type. OnOK
 * validates, releases a parameter block that can't be kept and lets ApplyToEntry write the rest.
 * The start type decides whether the entry's old block still fits the chosen type.
 */
#include "Montaro/EffectPanels/SfxPropertyDlg.h"

#include <cstdlib>
#include <cstring>

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/App/QorEditor.h"
#include "ReUse/FileDataManager.h"
#include "ReUse/HulTimeline/QorProjManager.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CSpecialEffectPropertyDlg, CDialog)
ON_CBN_SELENDOK(IDC_EFFECT_TYPE, OnSelEndOkType)
END_MESSAGE_MAP()

CSpecialEffectPropertyDlg::CSpecialEffectPropertyDlg(CWnd* pParent) : CDialog(IDD_SPECIAL_EFFECT_PROPERTY, pParent) {
  if (CQorEditorApp* app = EditorApp()) m_strProgramFolder = app->m_strAppPath;
}

// The type page belongs to this dialog. Types without a page leave the pointer null, which delete
// accepts.
CSpecialEffectPropertyDlg::~CSpecialEffectPropertyDlg() { delete m_pTypePage; }

void CSpecialEffectPropertyDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EFFECT_DURATION_SLIDER, m_sliderDuration);
  DDX_Control(pDX, IDC_EFFECT_TYPE, m_comboType);
  DDX_Text(pDX, IDC_EFFECT_NAME, m_strName);
  DDX_Text(pDX, IDC_EFFECT_WIDTH, m_nWidth);
  // Each range check must directly follow the exchange of its own field, so that the focus returns
  // to that field on failure. A failure ends the whole exchange, and the fields below keep their
  // old values.
  DDV_MinMaxInt(pDX, m_nWidth, 1, 10000);
  DDX_Text(pDX, IDC_EFFECT_HEIGHT, m_nHeight);
  DDV_MinMaxInt(pDX, m_nHeight, 1, 10000);
  DDX_Text(pDX, IDC_EFFECT_X, m_nX);
  DDV_MinMaxInt(pDX, m_nX, 0, 10000);
  DDX_Text(pDX, IDC_EFFECT_Y, m_nY);
  DDV_MinMaxInt(pDX, m_nY, 0, 10000);
  DDX_Check(pDX, IDC_EFFECT_KEEP_ASPECT, m_bKeepAspect);
  DDX_CBIndex(pDX, IDC_EFFECT_TYPE, m_nTypeIndex);
  DDX_Text(pDX, IDC_EFFECT_DURATION, m_strDuration);
}

BOOL CSpecialEffectPropertyDlg::OnInitDialog() {
  // The combo must hold the types before the type index is exchanged into it.
  m_arrTypeLines.RemoveAll();
  CFileDataManager::ReadTextFileLines(&m_arrTypeLines, m_strProgramFolder + "/SPET.dat", "\r\n");
  // The separator after the last line leaves no type of its own.
  while (m_arrTypeLines.GetSize() > 0 && m_arrTypeLines[m_arrTypeLines.GetSize() - 1].IsEmpty())
    m_arrTypeLines.RemoveAt(m_arrTypeLines.GetSize() - 1);
  // Kept aside because the first exchange, in the base call, meets a combo that is still empty;
  // the selection is made from this value once the lines are in.
  const int startType = m_nTypeIndex;
  CDialog::OnInitDialog();
  // A line holds 36 characters of effect name, which ApplyToEntry stores, then one separator, then
  // the text shown here.
  for (INT_PTR i = 0; i < m_arrTypeLines.GetSize(); ++i) m_comboType.AddString(m_arrTypeLines[i].Mid(37));
  // A type that is not a line of the file selects nothing, so Ok keeps the entry's own type.
  m_nTypeIndex = startType;
  m_comboType.SetCurSel((startType >= 0 && startType < m_comboType.GetCount()) ? startType : -1);
  LayoutTypePage();
  m_nStartTypeIndex = startType;
  return TRUE;
}

// Replaces the page below the fixed fields, then resizes the dialog and moves its buttons to suit.
// A type other than 0 gets a page area of no height.
void CSpecialEffectPropertyDlg::LayoutTypePage() {
  CRect page;
  GetClientRect(&page);
  page.top += 240;
  if (m_pTypePage) {
    if (m_pTypePage->GetSafeHwnd()) {
      m_pTypePage->EndDialog(IDCANCEL);
      m_pTypePage->DestroyWindow();
    }
    delete m_pTypePage;
    m_pTypePage = nullptr;
  }
  page.bottom = page.top;
  if (m_nTypeIndex == 0) {
    m_pTypePage = new CZoomNPan_PropertyDlg;
    // The stored block is read only if the entry came as a zoom entry and has all 8 bytes, as
    // another type's bytes would mean something else. Otherwise the page keeps its own defaults.
    if (m_pEntry && m_nStartTypeIndex == m_nTypeIndex && m_pEntry->paramSize() >= kZoomParamSize) {
      int rate = 0;
      float tilt = 0;
      std::memcpy(&rate, m_pEntry->params.data(), 4);
      std::memcpy(&tilt, m_pEntry->params.data() + 4, 4);
      m_pTypePage->m_strRate.Format("%d", rate);
      m_pTypePage->m_strTilt.Format("%.1f", static_cast<double>(tilt));
    }
    m_pTypePage->Create(IDD_ZOOMNPAN_PROPERTY, this);
    m_pTypePage->ShowWindow(SW_SHOW);
    CRect r;
    m_pTypePage->GetWindowRect(&r);
    page.bottom = page.top + r.Height();
    m_pTypePage->MoveWindow(page);
  }
  // The dialog's client area ends 40 pixels below the page; Ok and Cancel 10 above that.
  CRect client, window;
  GetClientRect(&client);
  GetWindowRect(&window);
  const int newBottom = page.bottom + 40;
  // Adding the change in client height to the outer rectangle spares any sum over caption and
  // borders: a client bottom of 300 and a new one of 380 make the window 80 pixels taller.
  window.bottom += newBottom - client.bottom;
  MoveWindow(window);
  for (int id : {IDOK, IDCANCEL}) {
    HWND h = ::GetDlgItem(m_hWnd, id);
    if (!h) continue;
    CRect r;
    ::GetWindowRect(h, &r);
    ScreenToClient(&r);
    ::MoveWindow(h, r.left, newBottom - 10 - r.Height(), r.Width(), r.Height(), TRUE);
  }
}

void CSpecialEffectPropertyDlg::OnSelEndOkType() {
  const int before = m_nTypeIndex;
  UpdateData(TRUE);
  // The page is rebuilt only for a real change, so choosing the same type again keeps a rate and
  // tilt already typed.
  if (m_nTypeIndex != before) LayoutTypePage();
}

void CSpecialEffectPropertyDlg::OnOK() {
  // Out-of-range frame values keep the dialog open with the framework's message.
  if (!UpdateData(TRUE)) return;
  if (m_nTypeIndex < 0) m_nTypeIndex = m_nStartTypeIndex;
  // A zoom entry always gets a new block and a changed type can't use the old one; an unchanged
  // type other than 0 keeps its parameters. Freeing takes the start type, because that is the type
  // the block was made for, and must come before the bytes are cleared.
  if (m_pEntry && (m_nTypeIndex == 0 || m_nTypeIndex != m_nStartTypeIndex)) {
    CQorProjManager::FreeEffectParams(m_nStartTypeIndex, &m_pEntry->params);
    m_pEntry->params.clear();
  }
  ApplyToEntry();
  CDialog::OnOK();
}

void CSpecialEffectPropertyDlg::ApplyToEntry() {
  if (!m_pEntry) {
    m_ownEntry = std::make_unique<EffectEntry>();
    m_pEntry = m_ownEntry.get();
  }
  CString name = m_strName;
  name.Trim();
  m_pEntry->displayName = name.IsEmpty() ? std::string() : name.str();
  m_pEntry->area[0] = m_nX;
  m_pEntry->area[1] = m_nY;
  // The frame is stored as edges, not as a size: x 50 and width 100 give a right edge of 150.
  m_pEntry->area[2] = m_nX + m_nWidth;
  m_pEntry->area[3] = m_nY + m_nHeight;
  m_pEntry->effectId = m_nTypeIndex;
  if (m_nTypeIndex >= 0 && m_nTypeIndex < m_arrTypeLines.GetSize())
    m_pEntry->SetName(m_arrTypeLines[m_nTypeIndex].Left(36).GetString());
  // Seconds become milliseconds, so "2.5" is stored as 2500; text that is not a number gives 0.
  m_pEntry->duration = static_cast<int64_t>(std::atof(m_strDuration.GetString()) * 1000.0);
  if (m_nTypeIndex == 0) {
    // The page is a dialog of its own, so this dialog's exchange does not fetch its fields.
    // Without a page, rate and tilt are written as 0.
    if (m_pTypePage && m_pTypePage->GetSafeHwnd()) m_pTypePage->UpdateData(TRUE);
    const int rate = m_pTypePage ? std::atoi(m_pTypePage->m_strRate.GetString()) : 0;
    const float tilt = m_pTypePage ? static_cast<float>(std::atof(m_pTypePage->m_strTilt.GetString())) : 0.0f;
    m_pEntry->params.assign(kZoomParamSize, 0);
    std::memcpy(m_pEntry->params.data(), &rate, 4);
    std::memcpy(m_pEntry->params.data() + 4, &tilt, 4);
  }
}
