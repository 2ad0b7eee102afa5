/*
 * Turns a face name that a Windows program asks for into a family to draw with here.
 * ResolveFontFamily tries the substitution table first, then asks fontconfig through
 * FamilyInstalled, and falls back to the sans face when neither gives a name. After that
 * HasCjkText scans the text to be drawn, and its result may swap the family for the CJK one.
 * Answers from fontconfig stay in a process-wide cache behind a mutex, so a family installed after
 * it was found missing goes unnoticed until the next start.
 */
#include "platform/gdi/FontMatch.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <mutex>

namespace gdi {
namespace {

constexpr const char* kSans = "DejaVu Sans";
constexpr const char* kSerif = "DejaVu Serif";
constexpr const char* kMono = "DejaVu Sans Mono";
constexpr const char* kCjk = "WenQuanYi Micro Hei";

struct Substitution {
  const char* face;
  const char* family;
};

// Faces of the Windows world that programs name, and what stands for them here.
constexpr Substitution kTable[] = {
    {"MS Sans Serif", kSans},
    {"Microsoft Sans Serif", kSans},
    {"MS Shell Dlg", kSans},
    {"MS Shell Dlg 2", kSans},
    {"System", kSans},
    {"Arial", kSans},
    {"Arial Black", kSans},
    {"Tahoma", kSans},
    {"Verdana", kSans},
    {"Segoe UI", kSans},
    {"Trebuchet MS", kSans},
    {"Calibri", kSans},
    {"Helvetica", kSans},
    {"Times New Roman", kSerif},
    {"Times", kSerif},
    {"Georgia", kSerif},
    {"Courier New", kMono},
    {"Courier", kMono},
    {"Consolas", kMono},
    {"Lucida Console", kMono},
    {"Fixedsys", kMono},
    {"SimSun", kCjk},
    {"NSimSun", kCjk},
    {"SimHei", kCjk},
    {"Microsoft YaHei", kCjk},
    {"KaiTi", kCjk},
    {"FangSong", kCjk},
    {"MingLiU", kCjk},
    {"PMingLiU", kCjk},
    {"MS Gothic", kCjk},
    {"MS Mincho", kCjk},
    {"\xE5\xAE\x8B\xE4\xBD\x93", kCjk} /* SongTi */,
    {"\xE9\xBB\x91\xE4\xBD\x93", kCjk} /* HeiTi */,
    {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", kCjk} /* YaHei */,
    {"\xE6\xA5\xB7\xE4\xBD\x93", kCjk} /* KaiTi */,
};

// Whether fontconfig has a face of exactly this family (cached; fontconfig is not thread-safe
// for configuration changes, so lookups are serialised).
bool FamilyInstalled(const std::string& family) {
  static std::mutex mu;
  static std::map<std::string, bool> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  // A failed look-up (configuration not loaded, list not made) is not an answer: it is tried
  // again next time instead of being remembered as "not installed".
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!FcInit()) continue;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    bool listed = fs != nullptr;
    // An empty set is a real answer, "no such family", and is cached as false; a null set is a
    // failure and is not cached.
    bool found = fs && fs->nfont > 0;
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (listed) {
      cache[family] = found;
      return found;
    }
  }
  return false;
}

// Reads one UTF-8 character and moves p past it. The lead byte tells how many bytes follow and
// which of its own bits count: E5 AE 8B gives 5, then 0x16E, then 0x5B8B. A terminating zero is
// not a continuation byte, so a cut-off sequence does not carry p past the end of the string.
uint32_t NextCodePoint(const unsigned char*& p) {
  uint32_t c = *p++;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra) c &= (0x3F >> extra);
  while (extra-- > 0 && (*p & 0xC0) == 0x80) c = (c << 6) | (*p++ & 0x3F);
  return c;
}

}  // namespace

bool HasCjkText(const char* text) {
  if (!text) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = NextCodePoint(p);
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F))
      return true;
  }
  return false;
}

std::string ResolveFontFamily(const char* faceName, const char* text) {
  std::string family;
  if (faceName && *faceName) {
    for (const auto& s : kTable) {
      if (strcasecmp(s.face, faceName) == 0) {
        family = s.family;
        break;
      }
    }
    // The table has gone first, so a listed face such as Arial is replaced even where it is
    // installed.
    if (family.empty() && FamilyInstalled(faceName)) family = faceName;
  }
  if (family.empty()) family = kSans;
  // The text scan comes before the query, so fontconfig is not asked about the CJK family for
  // plain Latin text. Without that family installed the earlier choice stands.
  if (HasCjkText(text) && family != kCjk && FamilyInstalled(kCjk)) family = kCjk;
  return family;
}

}  // namespace gdi
