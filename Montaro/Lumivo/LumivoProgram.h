// What the player program sets up before its application object starts: player mode, the file
// named by its first argument and the main window it runs. The program's entry and the end-to-end
// tests, which run the player as the program does, share it.
#pragma once

class CQorEditorApp;

void PrepareLumivoProgram(CQorEditorApp* app, int argc, char** argv);
