/*
 * Moves the values of one title clip between the public members and the controls. Name, text,
 * picture path, alignment and geometry travel through DoDataExchange, while the two colours are
 * copied by hand in OnInitDialog and OnOK. The font has no control: OnFont edits m_logFont
 * directly.
 */
#include "Montaro/Panels/TitleClip_Edit.h"

#include "ReUse/FileManager.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CFontDialog.h"

BEGIN_MESSAGE_MAP(CTitleClip_Edit, CDialog)
ON_BN_CLICKED(IDC_TITLECLIP_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_TITLECLIP_BACKCOLOR, OnBackColor)
ON_BN_CLICKED(IDC_TITLECLIP_TEXTCOLOR, OnTextColor)
ON_BN_CLICKED(IDC_TITLECLIP_FONT, OnFont)
END_MESSAGE_MAP()

CTitleClip_Edit::CTitleClip_Edit(CWnd* pParent) : CDialog(IDD_TITLECLIP_EDIT, pParent) {}

void CTitleClip_Edit::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TITLECLIP_TEXTCOLOR, m_btnTextColor);
  DDX_Control(pDX, IDC_TITLECLIP_BACKCOLOR, m_btnBackColor);
  DDX_Text(pDX, IDC_TITLECLIP_NAME, m_strName);
  DDX_Text(pDX, IDC_TITLECLIP_TEXT, m_strText);
  DDX_Text(pDX, IDC_TITLECLIP_BACKIMAGE, m_strBackImage);
  DDX_CBIndex(pDX, IDC_TITLECLIP_ALIGN, m_nTextAlign);
  DDX_Text(pDX, IDC_TITLECLIP_HEIGHT, m_nHeight);
  DDX_Text(pDX, IDC_TITLECLIP_WIDTH, m_nWidth);
  DDX_Text(pDX, IDC_TITLECLIP_X, m_nX);
  DDX_Text(pDX, IDC_TITLECLIP_Y, m_nY);
}

BOOL CTitleClip_Edit::OnInitDialog() {
  CDialog::OnInitDialog();
  // The colour buttons start with the clip's colours, so that Ok keeps them unless changed.
  m_btnTextColor.SetColor(m_clrText);
  m_btnBackColor.SetColor(m_clrBack);
  return TRUE;
}

void CTitleClip_Edit::OnBrowse() {
  // The filter is a list of label and pattern pairs, each ended by a zero; the literal's own
  // closing zero supplies the second one that ends the list.
  static const char kFilter[] = "Bmp(*.Bmp)\0*.bmp\0";
  char file[MAX_PATH] = {};
  if (!CFileManager::ChooseOpenFile(m_hWnd, kFilter, file, MAX_PATH, FALSE)) return;
  m_strBackImage = file;
  UpdateData(FALSE);
}

void CTitleClip_Edit::OnFont() {
  CFontDialog dlg(&m_logFont, CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
  if (dlg.DoModal() != IDOK) return;
  // Reached only after OK, so a cancelled choice keeps the previous font.
  dlg.GetCurrentFont(&m_logFont);
}

void CTitleClip_Edit::OnOK() {
  UpdateData(TRUE);
  // DoDataExchange does not carry the colours, so they are read here while the picker windows
  // still exist.
  m_clrText = m_btnTextColor.GetColor();
  m_clrBack = m_btnBackColor.GetColor();
  CDialog::OnOK();
}
