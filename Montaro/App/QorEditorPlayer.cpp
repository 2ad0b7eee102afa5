// The player program's start-up: the same folders, settings paths, GDI+ and shared pictures as the
// editor's, without the language choice, the splash and the progress window; the main window then
// runs in player mode with the file named on the command line.
#include "Montaro/App/EngineServices.h"
#include "Montaro/App/QorEditor.h"
#include "platform/mm/ObjBase.h"

CString CQorEditorApp::CommandLineFile(int argc, char** argv) {
  if (argc < 2 || !argv || !argv[1]) return CString();
  CString file = argv[1];
  file.Trim();
  return file;
}

BOOL CQorEditorApp::InitPlayerInstance() {
  AfxEnableControlContainer();
  Enable3dControls();
  CoInitialize(nullptr);

  m_strAppPath = GetProgramFolder();
  MakeWorkFolder();
  m_strGlobalConfigPath = m_strAppPath + "/globalconfig.dat";
  m_strProdConfigPath = m_strAppPath + "/prodconfig.dat";

  Gdiplus::GdiplusStartup(&g_gdiplusToken, &g_gdiplusStartupInput, nullptr);
  // The project player draws its frames through the engine's renderers, as in the editor.
  InstallEngineServices();
  m_strProductTitle.LoadString(IDS_PRODUCT_TITLE);
  LoadSkinImages();

  RunMainWindow();
  return FALSE;
}
