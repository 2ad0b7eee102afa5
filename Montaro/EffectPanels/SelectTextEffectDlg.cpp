/*
 * Fills the client area with the application's gradient, and draws nothing when there is no
 * application object.
 */
#include "Montaro/EffectPanels/SelectTextEffectDlg.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/App/QorEditor.h"

BEGIN_MESSAGE_MAP(CSelectTextEffectDlg, CDialog)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSelectTextEffectDlg::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (CQorEditorApp* app = EditorApp()) app->FillGradientRect(&dc, &client);
}
