// The list view, the header control, the tree view and the tooltip inside the window layer. Internal to the module.
#pragma once

#include <memory>
#include <vector>

#include "platform/user/CommCtrl.h"
#include "platform/user/WindowState.h"

namespace user {

LRESULT CALLBACK HeaderProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ToolTipProc(HWND, UINT, WPARAM, LPARAM);
// Adds the list view, header, tree view and tooltip classes to a new class table.
void RegisterListClasses(std::vector<std::shared_ptr<WndClass>>& classes);

// The header's height for the font it draws with.
int HeaderHeight(HWND header);

}  // namespace user
