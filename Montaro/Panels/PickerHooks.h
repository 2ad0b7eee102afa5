// Puts the pickers of this folder where the editor's windows look for them: the camera picker of
// the camera recording dialog, the anchor picker of the effect-parameter column and the search box
// of the effect gallery.
#pragma once

void InstallPickerHooks();
