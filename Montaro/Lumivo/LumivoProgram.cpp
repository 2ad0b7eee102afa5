/*
 * Sets the player mode, start file and main-window function that the application object holds
 * before AfxWinMain runs.
 */
#include "Montaro/Lumivo/LumivoProgram.h"

#include "Montaro/App/QorEditor.h"
#include "Montaro/Shell/QorEditorDlg.h"

void PrepareLumivoProgram(CQorEditorApp* app, int argc, char** argv) {
  app->m_bPlayerMode = TRUE;
  app->m_strCmdLineFile = CQorEditorApp::CommandLineFile(argc, argv);
  app->m_pfnRunMainWindow = &RunQorEditorDlg;
}
