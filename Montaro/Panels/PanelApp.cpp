#include "Montaro/Panels/PanelApp.h"

CQorEditorApp* PanelApp() { return dynamic_cast<CQorEditorApp*>(AfxGetApp()); }

CString PanelAppFolder() {
  CQorEditorApp* app = PanelApp();
  return app ? app->m_strAppPath : CString();
}

void ShowPanelTip(const CString& text, int x, int y, UINT ms) {
  CQorEditorApp* app = PanelApp();
  if (!app || !app->m_dlgHelpTip.GetSafeHwnd()) return;
  app->m_dlgHelpTip.SetTipText(text);
  app->m_dlgHelpTip.ShowTipAt(x, y, ms);
}

void HidePanelTip() {
  CQorEditorApp* app = PanelApp();
  if (app && app->m_dlgHelpTip.GetSafeHwnd()) app->m_dlgHelpTip.HideTip();
}
