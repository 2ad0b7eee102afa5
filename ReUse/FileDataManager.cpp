/*
 * Turns small data files into strings, arrays and buffers and writes some of them back. Text and
 * raw bytes come through CFileManager and are then cut or walked value by value; INI values go
 * through the Windows profile calls, escaped on the way out and unescaped on the way in. The
 * editors change a copy of the whole file in memory and replace the file at once. ReadSizedBlock
 * leaves its handle and offset with the caller, who carries them from block to block.
 */
#include "ReUse/FileDataManager.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ReUse/FileManager.h"
#include "ReUse/StringManager.h"

namespace {

// Whole-file readers of fixed-size values: `each` receives every complete value in file order.
template <class Each>
int ForEachValue(CString path, int width, Each each) {
  // A tail shorter than one value is dropped: with width 4 and 10 bytes, the values at 0 and 4 are
  // passed on and the last two bytes are not.
  int size = 0;
  BYTE* data = nullptr;
  if (!CFileDataManager::ReadWholeFile(path, &size, &data)) return 0;
  for (int i = 0; i + width <= size; i += width) each(data + i);
  delete[] data;
  return 1;
}

// The whole file as bytes, zero bytes included; a missing file reads as empty. False when the file
// is there but cannot be read, so that it is never replaced by what little was read.
bool WholeFile(const CString& path, std::string* bytes) {
  if (ReadFileContents(path, bytes)) return true;
  DWORD error = GetLastError();
  bytes->clear();
  return error == ERROR_FILE_NOT_FOUND;
}

int Replace(const CString& path, const std::string& text) {
  return ReplaceFileContents(path, text.data(), text.size()) ? 1 : 0;
}

}  // namespace

// ---- INI settings ----

namespace {

// A settings value holds one line: a line feed is written as "\n", a carriage return as "\r" and a
// backslash as two, so that a text with line breaks reads back as it was.
std::string EscapeIniValue(const CString& text) {
  std::string out;
  const char* p = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      // Doubling keeps a literal backslash apart from an escape: C:\new is stored as C:\\new, and
      // would otherwise read back with a line feed in place of \n.
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The escapes of EscapeIniValue undone; a backslash before anything else stays as it stands.
CString UnescapeIniValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // At the last character `next` is 0, which matches no escape, so a lone trailing backslash is
    // kept.
    const char next = i + 1 < value.size() ? value[i + 1] : 0;
    if (value[i] == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
      out += next == '\\' ? '\\' : next == 'n' ? '\n' : '\r';
      ++i;
    } else {
      out += value[i];
    }
  }
  return CString(out.c_str(), static_cast<int>(out.size()));
}

}  // namespace

CString CFileDataManager::ReadIniString(CString file, CString section, CString key) {
  // The buffer grows until the whole value fits.
  std::string value(260, '\0');
  for (;;) {
    const DWORD n = GetPrivateProfileStringA(section, key, "", value.data(), static_cast<DWORD>(value.size()), file);
    // A value that was cut short comes back with size minus one bytes, so 259 from a buffer of 260
    // means trying again with 1040, then 4160. The upper bound on the buffer ends the loop for a
    // value that keeps filling it.
    if (n + 1 < value.size() || value.size() >= (1u << 24)) {
      value.resize(n);
      break;
    }
    value.resize(value.size() * 4);
  }
  return UnescapeIniValue(value);
}

int CFileDataManager::ReadIniInt(CString file, CString section, CString key) {
  CString value = ReadIniString(file, section, key);
  return value.IsEmpty() ? 0 : std::atoi(value);
}

BOOL CFileDataManager::ReadIniBool(CString file, CString section, CString key) {
  // Any number but 0 counts as true, -1 included; a word such as "true" has no leading digits,
  // reads as 0 and so gives FALSE.
  return ReadIniInt(file, section, key) != 0 ? TRUE : FALSE;
}

int CFileDataManager::WriteIniString(CString file, CString section, CString key, CString text) {
  const std::string value = EscapeIniValue(text);
  return WritePrivateProfileStringA(section, key, value.c_str(), file) ? 1 : 0;
}

int CFileDataManager::WriteIniInt(CString file, CString section, CString key, int value) {
  CString text;
  text.Format("%d", value);
  return WriteIniString(file, section, key, text);
}

// ---- Text files and tab tables ----

int CFileDataManager::ReadTextFileLines(CStringArray* lines, CString path, CString separator) {
  if (!lines || !CFileManager::FileExists(path)) return 0;
  BYTE mark[2] = {};
  DWORD read = 0;
  CFileManager::ReadFileAt(path, mark, 0, 2, &read);
  bool utf16 = read == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
  CString text = utf16 ? CFileManager::ReadUnicodeTextFile(path) : CFileManager::ReadTextFile(path);
  CStringManager::SplitString(text, separator, lines, 0, "");
  return 1;
}

