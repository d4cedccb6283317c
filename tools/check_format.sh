#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as the repository's .clang-format
# says. Prints each file that differs and the command that fixes them; fails when any does.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is not installed (apt-get install clang-format)" >&2
  exit 1
fi

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [[ -f $f ]] && files+=("$f")
  done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done \
    < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0)
fi

# One run over every file; each place that differs is reported as "FILE:LINE:COL: error:".
differ=()
while IFS= read -r f; do differ+=("$f"); done < <(
  clang-format --dry-run --Werror "${files[@]}" 2>&1 | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' |
    sort -u)

if ((${#differ[@]})); then
  echo "These files differ from .clang-format:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  echo "Fix them with:" >&2
  echo "  clang-format -i ${differ[*]}" >&2
  exit 1
fi
echo "Formatting: ${#files[@]} C++ files follow .clang-format"
