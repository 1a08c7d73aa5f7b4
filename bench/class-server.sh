#!/usr/bin/env bash
# The class server's benchmark (not a test): talo-class on a free port with
# a scratch data folder, a fresh one for each part, driven by class_load:
#
#  1. steady: 1,000 devices on keep-alive connections, each sending an
#     answer every 2 s for 2 minutes: events lost, p50/p99 request to
#     acknowledgement, the server's peak RSS and its CPU;
#  2. push: 64 connections sending 250-event requests back to back for
#     20 s: the events stored durably per second;
#  3. report: a class of 40 pupils with 168 answers each, the report's time.
#
#   bench/class-server.sh [BUILD_DIR] [steady|push|report]...   (default: build, all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
parts=("${@:-steady push report}")
server=$build/out/talo-class
load=$build/tests/class_load
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n 8192 2>/dev/null || true

start() {
  rm -rf "$work/data"
  "$server" --port=0 --data="$work/data" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    port=$(sed -n 's|^The teacher.s report: http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "talo-class did not start:" >&2
  cat "$work/out" >&2
  exit 1
}
stop() {
  kill "$pid"
  wait "$pid" || true
  pid=""
}

for part in ${parts[*]}; do
  echo "== $part"
  start
  case $part in
    steady) "$load" steady --port="$port" --devices=1000 --interval-ms=2000 --seconds=120 --pid="$pid" ;;
    push) "$load" push --port="$port" --connections=64 --batch=250 --seconds=20 --pid="$pid" ;;
    report) "$load" report --port="$port" --pupils=40 --runs=20 ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
  esac
  stop
done
