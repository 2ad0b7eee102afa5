// What the panels use of the editor's application object: the object itself (reached through
// AfxGetApp, null when the running application is not the editor) and its shared hover tip.
#pragma once

#include "Montaro/App/QorEditor.h"

CQorEditorApp* PanelApp();
// The program folder of the running editor ("" without one).
CString PanelAppFolder();
// Shows the shared hover tip with the text at the screen point for the time given.
void ShowPanelTip(const CString& text, int x, int y, UINT ms = 2000);
void HidePanelTip();
