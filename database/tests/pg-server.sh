#!/bin/bash
# A PostgreSQL server of its own for the database tests, in a temporary folder, on a Unix
# socket in that folder and a free loopback port, with the role and database "olvtest"
# (password "olvtest-secret", scram-sha-256 over TCP; the socket trusts local users).
#   start                 makes and starts one; prints "<folder> <port>"
#   stop <folder>         stops it at once and removes the folder
#   kill <folder>         stops it at once, as a crash would (pg_ctl -m immediate)
#   restart <folder>      starts a killed one again on its port
#   fixture-start <file>  start, and writes "<folder> <port>" into the file (a CTest fixture)
#   fixture-stop <file>   stop the server the file names, and remove the file
# initdb and the server refuse root: as root they run as the user postgres.
set -euo pipefail
PGBIN=/usr/lib/postgresql/15/bin
RUNAS=()
if [ "$(id -u)" = 0 ]; then
  RUNAS=(runuser -u postgres --)
fi

start_server() { # folder port
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$1/data" -l "$1/server.log" -w -t 30 \
    -o "-p $2 -k $1 -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off" start >/dev/null 2>&1
}

start() {
  local dir port
  dir=$(mktemp -d /tmp/olv-pg.XXXXXX)
  chmod 755 "$dir"
  echo postgres >"$dir/pwfile"
  if [ ${#RUNAS[@]} -gt 0 ]; then
    chown -R postgres:postgres "$dir"
  fi
  "${RUNAS[@]}" "$PGBIN/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    --pwfile="$dir/pwfile" -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1
  # A port another server took makes the start fail: another is tried.
  for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    if start_server "$dir" "$port"; then
      echo "$port" >"$dir/port"
      "$PGBIN/psql" -h "$dir" -p "$port" -U postgres -d postgres -qAt -v ON_ERROR_STOP=1 \
        -c "CREATE ROLE olvtest LOGIN PASSWORD 'olvtest-secret'" \
        -c "CREATE DATABASE olvtest OWNER olvtest" >/dev/null
      echo "$dir $port"
      return 0
    fi
  done
  echo "pg-server.sh: no free port found; see $dir/server.log" >&2
  return 1
}

stop() {
  [ -d "$1" ] || return 0
  "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$1/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$1"
}

case ${1:-} in
start) start ;;
stop) stop "$2" ;;
kill) "${RUNAS[@]}" "$PGBIN/pg_ctl" -D "$2/data" -m immediate -w stop >/dev/null ;;
restart) start_server "$2" "$(cat "$2/port")" ;;
fixture-start) start >"$2" ;;
fixture-stop)
  if [ -f "$2" ]; then
    stop "$(cut -d' ' -f1 "$2")"
    rm -f "$2"
  fi
  ;;
*)
  echo "usage: pg-server.sh start | stop DIR | kill DIR | restart DIR | fixture-start FILE | fixture-stop FILE" >&2
  exit 2
  ;;
esac
