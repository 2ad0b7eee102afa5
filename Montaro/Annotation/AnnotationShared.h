// What the annotation panels share: the private messages they send and receive, the application
// object they draw and show tips through, the menu button at a panel's top-left corner, and the
// pickers they open that other windows of the editor provide (each a replaceable function, so a
// picker that is not part of the program yet leaves the value unchanged).
#pragma once

#include <functional>
#include <memory>

#include "platform/base/base.h"
#include "platform/mfc/CHeaderCtrl.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CWnd.h"

class CQorEditorApp;
struct CaptionRecord;

// Messages of the annotation panels and of the frame-item editor over the preview.
#include "Montaro/Common/EditorMessages.h"

// The editor's application object; null when the running application is another kind.
CQorEditorApp* EditorApp();

// A text of the current resource module's string table.
CString LoadStringText(UINT id);

// The first selected row of a list, -1 when none.
int FirstSelectedRow(const CListCtrl& list);
// Shows "Please select an item." (string 107).
void ShowSelectItemMessage();

// The 24 x 24 menu button at the top-left corner of a task panel: drawn hot while the cursor is
// over it, a hover tip while the cursor stays, and the panel's popup menu on a press.
class CPanelMenuButton {
 public:
  CPanelMenuButton(UINT tipStringId, UINT menuId, BOOL menuAtRight)
      : m_nTipId(tipStringId), m_nMenuId(menuId), m_bMenuAtRight(menuAtRight) {}

  CRect m_rect{0, 0, 24, 24};
  CPoint m_lastPoint{-1, -1};
  UINT m_nTimerId = static_cast<UINT>(-1);

  // The button at the client's top-left corner.
  void Place(const CRect& client) { m_rect = CRect(client.left, client.top, client.left + 24, client.top + 24); }
  // The panel background, then the button (hot while the cursor is inside).
  void Paint(CWnd* panel, CDC* dc);
  void OnMouseMove(CWnd* panel, CPoint point);
  // Timer 200: the hover tracking of the application object. TRUE when the timer was the button's.
  BOOL OnTimer(CWnd* panel, UINT_PTR id);
  // A press on the button opens the panel's menu; TRUE when the press was on the button.
  BOOL OnLButtonDown(CWnd* panel, CPoint point);

  static constexpr UINT kHoverTimer = 200;

 private:
  UINT m_nTipId;
  UINT m_nMenuId;
  BOOL m_bMenuAtRight;
};

// The pickers the annotation panels open. Each returns TRUE when the user accepted a value.
struct AnnotationPickers {
  // The system font dialog (screen fonts with effects) starting from *font.
  std::function<BOOL(CWnd* owner, LOGFONT* font)> chooseFont;
  // The system colour dialog starting from *colour.
  std::function<BOOL(CWnd* owner, COLORREF* colour)> chooseColor;
  // The open-file dialog with a filter of description and pattern pairs ended by two zero bytes.
  std::function<BOOL(CWnd* owner, const char* filter, CString* path)> chooseOpenFile;
  // The save-file dialog; the chosen filter's extension is appended to a new name.
  std::function<BOOL(CWnd* owner, const char* filter, CString* path)> chooseSaveFile;
  // The gradient dialog: its two stops' colours (set when either is non-zero) and its type.
  std::function<BOOL(CWnd* owner, COLORREF* first, COLORREF* second, int* type)> chooseGradient;
  // The transparency dialog, 0 to 100.
  std::function<BOOL(CWnd* owner, int* transparency)> chooseTransparency;
  // The duration box, in seconds.
  std::function<BOOL(CWnd* owner, double* seconds)> chooseDuration;
  // The font page of the caption text-effect editor: a child of parent whose items edit the
  // caption's font, alignment, colours and transparency in place. Null while there is none.
  std::function<std::unique_ptr<CWnd>(CWnd* parent, CaptionRecord* caption)> createFontPage;
  // A grid page of labelled pictures (3 x 3) as a child of parent; a double click on item i calls
  // chosen(i). Null while there is none.
  std::function<std::unique_ptr<CWnd>(CWnd* parent, CStringArray* labels, CPtrArray* pictures,
                                      std::function<void(int)> chosen)>
      createGridPage;
};
// The pickers in use: the system dialogs for font, colour and files; the gradient, transparency
// and duration pickers answer "cancelled" until the program installs them.
AnnotationPickers& Pickers();
// Puts the default pickers back.
void ResetPickers();

// The filter of the picture choices: "Bmp(*.Bmp)".
extern const char kBitmapFilter[];
