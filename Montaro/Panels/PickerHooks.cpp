#include "Montaro/Panels/PickerHooks.h"

#include "Montaro/EffectPanels/ImageEffectConfigDlg.h"
#include "Montaro/Output/SelWebCapDlg.h"
#include "Montaro/Panels/SelectDirectionDlg.h"

void InstallPickerHooks() {
  InstallWebCapPicker();
  EffectPickers().chooseAnchor = &ChooseDirection;
}
