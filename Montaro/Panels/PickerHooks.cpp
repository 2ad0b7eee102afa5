#include "Montaro/Panels/PickerHooks.h"

#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/EffectPanels/SelectEffectDlg.h"
#include "Montaro/Output/SelWebCapDlg.h"
#include "Montaro/Panels/SearchParamDlg.h"
#include "Montaro/Panels/SelectDirectionDlg.h"

void InstallPickerHooks() {
  InstallWebCapPicker();
  EffectPickers().chooseAnchor = &ChooseDirection;
  // The effect gallery's search button asks for a name through the search box.
  EffectGallerySearchPrompt() = [](CWnd* parent, CString* text) -> BOOL {
    CSearchParamDlg box(parent);
    if (box.DoModal() != IDOK) return FALSE;
    *text = box.m_strName;
    return TRUE;
  };
}
