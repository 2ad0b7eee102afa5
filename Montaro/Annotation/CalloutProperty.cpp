/*
 * Moves a callout's settings between plain members and the controls of a modal dialog. The texts
 * and the check box travel through the data exchange, while the durations and the text colour are
 * set and fetched by hand, because the exchange only attaches their controls. OnInitDialog limits
 * the durations and starts the sliders, whose messages then keep the members and the shown seconds
 * in step. OnOK checks the name and collects the final values. Both sliders share three bitmap
 * strips that the dialog owns.
 */
#include "Montaro/Annotation/CalloutProperty.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "ReUse/SystemInfo.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CWinApp.h"

BEGIN_MESSAGE_MAP(CCalloutProperty, CBaseSkinDlg)
ON_BN_CLICKED(IDC_CALLOUT_HOT_PROPERTIES, OnHotProperties)
ON_BN_CLICKED(IDC_CALLOUT_FONT, OnFont)
ON_BN_CLICKED(IDC_CALLOUT_IMAGE_BROWSE, OnBrowseImage)
ON_MESSAGE(UM_SLIDER_POS_CHANGED, OnSliderPosChanged)
END_MESSAGE_MAP()

CCalloutProperty::CCalloutProperty(CWnd* pParent) : CBaseSkinDlg(IDD_CALLOUT_PROPERTY, pParent) {
  // The font starts as the stock system font.
  ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof m_font, &m_font);
}

CCalloutProperty::~CCalloutProperty() { DeleteStrips(); }

void CCalloutProperty::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CALLOUT_TEXT_COLOR, m_btnTextColor);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDC_CALLOUT_SHOW_SLIDER, m_sliderShow);
  DDX_Control(pDX, IDC_CALLOUT_FADE_SLIDER, m_sliderFade);
  DDX_Text(pDX, IDC_CALLOUT_WIDTH, m_strWidth);
  DDX_Text(pDX, IDC_CALLOUT_HEIGHT, m_strHeight);
  DDX_Text(pDX, IDC_CALLOUT_X, m_strX);
  DDX_Text(pDX, IDC_CALLOUT_Y, m_strY);
  DDX_Text(pDX, IDC_CALLOUT_NAME, m_strName);
  DDX_Check(pDX, IDC_CALLOUT_FLASH_HOT, m_bFlashHot);
  DDX_Text(pDX, IDC_CALLOUT_SHOW_TEXT, m_strShowText);
  DDX_Text(pDX, IDC_CALLOUT_FADE_TEXT, m_strFadeText);
  DDX_Text(pDX, IDC_CALLOUT_TEXT, m_strText);
  DDX_Text(pDX, IDC_CALLOUT_IMAGE, m_strImage);
}

BOOL CCalloutProperty::OnInitDialog() {
  CBaseSkinDlg::OnInitDialog();
  // The strips last as long as the dialog object, so the null checks let a second DoModal reuse
  // them instead of leaking the first set.
  if (!m_pThumb) m_pThumb = new CBitItem(131, 6, 12, 0);
  if (!m_pChannel1) m_pChannel1 = new CBitItem(132, 0, 0, 0);
  if (!m_pChannel2) m_pChannel2 = new CBitItem(133, 0, 0, 0);
  struct {
    CBitSlider* slider;
    int id;
    int* value;
    CString* text;
  } sliders[] = {{&m_sliderShow, IDC_CALLOUT_SHOW_SLIDER, &m_nShowDuration, &m_strShowText},
                 {&m_sliderFade, IDC_CALLOUT_FADE_SLIDER, &m_nFadeOut, &m_strFadeText}};
  for (auto& s : sliders) {
    s.slider->SetCursor(CSystemInfo::LoadHandCursor());
    s.slider->SetThumbItem(m_pThumb);
    s.slider->SetChannelItems(m_pChannel1, m_pChannel2);
    // OnSliderPosChanged gets this id back in wParam and tells the two sliders apart by it.
    s.slider->SetNotifyId(s.id);
    s.slider->SetThumbOffset(3);
    s.slider->SetRange(1, 10);
    s.slider->SetLineSize(0);
    // The slider keeps its value within its range: a stored 0 opens at 1.
    if (*s.value < 1) *s.value = 1;
    // A stored 15 opens at 10, and the text formatted below shows the limited number.
    if (*s.value > 10) *s.value = 10;
    s.slider->SetPosNotify(*s.value);
    s.text->Format("%d s", *s.value);
    UpdateData(FALSE);
  }
  m_btnTextColor.SetColor(m_clrText);
  return TRUE;
}

