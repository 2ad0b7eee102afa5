/*
 * Supplies the behaviour common to the annotation panels: small list and string helpers, the hover
 * and press logic of the menu button, and the table of replaceable pickers. The button holds only
 * its rectangle, last mouse point and timer id; drawing, tips and menus are delegated to the
 * application object, and are skipped when there is none. Panels call a picker through Pickers()
 * and change their data only when it returns TRUE.
 */
#include "Montaro/Annotation/AnnotationShared.h"

#include <cstring>

#include "Montaro/App/QorEditor.h"
#include "ReUse/FileManager.h"
#include "platform/mfc/CColorDialog.h"
#include "platform/user/CommDlg.h"

// Must stay a char array: copying it as an ordinary C string would stop at the first embedded zero
// and lose the pattern.
const char kBitmapFilter[] = "Bmp(*.Bmp)\0*.Bmp\0\0";

CQorEditorApp* EditorApp() { return dynamic_cast<CQorEditorApp*>(AfxGetApp()); }

CString LoadStringText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

int FirstSelectedRow(const CListCtrl& list) {
  if (!list.GetSafeHwnd()) return -1;
  POSITION pos = list.GetFirstSelectedItemPosition();
  return pos ? list.GetNextSelectedItem(pos) : -1;
}

void ShowSelectItemMessage() { AfxMessageBox(107); }

// ---- Menu button ----

void CPanelMenuButton::Paint(CWnd* panel, CDC* dc) {
  CQorEditorApp* app = EditorApp();
  if (!app || !panel || !dc) return;
  app->FillPanelBackground(panel, dc);
  // The cursor is read afresh instead of using m_lastPoint, because a repaint can come without any
  // mouse move.
  CPoint cursor;
  ::GetCursorPos(&cursor);
  panel->ScreenToClient(&cursor);
  if (m_rect.PtInRect(cursor))
    app->DrawMenuButtonHot(dc, m_rect);
  else
    app->DrawMenuButton(dc, m_rect);
}

void CPanelMenuButton::OnMouseMove(CWnd* panel, CPoint point) {
  const BOOL inside = m_rect.PtInRect(point);
  // Only a crossing of the edge matters. m_lastPoint starts at (-1, -1), outside the button, so a
  // first move to (10, 10) counts as entering; a further move to (12, 10) returns early without a
  // repaint or a new tip.
  const BOOL wasInside = m_rect.PtInRect(m_lastPoint);
  m_lastPoint = point;
  if (inside == wasInside) return;
  panel->InvalidateRect(&m_rect, TRUE);
  if (!inside) return;
  // Once the cursor is outside the panel no more mouse moves arrive, so a timer follows the hover.
  // The id -1 means no timer is running, which keeps a second entry from starting another.
  if (m_nTimerId == static_cast<UINT>(-1)) m_nTimerId = static_cast<UINT>(panel->SetTimer(kHoverTimer, 80, nullptr));
  if (CQorEditorApp* app = EditorApp(); app && app->m_dlgHelpTip.GetSafeHwnd()) {
    CPoint corner(m_rect.left, m_rect.bottom + 1);
    panel->ClientToScreen(&corner);
    app->m_dlgHelpTip.SetTipText(LoadStringText(m_nTipId));
    app->m_dlgHelpTip.ShowTipAt(corner.x, corner.y, 2000, panel);
  }
}

BOOL CPanelMenuButton::OnTimer(CWnd* panel, UINT_PTR id) {
  if (id != kHoverTimer) return FALSE;
  // The last point and timer id go by address, so the tracking can update the state that
  // OnMouseMove compares against.
  if (CQorEditorApp* app = EditorApp()) app->TrackMenuButtonHover(panel, m_rect, &m_lastPoint, &m_nTimerId);
  return TRUE;
}

BOOL CPanelMenuButton::OnLButtonDown(CWnd* panel, CPoint point) {
  if (!m_rect.PtInRect(point)) return FALSE;
  CQorEditorApp* app = EditorApp();
  // The press was on the button, so it counts as handled even when there is no menu to open.
  if (!app) return TRUE;
  if (app->m_dlgHelpTip.GetSafeHwnd()) app->m_dlgHelpTip.HideTip();
  CPoint corner(m_bMenuAtRight ? m_rect.right : m_rect.left, m_rect.bottom);
  panel->ClientToScreen(&corner);
  app->TrackSkinPopupMenu(corner.x, corner.y, m_nMenuId, panel);
  return TRUE;
}

// ---- Pickers ----

namespace {

BOOL SystemFont(CWnd* owner, LOGFONT* font) {
  if (!font) return FALSE;
  // The dialog works on a copy, so cancelling leaves the caller's font untouched.
  LOGFONT chosen = *font;
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
  cf.lpLogFont = &chosen;
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontA(&cf)) return FALSE;
  *font = chosen;
  return TRUE;
}

BOOL SystemColour(CWnd* owner, COLORREF* colour) {
  if (!colour) return FALSE;
  CColorDialog dialog(*colour, CC_RGBINIT | CC_FULLOPEN, owner);
  if (dialog.DoModal() != IDOK) return FALSE;
  *colour = dialog.GetColor();
  return TRUE;
}

BOOL OpenFile(CWnd* owner, const char* filter, CString* path) {
  if (!path) return FALSE;
  char file[MAX_PATH] = {};
  if (!CFileManager::ChooseOpenFile(owner ? owner->GetSafeHwnd() : nullptr, filter, file, MAX_PATH, FALSE))
    return FALSE;
  *path = file;
  return TRUE;
}

BOOL SaveFile(CWnd* owner, const char* filter, CString* path) {
  if (!path) return FALSE;
  char file[MAX_PATH] = {};
  if (!CFileManager::ChooseSaveFile(owner ? owner->GetSafeHwnd() : nullptr, filter, file, MAX_PATH)) return FALSE;
  *path = file;
  return TRUE;
}

AnnotationPickers DefaultPickers() {
  AnnotationPickers p;
  p.chooseFont = SystemFont;
  p.chooseColor = SystemColour;
  p.chooseOpenFile = OpenFile;
  p.chooseSaveFile = SaveFile;
  // Callers invoke these without testing them, and calling an empty std::function throws, so each
  // slot needs a function even when it only declines.
  p.chooseGradient = [](CWnd*, COLORREF*, COLORREF*, int*) { return FALSE; };
  p.chooseTransparency = [](CWnd*, int*) { return FALSE; };
  p.chooseDuration = [](CWnd*, double*) { return FALSE; };
  p.createFontPage = [](CWnd*, CaptionRecord*) { return std::unique_ptr<CWnd>(); };
  p.createGridPage = [](CWnd*, CStringArray*, CPtrArray*, std::function<void(int)>) { return std::unique_ptr<CWnd>(); };
  return p;
}

}  // namespace

AnnotationPickers& Pickers() {
  // Built on first use and shared by all callers, so assigning a member through the returned
  // reference replaces that picker for every panel.
  static AnnotationPickers pickers = DefaultPickers();
  return pickers;
}

void ResetPickers() { Pickers() = DefaultPickers(); }
