// The editor program: its application object and the entry point that runs it.
#include <fcntl.h>
#include <unistd.h>

#include "Montaro/App/EditorProgram.h"
#include "Montaro/App/QorEditor.h"
#include "platform/user/EndSignals.h"

CQorEditorApp theApp;

int main(int argc, char** argv) {
  // A windowed program reads no terminal: the MP3 player's keyboard control and anything else
  // that would look at standard input see an empty one.
  const int empty = open("/dev/null", O_RDONLY);
  if (empty >= 0) {
    dup2(empty, STDIN_FILENO);
    if (empty != STDIN_FILENO) close(empty);
  }
  PrepareEditorProgram(&theApp);
  // A desktop session that ends, or Ctrl+C in a terminal, ends the program as its own exit does.
  user::EndLoopsOnSignals();
  return AfxWinMain(argc, argv);
}
