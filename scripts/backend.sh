#!/usr/bin/env bash
# Starts tenvra-server with a private PostgreSQL cluster in its data directory.
#   bash scripts/backend.sh [--data-dir DIR] [--port N] [--host ADDR] [--no-build]
# First run: initdb (Unix socket only, no TCP port), the database `tenvra`, the migrations.
# The cluster admits only the account running this script, by peer authentication on a 0700 socket.
# The server then listens on http://127.0.0.1:54321 and prints its public key. Ctrl+C stops both.
# TENVRA_SERVER_BIN runs another build of the server (benchmarks compare two side by side).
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
owner=$(id -un)
cluster_user=$owner
if [[ $(id -u) -eq 0 ]]; then
  # PostgreSQL refuses to run as root: the cluster belongs to Debian's postgres user.
  as_cluster=(runuser -u postgres --)
  cluster_user=postgres
  chmod 711 "$data_dir"
fi
if [[ ! -f $cluster/PG_VERSION ]]; then
  mkdir -p "$cluster" "$socket"
  [[ ${#as_cluster[@]} -gt 0 ]] && chown postgres: "$cluster" "$socket"
  chmod 700 "$cluster"
  "${as_cluster[@]}" "$pg_bin/initdb" -D "$cluster" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$data_dir/initdb.log"
fi
# Only the account that started the server (and the cluster's own) may connect, through a socket
# no one else can reach: peer authentication mapped to the two database roles the server uses.
# Rewritten on every start, so a cluster made by an older version of this script is closed too.
printf '%s\n' "# Written by scripts/backend.sh: owner only, Unix socket only, no trust." \
  "local all all peer map=owner" | "${as_cluster[@]}" tee "$cluster/pg_hba.conf" >/dev/null
{
  echo "# Written by scripts/backend.sh: operating-system account, database role."
  for account in $(printf '%s\n' "$owner" "$cluster_user" | sort -u); do
    echo "owner $account postgres"
    echo "owner $account tenvra_server"
  done
} | "${as_cluster[@]}" tee "$cluster/pg_ident.conf" >/dev/null
mkdir -p "$socket" "$data_dir/pg-log"
[[ ${#as_cluster[@]} -gt 0 ]] && chown postgres: "$socket" "$data_dir/pg-log"
chmod 700 "$socket" "$data_dir/pg-log"
socket_options="-c listen_addresses='' -c unix_socket_directories='$socket' -c unix_socket_permissions=0700"
if ! "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" status >/dev/null 2>&1; then
  "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" -w -l "$data_dir/pg-log/postgres.log" \
    -o "$socket_options -c max_connections=200" start >/dev/null
else
  "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" reload >/dev/null
fi
stop_cluster() { "${as_cluster[@]}" "$pg_bin/pg_ctl" -D "$cluster" -m fast stop >/dev/null 2>&1 || true; }
trap stop_cluster EXIT

if [[ -z $("$pg_bin/psql" -h "$socket" -U postgres -d postgres -tAc "select 1 from pg_database where datname = 'tenvra'") ]]; then
  "$pg_bin/psql" -h "$socket" -U postgres -d postgres -qc "create database tenvra" >/dev/null
fi

"${TENVRA_SERVER_BIN:-$root/build/tenvra-server}" --data-dir "$data_dir" --host "$host" --port "$port" \
  --db "host=$socket dbname=tenvra user=tenvra_server" \
  --migrate-db "host=$socket dbname=tenvra user=postgres" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null; stop_cluster' EXIT
trap 'kill -TERM $server 2>/dev/null' INT TERM
wait $server
