#!/usr/bin/env bash
# install_test.sh BUILD_DIR
#
# Builds the Debian package of BUILD_DIR, unpacks it into a scratch root and
# uses what it installed as a user would: talo started from another folder
# (headless, with relative paths), --class folders, the register tool, the
# manual pages, the desktop entry and the AppStream metadata.
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@" >"$tmp/out" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    sed 's/^/    /' "$tmp/out"
    failures=$((failures + 1))
  fi
}

cpack --config "$build/CPackConfig.cmake" -B "$tmp/package" >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log"
  exit 1
}
deb=$(ls "$tmp"/package/talo_*.deb)
root=$tmp/root
dpkg-deb -x "$deb" "$root"
usr=$root/usr

for f in bin/talo bin/talo-register bin/talo-class bin/velor-compile bin/velor-print lib/talo/TALO.EXE lib/talo/VELOR.TXT \
  lib/talo/talo-window.so lib/talo/talo-terminal.so lib/talo/talo-png.so \
  share/applications/talo.desktop share/metainfo/talo.metainfo.xml share/icons/hicolor/72x72/apps/talo.png \
  share/man/man1/talo.1.gz share/man/man1/talo-register.1.gz share/man/man1/talo-class.1.gz; do
  check "installs $f" test -s "$usr/$f"
done
check "the package depends on the libraries it links" sh -c "dpkg-deb -f '$deb' Depends | grep -q libsdl2"
check "TALO.EXE keeps its font program (installed unstripped)" \
  cmp -s "$build/out/TALO.EXE" "$usr/lib/talo/TALO.EXE"

# From another folder, with paths relative to it.
mkdir -p "$tmp/elsewhere/scripts"
cd "$tmp/elsewhere"
printf 'Down Enter  # the subject grid\n' >scripts/keys.txt
export HOME=$tmp/home XDG_DATA_HOME=$tmp/home/data
unset TALO_DRIVE_C XDG_CONFIG_HOME
check "talo runs from another folder and reaches the subject grid" \
  "$usr/bin/talo" --video=headless --keys=scripts/keys.txt --drive-c=classC --trace=run.jsonl
check "its trace shows the keys read" grep -q '"ev":"key"' run.jsonl
check "a PNG of the screen through the installed PNG module" \
  "$usr/bin/talo" --video=headless --keys=scripts/keys.txt --drive-c=classC --png-dir=pictures
check "  ... written" test -s pictures/000001.png
check "its relative --drive-c is taken from the folder it was started in" \
  test -f classC/DOS/TALO.TMP/bazkhany.fil
check "TALO_DRIVE_C relative to the folder it was started in" \
  env TALO_DRIVE_C=envC "$usr/bin/talo" --video=headless --keys=scripts/keys.txt
check "  ... made there" test -f envC/DOS/TALO.TMP/bazkhany.fil
check "--class=7A keeps a class's register under the data folder" \
  "$usr/bin/talo" --class=7A --video=headless --keys=scripts/keys.txt
check "  ... in classes/7A/C" test -f "$XDG_DATA_HOME/talo/classes/7A/C/DOS/TALO.TMP/bazkhany.fil"
check "--class 7B (two words) too" "$usr/bin/talo" --class 7B --video=headless --keys=scripts/keys.txt
check "  ... in classes/7B/C" test -f "$XDG_DATA_HOME/talo/classes/7B/C/DOS/TALO.TMP/bazkhany.fil"
for bad in "--class=../x" "--class=a/b" "--class=" "--class=.." "--class"; do
  check "$bad is refused with status 2" sh -c "'$usr/bin/talo' $bad --video=headless; test \$? -eq 2"
done
check "--class with --drive-c is refused" sh -c "'$usr/bin/talo' --class=7A --drive-c=x --video=headless; test \$? -eq 2"
check "nothing was made outside the data folder for a refused class" test ! -e "$XDG_DATA_HOME/talo/x"
check "talo --help lists the program's options and --class" \
  sh -c "'$usr/bin/talo' --help | grep -q -- '--video=' && '$usr/bin/talo' --help | grep -q -- '--class=NAME'"
# One version everywhere: the package's, each command's and the manual's.
version=$(dpkg-deb -f "$deb" Version)
for cmd in talo talo-register talo-class velor-compile velor-print; do
  check "$cmd --version says the package's version $version" \
    sh -c "test \"\$('$usr/bin/$cmd' --version)\" = '$cmd $version'"
done
check "the manual page and the AppStream metadata give the same version" \
  sh -c "zcat '$usr/share/man/man1/talo.1.gz' | head -n 1 | grep -qF '\"talo $version\"' &&
         grep -qF 'release version=\"$version\"' '$usr/share/metainfo/talo.metainfo.xml'"
check "talo-register reads the class's register, the examples left out by the installed content file" \
  sh -c "test \"\$('$usr/bin/talo-register' --csv '$XDG_DATA_HOME/talo/classes/7A/C/DOS/TALO.TMP/bazkhany.fil' | wc -l)\" -eq 1"
check "  ... and shown with --all" \
  sh -c "test \"\$('$usr/bin/talo-register' --all --csv '$XDG_DATA_HOME/talo/classes/7A/C/DOS/TALO.TMP/bazkhany.fil' | wc -l)\" -eq 4"
check "talo-class starts on a free port with the installed content file" sh -c "
  '$usr/bin/talo-class' --port=0 --data='$tmp/classdata' >'$tmp/class.out' 2>'$tmp/class.err' & pid=\$!
  for i in \$(seq 100); do grep -q 'teacher' '$tmp/class.out' && break; sleep 0.1; done
  kill \$pid; wait \$pid
  grep -q 'http://127.0.0.1:[0-9]*/teacher/' '$tmp/class.out' && ! grep -q 'content file' '$tmp/class.err'"
check "  ... and serves the installed teacher's pages" sh -c "
  '$usr/bin/talo-class' --port=0 --data='$tmp/classdata' >'$tmp/class.out' 2>'$tmp/class.err' & pid=\$!
  for i in \$(seq 100); do grep -q 'teacher' '$tmp/class.out' && break; sleep 0.1; done
  url=\$(grep -o 'http://127.0.0.1:[0-9]*/teacher/' '$tmp/class.out' | head -n 1)
  python3 -c 'import sys, urllib.request; b = urllib.request.urlopen(sys.argv[1]).read(); sys.exit(0 if b\"report.js\" in b else 1)' \"\$url\"
  status=\$?; kill \$pid; wait \$pid; exit \$status"

# What the desktop sees.
if command -v man >/dev/null; then
  check "the manual page of talo renders" sh -c "man -l '$usr/share/man/man1/talo.1.gz' | grep -q -- '--class'"
  check "the manual page of talo-register renders" \
    sh -c "man -l '$usr/share/man/man1/talo-register.1.gz' | grep -q 'talo-register'"
  check "the manual page of talo-class renders" \
    sh -c "man -l '$usr/share/man/man1/talo-class.1.gz' | grep -q -- '--set-password'"
fi
if command -v desktop-file-validate >/dev/null; then
  check "the desktop entry is valid" desktop-file-validate "$usr/share/applications/talo.desktop"
fi
check "the desktop entry starts the launcher" grep -qx 'Exec=talo' "$usr/share/applications/talo.desktop"
if command -v appstreamcli >/dev/null; then
  # The id is not a reverse domain name (the project has no domain of its
  # own): that warning is accepted, errors are not.
  check "the AppStream metadata has no errors" \
    sh -c "appstreamcli validate --no-net '$usr/share/metainfo/talo.metainfo.xml' | grep -q '^E:' && exit 1 || exit 0"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
