/*
 * Puts a marker's name and memo into two text fields through dialog data exchange, which also
 * copies the edited text back into the members when OK is pressed.
 */
#include "Montaro/Annotation/MarkerProperty.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "platform/mfc/CDataExchange.h"

CMarkerProperty::CMarkerProperty(CWnd* pParent) : CBaseSkinDlg(IDD_MARKER_PROPERTY, pParent) {}

void CMarkerProperty::DoDataExchange(CDataExchange* pDX) {
  CBaseSkinDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Text(pDX, IDC_MARKER_NAME, m_strName);
  DDX_Text(pDX, IDC_MARKER_MEMO, m_strMemo);
}

BOOL CMarkerProperty::OnInitDialog() {
  m_strTitle = LoadStringText(157);
  CBaseSkinDlg::OnInitDialog();
  return TRUE;
}
