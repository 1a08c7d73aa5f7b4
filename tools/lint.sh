#!/bin/sh
# Static checks of the project's own sources: clang-tidy with the checks of
# .clang-tidy, and cppcheck.  Generated files (the build folder's gen/),
# the tests and the web build's glue are not checked.
#
#   tools/lint.sh [--changed [BASE]] [BUILD_DIR]
#
#   BUILD_DIR         holds compile_commands.json (default: build)
#   --changed [BASE]  only the sources changed since the branch left BASE
#                     (default main): committed since, staged, unstaged or
#                     new; a changed header brings the sources that include
#                     it, directly or through other headers.  The full run,
#                     without it, is what the test suite runs.
#
# Exit status: 0 clean, 1 findings, 77 neither tool installed (ctest skips).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
changed=0
base=main
if [ "${1-}" = --changed ]; then
  changed=1
  shift
  if [ $# -gt 0 ] && [ ! -d "$1" ]; then
    base=$1
    shift
  fi
fi
build=${1:-$root/build}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac

have_tidy=0; have_cppcheck=0
command -v clang-tidy > /dev/null 2>&1 && have_tidy=1
command -v cppcheck > /dev/null 2>&1 && have_cppcheck=1
if [ $have_tidy = 0 ] && [ $have_cppcheck = 0 ]; then
  echo "lint: neither clang-tidy nor cppcheck is installed" >&2
  exit 77
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json (configure the build first)" >&2
  exit 1
fi

# The project's own C++ sources: the file formats, the program's folders (as
# the build lists them), the platform, the tools and the class server.
folders="formats $(sed -n 's/^set(TALO_PROGRAM_DIRS \(.*\))$/\1/p' "$root/cmake/program_folders.cmake") platform tools server"
if [ "$folders" = "formats  platform tools server" ]; then
  echo "lint: no program folders in cmake/program_folders.cmake" >&2
  exit 1
fi
sources=$(cd "$root" && find $folders -name '*.cpp' 2>/dev/null | sort)
per_run=4
if [ $changed = 1 ]; then
  fork=$(git -C "$root" merge-base "$base" HEAD 2>/dev/null) || {
    echo "lint: $base and HEAD have no commit in common" >&2
    exit 1
  }
  touched=$(cd "$root" && { git diff --name-only --diff-filter=d "$fork"; git ls-files --others --exclude-standard; })
  pending=$(echo "$touched" | grep '\.h$')
  headers_seen=
  while [ -n "$pending" ]; do
    next=
    for header in $pending; do
      case " $headers_seen " in *" $header "*) continue ;; esac
      headers_seen="$headers_seen $header"
      includers=$(cd "$root" && grep -rlF --include='*.h' --include='*.cpp' "#include \"$header\"" $folders 2>/dev/null)
      touched="$touched
$includers"
      next="$next $(echo "$includers" | grep '\.h$')"
    done
    pending=$(echo $next)
  done
  list=$(mktemp)
  echo "$touched" > "$list"
  sources=$(echo "$sources" | grep -Fx -f "$list")
  rm -f "$list"
  if [ -z "$sources" ]; then
    echo "lint: no sources changed since $base"
    exit 0
  fi
  per_run=1  # few files: one a process, all at once
fi
header_filter="^$root/($(echo $folders | tr ' ' '|'))/"
status=0

# The compile commands may come from a gcc build: a warning option that
# clang does not know would be an error under TALO_WERROR's -Werror.
if [ $have_tidy = 1 ]; then
  echo "lint: clang-tidy on $(echo "$sources" | wc -l) files"
  out=$(cd "$root" && echo "$sources" | xargs -P "$(nproc)" -n $per_run \
          clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option --header-filter="$header_filter" 2>/dev/null \
        | grep -E '(warning|error):' | sort -u)
  if [ -n "$out" ]; then
    echo "$out"
    status=1
  fi
fi

if [ $have_cppcheck = 1 ]; then
  echo "lint: cppcheck"
  # Files only, with the project's include folders; the generated headers
  # live in the build folder.  Style notes that fight the program's globals
  # pattern are off; the suppressions are listed in docs/reliability.md.
  out=$(cd "$root" && cppcheck --quiet --std=c++20 --language=c++ --enable=warning,performance,portability \
          --inline-suppr --error-exitcode=1 -I "$root" -I "$build/gen" \
          --suppress=missingIncludeSystem --suppress=missingInclude \
          --suppress=pointerSize --suppress=arrayIndexOutOfBounds:textentry/name_entry.cpp \
          --suppress=pointerOutOfBounds:textentry/name_entry.cpp \
          $sources 2>&1)
  if [ -n "$out" ]; then
    echo "$out"
    status=1
  fi
fi

[ $status = 0 ] && echo "lint: clean"
exit $status
