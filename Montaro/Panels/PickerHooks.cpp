#include "Montaro/Panels/PickerHooks.h"

#include "Montaro/Annotation/AnnotationShared.h"
#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/EffectPanels/SelectEffectDlg.h"
#include "Montaro/Output/SelWebCapDlg.h"
#include "Montaro/Panels/DurationDlg.h"
#include "Montaro/Panels/SearchParamDlg.h"
#include "Montaro/Panels/SelectDirectionDlg.h"

void InstallPickerHooks() {
  InstallWebCapPicker();
  EffectPickers().chooseAnchor = &ChooseDirection;
  // The annotation pages ask for durations through the duration box.
  Pickers().chooseDuration = [](CWnd* owner, double* seconds) -> BOOL {
    CDurationDlg box(owner);
    box.m_fDuration = static_cast<float>(*seconds);
    if (box.DoModal() != IDOK) return FALSE;
    *seconds = box.m_fDuration;
    return TRUE;
  };
  // The effect gallery's search button asks for a name through the search box.
  EffectGallerySearchPrompt() = [](CWnd* parent, CString* text) -> BOOL {
    CSearchParamDlg box(parent);
    if (box.DoModal() != IDOK) return FALSE;
    *text = box.m_strName;
    return TRUE;
  };
}
