/*
 * Runs the two dialogs modally on values passed by pointer and writes them back only after Ok.
 * InstallClipConfigPickers stores both functions in the shared hooks, so callers of the hooks need
 * not know the dialog classes.
 */
#include "Montaro/ClipConfig/ClipConfigPickers.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/ClipConfig/GradientConfigDlg.h"
#include "Montaro/ClipConfig/TransparencyDlg.h"

BOOL ChooseGradientWithDialog(CWnd* owner, COLORREF* first, COLORREF* second, int* type) {
  if (!first || !second || !type) return FALSE;
  CGradientConfigDlg dlg(owner);
  // Two zeros count as "no colours yet" and keep the dialog's own stops; a pair such as 0 and
  // 0x0000FF is taken over whole.
  if (*first != 0 || *second != 0) {
    dlg.m_arrStops[0].color = *first;
    dlg.m_arrStops[1].color = *second;
  }
  if (dlg.DoModal() != IDOK) return FALSE;
  *first = dlg.m_arrStops[0].color;
  *second = dlg.m_arrStops[1].color;
  *type = dlg.m_nGradientType;
  return TRUE;
}

BOOL ChooseTransparencyWithDialog(CWnd* owner, int* transparency) {
  if (!transparency) return FALSE;
  CTransparencyDlg dlg(owner);
  dlg.m_nTransparency = *transparency;
  if (dlg.DoModal() != IDOK) return FALSE;
  *transparency = dlg.m_nTransparency;
  return TRUE;
}

void InstallClipConfigPickers() {
  Pickers().chooseGradient = ChooseGradientWithDialog;
  Pickers().chooseTransparency = ChooseTransparencyWithDialog;
}
