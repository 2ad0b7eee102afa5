// Puts the pickers of this folder where the editor's windows look for them: the camera picker of
// the camera recording dialog, the anchor picker of the effect-parameter column, the search box
// of the effect gallery and the annotation pages' duration box.
#pragma once

void InstallPickerHooks();
