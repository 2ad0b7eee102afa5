// The editor's application object for the panel tests: its program folder is a temporary folder,
// it runs no main window, and, unless a test asks for the real tip box, message boxes are answered
// from a script and kept for the test to read.
#pragma once

#include <string>
#include <vector>

#include "EditorTestApp.h"
#include "platform/user/TestDriver.h"
#include "tests/support/UserTestSupport.h"

class PanelTestApp : public EditorTestApp {
 public:
  explicit PanelTestApp(std::string folder) : EditorTestApp(std::move(folder)) {}
  bool realTipBox = false;  // show message boxes in the real tip box

  // The first line of every message box shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> v;
    for (TipBoxContent* box : tipBoxes)
      v.emplace_back(box->lines.GetSize() ? static_cast<const char*>(box->lines[0]) : "");
    return v;
  }

 protected:
  int RunTipBox(const TipBoxContent& box) override {
    if (realTipBox) return CQorEditorApp::RunTipBox(box);
    return EditorTestApp::RunTipBox(box);
  }
};

// A pixel of a window's client area as a COLORREF; 0xFFFFFFFF outside it.
using usertest::ClientPixel;

// Where the tests put the pictures of the panels.
std::string PanelPngPath(const std::string& name);
