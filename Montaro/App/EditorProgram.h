// What the editor program sets up before its application object starts: the main window it runs
// and the seams through which the editor's windows reach the dialogs of its other folders (the
// clip settings' pickers, the small pickers and the camera picker, and the voice recorder). The
// program's entry and the end-to-end tests, which run the editor as the program does, share it.
#pragma once

class CQorEditorApp;

void PrepareEditorProgram(CQorEditorApp* app);
