#!/bin/sh
# Formats the project's C and C++ with clang-format and the settings of
# .clang-format: the program's folders (as the build lists them), the
# platform, the tools, the class server, the tests, the fuzz targets, the
# benchmarks and the web build's C++.  Generated files live in the build folders and are not
# touched; a region between "// clang-format off" and "// clang-format on"
# keeps its own layout (the code page's table).
#
#   tools/format.sh           formats the files in place
#   tools/format.sh --check   changes nothing: lists the files that are not
#                             formatted
#
# The tree is formatted with clang-format 14, Debian 12's; another version
# lays some lines out otherwise, so --check skips under it.
#
# Exit status: 0 done (--check: every file formatted), 1 files not
# formatted (--check), 2 usage, 77 no clang-format, or another version
# (--check; ctest skips).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
major=14
check=0
case "${1-}" in
  "") ;;
  --check) check=1 ;;
  -h | --help) sed -n '2,19s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if ! command -v clang-format > /dev/null 2>&1; then
  echo "format: clang-format is not installed" >&2
  exit 77
fi
version=$(clang-format --version | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != "$major" ]; then
  if [ $check = 1 ]; then
    echo "format: clang-format $version, not $major: the layout would differ; not checked" >&2
    exit 77
  fi
  echo "format: clang-format $version, not $major: some lines may be laid out otherwise" >&2
fi

folders="$(sed -n 's/^set(TALO_PROGRAM_DIRS \(.*\))$/\1/p' "$root/cmake/program_folders.cmake") platform tools server tests fuzz bench web"
if [ "$folders" = " platform tools server tests fuzz bench web" ]; then
  echo "format: no program folders in cmake/program_folders.cmake" >&2
  exit 1
fi
cd "$root" || exit 1
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  list_files() {
    for dir in $folders; do
      git ls-files --cached --others --exclude-standard -- "$dir/*.cpp" "$dir/*.h" "$dir/*.c"
    done | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done
  }
else
  list_files() { find $folders \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -type f | sort; }
fi
files=$(list_files)
if [ -z "$files" ]; then
  echo "format: no files found" >&2
  exit 1
fi

if [ $check = 0 ]; then
  echo "$files" | xargs -P "$(nproc)" -n 8 clang-format -i --style=file
  exit $?
fi

# --check: a file is formatted when clang-format gives it back unchanged.
unformatted=$(echo "$files" | xargs -P "$(nproc)" -n 1 sh -c \
  'clang-format --style=file "$1" | cmp -s - "$1" || echo "$1"' format | sort)
if [ -n "$unformatted" ]; then
  echo "format: $(echo "$unformatted" | wc -l) files are not formatted (tools/format.sh formats them):"
  echo "$unformatted"
  exit 1
fi
echo "format: $(echo "$files" | wc -l) files formatted"
