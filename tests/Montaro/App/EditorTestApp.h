// The editor's application object in a test: its program folder is a temporary folder, the main
// window is a step that records what start-up has prepared by then, and tip boxes are answered
// from a script and kept for the test to read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Montaro/App/QorEditor.h"

class EditorTestApp : public CQorEditorApp {
 public:
  explicit EditorTestApp(std::string folder) : m_folder(std::move(folder)) {}

  std::function<void()> onMainWindow;  // runs where the main window would
  int mainWindows = 0;
  std::vector<TipBoxContent*> tipBoxes;  // owned here
  int tipAnswer = IDOK;

  ~EditorTestApp() override {
    for (TipBoxContent* box : tipBoxes) delete box;
  }

  using CQorEditorApp::LoadSkinImages;

 protected:
  CString GetProgramFolder() override { return CString(m_folder.c_str()); }
  void RunMainWindow() override {
    ++mainWindows;
    if (onMainWindow) onMainWindow();
  }
  int RunTipBox(const TipBoxContent& box) override {
    auto* copy = new TipBoxContent;
    copy->lines.Copy(box.lines);
    copy->kinds.Copy(box.kinds);
    copy->keepWidth = box.keepWidth;
    copy->boxWidth = box.boxWidth;
    copy->twoButtons = box.twoButtons;
    copy->ok = box.ok;
    copy->cancel = box.cancel;
    tipBoxes.push_back(copy);
    return tipAnswer;
  }

 private:
  std::string m_folder;
};
