// The application object of the shell and panel-dialog tests.
#include "ShellTestApp.h"

ShellTestApp theTestApp;
