// The editor's application object of the shell tests; each test points its program folder at a
// temporary folder of its own.
#include "Montaro/App/QorEditor.h"

CQorEditorApp theApp;
