// The drop-down grid of profile pictures that the profile page opens below its label row. The
// grid picker of the clip panels serves here through an adapter made by the factory; until the
// program installs one, the page has no picker and a click on its label row opens nothing.
#pragma once

#include "Montaro/Common/EditorMessages.h"
#include "platform/base/base.h"
#include "platform/mfc/CWnd.h"

class COutputProfilePicker {
 public:
  virtual ~COutputProfilePicker() = default;
  // Creates the pop-up hidden, as a child of `parent`, with the profile names as its labels
  // (`labels` holds one element, the name array) and their pictures; 4 columns, 3 rows, cells
  // 40 x 60 to begin with, the labels in blue.
  virtual BOOL Create(CWnd* parent, CPtrArray* labels, CPtrArray* pictures) = 0;
  // Shows it with `itemCount` items (labels under the pictures) at the screen rectangle, top-most
  // and holding the mouse capture; a chosen cell sends UM_GRID_ITEM_SELECTED to `notify`.
  virtual void Open(int itemCount, HWND notify, const CRect& screenRect) = 0;
  // Hides and disables it.
  virtual void Close() = 0;
  // The cell chosen last; -1 when none.
  virtual int GetSelected() const = 0;
};

// Makes the picker of a profile page (owned by the page); null when the program has none.
using ProfilePickerFactory = COutputProfilePicker* (*)();
void SetProfilePickerFactory(ProfilePickerFactory factory);
COutputProfilePicker* CreateProfilePicker();
