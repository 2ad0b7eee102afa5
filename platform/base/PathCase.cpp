/*
 * Finds the on-disk spelling of a path by walking it from the left and, where a component is
 * missing, searching its folder for an entry that differs in case alone. Each step builds on the
 * spelling found so far, so a corrected folder is the one searched for the next component.
 */
#include "platform/base/PathCase.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

bool Exists(const std::string& path) {
  // lstat does not follow links, so a link with a missing target counts as existing and keeps its
  // spelling.
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` that equals `name` ignoring ASCII case; empty when there is none.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return std::string();
  std::string best;
  while (dirent* e = readdir(dir.get())) {
    // Directory order is unspecified; keeping the smallest name makes the choice repeatable.
    if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
  }
  return best;
}

}  // namespace

std::string ResolvePathCase(const std::string& path) {
  if (path.empty() || Exists(path)) return path;

  std::vector<std::string> parts;
  size_t start = 0;
  // `<=` lets a trailing '/' yield its empty last part: "/a/" splits into "", "a" and "", which
  // join to "/a/" again.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  // parts[0] is "" for an absolute path; an empty last part stands for a trailing '/'.
  std::string current;
  bool matching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string next = i == 0 ? part : current + "/" + part;
    if (matching && !part.empty() && part != "." && part != ".." && !Exists(next)) {
      // Past the first part, an empty `current` means the root folder.
      std::string found = FindIgnoringCase(i == 0 ? std::string() : (current.empty() ? "/" : current), part);
      if (found.empty()) {
        matching = false;
      } else {
        next = i == 0 ? found : current + "/" + found;
      }
    }
    current = std::move(next);
  }
  return current;
}

std::string ResolveParentCase(const std::string& path) {
  size_t slash = path.rfind('/');
  // With no '/', or just a leading one, there is no parent name to resolve.
  if (slash == std::string::npos || slash == 0) return path;
  return ResolvePathCase(path.substr(0, slash)) + path.substr(slash);
}
