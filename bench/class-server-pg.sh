#!/usr/bin/env bash
# The class server's benchmark on PostgreSQL (not a test): a PostgreSQL
# cluster of its own (initdb in a scratch folder, run as an unprivileged
# user, on a free port, durable commits as configured by default, stopped
# at the end), and talo-class servers on one database of it, a fresh
# database for each part, driven by class_load:
#
#  1. steady: three servers, 3,000 devices in all (1,000 on each) on
#     keep-alive connections, each sending an answer every 2 s for 2
#     minutes: events lost, p50/p99 request to acknowledgement; then the
#     events in the database counted against those acknowledged;
#  2. push1: one server, 64 connections sending 250-event requests back to
#     back for 20 s: the events stored durably per second;
#  3. push3: three servers, 64 connections on each, likewise.
#
#   bench/class-server-pg.sh [BUILD_DIR] [steady|push1|push3]...   (default: build, all three)
#
# TALO_CLASS=PROGRAM runs another talo-class (to compare two builds),
# STEADY_SECONDS=N a shorter steady part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
parts=("${@:-steady push1 push3}")
server=${TALO_CLASS:-$build/out/talo-class}
load=$build/tests/class_load
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed (tools/setup.sh installs it)" >&2; exit 1; }
work=$(mktemp -d)
pids=()
as_db=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$work"
  as_db=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  [ -f "$work/db/postmaster.pid" ] && "${as_db[@]}" "$bin/pg_ctl" stop -D "$work/db" -m fast >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n 8192 2>/dev/null || true

pg_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && "${as_db[@]}" "$bin/initdb" -D "$work/db" -U talo --auth=trust -E UTF8 --locale=C.UTF-8 >"$work/initdb.log")
(cd "$work" && "${as_db[@]}" "$bin/pg_ctl" start -D "$work/db" -w -l "$work/db.log" \
  -o "-p $pg_port -k $work -c listen_addresses=127.0.0.1 -c max_connections=100" >/dev/null)
sql() { psql -X -q -At -h 127.0.0.1 -p "$pg_port" -U talo -d "${2:-postgres}" -c "$1"; }
echo "PostgreSQL $(sql 'SHOW server_version'): fsync $(sql 'SHOW fsync'), synchronous_commit $(sql 'SHOW synchronous_commit')"

# start N DB: N servers on the database DB; their ports in $ports, comma-separated.
start() {
  sql "CREATE DATABASE $2" >/dev/null
  ports=""
  for k in $(seq "$1"); do
    "$server" --port=0 --data="$work/data$k" --store="postgresql://talo@127.0.0.1:$pg_port/$2" --name="room-$k" \
      >"$work/out$k" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
      port=$(sed -n 's|^The teacher.s report: http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out$k")
      [ -n "$port" ] && break
      sleep 0.1
    done
    [ -n "$port" ] || { echo "talo-class did not start:" >&2; cat "$work/out$k" >&2; exit 1; }
    ports=${ports:+$ports,}$port
  done
}
stop() {
  for p in "${pids[@]}"; do kill "$p"; wait "$p" || true; done
  pids=()
}

for part in ${parts[*]}; do
  echo "== $part"
  case $part in
    steady)
      start 3 steady
      "$load" steady --ports="$ports" --devices=3000 --interval-ms=2000 --seconds="${STEADY_SECONDS:-120}" | tee "$work/steady.txt"
      stop
      acked=$(sed -n 's/^events sent [0-9]*, acknowledged \([0-9]*\),.*/\1/p' "$work/steady.txt")
      echo "events in the database: $(sql 'SELECT count(*) FROM events' steady) (acknowledged $acked)"
      ;;
    push1) start 1 push1; "$load" push --ports="$ports" --connections=64 --batch=250 --seconds=20; stop ;;
    push3) start 3 push3; "$load" push --ports="$ports" --connections=192 --batch=250 --seconds=20; stop ;;
    *) echo "unknown part $part" >&2; exit 2 ;;
  esac
done