int CFileDataManager::ReadTextFileLines(CString path, CStringArray* lines, LPCSTR separator) {
  return ReadTextFileLines(lines, path, CString(separator));
}

void CFileDataManager::ParseTabTable(CStringArray* lines, CPtrArray* columns) {
  if (!columns) return;
  for (INT_PTR k = 0; k < columns->GetSize(); ++k) {
    if (auto* column = static_cast<CStringArray*>(columns->GetAt(k))) column->RemoveAll();
  }
  if (!lines) return;
  for (INT_PTR i = 0; i < lines->GetSize(); ++i) {
    CString line = lines->GetAt(i);
    // Tabs at both ends go too; fields lost at the right end are filled in again below as empty
    // ones.
    line.Trim(" \t\r\n");
    if (line.IsEmpty() || line.Left(2) == "//") continue;
    CStringArray fields;
    CStringManager::SplitString(line, "\t", &fields, 0, "");
    for (INT_PTR k = 0; k < columns->GetSize(); ++k) {
      auto* column = static_cast<CStringArray*>(columns->GetAt(k));
      if (!column) continue;
      // Each column that is present gains exactly one entry per data line, so the same index in
      // two columns belongs to the same line.
      CString field = k < fields.GetSize() ? fields[k] : CString();
      column->Add(field.Trim());
    }
  }
}

void CFileDataManager::ReadTabTableFile(CString path, CPtrArray* columns) {
  CStringArray lines;
  ReadTextFileLines(&lines, path, "\r\n");
  ParseTabTable(&lines, columns);
}

int CFileDataManager::ReadIntegerListFile(CDWordArray* out, CString path, CString separator) {
  if (!out) return 0;
  CStringArray pieces;
  int result = ReadTextFileLines(&pieces, path, separator);
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    CString piece = pieces[i];
    piece.Trim();
    // The cast keeps bytes above 127 from reaching isdigit as negative values. "12px" adds 12,
    // while "-5" and "x7" are skipped.
    if (!piece.IsEmpty() && std::isdigit(static_cast<unsigned char>(piece[0]))) {
      out->Add(static_cast<DWORD>(std::atoi(piece)));
    }
  }
  return result;
}

// ---- Byte files ----

int CFileDataManager::ReadWholeFile(CString path, int* size, BYTE** data) {
  // INT_MAX is the largest length that *size can tell; too long and unreadable (-1) are folded
  // into 0 here.
  return ReadWholeFileWithin(path, INT_MAX, size, data) > 0 ? 1 : 0;
}

int CFileDataManager::ReadWholeFileWithin(CString path, int limit, int* size, BYTE** data) {
  if (!size || !data) return 0;
  *size = 0;
  if (limit <= 0) return 0;
  DWORD read = 0;
  BYTE* buffer = nullptr;
  // The limit is tested there before the buffer is made. *data is assigned on success alone, so
  // callers go by the return value.
  if (CFileManager::ReadFileToBuffer(path, &buffer, 0, &read, static_cast<DWORD>(limit)) && buffer) {
    *data = buffer;
    *size = static_cast<int>(read);
    return 1;
  }
  // Nothing read: a missing or empty file is nothing to read; a file that is there with bytes in it
  // is too long for its kind, or could not be read.
  HANDLE h = CFileManager::OpenFileForRead(path, 0);
  if (!h) return CFileManager::FileExists(path) ? -1 : 0;
  LARGE_INTEGER length{};
  const BOOL sized = GetFileSizeEx(h, &length);
  CloseHandle(h);
  return !sized || length.QuadPart > 0 ? -1 : 0;
}

int CFileDataManager::AppendToFile(CString path, int size, const void* data) {
  if (size <= 0) {  // nothing to write: the file is only made when missing
    HANDLE h = CFileManager::OpenFileForWrite(path, -1);
    if (!h) return 0;
    CloseHandle(h);
    return 1;
  }
  DWORD written = 0;
  // With offset -1 the result is the count minus one, so -1 covers both a failed open and a write
  // of no bytes; a partial write shows in `written`.
  if (CFileManager::WriteFileAt(path, data, -1, size, &written) == -1) return 0;
  return written == static_cast<DWORD>(size) ? 1 : 0;
}

