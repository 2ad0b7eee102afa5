// Puts the gradient and transparency dialogs of the clip settings into the annotation pages'
// picker hooks (Pickers() of AnnotationShared.h). The program calls it once at start-up.
#pragma once

#include "platform/base/base.h"

class CWnd;

// The gradient dialog: the stops start from *first and *second when either is not 0; on Ok both
// colours and *type are written back. FALSE (nothing written) on Cancel.
BOOL ChooseGradientWithDialog(CWnd* owner, COLORREF* first, COLORREF* second, int* type);
// The transparency dialog starting from *transparency; written back on Ok only.
BOOL ChooseTransparencyWithDialog(CWnd* owner, int* transparency);
// Installs both into the annotation pickers.
void InstallClipConfigPickers();
