#!/bin/sh
# tools_bad_paths_test.sh TALO_REGISTER VELOR_PRINT VELOR_COMPILE VELOR.TXT
#
# Each tool given a folder, a FIFO or a device where it reads a file, and
# /dev/full where it writes, must end within the time limit with status 1
# and a message that says what is wrong: never a hang, a crash or an
# uncaught exception, and never a silent status 0.
set -u
register=$1 print=$2 compile=$3 content=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir folder sources
mkfifo fifo
"$print" -o sources "$content" || { echo "cannot print the content sources"; exit 1; }
cp -r sources sources-fifo
rm sources-fifo/guide.txt
mkfifo sources-fifo/guide.txt
printf 'x' > plain.txt
failures=0

# expect WANT_STATUS MESSAGE_PATTERN COMMAND...: standard output to out.txt
# unless the command redirects it itself (run through sh -c).
expect() {
  want=$1 pattern=$2
  shift 2
  timeout 10 sh -c "$*" >out.txt 2>err.txt </dev/null
  status=$?
  if [ "$status" -eq 124 ]; then
    echo "HANG: $*"
    failures=$((failures + 1))
  elif [ "$status" -ne "$want" ]; then
    echo "STATUS $status, not $want: $*"
    sed 's/^/  /' err.txt
    failures=$((failures + 1))
  elif ! grep -Eq "$pattern" err.txt; then
    echo "MESSAGE not /$pattern/: $*"
    sed 's/^/  /' err.txt
    failures=$((failures + 1))
  elif grep -Eq "terminate called|Aborted|what\(\)" err.txt; then
    echo "UNCAUGHT: $*"
    failures=$((failures + 1))
  fi
}

for tool in "$register" "$register --csv"; do
  expect 1 "folder is a folder, not a results file" "$tool folder"
  expect 1 "fifo is not a regular file" "$tool fifo"
  expect 1 "/dev/zero is not a regular file" "$tool /dev/zero"
  expect 1 "the content file: fifo is not a regular file" "$tool --content=fifo plain.txt"
  expect 1 "No space left on device" "$tool plain.txt >/dev/full"
done

expect 1 "folder: is a folder" "$print folder"
expect 1 "folder: is a folder" "$print --check folder"
expect 1 "fifo: is a FIFO" "$print --check fifo"
expect 1 "/dev/zero: is a device" "$print --check /dev/zero"
expect 1 "No space left on device" "$print $content >/dev/full"
expect 1 "No space left on device" "$print --check $content >/dev/full"
expect 1 "cannot make the folder" "$print -o /dev/full $content"
expect 1 "plain.txt: is a device|cannot make the folder" "$print -o plain.txt $content"

expect 1 "fifo: is not a folder of sources" "$compile fifo -o out.fil"
expect 1 "/dev/zero: is not a folder of sources" "$compile /dev/zero -o out.fil"
expect 1 "guide.txt:0: is a FIFO" "$compile sources-fifo -o out.fil"
expect 1 "/dev/full: is a device, not a file to write" "$compile sources -o /dev/full"
expect 1 "folder: is a folder, not a file to write" "$compile sources -o folder"
expect 1 "fifo: is a FIFO, not a file to write" "$compile sources -o fifo"
expect 1 "sources-x/out.fil: cannot write: No such file or directory" "$compile sources -o sources-x/out.fil"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every tool refused every bad path"