HANDLE CFileDataManager::ReadSizedBlock(HANDLE* file, CString path, int* offset, int sizeWidth, int* size,
                                        BYTE** data) {
  if (!file || !offset || !size || !data) return file ? *file : nullptr;
  *data = nullptr;
  *size = 0;
  if (sizeWidth < 1 || sizeWidth > 4) return *file;
  DWORD read = 0;
  BYTE length[4] = {};
  *file = CFileManager::ReadFileChunk(*file, path, length, *offset, sizeWidth, &read);
  *offset += static_cast<int>(read);
  if (!*file || read != static_cast<DWORD>(sizeWidth)) return *file;
  *size = static_cast<int>(length[0] | (length[1] << 8) | (length[2] << 16) | (static_cast<uint32_t>(length[3]) << 24));
  // Bytes 2C 01 with a width of 2 make 0x012C, which is 300. Four bytes with the top bit set make
  // a negative length, which ends here like 0.
  if (*size <= 0) return *file;
  // A length that the rest of the file cannot hold is damage: nothing is allocated for it.
  LARGE_INTEGER zero, position, fileSize;
  zero.QuadPart = 0;
  // The position is now just behind the length field: in a file of 100 bytes with position 4, a
  // length of 96 passes and 97 does not.
  if (!SetFilePointerEx(*file, zero, &position, FILE_CURRENT) || !GetFileSizeEx(*file, &fileSize) ||
      *size > fileSize.QuadPart - position.QuadPart) {
    *size = 0;
    return *file;
  }
  // The extra byte and the zero fill leave a terminator behind the data, also when fewer bytes
  // arrive than asked for.
  auto* buffer = new BYTE[static_cast<size_t>(*size) + 1]();
  *file = CFileManager::ReadFileChunk(*file, path, buffer, *offset, *size, &read);
  *offset += static_cast<int>(read);
  // ReadFileChunk has closed the handle by now, so the caller must take over the null.
  if (!*file) {
    delete[] buffer;
    *size = 0;
    return nullptr;
  }
  *data = buffer;
  return *file;
}

// ---- Further readers and editors ----

int CFileDataManager::ReadShortArrayFile(CDWordArray* out, CString path) {
  if (!out) return 0;
  return ForEachValue(path, 2, [out](const BYTE* p) {
    // The step through int16_t keeps the sign: bytes FE FF are -2 and are stored as 0xFFFFFFFE.
    out->Add(static_cast<DWORD>(static_cast<int32_t>(static_cast<int16_t>(p[0] | (p[1] << 8)))));
  });
}

int CFileDataManager::ReadByteArrayFile(CByteArray* out, CString path) {
  if (!out) return 0;
  return ForEachValue(path, 1, [out](const BYTE* p) { out->Add(*p); });
}

int CFileDataManager::ReadDWordArrayFile(CDWordArray* out, CString path) {
  if (!out) return 0;
  return ForEachValue(path, 4, [out](const BYTE* p) {
    out->Add(static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
             (static_cast<DWORD>(p[3]) << 24));
  });
}

int CFileDataManager::ReadTextSection(CString path, CString beginMark, CString endMark, CStringArray* lines) {
  if (!lines) return 0;
  CString text = CFileManager::ReadTextFile(path);
  int start = 0;
  if (!beginMark.IsEmpty()) {
    int at = text.Find(beginMark);
    if (at < 0) return 0;
    start = at + beginMark.GetLength();
  }
  int stop = endMark.IsEmpty() ? -1 : text.Find(endMark);
  CString section = stop < 0 ? text.Mid(start) : text.Mid(start, stop - start);
  CStringManager::SplitString(section, "\r\n", lines, 0, "");
  return 1;
}

int CFileDataManager::InsertTextInFile(CString path, CString anchor, CString text, BOOL after) {
  std::string content;
  if (!WholeFile(path, &content)) return 0;
  size_t at = content.find(anchor.str());
  if (at == std::string::npos) return 0;
  if (after) at += static_cast<size_t>(anchor.GetLength());
  content.insert(at, text.str());
  return Replace(path, content);
}

int CFileDataManager::ReplaceTextInFile(CString path, CString oldText, CString newText) {
  std::string content;
  if (!WholeFile(path, &content)) return 0;
  if (!oldText.IsEmpty()) {
    // The search goes on behind the inserted text, so a new text that contains the old one does
    // not loop: "a" to "aa" turns "aba" into "aaba", then "aabaa", and stops.
    for (size_t at = content.find(oldText.str()); at != std::string::npos;
         at = content.find(oldText.str(), at + static_cast<size_t>(newText.GetLength()))) {
      content.replace(at, static_cast<size_t>(oldText.GetLength()), newText.str());
    }
  }
  return Replace(path, content);
}

int CFileDataManager::CountTextLines(CString path) {
  CStringArray lines;
  // Pieces are counted, so "a\r\nb\r\n" gives 3: the empty piece after the last line end counts
  // too.
  CStringManager::SplitString(CFileManager::ReadTextFile(path), "\r\n", &lines, 0, "");
  return static_cast<int>(lines.GetSize());
}

int CFileDataManager::FindTextInFile(CString path, CString text, BOOL matchCase) {
  CString content = CFileManager::ReadTextFile(path);
  if (!matchCase) {
    content.MakeLower();
    text.MakeLower();
  }
  return content.Find(text);
}
