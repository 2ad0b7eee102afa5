/*
 * Edits a clip's sound settings in place. OnInitDialog binds sliders to the caller's block and
 * keeps a copy of it; Ok just closes, since the values are already there, and the Cancel button
 * writes the copy back. m_pAudioSettings has to be set before the dialog opens and stay valid
 * until it closes, because the sliders hold pointers into it.
 */
#include "Montaro/ClipConfig/AudioEdit_NewDlg.h"

#include "Montaro/ClipConfig/PageLayout.h"
#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CAudioEdit_NewDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_AUDIOEDIT_CANCEL, OnBnClickedCancel)
ON_BN_CLICKED(IDC_AUDIOEDIT_OK, OnBnClickedOk)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

CAudioEdit_NewDlg::CAudioEdit_NewDlg(CWnd* pParent) : CBaseSkinDlg(IDD_AUDIOEDIT_NEWDLG, pParent) {}

CAudioEdit_NewDlg::~CAudioEdit_NewDlg() = default;

void CAudioEdit_NewDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AUDIOEDIT_OK, m_btnOk);
  DDX_Control(pDX, IDC_AUDIOEDIT_CANCEL, m_btnCancel);
}

EffectParamChildItems CAudioEdit_NewDlg::SliderItems(ClipAudioSettings* settings) {
  EffectParamChildItems items;
  struct Row {
    UINT label;
    int minimum, maximum;
  } rows[4] = {{149, 0, 200}, {150, 50, 200}, {151, 0, 500}, {152, 0, 500}};
  // Row i is tied to values[i], so the order of the rows must follow the block. Without a block
  // the labels and ranges are still filled in, with null value pointers.
  for (int i = 0; i < 4; ++i) {
    EffectParamSlider s;
    s.label.LoadString(rows[i].label);
    s.value = settings ? &settings->values[i] : nullptr;
    s.minimum = rows[i].minimum;
    s.maximum = rows[i].maximum;
    items.sliders.push_back(s);
  }
  return items;
}

BOOL CAudioEdit_NewDlg::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  EffectParamChildItems items = SliderItems(m_pAudioSettings);
  const Gdiplus::Color back = SkinApp().m_clrDialogBack;
  // Repacked because GDI+ and COLORREF order red and blue differently.
  items.backColor = RGB(back.GetR(), back.GetG(), back.GetB());
  items.labelColor = SkinApp().m_clrStaticText;
  items.labelWidth = 80;
  // Without a block there is nothing to edit: no sliders are bound.
  if (m_pAudioSettings) {
    m_dlgParams = MakeEffectParamChild(this, items);
    if (m_dlgParams) m_dlgParams->ShowWindow(SW_SHOW);
    m_saveAudioSettings = *m_pAudioSettings;
  }
  Layout();
  return TRUE;
}

// With a 400 x 300 client and the title ending at 30, the sliders get (10, 31, 390, 259), the
// buttons start at 269 and the bottom band covers 259 to 300.
void CAudioEdit_NewDlg::Layout() {
  CRect client;
  GetClientRect(&client);
  m_rcParams = CRect(client.left + 10, m_rcTitle.bottom + 1, client.right - 10, client.bottom - 41);
  if (m_dlgParams && m_dlgParams->GetSafeHwnd()) m_dlgParams->MoveWindow(&m_rcParams);
  for (int id : {IDC_AUDIOEDIT_CANCEL, IDC_AUDIOEDIT_OK}) MoveControlTop(this, id, m_rcParams.bottom + 10);
  m_rcBottomBand = CRect(client.left, m_rcParams.bottom, client.right, client.bottom);
}

void CAudioEdit_NewDlg::OnSize(UINT nType, int cx, int cy) {
  CBaseSkinDlg::OnSize(nType, cx, cy);
  // A size message can arrive before DoDataExchange has attached the buttons; OnInitDialog lays
  // out once they exist.
  if (m_btnOk.GetSafeHwnd()) Layout();
}

// Left empty so that Enter, which arrives as IDOK, does not close the dialog; the Ok button has
// its own ID.
void CAudioEdit_NewDlg::OnOK() {}

void CAudioEdit_NewDlg::OnCancel() { CBaseSkinDlg::OnCancel(); }

void CAudioEdit_NewDlg::OnBnClickedOk() { EndDialog(IDOK); }

void CAudioEdit_NewDlg::OnBnClickedCancel() {
  if (m_pAudioSettings) *m_pAudioSettings = m_saveAudioSettings;
  EndDialog(IDCANCEL);
}
