// Dialogs that the layer builds in memory (the common dialogs): a template in dialog units with
// the layer's dialog font, and the text of a control as a std::string. Internal to the module.
#pragma once

#include <algorithm>
#include <string>

#include "platform/res/ResourceTypes.h"
#include "platform/user/WinUser.h"

namespace user {

// A template under construction, in dialog units.
struct TemplateBuilder {
  res::DialogTemplate t;
  TemplateBuilder(const std::string& caption, short cx, short cy) {
    t.hasFont = true;
    t.font.face = "MS Sans Serif";
    t.font.pointSize = 8;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
  }
  void Add(const char* cls, int id, const std::string& text, DWORD style, short x, short y, short cx, short cy) {
    res::DialogItem it;
    it.className = cls;
    it.id = id;
    it.text = text;
    it.style = WS_CHILD | WS_VISIBLE | style;
    it.x = x;
    it.y = y;
    it.cx = cx;
    it.cy = cy;
    t.items.push_back(it);
  }
};

inline std::string WindowTextOf(HWND h) {
  int n = GetWindowTextLength(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowText(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, n)));
  return s;
}

}  // namespace user
