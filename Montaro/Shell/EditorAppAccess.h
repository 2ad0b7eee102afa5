// The editor's application object as the shell's windows reach it: the running CWinApp, which in
// the program is theApp.
#pragma once

#include "Montaro/App/QorEditor.h"

inline CQorEditorApp& EditorApp() { return *static_cast<CQorEditorApp*>(AfxGetApp()); }
