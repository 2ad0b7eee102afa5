// CFileDataManager: the reader and writer of the system's small data files. INI settings files
// (always through the five INI operations below: a missing file, section or key reads as "" and
// 0), text files read whole and cut into lines (UTF-16 with a byte-order mark, or UTF-8), tab
// tables held column by column, whole byte files and files of length-prefixed blocks. Every member
// is static. Buffers handed out are new[] arrays, freed with delete[].
#pragma once

#include "platform/base/base.h"

class CFileDataManager {
 public:
  virtual ~CFileDataManager() = default;

  // ---- INI settings (file, section, key) ----
  // The value (at most 259 bytes); "" when missing.
  static CString ReadIniString(CString file, CString section, CString key);
  // atoi of the value; 0 when missing or not a number.
  static int ReadIniInt(CString file, CString section, CString key);
  static BOOL ReadIniBool(CString file, CString section, CString key);
  // Writes the value (the file and the section are made when missing); 1 when it was written, 0
  // when the file could not be written.
  static int WriteIniString(CString file, CString section, CString key, CString text);
  static int WriteIniInt(CString file, CString section, CString key, int value);

  // ---- Text files and tab tables ----
  // Appends the pieces of the whole file between separators to `lines` (an empty last piece after
  // a final separator included); 0 when `lines` is null or the file does not exist.
  static int ReadTextFileLines(CStringArray* lines, CString path, CString separator);
  static int ReadTextFileLines(CString path, CStringArray* lines, LPCSTR separator);  // same, other order
  // Empties every column (a CStringArray* of `columns`), then appends field k of every data line
  // to column k: lines are trimmed, empty ones and "//" comments are skipped, fields are cut at
  // tabs and trimmed; a missing field is appended as "".
  static void ParseTabTable(CStringArray* lines, CPtrArray* columns);
  static void ReadTabTableFile(CString path, CPtrArray* columns);
  // Appends atoi of every piece that, trimmed, begins with a digit.
  static int ReadIntegerListFile(CDWordArray* out, CString path, CString separator);

  // ---- Byte files ----
  // *size = 0; reads the whole file into a new[] buffer in *data; 1 with *size set, 0 when
  // nothing came back (a missing or empty file).
  static int ReadWholeFile(CString path, int* size, BYTE** data);
  // The same for a file whose kind bounds its length: 1 with the bytes, 0 (nothing read) for a
  // missing or empty file, -1 (nothing allocated) for a file longer than `limit` bytes or one that
  // is there but cannot be read.
  static int ReadWholeFileWithin(CString path, int limit, int* size, BYTE** data);
  // Writes the bytes at the end of the file, made when missing (also with nothing to write);
  // 1 when every byte was written, else 0.
  static int AppendToFile(CString path, int size, const void* data);
  // Reads one block at *offset: a little-endian length of sizeWidth (1 to 4) bytes, then that many
  // bytes into a new[] zero-terminated buffer (*data; null for a length of 0 or less, and for a
  // length that the rest of the file cannot hold, which is then reported as 0). The file is opened
  // by path when *file is null and stays open in *file; *offset advances by the bytes read.
  static HANDLE ReadSizedBlock(HANDLE* file, CString path, int* offset, int sizeWidth, int* size, BYTE** data);

  // ---- Further readers and editors ----
  static int ReadShortArrayFile(CDWordArray* out, CString path);
  static int ReadByteArrayFile(CByteArray* out, CString path);
  static int ReadDWordArrayFile(CDWordArray* out, CString path);
  // The "\r\n" lines from just after the first begin mark to just before the first end mark.
  static int ReadTextSection(CString path, CString beginMark, CString endMark, CStringArray* lines);
  // Insert before (after) the first anchor / replace every occurrence; the file is replaced as
  // one step, so a failed write leaves it as it was. 0 when the anchor is missing or the file
  // could not be written.
  static int InsertTextInFile(CString path, CString anchor, CString text, BOOL after);
  static int ReplaceTextInFile(CString path, CString oldText, CString newText);
  static int CountTextLines(CString path);
  static int FindTextInFile(CString path, CString text, BOOL matchCase);
};
