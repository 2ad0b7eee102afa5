// The editor's application object of the shell and panel-dialog tests: each test points its
// program folder at a temporary folder of its own; message boxes are answered with Ok at once and
// their first lines kept for the test to read.
#pragma once

#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"

class ShellTestApp : public CQorEditorApp {
 public:
  std::vector<std::string> prompts;

 protected:
  int RunTipBox(const TipBoxContent& box) override {
    prompts.push_back(box.lines.GetSize() ? std::string(box.lines[0]) : std::string());
    return IDOK;
  }
};

extern ShellTestApp theTestApp;