LRESULT CCalloutProperty::OnSliderPosChanged(WPARAM wParam, LPARAM lParam) {
  const int id = static_cast<int>(wParam);
  if (id != IDC_CALLOUT_SHOW_SLIDER && id != IDC_CALLOUT_FADE_SLIDER) return 1;
  // The edits are read first; otherwise the UpdateData(FALSE) below would overwrite what the user
  // has typed with the older member values.
  UpdateData(TRUE);
  const int value = static_cast<int>(lParam);
  if (id == IDC_CALLOUT_SHOW_SLIDER) {
    m_nShowDuration = value;
    m_strShowText.Format("%d s", value);
  } else {
    m_nFadeOut = value;
    m_strFadeText.Format("%d s", value);
  }
  UpdateData(FALSE);
  // GetWindowRect gives screen coordinates, so they are converted before that part of the dialog,
  // background included, is marked for repainting.
  if (CWnd* text = GetDlgItem(id == IDC_CALLOUT_SHOW_SLIDER ? IDC_CALLOUT_SHOW_TEXT : IDC_CALLOUT_FADE_TEXT)) {
    CRect r;
    text->GetWindowRect(&r);
    ScreenToClient(&r);
    InvalidateRect(&r, TRUE);
  }
  return 1;
}

// The result is not needed here: the choices stay in m_dlgHotspot for the caller to read.
void CCalloutProperty::OnHotProperties() { m_dlgHotspot.DoModal(); }

void CCalloutProperty::OnFont() {
  // The picker works on a copy, so a cancelled choice leaves m_font as it was.
  LOGFONT font = m_font;
  if (Pickers().chooseFont(this, &font)) m_font = font;
}

void CCalloutProperty::OnBrowseImage() {
  CString path;
  if (!Pickers().chooseOpenFile(this, kBitmapFilter, &path)) return;
  UpdateData(TRUE);
  m_strImage = path;
  UpdateData(FALSE);
}

void CCalloutProperty::OnOK() {
  UpdateData(TRUE);
  m_strName.Trim();
  if (m_strName.IsEmpty()) {
    // Returning without CDialog::OnOK keeps the dialog open for another try.
    AfxMessageBox(130);
    return;
  }
  m_strImage.Trim();
  // The edits get the trimmed texts first, so that the dialog's own OK takes them back trimmed.
  UpdateData(FALSE);
  // The position comes straight from the slider; without a slider window the member keeps its
  // value.
  m_nShowDuration = m_sliderShow.GetSafeHwnd() ? m_sliderShow.GetPos() : m_nShowDuration;
  m_nFadeOut = m_sliderFade.GetSafeHwnd() ? m_sliderFade.GetPos() : m_nFadeOut;
  m_clrText = m_btnTextColor.GetColor();
  CDialog::OnOK();
}

void CCalloutProperty::OnCancel() { CDialog::OnCancel(); }

void CCalloutProperty::DeleteStrips() {
  // The sliders only borrow the strips, so they are released with the dialog object, after the
  // sliders' windows are gone.
  delete m_pThumb;
  delete m_pChannel1;
  delete m_pChannel2;
  // Cleared pointers make a repeated call harmless, since deleting null does nothing.
  m_pThumb = m_pChannel1 = m_pChannel2 = nullptr;
}
