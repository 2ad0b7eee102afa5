// The media player program: the editor's application object and main window run in player mode,
// with the file named by the first argument.
#include <fcntl.h>
#include <unistd.h>

#include "Montaro/App/QorEditor.h"
#include "Montaro/Lumivo/LumivoProgram.h"
#include "platform/user/EndSignals.h"

CQorEditorApp theApp;

int main(int argc, char** argv) {
  // A windowed program reads no terminal.
  const int empty = open("/dev/null", O_RDONLY);
  if (empty >= 0) {
    dup2(empty, STDIN_FILENO);
    if (empty != STDIN_FILENO) close(empty);
  }
  PrepareLumivoProgram(&theApp, argc, argv);
  // A desktop session that ends, or Ctrl+C in a terminal, ends the program as its own exit does.
  user::EndLoopsOnSignals();
  return AfxWinMain(argc, argv);
}
