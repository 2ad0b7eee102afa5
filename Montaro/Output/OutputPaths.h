// The folder and settings files of the program folder as the output dialogs use them: the program
// folder, "/globalconfig.dat" and "/prodconfig.dat". They follow the running program's folder unless
// the application (or a test) names another program folder. (Their work files go to the running
// program's work folder, CWorkFolder::Current.)
#pragma once

#include "platform/base/base.h"

namespace output_paths {

// Names the program folder (no trailing separator); an empty text goes back to the running
// program's folder.
void SetProgramFolder(const CString& folder);
CString ProgramFolder();
CString GlobalConfigPath();  // ProgramFolder() + "/globalconfig.dat"
CString ProdConfigPath();    // ProgramFolder() + "/prodconfig.dat"

}  // namespace output_paths
