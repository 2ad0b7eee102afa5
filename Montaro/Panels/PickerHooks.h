// Puts the pickers of this folder where the editor's windows look for them: the camera picker of
// the camera recording dialog and the anchor picker of the effect-parameter column.
#pragma once

void InstallPickerHooks();
