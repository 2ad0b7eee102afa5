/*
 * Moves caption display choices between members and controls. The texts and combo indexes travel
 * through DoDataExchange, while the two colours are copied by hand, into the pickers in
 * OnInitDialog and out of them in OnOK. The font goes from the font dialog straight into m_logFont
 * as soon as that dialog is confirmed.
 */
#include "Montaro/Annotation/CaptionSettingsDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "ReUse/FileManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CFontDialog.h"

BEGIN_MESSAGE_MAP(CCaptionSettingsDlg, CBaseSkinDlg)
ON_BN_CLICKED(IDC_CAPTION_SETTINGS_FONT, OnFont)
ON_BN_CLICKED(IDC_CAPTION_SETTINGS_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_CAPTION_SETTINGS_TEXT_COLOR, OnTextColor)
END_MESSAGE_MAP()

CCaptionSettingsDlg::CCaptionSettingsDlg(CWnd* pParent) : CBaseSkinDlg(IDD_CAPTION_SETTINGS, pParent) {}

void CCaptionSettingsDlg::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CAPTION_SETTINGS_TEXT_COLOR, m_btnTextColor);
  DDX_Control(pDX, IDC_CAPTION_SETTINGS_BACK_COLOR, m_btnBackColor);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_CAPTION_SETTINGS_TYPES, m_strTypes);
  DDX_CBIndex(pDX, IDC_CAPTION_SETTINGS_TRANSPARENCY, m_nTransparency);
  DDX_Text(pDX, IDC_CAPTION_SETTINGS_BACK_IMAGE, m_strBackImage);
  DDX_CBIndex(pDX, IDC_CAPTION_SETTINGS_ALIGN, m_nAlign);
  DDX_CBIndex(pDX, IDC_CAPTION_SETTINGS_POSITION, m_nPosition);
}

BOOL CCaptionSettingsDlg::OnInitDialog() {
  m_strTitle = LoadStringText(162);
  CBaseSkinDlg::OnInitDialog();
  // The pickers are attached to their controls by the data exchange that the base OnInitDialog
  // runs, so the colours follow that call.
  m_btnTextColor.SetColor(m_clrText);
  m_btnBackColor.SetColor(m_clrBack);
  return TRUE;
}

void CCaptionSettingsDlg::OnFont() {
  CFontDialog dlg(m_bUseFont ? &m_logFont : nullptr, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
  if (dlg.DoModal() != IDOK) return;
  dlg.GetCurrentFont(&m_logFont);
}

void CCaptionSettingsDlg::OnBrowse() {
  // The filter is a list of description and pattern pairs split by nulls; the literal's own
  // terminator supplies the second null that ends the list.
  static const char kFilter[] = "Bmp(*.Bmp)\0*.Bmp\0";
  char file[MAX_PATH] = {};
  if (!CFileManager::ChooseOpenFile(m_hWnd, kFilter, file, MAX_PATH, FALSE)) return;
  // Only the path field changes: what else the user set stays in its control.
  m_strBackImage = file;
  SetDlgItemText(IDC_CAPTION_SETTINGS_BACK_IMAGE, m_strBackImage);
}

void CCaptionSettingsDlg::OnOK() {
  m_clrText = m_btnTextColor.GetColor();
  m_clrBack = m_btnBackColor.GetColor();
  CBaseSkinDlg::OnOK();  // takes the fields back and closes
}
