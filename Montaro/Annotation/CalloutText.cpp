/*
 * Lets the user edit a text and pick a font, both kept in members that outlive the window. The
 * text moves through the data exchange, the font through the shared font picker.
 */
#include "Montaro/Annotation/CalloutText.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "platform/mfc/CDataExchange.h"

BEGIN_MESSAGE_MAP(CCalloutText, CBaseSkinDlg)
ON_BN_CLICKED(IDC_CALLOUT_TEXT_SELECT_FONT, OnSelectFont)
END_MESSAGE_MAP()

CCalloutText::CCalloutText(CWnd* pParent) : CBaseSkinDlg(IDD_CALLOUT_TEXT, pParent) {}

void CCalloutText::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDC_CALLOUT_TEXT_SELECT_FONT, m_btnSelect);
  DDX_Text(pDX, IDC_CALLOUT_TEXT_FONT_NAME, m_strFontName);
  DDX_Text(pDX, IDC_CALLOUT_TEXT_EDIT, m_strText);
}

BOOL CCalloutText::OnInitDialog() {
  m_strTitle = LoadStringText(160);
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}

void CCalloutText::OnSelectFont() {
  // Only an accepted choice is copied back, so cancelling the picker keeps the previous font.
  LOGFONT font = m_font;
  if (Pickers().chooseFont(this, &font)) m_font = font;
}
