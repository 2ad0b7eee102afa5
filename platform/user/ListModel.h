// The items of a list box or a combo box and the searches on them, and the list window that
// shows them (a ListBox control, or the list of a combo box). Internal to the module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user/Controls.h"

namespace user {

struct ListItem {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
};

struct ListModel {
  std::vector<ListItem> items;
  int cur = -1;  // the selection (single selection) or the caret item (multiple selection)
  int top = 0;   // the first item shown
  int anchor = -1;
  int itemHeight = 0;  // 0: the font's height + 2

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  // Adds an item (in sorted order when `sorted`); its index.
  int Add(const std::string& text, bool sorted);
  // Inserts at `index` (-1: at the end); its index, or -1 for a bad index.
  int Insert(int index, const std::string& text);
  // The number of items left, or -1 for a bad index.
  int Remove(int index);
  void Clear();
  // The first item after `start` (wrapping round, `start` last) whose text begins with `text`
  // (or equals it when `exact`), compared without regard to case; -1 when none. start -1 searches
  // from the first item.
  int Find(int start, const std::string& text, bool exact) const;

  // The answers of the item messages that list boxes and combo boxes share; -1 (LB_ERR, CB_ERR)
  // for a bad index. Item i's text copied with its NUL into `out` (room enough, as the caller
  // asked for the length first); its length.
  LRESULT CopyText(int i, char* out) const;
  LRESULT TextLength(int i) const;
  // TRUE once set.
  LRESULT SetData(int i, ULONG_PTR data);
  LRESULT Data(int i) const;
};

// The window of a list: its model, the control (list box or combo box) whose parent hears of it.
struct ListState : ControlState {
  std::shared_ptr<ListModel> model = std::make_shared<ListModel>();
  HWND combo = nullptr;   // for the list of a combo box
  int hot = -1;           // the item under the mouse in a dropped combo list
  bool tracking = false;  // the left button is down in a list box
  bool focused = false;
  int selAtPress = -1;
  bool seenButtonDown = false;  // a dropped combo list has seen a press since it opened
  bool vscroll = false;         // the list has a vertical scroll bar when its items need one
};

std::shared_ptr<ListState> ListStateOf(HWND list);
int ListItemHeight(HWND list, const ListModel& m, HFONT font);
int ListVisibleRows(HWND list, const ListModel& m, HFONT font);
// Keeps `index` shown; updates the scroll bar.
void ListEnsureVisible(HWND list, ListModel& m, HFONT font, int index);
void ListUpdateScroll(HWND list, ListModel& m, HFONT font);
int ListItemFromPoint(HWND list, const ListModel& m, HFONT font, POINT client);

// The combo box's side of its list (ComboBox.cpp).
void ComboListMouse(HWND combo, UINT msg, POINT screen, int item);
void ComboListScrolled(HWND combo);

}  // namespace user
