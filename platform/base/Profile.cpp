/*
 * Reads and edits INI files as plain lists of text lines, so that whatever an edit does not touch
 * goes back in its old order. No parsed state is kept between calls: a getter loads the file into
 * an IniFile, finds entries through Classify and copies them out with CopyValue or CopyList. A
 * setter takes the process-wide lock, loads the file, changes its lines in place and hands it to
 * Save, which replaces the file only if its text changed. The lock must span load to save; getters
 * do not take it.
 */
#include "platform/base/Profile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathCase.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Strips blanks, tabs and carriage returns from both ends. The result is a view into the caller's
// text, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// A null text counts as having no line break, so the writers can pass their optional key and value
// straight in.
bool HasLineBreak(LPCSTR s) { return s && std::strpbrk(s, "\r\n"); }

std::string SectionLine(std::string_view name) {
  std::string line(1, '[');
  line.append(name);
  line += ']';
  return line;
}

// What one line of the file means. Both views point into the classified string and dangle once
// that string is changed or erased.
struct Line {
  enum Kind { kBlank, kComment, kSection, kEntry, kOther } kind;
  std::string_view name;   // section or key, trimmed
  std::string_view value;  // entry value, trimmed
};

// Sorts a line by its first non-blank character, then by its first '='. So "a = b=c" is the key
// "a" with the value "b=c", and a ';' further along a line is ordinary text.
Line Classify(std::string_view text) {
  std::string_view t = Trim(text);
  if (t.empty()) return {Line::kBlank, {}, {}};
  if (t[0] == ';') return {Line::kComment, {}, {}};
  if (t[0] == '[') {
    // Text after the ']' is ignored, and a header without one runs to the end of the line: "[ab]
    // x" and "[ab" both name "ab".
    size_t close = t.find(']');
    return {
        Line::kSection, Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)), {}};
  }
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {Line::kOther, t, {}};
  return {Line::kEntry, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// The file as lines without their endings. Indexes from the find methods hold only until lines()
// is next inserted into or erased from, so callers ask again after each edit.
class IniFile {
 public:
  // A missing file loads as an empty one. A file that exists but cannot be read (no permission,
  // an I/O error) loads empty too, and remembers the error: nothing may be written over it, since
  // the write would replace settings it never saw. A file loaded for writing remembers its text,
  // so that a write that changes nothing leaves the file alone.
  explicit IniFile(const std::string& path, bool forWriting = false) {
    std::string text;
    if (!ReadFileContents(path.c_str(), &text)) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) readError_ = error;
      return;
    }
    // The mark comes off before the split; left in, it would stop a '[' on the first line from
    // being seen as a header.
    if (text.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) {
      bom_ = true;
      text.erase(0, kUtf8Bom.size());
    }
    // Drops the CR from the default ending when the text has LF but no CR LF at all. A file that
    // mixes the two is written back with CR LF throughout.
    if (text.find('\n') != std::string::npos && text.find("\r\n") == std::string::npos) newline_.erase(0, 1);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines_.push_back(std::move(line));
      start = end + 1;
    }
    // Kept in serialised form, not as read, so a missing final line break or mixed endings do not
    // count as a change by themselves.
    if (forWriting) original_ = Serialize();
  }

  std::vector<std::string>& lines() { return lines_; }
  // The error of a file that exists but could not be read; ERROR_SUCCESS otherwise.
  DWORD readError() const { return readError_; }
  // Meaningful only after loading with forWriting; otherwise original_ is empty.
  bool Changed() const { return Serialize() != original_; }

  std::string Serialize() const {
    std::string out = bom_ ? std::string(kUtf8Bom) : std::string();
    for (const auto& l : lines_) out += l + newline_;
    return out;
  }

  // Index of the header of the first section of that name, or -1.
  long FindSection(std::string_view name) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
      Line l = Classify(lines_[i]);
      if (l.kind == Line::kSection && SameName(l.name, name)) return static_cast<long>(i);
    }
    return -1;
  }
  // One past the last line of the section whose header is at `header`.
  size_t SectionEnd(long header) const {
    size_t i = static_cast<size_t>(header) + 1;
    while (i < lines_.size() && Classify(lines_[i]).kind != Line::kSection) ++i;
    return i;
  }
  // One past the last line of the section that is not blank (where a new entry goes).
  size_t SectionContentEnd(long header) const {
    // Stops short of the header, so a section of blank lines alone gives the index right after its
    // header.
    size_t end = SectionEnd(header);
    while (end > static_cast<size_t>(header) + 1 && Classify(lines_[end - 1]).kind == Line::kBlank) --end;
    return end;
  }

 private:
  bool bom_ = false;
  std::string newline_ = "\r\n";
  std::vector<std::string> lines_;
  // Stays empty for a missing file, so deleting from one changes nothing and does not create it.
  std::string original_;
  DWORD readError_ = ERROR_SUCCESS;
};

