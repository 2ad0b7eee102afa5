#!/usr/bin/env bash
# Checks (or, with --fix, applies) the tree's C++ formatting: .clang-format at the top of the tree.
#
#   scripts/check-format.sh [--fix] [source root]
#
# Every C and C++ source of the tree is checked: the files git knows and the new files it does not
# ignore, or, outside a git checkout, every source under the tree's folders (build folders left
# out). The style is that of the clang-format of Debian 12 (version 14, scripts/install-deps.sh);
# other versions break some lines differently.
set -euo pipefail

fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
version=$("$clang_format" --version | sed -nE 's/.*version ([0-9]+).*/\1/p')
if [ "$version" != "14" ]; then
  echo "check-format: note: clang-format $version; the tree is formatted with version 14" >&2
fi

list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- \
      '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inl'
  else
    find . -path './build*' -prune -o -path './.git' -prune -o -type f \
      \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \) \
      -print0
  fi
}

# Files that git still lists but that are gone from the working tree are skipped.
existing() { while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done; }

jobs=$(nproc 2>/dev/null || echo 4)
if [ "$fix" = 1 ]; then
  list_sources | existing | xargs -0 -r -n 50 -P "$jobs" "$clang_format" -i --style=file
  echo "check-format: formatted the tree"
  exit 0
fi

if ! list_sources | existing | xargs -0 -r -n 50 -P "$jobs" "$clang_format" --dry-run --Werror --style=file; then
  echo "check-format: the files above are not formatted; run \`make format\` (scripts/check-format.sh --fix)" >&2
  exit 1
fi
echo "check-format: every source is formatted"
