#!/usr/bin/env bash
# Fails when an include runs upward through the layers of the tree (ARCHITECTURE.md, "Layers"):
#
#   platform  <-  MadPlayer  <-  ReUse  <-  Montaro
#                                       <-  tools
#
# Each layer may include itself and the layers below it, never a layer above or beside it, and no
# layer includes tests/ or bench/. Inside platform/ each module includes only the modules it
# stands on (platform/README.md); inside ReUse/ the foundation (the loose files of the top folder)
# includes none of the sub-folder libraries. Inside platform/ only user/XManager.cpp and
# user/XClipboard.cpp include Xlib.
#
# Usage: scripts/check-layers.sh [source root]   (default: the tree this script is in)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# What each layer may include, besides itself and the outside world.
declare -A allowed=(
  [platform]=""
  [MadPlayer]="platform"
  [ReUse]="platform MadPlayer"
  [Montaro]="platform MadPlayer ReUse"
  [tools]="platform MadPlayer ReUse"
)
# What each platform module may include, besides itself.
declare -A platform_allowed=(
  [base]=""
  [gdi]="base"
  [gdiplus]="base gdi"
  [imaging]="base gdi gdiplus"
  [res]="base gdi"
  [user]="base gdi res"
  [mfc]="base gdi res user"
  [mm]="base"
  [vfw]="base gdi mm"
  [net]="base"
  [xml]="base"
)

rules() {
  for layer in "${!allowed[@]}"; do echo "L $layer ${allowed[$layer]}"; done
  for module in "${!platform_allowed[@]}"; do echo "P $module ${platform_allowed[$module]}"; done
}

# Every include line of the layered folders, as "file:line:text".
includes() {
  grep -rnE --include='*.h' --include='*.hpp' --include='*.inl' --include='*.c' --include='*.cc' \
    --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${!allowed[@]}" 2>/dev/null || true
}

report=$(includes | awk -v rules="$(rules)" '
  function normalise(path,    n, parts, out, i, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (k > 0) k--; continue }
      out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
  }
  function dirname(path) { sub(/\/[^\/]*$/, "", path); return path }
  function first(path,    p) { split(path, p, "/"); return p[1] }
  function second(path,    p) { split(path, p, "/"); return p[2] }
  function allows(list, name,    n, a, i) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) if (a[i] == name) return 1
    return 0
  }
  BEGIN {
    n = split(rules, lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], f, " ")
      rest = lines[i]; sub(/^[LP] [^ ]+ ?/, "", rest)
      if (f[1] == "L") layer[f[2]] = rest; else module[f[2]] = rest
    }
    known["tests"] = known["bench"] = 1
    for (l in layer) known[l] = 1
  }
  {
    file = $0; sub(/:.*/, "", file)
    text = $0; sub(/^[^:]*:[0-9]+:/, "", text)
    lineno = $0; sub(/^[^:]*:/, "", lineno); sub(/:.*/, "", lineno)
    quoted = (text ~ /#[ \t]*include[ \t]*"/)
    target = text; sub(/^[^<"]*[<"]/, "", target); sub(/[>"].*$/, "", target)
    if (quoted && (target ~ /^\.\.?\// || target !~ /\//)) {
      # Relative to the including file: an include of its own folder needs no check.
      if (target !~ /\//) next
      target = normalise(dirname(file) "/" target)
    }
    to = first(target)
    if (!(to in known)) next  # a system or library header
    from = first(file)
    if (to != from && !allows(layer[from], to)) {
      printf "%s:%s: %s may not include %s (%s)\n", file, lineno, from, to, target
      next
    }
    if (from == "platform" && to == "platform") {
      a = second(file); b = second(target)
      if (a != b && (a in module) && !allows(module[a], b))
        printf "%s:%s: platform/%s may not include platform/%s (%s)\n", file, lineno, a, b, target
    }
    if (from == "ReUse" && to == "ReUse" && file ~ /^ReUse\/[^\/]+$/ && target ~ /^ReUse\/[^\/]+\//)
      printf "%s:%s: the ReUse foundation may not include the library %s (%s)\n", file, lineno, second(target), target
  }')

# Inside platform/ only the X window manager layer and the X clipboard talk to Xlib
# (platform/README.md): the SDL screen reaches the X display through them.
xlib_files="platform/user/XManager.cpp platform/user/XClipboard.cpp"
while IFS=: read -r file lineno _; do
  [ -n "$file" ] || continue
  case " $xlib_files " in
    *" $file "*) ;;
    *) report+="${report:+$'\n'}$file:$lineno: only $xlib_files may include Xlib" ;;
  esac
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*<X11/' platform \
  2>/dev/null || true)

if [ -n "$report" ]; then
  echo "$report"
  echo "check-layers: $(echo "$report" | wc -l) include(s) run against the layering (see ARCHITECTURE.md)" >&2
  exit 1
fi
echo "check-layers: every include follows the layering"