// Writers of one process take turns on every file, so a read-modify-write is never lost.
std::mutex& WriteLock() {
  // Never deleted, so a thread still writing while the process exits does not meet a destroyed
  // mutex.
  static auto* lock = new std::mutex;
  return *lock;
}

// Refuses to write after a failed read, reporting the error saved at load time; the lines then
// hold just the new edit, not the file's own settings.
BOOL Save(IniFile& ini, const std::string& path) {
  if (ini.readError() != ERROR_SUCCESS) {
    SetLastError(ini.readError());
    return FALSE;
  }
  if (!ini.Changed()) return TRUE;
  std::string text = ini.Serialize();
  return ReplaceFileContents(path.c_str(), text.data(), text.size());
}

// Copies at most size - 1 characters and a zero: "abcd" into 4 bytes gives "abc" and returns 3.
DWORD CopyValue(std::string_view value, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  size_t n = value.size() < size ? value.size() : size - 1;
  if (n > 0) std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Packs the items with a zero after each and one more to end the list. "a" and "b" make 4 bytes
// and need a buffer of 5, returning 4; with a buffer of 4 the result is "a" and two zeros,
// returning 2.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string block;
  for (const auto& item : items) {
    block += item;
    block += '\0';
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  if (block.size() + 1 <= size) {
    std::memcpy(buffer, block.data(), block.size());
    buffer[block.size()] = '\0';
    // An empty list still needs two zeros, and the size check above guarantees room for the
    // second.
    if (block.empty()) buffer[1] = '\0';
    return static_cast<DWORD>(block.size());
  }
  std::memcpy(buffer, block.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// Lists a repeated section once, in the spelling of its first header, since lookups reach only
// that first one.
std::vector<std::string> SectionNames(IniFile& ini) {
  std::vector<std::string> names;
  for (const auto& text : ini.lines()) {
    Line l = Classify(text);
    if (l.kind != Line::kSection) continue;
    bool seen = false;
    for (const auto& n : names) seen = seen || SameName(n, l.name);
    if (!seen) names.emplace_back(l.name);
  }
  return names;
}

// The entries of the first section called `section`, as (key, value) texts of the file.
std::vector<std::pair<std::string, std::string>> Entries(IniFile& ini, std::string_view section) {
  std::vector<std::pair<std::string, std::string>> entries;
  long header = ini.FindSection(section);
  if (header < 0) return entries;
  size_t end = ini.SectionEnd(header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    Line l = Classify(ini.lines()[i]);
    if (l.kind == Line::kEntry) entries.emplace_back(l.name, l.value);
  }
  return entries;
}

// Removes one matching pair of quotes. The length check keeps a lone quote character from being
// taken as both ends.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Looks the value up; false when the section or key is missing.
bool FindValue(IniFile& ini, std::string_view section, std::string_view key, std::string* value) {
  for (const auto& [k, v] : Entries(ini, section)) {
    if (SameName(k, key)) {
      *value = std::string(Unquote(v));
      return true;
    }
  }
  return false;
}

std::string ResolvedPath(LPCSTR fileName) { return ResolvePathCase(fileName); }

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CopyValue("", buffer, size);
  }
  IniFile ini(ResolvedPath(fileName));
  // Clears the last error when the file was read or is missing, so an old error is not mistaken
  // for one from this call.
  SetLastError(ini.readError());
  if (!section) return CopyList(SectionNames(ini), buffer, size);
  if (!key) {
    std::vector<std::string> keys;
    for (const auto& e : Entries(ini, Trim(section))) keys.push_back(e.first);
    return CopyList(keys, buffer, size);
  }
  std::string value;
  if (FindValue(ini, Trim(section), Trim(key), &value)) return CopyValue(value, buffer, size);
  // Set even when the file exists but lacks the key, which lets a caller tell the default from a
  // stored value that is equal to it.
  SetLastError(ini.readError() != ERROR_SUCCESS ? ini.readError() : ERROR_FILE_NOT_FOUND);
  std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view();
  while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
  return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  if (!section || !key || !fileName) return static_cast<UINT>(defaultValue);
  IniFile ini(ResolvedPath(fileName));
  std::string value;
  if (!FindValue(ini, Trim(section), Trim(key), &value) || value.empty()) return static_cast<UINT>(defaultValue);
  const char* p = value.c_str();
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Unsigned arithmetic makes overflow wrap modulo 2^32 instead of being undefined: "4294967297"
  // gives 1, and "-5" gives 4294967291, which is -5 once cast to INT.
  uint32_t n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
  return negative ? 0u - n : n;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName || !*fileName || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Taken before the load, so that another thread's save cannot fall between this read and the
  // write based on it.
  std::lock_guard<std::mutex> g(WriteLock());
  const std::string path = ResolvedPath(fileName);
  IniFile ini(path, true);
  auto& lines = ini.lines();
  const std::string_view name = Trim(section);
  long header = ini.FindSection(name);

  if (!key) {  // delete every section of that name
    while (header >= 0) {
      // Removes the header and everything up to the next header, comments and blank lines
      // included.
      lines.erase(lines.begin() + header, lines.begin() + static_cast<long>(ini.SectionEnd(header)));
      header = ini.FindSection(name);
    }
    return Save(ini, path);
  }
  const std::string_view keyName = Trim(key);
  if (header >= 0) {
    // The section end is worked out afresh on each pass because deleting an entry moves it; after
    // an erase, i already points at the next line.
    for (size_t i = static_cast<size_t>(header) + 1; i < ini.SectionEnd(header);) {
      Line l = Classify(lines[i]);
      if (l.kind != Line::kEntry || !SameName(l.name, keyName)) {
        ++i;
        continue;
      }
      if (!value) {  // delete every entry of that key in the section
        lines.erase(lines.begin() + static_cast<long>(i));
        continue;
      }
      // Keeps the key's spelling from the file. The new text is built in full before the
      // assignment, since l.name points into the line being replaced. Later duplicates of the key
      // stay, as lookups stop at the first.
      lines[i] = std::string(l.name) + "=" + value;
      return Save(ini, path);
    }
    if (value)
      lines.insert(lines.begin() + static_cast<long>(ini.SectionContentEnd(header)),
                   std::string(keyName) + "=" + value);
  } else if (value) {
    lines.push_back(SectionLine(name));
    lines.push_back(std::string(keyName) + "=" + value);
  }
  return Save(ini, path);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName) {
  if (!section || !fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CopyList({}, buffer, size);
  }
  IniFile ini(ResolvedPath(fileName));
  std::vector<std::string> items;
  // Values keep their quotes here, unlike in the single-value lookup, so the list can be written
  // back unchanged.
  for (const auto& [k, v] : Entries(ini, Trim(section))) items.push_back(k + "=" + v);
  return CopyList(items, buffer, size);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR entries, LPCSTR fileName) {
  if (!section || !fileName || !*fileName || HasLineBreak(section)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Must come before the lock below: the called function takes the same mutex, which is not
  // recursive, and would deadlock.
  if (!entries) return WritePrivateProfileStringA(section, nullptr, nullptr, fileName);
  std::vector<std::string> added;
  // Checks the whole list before the file is loaded, so a bad entry leaves everything as it was.
  // An empty list passes and leaves the section with no entries.
  for (const char* e = entries; *e; e += std::strlen(e) + 1) {
    if (HasLineBreak(e)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    added.emplace_back(e);
  }
  std::lock_guard<std::mutex> g(WriteLock());
  const std::string path = ResolvedPath(fileName);
  IniFile ini(path, true);
  auto& lines = ini.lines();
  long header = ini.FindSection(Trim(section));
  if (header < 0) {
    lines.push_back(SectionLine(Trim(section)));
    lines.insert(lines.end(), added.begin(), added.end());
  } else {
    auto first = lines.begin() + header + 1;
    // Clears comments along with the entries but leaves the trailing blank lines that separate the
    // next section. The erase invalidates iterators, so the insert position is computed again from
    // begin().
    lines.erase(first, lines.begin() + static_cast<long>(ini.SectionContentEnd(header)));
    lines.insert(lines.begin() + header + 1, added.begin(), added.end());
  }
  return Save(ini, path);
}
