// What a resource module holds once its script is read: string table, dialog templates, menus and
// images. The window layer builds dialogs and menus from these records; nothing here knows windows.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/WinTypes.h"

namespace res {

// The font of a dialog template (FONT statement).
struct DialogFont {
  std::string face;   // the face name as the template gives it ("System", "MS Sans Serif", ...)
  int pointSize = 0;  // in points
  int weight = 0;     // 0 = normal (400), 700 = bold
  bool italic = false;
  int charset = 1;  // DEFAULT_CHARSET
};

// One control of a dialog template.
struct DialogItem {
  std::string className;               // canonical window class: "Button", "Edit", "Static", "ComboBox", ...
  int id = 0;                          // control id; -1 for IDC_STATIC
  std::string text;                    // window text
  UINT imageId = 0;                    // for ICON and picture statics given by number: the image id
  DWORD style = 0;                     // WS_* | class styles, WS_CHILD included
  DWORD exStyle = 0;                   // WS_EX_*
  DWORD helpId = 0;                    // DIALOGEX help context id
  short x = 0, y = 0, cx = 0, cy = 0;  // rectangle in dialog units
  std::vector<std::string> initItems;  // combo-box initial items, in order
  int line = 0;                        // line of the script that defined the control
};

// A dialog template (DIALOG or DIALOGEX).
struct DialogTemplate {
  UINT id = 0;            // 0 when the template is known by name only
  std::string name;       // empty when the template is known by id
  bool extended = false;  // DIALOGEX
  DWORD style = 0;
  DWORD exStyle = 0;
  DWORD helpId = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // in dialog units
  std::string caption;
  bool hasFont = false;  // a FONT statement was given (DS_SETFONT is then set in style)
  DialogFont font;
  std::vector<DialogItem> items;
  int line = 0;
};

// Menu item flags, with the values of the MF_ flags that the window layer passes to its menus.
enum MenuFlag : UINT {
  kMenuGrayed = 0x0001,     // MF_GRAYED
  kMenuInactive = 0x0002,   // MF_DISABLED
  kMenuChecked = 0x0008,    // MF_CHECKED
  kMenuPopup = 0x0010,      // MF_POPUP
  kMenuBarBreak = 0x0020,   // MF_MENUBARBREAK
  kMenuBreak = 0x0040,      // MF_MENUBREAK
  kMenuSeparator = 0x0800,  // MF_SEPARATOR
  kMenuHelp = 0x4000,       // MF_HELP
};

struct MenuItem {
  std::string text;             // with '&' mnemonics and "\t" accelerator texts as written
  UINT id = 0;                  // command id; 0 for separators and popups
  UINT flags = 0;               // MenuFlag bits
  std::vector<MenuItem> items;  // the popup's items when flags has kMenuPopup
  bool IsPopup() const { return (flags & kMenuPopup) != 0; }
  bool IsSeparator() const { return (flags & kMenuSeparator) != 0; }
};

struct Menu {
  UINT id = 0;
  std::vector<MenuItem> items;  // the menu bar (or the top level of a context menu)
  int line = 0;
};

// A toolbar: the size of its button pictures and the command of each button in order (0 for a
// separator). The pictures lie left to right in the BITMAP image of the same id, one per button
// that is not a separator.
struct Toolbar {
  UINT id = 0;
  int buttonWidth = 0, buttonHeight = 0;
  std::vector<UINT> buttons;
  int line = 0;
};

enum class ImageKind { Bitmap, Png, Icon, Cursor };

// An image resource: a file next to the script.
struct ImageEntry {
  UINT id = 0;
  ImageKind kind = ImageKind::Png;
  std::string path;  // the script's folder joined with the relative path
  int line = 0;
};

// Everything one script defines.
struct ModuleData {
  std::string source;   // the script's file name, for messages
  std::string baseDir;  // folder that image paths are relative to
  std::map<UINT, std::string> strings;
  std::map<UINT, DialogTemplate> dialogs;
  std::map<std::string, DialogTemplate> namedDialogs;
  std::map<UINT, Menu> menus;
  std::map<UINT, Toolbar> toolbars;
  std::map<std::pair<ImageKind, UINT>, ImageEntry> images;
};

}  // namespace res
