// The common dialogs: open and save (file names), colour and font. Each is a modal dialog window
// of the layer itself (class "#32770"), so tests find it by its caption and answer it with the
// test driver like any other dialog.
//
// Paths use '/'. With OFN_ALLOWMULTISELECT the file buffer receives the folder, a zero and each
// chosen name with a zero, ended by an empty text; a single chosen file is its full path
// followed by two zeros. A buffer too small for the answer gives FALSE with
// FNERR_BUFFERTOOSMALL from CommDlgExtendedError, its first two bytes holding the size needed.
#pragma once

#include "platform/gdi/WinGdi.h"
#include "platform/user/WinUser.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;  // pairs of zero-terminated texts (description, patterns), ended by an empty text
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // the pair chosen, from 1
  LPSTR lpstrFile;     // in: the initial name; out: the answer
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;  // out: the chosen name without its folder
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;     // where the name starts in lpstrFile
  WORD nFileExtension;  // where its extension starts (after the '.'), 0 when it has none
  LPCSTR lpstrDefExt;   // appended (after a '.') to a typed name without an extension
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
typedef OPENFILENAMEA OPENFILENAME;
typedef OPENFILENAMEA* LPOPENFILENAMEA;
typedef OPENFILENAMEA* LPOPENFILENAME;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
inline BOOL GetOpenFileName(LPOPENFILENAMEA ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(LPOPENFILENAMEA ofn) { return GetSaveFileNameA(ofn); }
// The error of the last common dialog of the calling thread; 0 after a cancel.
DWORD CommDlgExtendedError();

// ---- Colour ----------------------------------------------------------------------------------
struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;      // in with CC_RGBINIT; out: the chosen colour
  COLORREF* lpCustColors;  // 16 custom colours, kept up to date by "Add to Custom Colors"
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef CHOOSECOLORA CHOOSECOLOR;
typedef CHOOSECOLORA* LPCHOOSECOLORA;
typedef CHOOSECOLORA* LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

BOOL ChooseColorA(LPCHOOSECOLORA cc);
inline BOOL ChooseColor(LPCHOOSECOLORA cc) { return ChooseColorA(cc); }

// ---- Font ------------------------------------------------------------------------------------
struct CHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTA* lpLogFont;  // in with CF_INITTOLOGFONTSTRUCT; out: the chosen font
  INT iPointSize;       // out: the size in tenths of a point
  DWORD Flags;
  COLORREF rgbColors;  // the text colour (CF_EFFECTS)
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;
  INT nSizeMax;
};
typedef CHOOSEFONTA CHOOSEFONT;
typedef CHOOSEFONTA* LPCHOOSEFONTA;
typedef CHOOSEFONTA* LPCHOOSEFONT;

#define CF_SCREENFONTS 0x00000001
#define CF_PRINTERFONTS 0x00000002
#define CF_BOTH 0x00000003
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define CF_EFFECTS 0x00000100
#define CF_LIMITSIZE 0x00002000
#define CF_NOVERTFONTS 0x01000000

BOOL ChooseFontA(LPCHOOSEFONTA cf);
inline BOOL ChooseFont(LPCHOOSEFONTA cf) { return ChooseFontA(cf); }

// The control ids of the dialogs, for tests and callers that look inside them.
#define IDC_FILE_NAME 1152    // the file name field (open and save)
#define IDC_FILE_LIST 1120    // the entries of the current folder
#define IDC_FILE_TYPES 1136   // the filter pairs
#define IDC_FILE_FOLDER 1137  // the current folder
#define IDC_COLOR_RED 706
#define IDC_COLOR_GREEN 707
#define IDC_COLOR_BLUE 708
#define IDC_COLOR_ADD 712
#define IDC_COLOR_DEFINE 719
#define IDC_FONT_FACE 1136
#define IDC_FONT_STYLE 1137
#define IDC_FONT_SIZE 1138
#define IDC_FONT_STRIKEOUT 1040
#define IDC_FONT_UNDERLINE 1041
#define IDC_FONT_COLOR 1139
