// The common dialogs as dialogs of the layer: open and save (a folder's entries, a name field and
// the filter pairs), the folder browser, colour (basic colours, custom colours and the red, green
// and blue fields) and font (face, style, size and effects). Each builds its template in memory
// and runs through DialogBoxIndirectParam.
#include "platform/user/CommDlg.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Environment.h"
#include "platform/user/Controls.h"
#include "platform/user/DialogBuilder.h"
#include "platform/user/ShlObj.h"

namespace fs = std::filesystem;

namespace user {

namespace {

// Runs the file dialogs and the folder browser as modal windows over the real file system. Each
// entry point fills a state structure on its own stack, builds a template and passes the
// structure's address to the dialog procedure, which keeps it in DWLP_USER for later messages.
// Rows of the list box are matched to the state's entries by index, so both are refilled together.
// File dialogs answer into the caller's structure; the browser returns a path in a malloc block
// that the caller frees. The error value here belongs to the file dialogs and is kept per thread.
thread_local DWORD t_lastError = 0;

// Uses the overload with an error code, so a missing or unreadable path counts as no folder
// instead of throwing.
bool IsFolder(const std::string& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}
bool Exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// An absolute name replaces the folder, which lets users type a full path in a name field.
// Otherwise "/a" and "b" give "/a/b", without doubling a slash that is already there.
std::string Join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// "/a/b" gives "/a", "/b" gives "/", and a name without a slash gives ".".
std::string ParentOf(const std::string& path) {
  size_t s = path.find_last_of('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : path.substr(0, s);
}

std::string NameOf(const std::string& path) {
  size_t s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

// Normalises "a/b/../c" and "a/./b" without touching the disk.
std::string Normal(const std::string& path) {
  // Lexical normalising can leave a final slash ("/a/b/.." becomes "/a/"). The loop below removes
  // it so that paths can be compared as text, but keeps the root "/".
  std::string out = fs::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

// Whether a name matches one of the ';'-separated patterns ("*.*" matches every name).
bool MatchesPatterns(const std::string& name, const std::string& patterns) {
  size_t start = 0;
  // For "*.txt;*.md" start takes the values 0 and 6; the last pattern then sets it to 11, past the
  // size of 10, which ends the loop.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    // A pattern of nothing but spaces becomes empty here, as erase then receives npos, and is
    // skipped below.
    p.erase(0, p.find_first_not_of(' '));
    // Handled before fnmatch, which would demand a dot and so miss a name such as "README".
    if (p == "*.*" || p == "*") return true;
    // Letter case is ignored: "*.TXT" finds "a.txt".
    if (!p.empty() && fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The name is kept bare; the brackets around folders exist only in the list box text.
struct Entry {
  std::string name;
  bool folder;
};

// The entries of a folder: ".." (unless at `root`), then folders, then files, each by name.
std::vector<Entry> ListFolder(const std::string& folder, bool withFiles, const std::string& patterns,
                              const std::string& root = "/") {
  std::vector<Entry> folders, files;
  std::error_code ec;
  // An error ends the listing with what was gathered so far, and a folder that cannot be opened
  // gives no entries from disk.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code e2;
    // A separate error code keeps one unreadable entry from ending the outer loop. A link whose
    // target is gone is treated as a file.
    if (it->is_directory(e2))
      folders.push_back({name, true});
    else if (withFiles && MatchesPatterns(name, patterns))
      files.push_back({name, false});
  }
  // Compares bytes, so capital letters sort before small ones.
  auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  std::vector<Entry> all;
  // Added even when the folder could not be read, which leaves the user a way back up.
  if (Normal(folder) != Normal(root) && Normal(folder) != "/") all.push_back({"..", true});
  all.insert(all.end(), folders.begin(), folders.end());
  all.insert(all.end(), files.begin(), files.end());
  return all;
}

std::string EntryLabel(const Entry& e) { return e.folder ? "[" + e.name + "]" : e.name; }

// Rows go in the order of the entries, and callers use a row number as an index into them; a
// sorted list box would break that. Redrawing is off during the fill and one repaint follows.
void FillList(HWND list, const std::vector<Entry>& entries) {
  SendMessage(list, WM_SETREDRAW, FALSE, 0);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const Entry& e : entries) {
    LRESULT i = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EntryLabel(e).c_str()));
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), e.folder ? 1 : 0);
  }
  SendMessage(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// On success the result is the length without the zero. Zero means failure and a value of at least
// the buffer size means it did not fit; both fall back to "/".
std::string CurrentFolder() {
  char buf[4096];
  DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string("/");
}

// ---- Open and save ---------------------------------------------------------------------------

struct FileDialog {
  // Belongs to the caller; the answer is written straight into it.
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string folder;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns
  // Matches the list box row for row; Refresh renews both.
  std::vector<Entry> entries;
  bool Multi() const { return (ofn->Flags & OFN_ALLOWMULTISELECT) != 0; }
  // With no filter pairs the combo box has no selection and the negative index leads to "*.*".
  std::string Patterns(HWND dlg) const {
    LRESULT i = SendDlgItemMessage(dlg, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0);
    if (i < 0 || static_cast<size_t>(i) >= filters.size()) return "*.*";
    return filters[static_cast<size_t>(i)].second;
  }
};

// Call after each change of folder or file type. It replaces entries, so references into the old
// ones become invalid.
void Refresh(HWND dlg, FileDialog& d) {
  d.entries = ListFolder(d.folder, true, d.Patterns(dlg));
  FillList(GetDlgItem(dlg, IDC_FILE_LIST), d.entries);
  SetDlgItemText(dlg, IDC_FILE_FOLDER, d.folder.c_str());
}

// Splits the name field: several names in double quotes, or the one name as typed.
std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  // Without quotes the text is a single name, inner spaces included; only those at its ends are
  // trimmed.
  if (text.find('"') == std::string::npos) {
    std::string t = text;
    t.erase(0, t.find_first_not_of(' '));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) names.push_back(t);
    return names;
  }
  size_t i = 0;
  while ((i = text.find('"', i)) != std::string::npos) {
    size_t j = text.find('"', i + 1);
    // An opening quote without a partner ends the scan, and the names found before it are kept.
    if (j == std::string::npos) break;
    if (j > i + 1) names.push_back(text.substr(i + 1, j - i - 1));
    i = j + 1;
  }
  return names;
}

// Builds the whole answer first and compares its size with the buffer, so a partial list of names
// is never copied. Both outcomes close the dialog, and the dialog result tells them apart.
bool WriteAnswer(FileDialog& d, HWND dlg, const std::string& folder, const std::vector<std::string>& names) {
  OPENFILENAMEA& o = *d.ofn;
  std::string answer;
  WORD offset = 0;
  if (names.size() == 1) {
    std::string path = Join(folder, names[0]);
    answer = path;
    answer.push_back('\0');
    if (d.Multi()) answer.push_back('\0');
    // For "/home/a.txt" the name starts at 11 - 5 = 6. The dot is at 1 within the name, so the
    // extension starts at 6 + 1 + 1 = 8. Both are capped because the fields are 16 bits wide.
    offset = static_cast<WORD>(std::min<size_t>(path.size() - NameOf(path).size(), 0xFFFF));
    std::string name = NameOf(path);
    size_t dot = name.find_last_of('.');
    o.nFileExtension = dot == std::string::npos ? 0 : static_cast<WORD>(std::min<size_t>(offset + dot + 1, 0xFFFF));
  } else {
    // Folder "/d" with names "a" and "b" becomes /d, zero, a, zero, b, zero, zero: 8 bytes, with
    // the first name at offset 3.
    answer = folder;
    answer.push_back('\0');
    offset = static_cast<WORD>(std::min<size_t>(answer.size(), 0xFFFF));
    for (const std::string& n : names) {
      answer += n;
      answer.push_back('\0');
    }
    answer.push_back('\0');
    o.nFileExtension = 0;
  }
  // The size counts the closing zeros, so a buffer with room for the text alone is too small.
  if (!o.lpstrFile || answer.size() > o.nMaxFile) {
    t_lastError = FNERR_BUFFERTOOSMALL;
    if (o.lpstrFile && o.nMaxFile >= 2) {
      size_t need = std::min<size_t>(answer.size(), 0xFFFF);
      // Low byte first: a need of 300 bytes (0x012C) is stored as 0x2C, 0x01.
      o.lpstrFile[0] = static_cast<char>(need & 0xFF);
      o.lpstrFile[1] = static_cast<char>(need >> 8);
    }
    // Any result other than IDOK makes RunFileDialog return FALSE, while the error set above stays
    // for the caller to read.
    EndDialog(dlg, IDABORT);
    return true;
  }
  memcpy(o.lpstrFile, answer.data(), answer.size());
  o.nFileOffset = offset;
  // A title that is too long is cut to leave room for its zero; with several names the title
  // buffer is left as it was.
  if (o.lpstrFileTitle && o.nMaxFileTitle > 0 && names.size() == 1) {
    std::string title = NameOf(names[0]);
    size_t n = std::min<size_t>(title.size(), o.nMaxFileTitle - 1);
    memcpy(o.lpstrFileTitle, title.data(), n);
    o.lpstrFileTitle[n] = '\0';
  }
  // The combo box counts from 0 and the structure from 1; 0 reports that no type was selected.
  LRESULT sel = SendDlgItemMessage(dlg, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0);
  o.nFilterIndex = sel < 0 ? 0 : static_cast<DWORD>(sel + 1);
  EndDialog(dlg, IDOK);
  return true;
}

void Complain(HWND dlg, const std::string& text) {
  MessageBox(dlg, text.c_str(), WindowTextOf(dlg).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// The OK button: enters a folder, or checks the names and answers.
void AcceptFileDialog(HWND dlg, FileDialog& d) {
  std::vector<std::string> names = SplitNames(WindowTextOf(GetDlgItem(dlg, IDC_FILE_NAME)));
  // With an empty name field the button opens the highlighted folder and otherwise does nothing,
  // leaving the dialog open.
  if (names.empty()) {
    HWND list = GetDlgItem(dlg, IDC_FILE_LIST);
    LRESULT cur = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (cur >= 0 && static_cast<size_t>(cur) < d.entries.size() && d.entries[static_cast<size_t>(cur)].folder) {
      d.folder = Normal(Join(d.folder, d.entries[static_cast<size_t>(cur)].name));
      Refresh(dlg, d);
    }
    return;
  }
  // Quoted names can be typed in a single-choice dialog too; the first one counts.
  if (names.size() > 1 && !d.Multi()) names.resize(1);
  if (names.size() == 1) {
    std::string full = Normal(Join(d.folder, names[0]));
    // Comes before the default extension is added, so typing "docs" enters the folder docs and
    // does not become a file name.
    if (IsFolder(full)) {
      d.folder = full;
      SetDlgItemText(dlg, IDC_FILE_NAME, "");
      Refresh(dlg, d);
      return;
    }
    std::string name = NameOf(full);
    const char* defExt = d.ofn->lpstrDefExt;
    // Added only when the name has no dot and no such file exists: "notes" becomes "notes.txt"
    // unless a file "notes" is there. The checks below use the extended name.
    if (defExt && *defExt && name.find('.') == std::string::npos && !Exists(full)) full += std::string(".") + defExt;
    if ((d.ofn->Flags & OFN_PATHMUSTEXIST) && !IsFolder(ParentOf(full))) {
      Complain(dlg, full + "\nPath does not exist.\nCheck the path and try again.");
      return;
    }
    if ((d.ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(full)) {
      Complain(dlg, NameOf(full) + "\nFile not found.\nCheck the file name and try again.");
      return;
    }
    // Asked last, once the other checks have passed. Any reply but Yes returns to the open dialog.
    if (d.save && (d.ofn->Flags & OFN_OVERWRITEPROMPT) && Exists(full)) {
      std::string q = NameOf(full) + " already exists.\nDo you want to replace it?";
      if (MessageBox(dlg, q.c_str(), WindowTextOf(dlg).c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    }
    WriteAnswer(d, dlg, ParentOf(full), {NameOf(full)});
    return;
  }
  // Several names: each in the current folder, or where its own path puts it (a full path, a name
  // in a sub-folder). The answer names one folder, so they must all lie in the same one.
  std::vector<std::string> bare;
  std::string folder;
  for (const std::string& n : names) {
    // Normalising makes "sub/../a" and "a" yield the same parent, which the comparison below
    // relies on.
    const std::string full = Normal(Join(d.folder, n));
    if ((d.ofn->Flags & OFN_FILEMUSTEXIST) && !Exists(full)) {
      Complain(dlg, n + "\nFile not found.\nCheck the file name and try again.");
      return;
    }
    if (bare.empty()) {
      folder = ParentOf(full);
    } else if (ParentOf(full) != folder) {
      Complain(dlg, n + "\nThe files chosen together must be in one folder.");
      return;
    }
    bare.push_back(NameOf(full));
  }
  WriteAnswer(d, dlg, folder, bare);
}

INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, hence the check in WM_COMMAND: controls may
  // send notifications earlier.
  auto* d = reinterpret_cast<FileDialog*>(GetWindowLongPtr(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      // Points to a local of RunFileDialog, which stays alive because the modal call returns only
      // after the dialog has closed.
      d = reinterpret_cast<FileDialog*>(lParam);
      SetWindowLongPtr(dlg, DWLP_USER, lParam);
      HWND types = GetDlgItem(dlg, IDC_FILE_TYPES);
      for (auto& f : d->filters) SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.first.c_str()));
      DWORD index = d->ofn->nFilterIndex;
      // The caller counts from 1; 0 or a number beyond the pairs selects the first pair.
      if (index == 0 || index > d->filters.size()) index = 1;
      SendMessage(types, CB_SETCURSEL, index - 1, 0);
      // Must follow the selection of the type, since the patterns are read from the combo box.
      Refresh(dlg, *d);
      HWND name = GetDlgItem(dlg, IDC_FILE_NAME);
      DialogSetFocus(dlg, name);
      SendMessage(dlg, DM_SETDEFID, IDOK, 0);
      // FALSE tells the dialog manager that the focus has been set already and must not be moved.
      return FALSE;
    }
    case WM_COMMAND: {
      if (!d) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        AcceptFileDialog(dlg, *d);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      if (id == IDC_FILE_TYPES && code == CBN_SELCHANGE) {
        Refresh(dlg, *d);
        return TRUE;
      }
      if (id == IDC_FILE_LIST && code == LBN_SELCHANGE) {
        HWND list = GetDlgItem(dlg, IDC_FILE_LIST);
        std::vector<std::string> chosen;
        for (size_t i = 0; i < d->entries.size(); ++i)
          if (SendMessage(list, LB_GETSEL, i, 0) > 0 && !d->entries[i].folder) chosen.push_back(d->entries[i].name);
        std::string text;
        // One name is shown bare and several are quoted with spaces between, which is the form
        // SplitNames reads back.
        if (chosen.size() == 1)
          text = chosen[0];
        else
          for (auto& c : chosen) text += (text.empty() ? "\"" : " \"") + c + "\"";
        // Selecting only folders leaves a name already typed in place.
        if (!chosen.empty()) SetDlgItemText(dlg, IDC_FILE_NAME, text.c_str());
        return TRUE;
      }
      if (id == IDC_FILE_LIST && code == LBN_DBLCLK) {
        // In an extended selection list the caret marks the row that was double-clicked, however
        // many others are selected.
        LRESULT cur = SendDlgItemMessage(dlg, IDC_FILE_LIST, LB_GETCARETINDEX, 0, 0);
        if (cur >= 0 && static_cast<size_t>(cur) < d->entries.size()) {
          // A reference into entries, which Refresh replaces. The name is therefore used before
          // that call and not after it.
          const Entry& e = d->entries[static_cast<size_t>(cur)];
          if (e.folder) {
            d->folder = Normal(Join(d->folder, e.name));
            SetDlgItemText(dlg, IDC_FILE_NAME, "");
            Refresh(dlg, *d);
          } else {
            SetDlgItemText(dlg, IDC_FILE_NAME, e.name.c_str());
            // Goes through the name field and the same checks as the button, so the flags apply to
            // a double-click as well.
            AcceptFileDialog(dlg, *d);
          }
        }
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

BOOL RunFileDialog(OPENFILENAMEA* ofn, bool save) {
  t_lastError = 0;
  // Accepts the shorter structure that ends before pvReserved, so fields from there on must not be
  // read without a further size check.
  if (!ofn || ofn->lStructSize < offsetof(OPENFILENAMEA, pvReserved)) {
    t_lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  for (const char* p = ofn->lpstrFilter; p && *p;) {
    std::string desc = p;
    p += desc.size() + 1;
    std::string pat = p;
    // Steps over the pattern and its zero. When the pattern is empty p already stands on the
    // closing zero and stays there, so the loop ends without reading past the list.
    p += pat.size() + (*p ? 1 : 0);
    d.filters.emplace_back(desc, pat.empty() ? "*.*" : pat);
  }
  // The length is bounded by nMaxFile, in case the caller's buffer holds no zero.
  std::string initial =
      ofn->lpstrFile && ofn->nMaxFile > 0 ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  // The starting folder is the caller's if it exists, then the folder part of the initial name,
  // then the current directory.
  if (ofn->lpstrInitialDir && IsFolder(ofn->lpstrInitialDir))
    d.folder = Normal(ofn->lpstrInitialDir);
  else if (initial.find('/') != std::string::npos && IsFolder(ParentOf(initial)))
    d.folder = Normal(ParentOf(initial));
  else
    d.folder = CurrentFolder();
  bool multi = (ofn->Flags & OFN_ALLOWMULTISELECT) != 0;
  const char* caption = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  TemplateBuilder b(caption, 280, 160);
  b.Add("Static", -1, "Look &in:", SS_LEFT, 7, 8, 40, 9);
  b.Add("Edit", IDC_FILE_FOLDER, "", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 50, 6, 223, 12);
  // LBS_NOTIFY is needed for the selection and double-click messages the procedure handles.
  // LBS_SORT must stay out, as rows have to keep the order of the entries.
  b.Add("ListBox", IDC_FILE_LIST, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | (multi ? LBS_EXTENDEDSEL : 0),
        7, 22, 266, 90);
  b.Add("Static", -1, "File &name:", SS_LEFT, 7, 120, 50, 9);
  b.Add("Edit", IDC_FILE_NAME, NameOf(initial), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 118, 150, 12);
  b.Add("Static", -1, save ? "Save as &type:" : "Files of &type:", SS_LEFT, 7, 138, 50, 9);
  // The height of a drop-down combo box includes its opened list, hence 80 rather than the height
  // of one line.
  b.Add("ComboBox", IDC_FILE_TYPES, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 136, 150, 80);
  b.Add("Button", IDOK, save ? "&Save" : "&Open", BS_DEFPUSHBUTTON | WS_TABSTOP, 218, 117, 55, 14);
  b.Add("Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 218, 135, 55, 14);
  INT_PTR r = DialogBoxIndirectParam(nullptr, &b.t, ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
  // -1 means the dialog could not be created. A cancel leaves the error at 0, so callers can tell
  // the two apart.
  if (r == -1) t_lastError = CDERR_INITIALIZATION;
  return r == IDOK;
}

// ---- Folder browser --------------------------------------------------------------------------

struct Browser {
  BROWSEINFOA* bi = nullptr;
  // A normalised path that bounds browsing; "/" sets no bound.
  std::string root;
  // The folder on show, and after OK the chosen path, which can be a file when files are listed.
  std::string folder;
  std::vector<Entry> entries;
  bool withFiles = false;
};

// Also resets the path field to the folder shown, so pressing OK straight away chooses that
// folder.
void RefreshBrowser(HWND dlg, Browser& b) {
  b.entries = ListFolder(b.folder, b.withFiles, "*.*", b.root);
  FillList(GetDlgItem(dlg, IDC_BROWSE_LIST), b.entries);
  SetDlgItemText(dlg, IDC_BROWSE_PATH, b.folder.c_str());
}

// Compares text, so both paths must be normalised. The slash test keeps a neighbour out: with root
// "/home/a", "/home/ab" has 'b' at index 7 and is refused. "/" needs its own case because it
// already ends in the slash.
bool InsideRoot(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

INT_PTR CALLBACK BrowserProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* b = reinterpret_cast<Browser*>(GetWindowLongPtr(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      b = reinterpret_cast<Browser*>(lParam);
      SetWindowLongPtr(dlg, DWLP_USER, lParam);
      RefreshBrowser(dlg, *b);
      DialogSetFocus(dlg, GetDlgItem(dlg, IDC_BROWSE_PATH));
      SendMessage(dlg, DM_SETDEFID, IDOK, 0);
      return FALSE;
    case WM_COMMAND: {
      if (!b) return FALSE;
      int id = LOWORD(wParam), code = HIWORD(wParam);
      HWND list = GetDlgItem(dlg, IDC_BROWSE_LIST);
      if (id == IDC_BROWSE_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        LRESULT cur = SendMessage(list, LB_GETCURSEL, 0, 0);
        if (cur < 0 || static_cast<size_t>(cur) >= b->entries.size()) return TRUE;
        const Entry& e = b->entries[static_cast<size_t>(cur)];
        // Built before RefreshBrowser replaces the entries that e refers to.
        std::string path = Normal(Join(b->folder, e.name));
        if (code == LBN_DBLCLK && e.folder && InsideRoot(path, b->root)) {
          b->folder = path;
          RefreshBrowser(dlg, *b);
        } else if (code == LBN_SELCHANGE && e.name != "..") {
          SetDlgItemText(dlg, IDC_BROWSE_PATH, path.c_str());
        }
        return TRUE;
      }
      if (id == IDOK) {
        std::string typed = WindowTextOf(GetDlgItem(dlg, IDC_BROWSE_PATH));
        // Typed text is taken relative to the folder shown unless it starts with '/', and an empty
        // field means that folder. Normalising first lets the root check see through "..".
        std::string path = Normal(Join(b->folder, typed.empty() ? "." : typed));
        bool ok = InsideRoot(path, b->root) && (IsFolder(path) || (b->withFiles && Exists(path)));
        if (!ok) {
          // A path outside the root, or one that does not exist, keeps the dialog open for another
          // try.
          MessageBeep(MB_ICONEXCLAMATION);
          return TRUE;
        }
        b->folder = path;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

// An item list here is just the zero-terminated path in a malloc block, not the shell's binary
// format. The functions below depend on that layout, and the block must be released with free.
LPITEMIDLIST MakeIdList(const std::string& path) {
  char* block = static_cast<char*>(malloc(path.size() + 1));
  if (!block) return nullptr;
  memcpy(block, path.c_str(), path.size() + 1);
  return reinterpret_cast<LPITEMIDLIST>(block);
}

}  // namespace

}  // namespace user

using namespace user;

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return RunFileDialog(ofn, true); }
// Reading does not clear the value; the next file dialog on the thread does.
DWORD CommDlgExtendedError() { return t_lastError; }

// Returns null on cancel or failure; otherwise the caller owns the result and releases it with
// ILFree or CoTaskMemFree.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA bi) {
  if (!bi) return nullptr;
  Browser b;
  b.bi = bi;
  b.root = bi->pidlRoot ? Normal(reinterpret_cast<const char*>(bi->pidlRoot)) : "/";
  // Opens in the current directory when that lies within the root, otherwise at the root itself.
  b.folder = InsideRoot(Normal(CurrentFolder()), b.root) ? Normal(CurrentFolder()) : b.root;
  b.withFiles = (bi->ulFlags & BIF_BROWSEINCLUDEFILES) != 0;
  TemplateBuilder t("Browse For Folder", 220, 180);
  t.Add("Static", -1, bi->lpszTitle ? bi->lpszTitle : "", SS_LEFT | SS_NOPREFIX, 7, 6, 206, 18);
  t.Add("ListBox", IDC_BROWSE_LIST, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 26, 206, 110);
  t.Add("Edit", IDC_BROWSE_PATH, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 140, 206, 12);
  t.Add("Button", IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 104, 159, 50, 14);
  t.Add("Button", IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 163, 159, 50, 14);
  INT_PTR r = DialogBoxIndirectParam(nullptr, &t.t, bi->hwndOwner, BrowserProc, reinterpret_cast<LPARAM>(&b));
  if (r != IDOK) return nullptr;
  if (bi->pszDisplayName) {
    // NameOf would give an empty text for "/", so the root is shown as itself.
    std::string name = b.folder == "/" ? "/" : NameOf(b.folder);
    // The structure carries no size for this buffer; by Win32 convention it holds MAX_PATH
    // characters, so longer names are cut.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    memcpy(bi->pszDisplayName, name.data(), n);
    bi->pszDisplayName[n] = '\0';
  }
  return MakeIdList(b.folder);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path) {
  if (!pidl || !path) return FALSE;
  const char* p = reinterpret_cast<const char*>(pidl);
  // Looks at no more than MAX_PATH bytes. A path that would not fit with its zero gives an empty
  // text and FALSE instead of a shortened path.
  size_t n = strnlen(p, MAX_PATH);
  if (n >= MAX_PATH) {
    path[0] = '\0';
    return FALSE;
  }
  memcpy(path, p, n + 1);
  return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* pidl) {
  if (!pidl) return E_INVALIDARG;
  *pidl = nullptr;
  std::string path;
  // Both stand for the top of the tree, which is "/" here.
  if (folder == CSIDL_DRIVES || folder == CSIDL_DESKTOP) {
    path = "/";
  } else if (folder == CSIDL_PERSONAL) {
    const char* home = getenv("HOME");
    // An unset or empty HOME falls back to the root.
    path = home && *home ? home : "/";
  } else {
    return E_INVALIDARG;
  }
  *pidl = MakeIdList(path);
  // Null here means the allocation failed; the output was cleared at the start, so failures after
  // that point leave it null.
  return *pidl ? S_OK : E_FAIL;
}

// Stores the path as given, without normalising it or checking that it exists.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path) { return path ? MakeIdList(path) : nullptr; }
void ILFree(LPITEMIDLIST pidl) { free(pidl); }
// Uses the same allocator as ILFree, so either call releases an item list, and null is accepted.
void CoTaskMemFree(void* block) { free(block); }
