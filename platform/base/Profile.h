// The private-profile (INI file) functions with Windows semantics:
// - a file is lines of "[section]" headers and "key=value" entries; section and key names match
//   ignoring ASCII case; names and values are trimmed of blanks and tabs; a value wholly
//   enclosed in double or single quotes is read without them; lines that begin with ';' are
//   comments; the first section and the first key of a name count;
// - writing keeps every other line of the file and their order, replaces a key in place, adds a
//   new key after the last entry of its section and a new section at the end of the file, and
//   creates the file when it is missing;
// - every write replaces the file as one step (a temporary file renamed over it), and writes to
//   the same file from several threads of the process are serialised, so readers always see a
//   whole file and no update is lost. A section, key or value that holds a line break is refused
//   (ERROR_INVALID_PARAMETER), since it would change the lines of the file.
// Files are UTF-8 text (a UTF-8 byte-order mark is kept); lines end in CR LF, or in LF when the
// existing file uses LF.
#pragma once

#include "platform/base/WinTypes.h"

// With section and key: the value, else `defaultValue` (null = "", its trailing blanks removed).
// A null section lists the section names, a null key the key names of the section: each name
// zero-terminated, the list ended by a second zero. Returns the characters copied without the
// final zero. When the buffer is too small the text is cut: a single value to size - 1
// characters plus a zero (result size - 1), a list to size - 2 characters plus two zeros
// (result size - 2).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
// The value read as a decimal integer (optional sign, then digits; anything else ends it, so a
// value that does not begin with a digit is 0); `defaultValue` when the key is missing or empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
// Writes the key (the file and the section are created when missing). A null value deletes the
// key, a null key deletes the whole section. FALSE with the last error when the file cannot be
// written (a read-only file gives ERROR_ACCESS_DENIED, a missing folder ERROR_PATH_NOT_FOUND).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The "key=value" entries of a section as a zero-separated list (counted as above).
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
// Replaces the entries of a section with the zero-separated "key=value" list `entries` (ended by
// an empty text); a null list deletes the section.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName);

inline DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                     LPCSTR fileName) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
inline UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  return GetPrivateProfileIntA(section, key, defaultValue, fileName);
}
inline BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  return WritePrivateProfileStringA(section, key, value, fileName);
}
inline DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileSectionA(section, buffer, size, fileName);
}
inline DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileSectionNamesA(buffer, size, fileName);
}
inline BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR entries, LPCSTR fileName) {
  return WritePrivateProfileSectionA(section, entries, fileName);
}
