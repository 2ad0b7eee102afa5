// The application object of the skin tests: a CWinApp that holds the skin, as the editor's
// application object does, and counts the help pages it is asked to open.
#pragma once

#include "Montaro/Skin/AppSkin.h"
#include "platform/mfc/CWinApp.h"

class SkinTestApp : public CWinApp, public CQorSkin {
 public:
  SkinTestApp() : CWinApp("SkinTest") { m_strProductTitle = "Corvalt Video Editor"; }
  void OpenHelpPage(CWnd*) override { ++helpPages; }
  int helpPages = 0;
};

extern SkinTestApp theApp;
