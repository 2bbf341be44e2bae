#!/usr/bin/env bash
# Starts tenvra-server with a private PostgreSQL cluster in its data directory.
#   bash scripts/backend.sh [--data-dir DIR] [--port N] [--host ADDR] [--no-build]
# First run: initdb (Unix socket only, no TCP port), the database `tenvra`, the migrations.
# The server then listens on http://127.0.0.1:54321 and prints its public key. Ctrl+C stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
data_dir=${TENVRA_SERVER_DATA_DIR:-$root/backend/.data}
port=${TENVRA_SERVER_PORT:-54321}
host=${TENVRA_SERVER_HOST:-127.0.0.1}
build=1
while (($#)); do
  case $1 in
    --data-dir) data_dir=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

if ((build)); then
  if ! command -v initdb >/dev/null && [[ ! -d /usr/lib/postgresql ]] || [[ ! -f /usr/include/argon2.h ]]; then
    bash scripts/setup.sh
  fi
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target tenvra-server -j"$(nproc)" >/dev/null
fi

pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
mkdir -p "$data_dir"
data_dir=$(cd "$data_dir" && pwd)
cluster=$data_dir/pg
socket=$data_dir/pg-socket
as_cluster=()
if [[ $(id -u) -eq 0 ]]; then
  # PostgreSQL refuses to run as root: the cluster belongs to Debian's postgres user.
  as_cluster=(runuser -u postgres --)
  chmod 711 "$data_dir"
fi
if [[ ! -f $cluster/PG_VERSION ]]; then
  mkdir -p "$cluster" "$socket"
  [[ ${#as_cluster[@]} -gt 0 ]] && chown postgres: "$cluster" "$socket"
  chmod 700 "$cluster"
  "${as_cluster[@]}" "$pg_bin/initdb" -D "$cluster" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$data_dir/initdb.log"
fi
mkdir -p "$socket" "$data_dir/pg-log"
[[ ${#as_cluster[@]} -gt 0 ]] && chown postgres: "$socket" "$data_dir/pg-log"
if ! "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" status >/dev/null 2>&1; then
  "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" -w -l "$data_dir/pg-log/postgres.log" \
    -o "-c listen_addresses='' -c unix_socket_directories='$socket' -c max_connections=200" start >/dev/null
fi
stop_cluster() { "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" -m fast stop >/dev/null 2>&1 || true; }
trap stop_cluster EXIT

if [[ -z $("$pg_bin/psql" -h "$socket" -U postgres -d postgres -tAc "select 1 from pg_database where datname = 'tenvra'") ]]; then
  "$pg_bin/psql" -h "$socket" -U postgres -d postgres -qc "create database tenvra" >/dev/null
fi

"$root/build/tenvra-server" --data-dir "$data_dir" --host "$host" --port "$port" \
  --db "host=$socket dbname=tenvra user=tenvra_server" \
  --migrate-db "host=$socket dbname=tenvra user=postgres" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null; stop_cluster' EXIT
trap 'kill -TERM $server 2>/dev/null' INT TERM
wait $server
