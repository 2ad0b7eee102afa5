/*
 * Classifies paths by their extension alone, without opening the file, and adds two small string
 * helpers. GetMediaTypeByExtension takes the text after the last dot and tries the lists of
 * kTypeLists in turn through MatchExtensionList, so the first list that matches decides. The
 * functions keep no state between calls.
 */
#include "ReUse/ImageWorks/MediaType.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr size_t kMaxEntry = 255;

bool EqualIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    // The casts matter because tolower is undefined for negative values, which a plain char may
    // hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  // Both texts must end together, so "mp" does not match "mp3".
  return a[i] == '\0' && i == b.size();
}

struct TypeList {
  const char* list;
  int type;
};

// Order counts: "txt" stands in two lists and yields MEDIA_TYPE_TEXT from the earlier one, so only
// "rtf" reaches MEDIA_TYPE_RTF.
constexpr TypeList kTypeLists[] = {
    {"*.cda;*.mid;*.midi;*.kar;*.miz;*.mp3;*.mp2;*.mp1;*.aac;*.apl;*.vlb;*.ogg;*.wma;*.snd", MEDIA_TYPE_AUDIO},
    {"*.rmi", MEDIA_TYPE_RMI},
    {"*.bmp;*.gif;*.ico;*.wmf;*.jpg;*.jpeg;*.pcx;*.png;*.tif", MEDIA_TYPE_IMAGE},
    {"*.txt", MEDIA_TYPE_TEXT},
    {"*.txt;*.rtf", MEDIA_TYPE_RTF},
    {"*.avi;*.wmv;*.asf;*.mpg;*.mpeg;*.mkv", MEDIA_TYPE_VIDEO},
    {"*.rm;*.ram;*.rmvb", MEDIA_TYPE_REAL},
    {"*.flv;*.swf", MEDIA_TYPE_FLASH},
    {"*.htm;*.html;*.mht", MEDIA_TYPE_DOCUMENT},
    {"*.doc;*.dot;*.rft;*.wri", MEDIA_TYPE_DOCUMENT},
    {"*.xls;*.xlt", MEDIA_TYPE_DOCUMENT},
    {"*.ppt;*.pps;*.pot", MEDIA_TYPE_DOCUMENT},
    {"*.dat;*.vob", MEDIA_TYPE_REAL},
};

}  // namespace

int MatchExtensionList(const char* extension, const char* list) {
  if (!extension || !list) return 0;
  std::string entry;
  for (const char* p = list; *p; ++p) {
    if (*p == ';') {
      if (EqualIgnoringCase(extension, entry)) return 1;
      entry.clear();
    } else if (*p == '.') {
      // Drops what was gathered before the dot: "*.mp3" leaves "mp3".
      entry.clear();
    } else if (entry.size() < kMaxEntry) {
      entry += *p;
    }
  }
  // The last entry has no ";" behind it and is compared here; after a trailing ";" nothing is left
  // to match.
  return !entry.empty() && EqualIgnoringCase(extension, entry) ? 1 : 0;
}

int GetMediaTypeByExtension(const char* path) {
  if (!path) return MEDIA_TYPE_UNKNOWN;
  const char* dot = std::strrchr(path, '.');
  // A path such as ".bmp" counts as having no extension. A dot in a folder name does no harm:
  // "a.b/c" gives "b/c", which no list contains.
  if (!dot || dot == path) return MEDIA_TYPE_UNKNOWN;
  const char* extension = dot + 1;
  if (!*extension) return MEDIA_TYPE_UNKNOWN;
  for (const TypeList& t : kTypeLists) {
    if (MatchExtensionList(extension, t.list)) return t.type;
  }
  return MEDIA_TYPE_UNKNOWN;
}

int ExtractFileName(const char* path, char** name) {
  if (!path || !name) return 0;
  const size_t n = std::strlen(path);
  // Visits n - 1 down to 1. For "C:\a.bmp" it stops at 2 and copies 5 characters and the
  // terminator; a path ending in a separator yields an empty name and 1.
  for (size_t i = n; i-- > 1;) {
    if (path[i] != '\\' && path[i] != '/') continue;
    const size_t length = n - i - 1;
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy) break;
    std::memcpy(copy, path + i + 1, length + 1);
    *name = copy;
    return 1;
  }
  *name = nullptr;
  return 0;
}

int ParseIntOrZero(const char* text) {
  if (!text) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return int(v);
}
