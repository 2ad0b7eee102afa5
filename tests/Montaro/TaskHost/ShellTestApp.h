// The editor's application object of the shell and panel-dialog tests: each test points its
// program folder at a temporary folder of its own; message boxes are answered at once (with Ok
// unless a test sets another answer) and their first lines kept for the test to read.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"

class ShellTestApp : public CQorEditorApp {
 public:
  std::vector<std::string> prompts;
  std::atomic<int> answer{IDOK};  // IDOK or IDCANCEL (Yes or No of a question)

 protected:
  int RunTipBox(const TipBoxContent& box) override {
    prompts.push_back(box.lines.GetSize() ? std::string(box.lines[0]) : std::string());
    return answer.load();
  }
};

extern ShellTestApp theTestApp;
