// What the panels use of the editor's application object: the object itself (reached through
// AfxGetApp, null when the running application is not the editor) and its shared hover tip; and
// the small helpers the panels share: string-table texts, file-dialog filter lists and the hover
// tracking of their header buttons.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"

CQorEditorApp* PanelApp();
// The program folder of the running editor ("" without one).
CString PanelAppFolder();
// Shows the shared hover tip with the text at the screen point for the time given, above the
// top-level window of `about`, the window whose item it tells of.
void ShowPanelTip(CWnd* about, const CString& text, int x, int y, UINT ms = 2000);
void HidePanelTip();

// A text of the current string table.
CString PanelString(UINT id);
// A file dialog's filter list from pairs of description and pattern: each ended by a zero, the
// list by one more.
std::string PanelFilter(std::initializer_list<const char*> pairs);

// One header button of a panel under hover tracking, with the tip shown when the pointer enters it.
struct PanelHoverButton {
  CRect rect;
  CString tip;
};
// A mouse move over the panel: shows the tip of a button the pointer entered (below the button),
// repaints each button whose hover state changed, and starts the hover timer (80 ms) while the
// pointer is over a button; *last becomes the new point.
void PanelHoverMove(CWnd* panel, const std::vector<PanelHoverButton>& buttons, CPoint* last, CPoint point, int* timerId,
                    UINT timerEvent);
// A tick of the hover timer: *last becomes the cursor's position, each button whose hover state
// changed is repainted, and the timer stops once the cursor is over none.
void PanelHoverTick(CWnd* panel, const std::vector<CRect>& buttons, CPoint* last, int* timerId);
