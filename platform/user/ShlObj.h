// The shell's folder browser. An item list (LPITEMIDLIST) is the path of a folder in a block of
// the caller's: freed with CoTaskMemFree (or ILFree). "My Computer" (CSIDL_DRIVES) is the root
// of every mount point, the folder "/".
#pragma once

#include "platform/user/WinUser.h"

struct ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef int(CALLBACK* BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;  // the folder the browser cannot leave; null for the whole tree
  LPSTR pszDisplayName;    // out: the chosen entry's name (MAX_PATH bytes)
  LPCSTR lpszTitle;        // the text above the folders
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFOA BROWSEINFO;
typedef BROWSEINFOA* LPBROWSEINFOA;
typedef BROWSEINFOA* LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_BROWSEINCLUDEFILES 0x00004000

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_DRIVES 0x0011

// The path field and the list of the browser, for tests.
#define IDC_BROWSE_PATH 0x3744
#define IDC_BROWSE_LIST 0x3741

// Runs the browser; the chosen folder (or file, with BIF_BROWSEINCLUDEFILES) as an item list,
// null when cancelled.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA bi);
inline LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFOA bi) { return SHBrowseForFolderA(bi); }
// Copies the path of an item list into `path` (MAX_PATH bytes); FALSE for a null list.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path);
inline BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR path) { return SHGetPathFromIDListA(pidl, path); }
// The item list of a special folder: CSIDL_DRIVES and CSIDL_DESKTOP ("/"), CSIDL_PERSONAL (home).
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* pidl);
// An item list made from a path (for pidlRoot); null for a null path.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
void ILFree(LPITEMIDLIST pidl);
void CoTaskMemFree(void* block);
