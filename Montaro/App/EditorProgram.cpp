/*
 * Gives the application object its main window function and installs the hooks, so it must run
 * before the windows open.
 */
#include "Montaro/App/EditorProgram.h"

#include "Montaro/App/EditorSeams.h"
#include "Montaro/App/QorEditor.h"
#include "Montaro/PanelDialogs/AudioCapHooks.h"
#include "Montaro/Panels/PickerHooks.h"
#include "Montaro/Shell/QorEditorDlg.h"

void PrepareEditorProgram(CQorEditorApp* app) {
  app->m_pfnRunMainWindow = &RunQorEditorDlg;
  InstallEditorSeams();
  InstallPickerHooks();
  InstallAudioCapHooks();
}
